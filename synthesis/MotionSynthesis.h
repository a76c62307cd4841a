// Motion generation by Burmester's theory: a four-bar whose coupler passes through given poses (a point of
// the coupler and the coupler's direction at each). A point z of the moving plane lies on a circle about
// a fixed point c in every pose when, for each pose j after the first,
//     |Q_j + R_j z - c|^2 = |Q_1 + R_1 z - c|^2,
// Q_j the pose's point and R_j the rotation by its direction: equations linear in z for a given c and in c
// for a given z. Two such pairs (circle point, centre point) are the crank's and the rocker's pins and
// pivots. Three poses leave both pivots free (each fixes its pin); four leave one curve of them (the
// centre-point curve, sampled); five leave at most four Burmester points, whose pairs make at most six
// four-bars.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "analysis/FourBarAnalysis.h"
#include "synthesis/FourBarDesign.h"
#include "synthesis/PathSynthesis.h"
#include "synthesis/SynthesisError.h"

/// One pose of the coupler: the traced point's place and the coupler's direction, degrees in the model's
/// axes (as a rod's angle: growing angles turn clockwise on the screen).
struct TCouplerPose {
    TFloatPoint Point;
    extended AngleDeg = 0;
};

struct TMotionSynthesisOptions {
    /// Where the fixed pivots may lie; by default a box three times the poses' extent (the larger side of
    /// their points' bounding box) on each side, around their centre.
    std::optional<TPlaneBox> PivotBounds;
    /// Three poses: the crank's and the rocker's fixed pivots, instead of the search for the best least
    /// transmission angle within the box.
    std::optional<std::pair<TFloatPoint, TFloatPoint>> Pivots;
    /// The longest of ground, crank, coupler and rocker at most this many times the shortest.
    extended MaxLengthRatio = 10;
    /// How many candidates to give, the best least transmission angle first.
    int Count = 5;
};

struct TMotionCandidate {
    /// The four-bar, its coupler point the poses' point, starting at the first pose.
    TFourBarDesign Design;
    TGrashofClass Grashof = TGrashofClass::Degenerate;
    /// The smallest transmission angle (degrees, folded into 0..90) as the crank turns from the first pose
    /// to the last.
    extended MinTransmissionDeg = 0;
    /// The crank's turn (degrees, in its own direction) from the first pose to each.
    std::vector<extended> TurnsDeg;
    /// The largest distance from a pose's point to the coupler point at its turn, and the largest
    /// difference of the coupler's direction there from the pose's (degrees): both 0 but for rounding.
    extended MaxPointError = 0;
    extended MaxAngleErrorDeg = 0;
};

struct TMotionSynthesisResult {
    /// The four-bars that meet the poses in order on one branch without a dead point between, the motion
    /// confirming it, the best least transmission angle first; at most Count.
    std::vector<TMotionCandidate> Candidates;
    /// Five poses: the Burmester points found (pairs of a circle point and its centre point), at most four.
    int BurmesterPoints = 0;
    /// Four poses: the points of the centre-point curve sampled in the pivot box.
    int CurvePoints = 0;
};

/// The largest coordinate of a pose's point and the largest angle, either way.
inline constexpr extended kMaxPoseCoordinate = 1e9L;
inline constexpr extended kMaxPoseAngleDeg = 1e6L;

inline constexpr size_t kMinMotionPoses = 3;
inline constexpr size_t kMaxMotionPoses = 5;

/// The four-bars for Poses (3 to 5). Throws TSynthesisError for another number of poses, poses beyond
/// kMaxPoseCoordinate or kMaxPoseAngleDeg (or not finite) or whose points all lie at one place, two poses alike, given
/// pivots with other than three poses, or options out of range.
TMotionSynthesisResult SynthesizeMotion(const std::vector<TCouplerPose>& Poses,
                                        const TMotionSynthesisOptions& Options = {});
