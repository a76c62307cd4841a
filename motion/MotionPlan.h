// The motion plan: how the general motion places a linkage's joints, worked out once from its shape.
//
// The plan lists the cranks that turn and then, in order, how each moving joint is placed from joints
// placed before it (or fixed), in the words of planar kinematics: a point carried by a crank, a point
// rigid on a rod through two placed joints, an RRP dyad (a joint sliding on a guide line, held by a rod
// to a placed joint) and an RRR dyad (a joint held by two rods to two placed joints, where two circles
// meet). The joints left that hold one another, which no dyad can place one at a time (a plate held by
// three links, a double butterfly), are placed as groups solved together by Newton-Raphson, each as small as
// the rods allow (motion/NewtonGroup.h). Walking the placements in order from the cranks' angles gives every
// joint's position, and so does any relation derived joint by joint (velocities, accelerations against the
// crank's angle). The constraints no placement needed are kept as checks that a step must still meet.
//
// Joints are named by their index in TLinkage::Connections (name order) and rods by their place in
// TLinkage::Rods, both valid for the shape version the plan was made for (TLinkage::ShapeVersion).
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <variant>
#include <vector>

#include "geometry/Geometry.h"
#include "motion/NewtonGroup.h"

class TLinkage;

/// A joint's index in TLinkage::Connections (motion/NewtonGroup.h names it too).
using TJointIndex = uint32_t;
/// A joint that does not exist (a rod end whose name resolves to no joint).
inline constexpr TJointIndex kNoJoint = UINT32_MAX;

/// A crank that turns: each step it turns by its StepDegrees about its pivot.
struct TCrankDrive {
    uint32_t Rod = 0;         ///< its place in TLinkage::Rods; the rod's Angle is the crank's angle
    TJointIndex Pivot = 0;    ///< its first joint: fixed, or carried by an earlier crank
    int32_t StepDegrees = 0;  ///< its turn in one step forwards
    /// Its rate against the first crank's: StepDegrees over the first crank's StepDegrees (1 for the
    /// first crank; 0 when the first crank's step is 0).
    extended Rate = 0;
};

/// A point carried by a crank (the driver): Pivot + Radius (cos a, sin a) + Across (-sin a, cos a), a the
/// crank's angle. Radius is signed: negative for a joint on the other side of the pivot from the crank's
/// last joint; Across is 0 for a joint on the crank's line (a crank that is a plate carries others).
struct TCrankPoint {
    TJointIndex Joint = 0;
    uint32_t Crank = 0;  ///< index into TMotionPlan::Cranks
    extended Radius = 0;
    extended Across = 0;
    /// When set, the radius is measured again at each evaluation, as the distance from the pivot to this point
    /// as it stands then (the four-bar stages turn their crank at the length its stored ends have), and Radius
    /// is not read.
    TJointIndex MeasureFrom = kNoJoint;
};

/// A point rigid on a rod through the placed joints A and B: A + Offset u + Across perp(u), u = (B - A) /
/// |B - A| and perp(u) = (-u.y, u.x) (a quarter turn the way growing angles turn). Across is 0 for a joint
/// on the line through A and B; a plate's joints off it have their own. A and B coinciding count as a rod
/// pointing down the screen.
struct TRigidPoint {
    TJointIndex Joint = 0;
    TJointIndex A = 0;
    TJointIndex B = 0;
    extended Offset = 0;
    extended Across = 0;
};

/// An RRP dyad: the joint slides on the guide line through GuideA and GuideB and is held by a rod of
/// length Radius to Centre; of the line's two crossings with that circle, the one nearer the joint's
/// previous place.
struct TRRPDyad {
    TJointIndex Joint = 0;
    TJointIndex GuideA = 0;
    TJointIndex GuideB = 0;
    TJointIndex Centre = 0;
    extended Radius = 0;
};

