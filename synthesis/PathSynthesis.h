// Path generation: a four-bar whose coupler point passes through given target points, in their order
// as the crank turns or in any order. A global search (differential evolution from many seeded starts,
// one stream of starts per thread, on all cores) and a local polish (Nelder-Mead) of each start's best;
// every candidate is then run by the general motion and its error measured on the path the motion
// traces, which is the error it reports.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "analysis/FourBarAnalysis.h"
#include "synthesis/FourBarDesign.h"
#include "synthesis/PathError.h"
#include "synthesis/SynthesisError.h"

/// A box of the model plane.
struct TPlaneBox {
    extended MinX = 0, MinY = 0, MaxX = 0, MaxY = 0;
};

struct TPathSynthesisOptions {
    /// The coupler point meets the targets in their order as the crank turns (when the motion runs
    /// forwards; for a crank that rocks, on one of its two sweeps), or in any order.
    bool Ordered = true;
    /// Only four-bars whose crank turns all the way round (crank-rocker or double-crank). Otherwise the
    /// crank may also rock between its two bind points (the linkage's bind policy Reverse turns it back
    /// there); the transmission angle then counts at every step the motion takes, which near the bind
    /// points is small, so a rocking crank passes only a low MinTransmissionDeg.
    bool FullTurn = false;
    /// The least transmission angle over the motion, degrees: the angle at the rocker pin between coupler
    /// and rocker stays within [MinTransmissionDeg, 180 - MinTransmissionDeg].
    extended MinTransmissionDeg = 30;
    /// Where the fixed pivots may lie; by default a box three times the targets' extent (the larger side
    /// of their bounding box) on each side, around their centre.
    std::optional<TPlaneBox> PivotBounds;
    /// The longest of ground, crank, coupler and rocker at most this many times the shortest.
    extended MaxLengthRatio = 10;
    /// Prescribed timing: the crank's turn in degrees, in its own direction, from the first target to each
    /// (one per target, each from the first's to less than a turn more; the first's is usually 0): the
    /// coupler point meets target i when the crank has turned TurnsDeg[i] - TurnsDeg[0]. Empty: free.
    /// Implies Ordered.
    std::vector<extended> TurnsDeg;
    /// What the search minimises and the candidates are ranked by: the largest distance from a target to
    /// the path, or the sum of the squared distances.
    TErrorMeasure Objective = TErrorMeasure::MaxDistance;
    /// A candidate counts when its largest distance (with the sum of squares: its root mean square distance)
    /// is at most this fraction of the targets' extent.
    extended Tolerance = 0.01L;
    /// How many distinct candidates to give, best first.
    int Count = 5;
    uint64_t Seed = 1;
    /// Threads of the global stage; 0 for one per core.
    int Threads = 0;
    /// Objective evaluations over all threads (split evenly); 0 for the default: 320,000 per target in
    /// order, 640,000 in any order. The search is the same for the same targets, options, seed and thread
    /// count.
    long long Evaluations = 0;
    /// Seconds after which the search stops with what it has; 0 for none. A search that the time limit
    /// stops depends on the machine's speed, so it no longer repeats exactly.
    double TimeLimitSeconds = 0;
};

/// One four-bar found.
struct TPathCandidate {
    TFourBarDesign Design;
    /// The chosen objective's value: MaxDistance or SumOfSquares.
    extended Error = 0;
    /// The largest distance from a target to the path the coupler point traces: the positions the general
    /// motion visits at whole-degree crank angles, and between two of them the coupler curve itself (with
    /// an order, as TPathError places the targets).
    extended MaxDistance = 0;
    /// The sum of the squared distances from the targets to the same path (its own best placement).
    extended SumOfSquares = 0;
    TGrashofClass Grashof = TGrashofClass::Degenerate;
    /// The smallest transmission angle over the motion, degrees (for a crank that turns fully, over the
    /// whole turn, by the law of cosines; for a rocking crank, at the steps the motion takes).
    extended MinTransmissionDeg = 0;
};

struct TPathSynthesisProgress {
    double Fraction = 0;  ///< Evaluations of Budget
    long long Evaluations = 0;
    long long Budget = 0;  ///< the evaluations the search may make (the option or its default)
    /// The best search error so far in model units (the candidates' checked errors come at the end);
    /// infinite while nothing feasible has been found.
    extended BestError = 0;
};
/// Called on the thread that called SynthesizePath, a few times a second and once at the end.
using TPathSynthesisProgressSink = std::function<void(const TPathSynthesisProgress&)>;

struct TPathSynthesisResult {
    /// The distinct candidates within the tolerance, best first, at most Count; empty when none was found.
    std::vector<TPathCandidate> Candidates;
    /// The smallest checked error (the objective's) of any candidate the bounds allow (infinite when the
    /// search found none at all), also when it is above the tolerance.
    extended BestError = 0;
    extended Extent = 0;     ///< the targets' extent
    extended Tolerance = 0;  ///< the largest (or root mean square) distance that counts, model units
    long long Evaluations = 0;
    double Seconds = 0;
    bool Cancelled = false;  ///< the cancel flag stopped the search; the candidates are the best so far
    bool TimedOut = false;   ///< the time limit stopped it
};

/// The most and fewest targets path generation takes.
inline constexpr size_t kMinPathTargets = 3;
inline constexpr size_t kMaxPathTargets = 500;

/// Looks for four-bars whose coupler point passes through Targets (model plane). Cancel, when given, is
/// read often; setting it stops the search soon with the best found so far. Throws TSynthesisError for
/// fewer than 3 or more than 500 targets, targets that are not finite or all at one place, or options
/// out of range (a transmission angle outside [0, 90), a ratio below 1, a count below 1, an empty box).
TPathSynthesisResult SynthesizePath(const std::vector<TFloatPoint>& Targets, const TPathSynthesisOptions& Options,
                                    const std::atomic<bool>* Cancel = nullptr,
                                    const TPathSynthesisProgressSink& Progress = {});

/// The check behind a candidate's MaxDistance: TraceCouplerPoint, then the error of that path against the
/// targets (ordered along the motion's direction when the crank turns fully, either way when it rocks).
/// Nothing when the motion does not repeat itself.
std::optional<extended> TracedPathError(const TFourBarDesign& Design, const std::vector<TFloatPoint>& Targets,
                                        bool Ordered);
