// A four-bar with a point on its coupler, as path and function synthesis find it: its closed-form
// position at any crank angle (one template for every number type the synthesis works in), the general
// linkage that realises it, and the coupler point's path as the general motion traces it.
#pragma once

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "analysis/FourBarAnalysis.h"
#include "linkage/model/Linkage.h"

/// The four-bar A0 A B B0: crank A0 -> A, coupler A -> B, rocker B0 -> B, and the coupler point P rigid
/// with the coupler.
struct TFourBarDesign {
    TFloatPoint CrankPivot;   ///< A0, fixed
    TFloatPoint RockerPivot;  ///< B0, fixed
    extended Crank = 0;       ///< |A0 A|
    extended Coupler = 0;     ///< |A B|
    extended Rocker = 0;      ///< |B0 B|
    /// The coupler point in the coupler's frame: P = A + Along * u + Across * n, u the unit vector from
    /// A to B and n that turned a quarter turn clockwise on the screen (the way growing angles turn).
    extended Along = 0;
    extended Across = 0;
    /// Which crossing of the circles about A (radius Coupler) and B0 (radius Rocker) B takes: +1 the one
    /// that, seen from A, lies towards B0 turned anticlockwise on the screen (IntersectCircles' first),
    /// -1 the other.
    int Branch = 1;
    /// The crank's drive step in degrees, +1 or -1: the way the crank turns when the motion runs forwards.
    int Direction = 1;
    /// The crank's angle when the linkage is built, degrees. Path synthesis starts at a whole degree in
    /// [0, 360), so that the motion's whole-degree steps visit the same crank angles k degrees that the
    /// search sampled; function synthesis at its smallest precision input.
    extended StartDegrees = 0;
    /// The linkage has the coupler point P, traced; without it (function generation) the rocker pin B is
    /// the traced joint.
    bool HasCouplerPoint = true;
};

/// The closed-form position of a four-bar at one crank angle, in any number type T (double for the
/// search's sampled curves, extended for the check, a number with derivatives for the exact polish):
/// the crank pin A, the unit vector E from A towards the rocker pivot B0, the height H of the crossing of
/// the circles about A (radius Coupler) and B0 (radius Rocker) above the line A B0, the rocker pin B, the
/// coupler's unit vector U from A to B, and the coupler point P. Where the circles do not meet H is 0 (B
/// then lies on the line A B0): Closes() tells.
template <class T>
struct TFourBarPlace {
    T Ax, Ay, Ex, Ey, D2, H, Bx, By, Ux, Uy, Px, Py;
};

/// The four-bar's shape in T: the pivots, the crank, coupler and rocker lengths, the coupler point in
/// the coupler's frame (as TFourBarDesign has it) and the branch's sign.
template <class T>
struct TFourBarShapeOf {
    T A0x, A0y, B0x, B0y;
    T Crank, Coupler, Rocker;
    T Along, Across;
    int Branch = 1;
};

/// The place at the crank angle whose cosine and sine are Cos and Sin. Straight-line arithmetic, no
/// branches, so that a loop over many angles vectorises; the same operations in every T, so that the
/// search, the check and the polish agree.
template <class T>
inline TFourBarPlace<T> FourBarPose(const TFourBarShapeOf<T>& S, const T& Cos, const T& Sin) {
    using std::max;
    using std::sqrt;
    TFourBarPlace<T> p;
    const T b = S.Coupler, invB = T(1) / S.Coupler;
    const T difference = b * b - S.Rocker * S.Rocker;
    p.Ax = S.A0x + S.Crank * Cos, p.Ay = S.A0y + S.Crank * Sin;
    const T dx = S.B0x - p.Ax, dy = S.B0y - p.Ay;
    p.D2 = dx * dx + dy * dy;
    const T invD = T(1) / sqrt(p.D2);
    const T m = (p.D2 + difference) * T(0.5) * invD;
    p.H = sqrt(max(b * b - m * m, T(0)));
    p.Ex = dx * invD, p.Ey = dy * invD;
    const T s = S.Branch < 0 ? -p.H : p.H;
    // (Ey, -Ex) is the direction from A to B0 turned anticlockwise on the screen.
    p.Ux = (m * p.Ex + s * p.Ey) * invB, p.Uy = (m * p.Ey - s * p.Ex) * invB;
    p.Bx = p.Ax + b * p.Ux, p.By = p.Ay + b * p.Uy;
    p.Px = p.Ax + S.Along * p.Ux - S.Across * p.Uy, p.Py = p.Ay + S.Along * p.Uy + S.Across * p.Ux;
    return p;
}

