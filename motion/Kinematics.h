// The motion differentiated: how fast and how sharply every joint moves, and every rod turns, as the
// driving crank turns.
//
// The driving angle theta is the first crank's angle in radians (rod 0's in the four-bar stages); a further
// crank turns at its step's ratio to the first's. For each placed joint the first and second derivatives
// of its position with respect to theta are worked out analytically, walking the placements in the order
// the motion places them, each from what the joints it is placed from do:
//
// - a point carried by a crank of rate k about a pivot P: X' = P' + k perp(X - P), X'' = P'' - k^2 (X - P);
// - a point rigid on a rod through A and B: from the turning unit vector of B - A;
// - an RRR dyad, held by two rods to A and B: the two distance constraints differentiated, a 2 x 2 system
//   M X' = b with M's rows X - A and X - B, and the same matrix for X'' with the squared relative
//   velocities on the right;
// - an RRP dyad, sliding on a guide's line and held by a rod to C: the same with the line;
// - a Newton group: its Jacobian J, J X' = -(the placed points' part), and the same for X'' with its rows'
//   second-order terms.
//
// Where a dyad's system is singular (its circles tangent, or its rod square to its guide: a limit
// position) or its joint does not stand where its rods hold it (it bound and stayed), its values, and the
// values of everything placed from it, are not available: never a NaN or an infinity.
//
// The model holds plain numbers only, so that it can be copied to another thread and used there while the
// linkage it was made from goes on moving: TKinematicModel::Place puts the joints where the motion would at
// any driving angle, without touching the linkage.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "geometry/Geometry.h"
#include "linkage/model/MotionSetting.h"
#include "motion/MotionPlan.h"

class TLinkage;

/// A joint's motion at one position of the linkage.
struct TJointMotion {
    TFloatPoint Velocity;      ///< dP/dtheta, model units per radian
    TFloatPoint Acceleration;  ///< d^2P/dtheta^2, model units per radian squared
    bool Known = true;         ///< false: not available (a limit position, a bind, or placed from one)
};

/// A rod's motion at one position of the linkage: its angle (the direction from its first joint to its
/// last, a guide's from its first joint to its second, as its drawn ends lie; a crank's is its Angle) and
/// that angle's derivatives with respect to the driving angle.
struct TRodMotion {
    extended Angle = 0;                ///< radians
    extended AngularVelocity = 0;      ///< dalpha/dtheta, radians per radian
    extended AngularAcceleration = 0;  ///< d^2alpha/dtheta^2, radians per radian squared
    bool Known = true;                 ///< false: the derivatives are not available
};

/// One way the model places a joint: the plan's placements (motion/MotionPlan.h: a Newton group's joints among
/// them, the group in the plan's Groups). The four-bar stages are compiled into the same kinds: a crank point,
/// RRR dyads with the stages' crossing for the coupler and the closing chain, and the rocker's tip.
using TKinematicStep = TPlacement;

/// No rod.
inline constexpr uint32_t kNoRod = UINT32_MAX;

/// The points a rod's angle is measured between (indices into the model's points), or its crank.
struct TRodEndPoints {
    TJointIndex First = kNoJoint;  ///< kNoJoint: the rod does not move
    TJointIndex Last = kNoJoint;
    int32_t Crank = -1;  ///< the crank (index into Cranks()) the rod is, or -1
};

/// A linkage's motion as plain numbers: how each moving joint follows the driving angle, under the linkage's
/// motion type, as the linkage's shape was when the model was made.
///
/// The model's points are the linkage's joints by index (TLinkage::Connections order), followed by the
/// points of rods that no joint names and the four-bar stages read (the crank's stored pivot, for one); those
/// never move. Every span of positions or motions has PointCount() entries.
class TKinematicModel {
public:
    /// The model of the linkage's present shape: for the general motion its plan (made now when the linkage
    /// has none for this shape), for the four-bar stages their crank, coupler, rocker and closing chain.
    explicit TKinematicModel(TLinkage& Linkage);

    TMotionType MotionType() const { return Type_; }
    size_t JointCount() const { return JointCount_; }
    size_t PointCount() const { return Initial_.size(); }
    size_t RodCount() const { return Rods_.size(); }
    /// True when there is a crank to turn: the run loop's test (rod 0 driven in the four-bar stages; a crank
    /// with a placed pivot in the general motion).
    bool Driven() const { return Driven_; }
    /// The driving angle, radians, when the model was made: the first crank's Angle.
    extended Angle() const { return Angle0_; }
    /// Every point's position when the model was made.
    const std::vector<TFloatPoint>& Positions() const { return Initial_; }

