// A four-bar with a point on its coupler, as path synthesis finds it: its closed-form position at any
// crank angle, the general linkage that realises it, and the coupler point's path as the general
// motion traces it.
#pragma once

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
    /// The crank's angle when the linkage is built, whole degrees in [0, 360), so that the motion's whole-
    /// degree steps visit the same crank angles k degrees that the search sampled.
    int StartDegrees = 0;
};

/// The four lengths in the order the analysis takes them (ground = |A0 B0|).
TFourBarLengths LengthsOf(const TFourBarDesign& Design);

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
/// is rigid along its line only); a point on the line (Across 0) is the coupler's third joint.
/// Motion type General, bind policy Reverse. Nothing when the design does not close at its start.
std::unique_ptr<TLinkage> BuildFourBarLinkage(const TFourBarDesign& Design);

/// The coupler point's path as the general motion moves the linkage BuildFourBarLinkage makes: its exact
/// (not rounded) position at every whole-degree crank angle the motion visits, in the order of the crank
/// angles.
struct TTracedPath {
    std::vector<TFloatPoint> Points;
    std::vector<TFloatPoint> RockerPins;  ///< B at the same steps, for the transmission angle
    std::vector<TFloatPoint> CrankPins;   ///< A at the same steps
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