/// Whether the coupler and rocker meet at place P (the crank pin's distance from B0 strictly between
/// |Coupler - Rocker| and Coupler + Rocker).
template <class T>
inline bool Closes(const TFourBarShapeOf<T>& S, const TFourBarPlace<T>& P) {
    using std::fabs;
    const T sum = S.Coupler + S.Rocker, difference = fabs(S.Coupler - S.Rocker);
    return P.D2 < sum * sum && P.D2 > difference * difference;
}

/// The design's shape in extended.
TFourBarShapeOf<extended> ShapeOf(const TFourBarDesign& Design);

/// The four lengths in the order the analysis takes them (ground = |A0 B0|).
TFourBarLengths LengthsOf(const TFourBarDesign& Design);

/// The longest of the four lengths over the shortest; infinite when one is 0.
extended LinkRatio(const TFourBarLengths& Lengths);

/// Where the moving joints are at one crank angle.
struct TFourBarPose {
    TFloatPoint CrankPin;      ///< A
    TFloatPoint RockerPin;     ///< B
    TFloatPoint CouplerPoint;  ///< P
};

/// The closed-form position at the crank angle CrankAngle (radians, screen axes as the crank rod's
/// Angle), or nothing where the coupler and rocker cannot meet.
std::optional<TFourBarPose> PoseAt(const TFourBarDesign& Design, extended CrankAngle);

/// The joint names of the linkage BuildFourBarLinkage makes.
inline constexpr const char* kCrankPivotName = "A0";
inline constexpr const char* kRockerPivotName = "B0";
inline constexpr const char* kCrankPinName = "A";
inline constexpr const char* kRockerPinName = "B";
inline constexpr const char* kCouplerPointName = "P";

/// The general linkage of the design at its StartDegrees: fixed joints A0 and B0, the crank "Crank"
/// (A0, A; drive kind 1, step Direction), the coupler "Coupler" (A, B), the rocker "Rocker" (B0, B)
/// and the traced coupler point P. A point off the coupler's line is held by two rods of its own,
/// "CouplerA" (A, P) and "CouplerB" (B, P), the three making a rigid triangle (a rod with three joints
/// is rigid along its line only); a point on the line (Across 0) is the coupler's third joint. Without
/// a coupler point (HasCouplerPoint false) B is traced instead. Motion type General, bind policy
/// Reverse. Nothing when the design does not close at its start.
std::unique_ptr<TLinkage> BuildFourBarLinkage(const TFourBarDesign& Design);

/// The coupler point's path as the general motion moves the linkage BuildFourBarLinkage makes: its exact
/// (not rounded) position at every whole-degree crank angle the motion visits, in the order of the crank
/// angles.
struct TTracedPath {
    std::vector<TFloatPoint> Points;
    std::vector<TFloatPoint> RockerPins;  ///< B at the same steps, for the transmission angle
    std::vector<TFloatPoint> CrankPins;   ///< A at the same steps
    std::vector<int> Degrees;             ///< the crank's angle at the same steps, whole degrees in [0, 360)
    /// The crank went all the way round (360 steps in the drive's direction, back at the start): the
    /// points are in the order the motion visits them. Otherwise the crank rocked between its two bind
    /// points and the points run from one end of its swing to the other.
    bool Closed = false;
    /// False when the motion did not repeat itself: a crank angle visited twice with the coupler point
    /// at two places (the motion took the other crossing of two circles), or no step possible at all.
    bool Consistent = true;
};

/// Runs the design's linkage with the general motion (StepLinkage): 360 steps when its crank turns fully,
/// otherwise until it has rocked to both ends of its swing.
TTracedPath TraceCouplerPoint(const TFourBarDesign& Design);