    /// The cranks, the first one driving (the four-bar stages: rod 0 about its stored first end).
    const std::vector<TCrankDrive>& Cranks() const { return Cranks_; }
    /// The placements in order. An RRR dyad's A and B, a guide's joints and a rocker's pivot may be points
    /// past the joints (fixed).
    const std::vector<TKinematicStep>& Steps() const { return Plan_.Placements; }
    /// Per rod, what its angle is measured between.
    const std::vector<TRodEndPoints>& RodEnds() const { return Rods_; }
    /// True when point I is placed by a step (not fixed, and not a joint that nothing moves).
    bool Moves(TJointIndex I) const { return I < Moves_.size() && Moves_[I] != 0; }
    /// The index into Steps() of the step that places joint I, or SIZE_MAX.
    size_t StepOf(TJointIndex I) const;
    /// The rods (places in TLinkage::Rods) that hold step I's joint to the points it is placed from, or
    /// kNoRod: a crank point's crank; a rigid point's rod; an RRR dyad's rod to A and rod to B; an RRP dyad's
    /// guide and rod to its centre; a rocker tip's rocker.
    std::array<uint32_t, 2> StepRods(size_t I) const { return StepRods_[I]; }
    /// The general motion's plan the model follows (empty for the four-bar stages).
    const TMotionPlan& Plan() const { return Plan_; }
    /// Crank K's angle at driving angle Theta, radians.
    extended CrankAngle(size_t K, extended Theta) const;

    /// Places every point at driving angle Theta into Positions, which holds on entry a configuration near
    /// it (the model's own Positions(), or what a Place at a nearby angle left): of two crossings the motion's
    /// rule picks one, and a joint that binds stays where it was. Returns the index into Steps() of the first
    /// step that bound, or kNoBind. TouchAt, when given, is a dyad's step placed at its touching point
    /// whatever its numbers say: at a limit position found to within rounding, its joint lies exactly in line.
    /// Previous, when not empty, is the configuration one step before Positions', as EvaluatePlan takes it
    /// (the general motion's crossings then follow the branch through a fold).
    size_t Place(extended Theta, std::span<TFloatPoint> Positions, size_t TouchAt = kNoBind,
                 std::span<const TFloatPoint> Previous = {}) const;

    /// The derivatives of every point at the configuration Positions (the linkage's own, or what Place left):
    /// they follow from the positions alone, a crank's point turning about its pivot at the crank's rate.
    /// Singular, when given, is the index of a step taken as singular whatever its numbers say (the limit
    /// position a search stopped at).
    void Differentiate(std::span<const TFloatPoint> Positions, std::span<TJointMotion> Motions,
                       std::optional<size_t> Singular = std::nullopt) const;
    /// Differentiate's velocities alone, worked out as Differentiate works them out, bit for bit, for a caller
    /// that needs the accelerations only here and there: a joint counts as known when its velocity and those
    /// it follows from are (Differentiate also asks its acceleration to be finite); accelerations are zero.
    void Velocities(std::span<const TFloatPoint> Positions, std::span<TJointMotion> Motions,
                    std::optional<size_t> Singular = std::nullopt) const;
    /// Place, then Velocities at the positions placed, worked out together (bit for bit the same).
    size_t PlaceWithVelocities(extended Theta, std::span<TFloatPoint> Positions, std::span<TJointMotion> Motions,
                               size_t TouchAt = kNoBind, std::span<const TFloatPoint> Previous = {},
                               std::optional<size_t> Singular = std::nullopt) const;
    /// Every rod's angle and its derivatives from the points' positions and motions at driving angle Theta.
    void RodMotions(extended Theta, std::span<const TFloatPoint> Positions, std::span<const TJointMotion> Motions,
                    std::span<TRodMotion> Rods) const;
    /// Rod R's alone, as RodMotions works it out.
    TRodMotion RodMotion(size_t R, extended Theta, std::span<const TFloatPoint> Positions,
                         std::span<const TJointMotion> Motions) const;

private:
    template <bool Accelerations>
    void derive(std::span<const TFloatPoint> Positions, std::span<TJointMotion> Motions,
                std::optional<size_t> Singular) const;
    /// Step I's joints (a Newton group's first joint: the group's) made not available.
    template <class TDerivatives>
    void unknownAt(TDerivatives& Derivatives, size_t I) const;

    TMotionType Type_ = TMotionType::FourBarStages;
    size_t JointCount_ = 0;
    bool Driven_ = false;
    extended Angle0_ = 0;
    std::vector<extended> CrankAngles0_;
    std::vector<TFloatPoint> Initial_;
    std::vector<TCrankDrive> Cranks_;
    std::vector<TRodEndPoints> Rods_;
    std::vector<uint8_t> Moves_;
    std::vector<TJointIndex> Still_;  ///< the points no step places
    std::vector<uint32_t> StepOf_;
    std::vector<std::array<uint32_t, 2>> StepRods_;
    /// What Place evaluates: the general motion's own plan, exactly as a step does, or the four-bar stages
    /// compiled into placements over the model's points.
    TMotionPlan Plan_;
};

/// The motion of a linkage at its present position: every joint's and every rod's, by index.
struct TLinkageKinematics {
    extended Angle = 0;  ///< the driving angle, radians
    std::vector<TJointMotion> Joints;
    std::vector<TRodMotion> Rods;
};

/// The motion of Linkage where it stands now, under its motion type.
TLinkageKinematics LinkageKinematics(TLinkage& Linkage);