/// An RRR dyad: the joint is held by rods of lengths RadiusA and RadiusB to A and B; of the two
/// crossings of those circles, the one nearer the joint's previous place.
struct TRRRDyad {
    TJointIndex Joint = 0;
    TJointIndex A = 0;
    TJointIndex B = 0;
    extended RadiusA = 0;
    extended RadiusB = 0;
    /// The four-bar stages' crossing instead: always the first that IntersectCircles gives (seen from A,
    /// towards B turned anticlockwise on the screen), worked out with its trigonometry, so that a joint goes
    /// where the stages have always put it; no touch slack.
    bool StagesCrossing = false;
    /// RadiusB is measured again at each evaluation, as the joint's distance from B as it stands then (the
    /// stages' coupler keeps its far joint's distance from the rocker's pivot), and RadiusB is not read.
    bool MeasureB = false;
};

/// The rocker's tip in the four-bar stages: beyond the rocker's middle joint Middle on the ray from its
/// pivot, at the whole-pixel remainder of the rocker's Length, as ExtendSegment puts it: X = M + e (M - P) /
/// |M - P|, e = Round(Length - |M - P|), worked out again at each evaluation.
struct TRockerTip {
    TJointIndex Joint = 0;
    TJointIndex Pivot = 0;
    TJointIndex Middle = 0;
    extended Length = 0;
};

/// A joint of a group that no dyad places, solved with the rest of its group by Newton-Raphson
/// (TMotionPlan::Groups): the group's joints follow one another in the placements, the first (Member 0)
/// solving the whole group, the others taking its outcome.
struct TGroupJoint {
    TJointIndex Joint = 0;
    uint32_t Group = 0;  ///< index into TMotionPlan::Groups
    uint32_t Member = 0;
};

/// One way a joint is placed.
using TPlacement = std::variant<TCrankPoint, TRigidPoint, TRRPDyad, TRRRDyad, TGroupJoint, TRockerTip>;

/// The joint a placement places.
inline TJointIndex PlacedJoint(const TPlacement& P) {
    return std::visit([](const auto& Way) { return Way.Joint; }, P);
}

/// A rod whose drawn ends follow its first and last joints (a guide's: its first two) after a step.
struct TRodEnds {
    uint32_t Rod = 0;
    TJointIndex First = kNoJoint;
    TJointIndex Last = kNoJoint;
};

/// What the general motion works out from a linkage's shape: every name resolved to its joint, every
/// rod's offsets measured, the order of placement fixed. A joint that no placement places stays where
/// it is; fixed joints are never placed.
struct TMotionPlan {
    uint64_t ShapeVersion = 0;  ///< the linkage's TLinkage::ShapeVersion() when the plan was made
    size_t JointCount = 0;      ///< the linkage's joint and rod counts then
    size_t RodCount = 0;
    std::vector<TCrankDrive> Cranks;     ///< in the order they turn; Cranks[0] is the first crank
    std::vector<TPlacement> Placements;  ///< in placement order; the cranks' points come first
    std::vector<TRodEnds> Ends;
    /// The groups of joints solved by Newton-Raphson, each as small as the rods allow.
    std::vector<TNewtonGroup> Groups;
    /// The constraints that no placement needed (a redundant rod, a structure's extra one): each must still
    /// hold after a step, else the step binds at Joint. Tolerance is in model units.
    struct TCheck {
        TGroupEquation Equation;
        TJointIndex Joint = 0;
        extended Tolerance = 0;
    };
    std::vector<TCheck> Checks;
};

/// Every name of every rod, rod after rod and in each rod's order, resolved to its joint's index as the
/// motion resolves names (letter case ignored), or kNoJoint; in time linear in the names and joints.
std::vector<TJointIndex> ResolveRodNames(const TLinkage& Linkage);

/// Works out the plan of the linkage from its joints' present positions: every rod rigid and straight,
/// each of its joints at its signed offset along the line from its first to its last joint (a guide:
/// rigid between its first two joints, its further joints sliding along it).
TMotionPlan MakeMotionPlan(const TLinkage& Linkage);

/// Every joint's present position, by joint index, as EvaluatePlan takes them.
void ReadPositions(const TLinkage& Linkage, std::vector<TFloatPoint>& Positions);

/// No placement bound.
inline constexpr size_t kNoBind = SIZE_MAX;

