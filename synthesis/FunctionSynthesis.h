// Function generation: a four-bar whose output (rocker) angle follows a given function of its input
// (crank) angle, by Freudenstein's equation: exact at three precision points (a 3 x 3 linear solve),
// the least-squares fit for more.
//
// Angles are the rods' directions in degrees as the model has them (screen axes, growing angles turn
// clockwise): the input is the crank's, from A0 to A, the output the rocker's, from B0 to B. The ground
// lies along the x axis from B0 to A0, the direction both angles are measured from, so that with a, b,
// c, d the crank, coupler, rocker and ground,
//     K1 cos(in) - K2 cos(out) + K3 = cos(in - out),  K1 = d/c, K2 = d/a, K3 = (a^2 - b^2 + c^2 + d^2)/(2ac).
// When the fit asks for a negative ground (K1, K2 < 0), A0 lies on the other side of B0.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "analysis/FourBarAnalysis.h"
#include "linkage/model/Linkage.h"
#include "synthesis/FourBarDesign.h"
#include "synthesis/SynthesisError.h"

/// One precision point: the crank's angle and the rocker's angle wanted there, degrees.
struct TAnglePair {
    extended InputDeg = 0;
    extended OutputDeg = 0;
};

struct TFunctionSynthesisOptions {
    /// The distance between the pivots, model units: the scale of the linkage.
    extended Ground = 100;
    /// Where the rocker's pivot B0 lies; A0 lies Ground from it along the x axis.
    TFloatPoint RockerPivot{180, 260};
};

/// The four-bar that Freudenstein's equation gives: a four-bar design without a coupler point (its rocker
/// pin is the traced joint), starting at the smallest precision input (StartDegrees), with the equation's
/// constants.
struct TFunctionDesign : TFourBarDesign {
    TFunctionDesign() { HasCouplerPoint = false; }
    extended K1 = 0, K2 = 0, K3 = 0;
};

struct TFunctionSynthesisResult {
    TFunctionDesign Design;
    TGrashofClass Grashof = TGrashofClass::Degenerate;
    /// At each pair, the linkage's output angle minus the one wanted, degrees in (-180, 180].
    std::vector<extended> PairErrorsDeg;
    extended MaxPairErrorDeg = 0;
};

/// A four-bar whose longest link is more than this many times its shortest is hard to build: it is
/// warned of.
inline constexpr extended kLinkRatioWarning = 10;

/// Fewest and most precision pairs.
inline constexpr size_t kMinFunctionPairs = 3;
inline constexpr size_t kMaxFunctionPairs = 1000;
/// The largest angle of a pair either way, degrees: past it a degree is lost in the rounding of the radians.
inline constexpr extended kMaxFunctionAngleDeg = 1e6L;

/// The four-bar for Pairs. Throws TSynthesisError for fewer than three pairs
/// or pairs that are not finite, pairs that do not determine the K's (two alike, for example), a fit that
/// needs the crank and the rocker to point opposite ways or a coupler of no real length, pairs that lie
/// on both assembly branches, and a linkage that binds between the smallest and the largest input.
TFunctionSynthesisResult SynthesizeFunction(const std::vector<TAnglePair>& Pairs,
                                            const TFunctionSynthesisOptions& Options = {});

/// The design's output angle (degrees) at the crank angle InputDeg, from the closed-form position on its
/// branch; nothing where the coupler and rocker cannot meet.
std::optional<extended> FunctionOutputDeg(const TFunctionDesign& Design, extended InputDeg);

/// The joint names of the linkage BuildFourBarLinkage makes of a function design: A0, B0 fixed, A the
/// crank pin, B the rocker pin (traced). Its crank "Crank" (A0, A; drive kind 1, one degree a step),
/// coupler "Coupler" (A, B), rocker "Rocker" (B0, B); bind policy Reverse (the crank rocks when it cannot
/// turn fully).
inline constexpr const char* kFunctionCrankPivot = kCrankPivotName;
inline constexpr const char* kFunctionRockerPivot = kRockerPivotName;
inline constexpr const char* kFunctionCrankPin = kCrankPinName;
inline constexpr const char* kFunctionRockerPin = kRockerPinName;

/// Chebyshev spacing of Count precision points on [X0, X1]:
/// x_j = (X0 + X1)/2 - (X1 - X0)/2 cos((2j - 1) pi / (2 Count)), j = 1..Count.
std::vector<extended> ChebyshevPoints(extended X0, extended X1, int Count);

/// A function y = F(x) on [X0, X1] mapped onto the crank's and rocker's swings: the input angle runs
/// linearly from InputStartDeg over InputSwingDeg as x runs from X0 to X1, the output from OutputStartDeg
/// over OutputSwingDeg as y runs from F(X0) to F(X1).
struct TTargetFunction {
    std::function<extended(extended)> F;
    extended X0 = 0, X1 = 1;
    extended InputStartDeg = 0, InputSwingDeg = 0;
    extended OutputStartDeg = 0, OutputSwingDeg = 0;

    extended InputDeg(extended X) const;
    extended OutputDeg(extended X) const;
};

/// The precision pairs of Function at the points Xs.
std::vector<TAnglePair> PrecisionPairs(const TTargetFunction& Function, const std::vector<extended>& Xs);

/// The largest difference (degrees) between the design's output and Function's over [X0, X1], at Samples + 1
/// evenly spaced x; infinite where the linkage cannot reach.
extended FunctionErrorDeg(const TFunctionDesign& Design, const TTargetFunction& Function, int Samples = 1000);