/// How near zero, either side, a rounded h^2 may come out, relative to the sizes involved, and be a
/// touch: a miss of 1e-12 of the drawing's size, above what positions written in decimal with 15 to 17
/// digits (by other programs) leave of a designed touch; two crossings are then told apart once they lie
/// more than about 1e-6 of that size apart.
inline constexpr extended kTouchTolerance = 1e-12L;

/// Places every joint of Plan with the cranks at CrankAngles (radians, one per crank, in Cranks' order)
/// into Positions (by joint index), which holds on entry every joint's position before: the fixed
/// joints' are read, and a placed joint's picks between two crossings. A placement whose line or
/// circles do not meet (a bind) leaves its joint where it was, and what is placed from it uses that; so
/// does a Newton group that does not converge or is singular. Placed, when not empty (one entry per
/// placement), gets 1 for each joint placed, 0 for each that bound. Returns the first placement that
/// bound, or kNoBind.
///
/// Previous, when not empty, holds every joint's position one step before Positions' (the step before
/// went the same way): a dyad then takes, of its two crossings, the one nearer the joint's place predicted
/// from its last two (Positions + (Positions - Previous)), so that at a fold, where the two crossings
/// meet, the motion goes on along the branch whose velocity is continuous; where the prediction does
/// not tell them clearly apart the one nearer the last place is taken, as it is without Previous. A
/// Newton group starts from the predicted pose.
///
/// Two circles, or a line and a circle, that touch meet at the touching point. Rounding leaves a touch a
/// hair apart as often as a hair across, so a crossing whose squared half-chord h^2 works out within
/// kTouchTolerance S (S + F) of zero, either side, is a touch, h^2 taken as 0: S the two radii added (for
/// a line, the circle's radius), F the largest coordinate of the centres and guide joints, since the
/// rounding of the coordinates carries into the distances. A genuine miss stays a bind: the gap the
/// slack lets meet is of the order of that rounding (below 1e-13 px for rods of similar lengths on a
/// drawing of 10,000 px); a genuine crossing that it takes as a touch is one whose two places lie closer
/// together than rounding lets them be told apart (a few 1e-7 px). Concentric circles and a guide whose
/// two joints coincide never meet: the place is not determined.
///
/// TouchAt, when given, is a placement taken as touching whatever its numbers say: it meets at its touching
/// point (for circles, on the line through their centres; for a line, at the foot of the perpendicular), as
/// it does at a limit position that a search has found to within rounding.
///
/// Placements may name points past the joints (a model's fixed points, the stages' stored rod ends): Positions
/// then holds them too. Outputs, when not empty (one entry per placement), gets where each placement put its
/// joint (left as it was for one that bound), for a caller that commits a joint placed twice in order.
size_t EvaluatePlan(const TMotionPlan& Plan, std::span<const extended> CrankAngles, std::span<TFloatPoint> Positions,
                    std::span<uint8_t> Placed = {}, size_t TouchAt = kNoBind,
                    std::span<const TFloatPoint> Previous = {}, std::span<TFloatPoint> Outputs = {});

/// The first of Plan's checks (TMotionPlan::Checks) that Positions break, or kNoBind.
size_t FirstBrokenCheck(const TMotionPlan& Plan, std::span<const TFloatPoint> Positions);

/// The moving joints Plan places in no way, in list order.
std::vector<TJointIndex> NeverPlacedJoints(const TMotionPlan& Plan, const TLinkage& Linkage);

/// Places a plan's joints one placement at a time, exactly as EvaluatePlan does, for a caller that works on
/// each joint as soon as it stands.
class TPlanPlacer {
public:
    TPlanPlacer(const TMotionPlan& Plan, std::span<const extended> CrankAngles, std::span<TFloatPoint> Positions,
                std::span<const TFloatPoint> Previous = {});
    ~TPlanPlacer();
    /// Placement I, the placements before it placed already; false when it binds (its joint stays). Touch: it
    /// meets at its touching point (EvaluatePlan's TouchAt).
    bool Place(size_t I, bool Touch = false);

private:
    struct TState;
    const TMotionPlan& Plan_;
    std::unique_ptr<TState> S_;
};
