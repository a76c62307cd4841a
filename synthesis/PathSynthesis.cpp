#include "synthesis/PathSynthesis.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <numbers>
#include <string>
#include <thread>

#include "synthesis/CouplerCurve.h"
#include "synthesis/ExactPolish.h"
#include "synthesis/PathError.h"
#include "synthesis/Search.h"

namespace {

/// How the targets were moved and scaled into the search's coordinates: q = (p - Centre) / Extent.
struct TFrame {
    TFloatPoint Centre;
    extended Extent = 1;
};

/// One start: differential evolution of this many members over the timed model, for at most this many
/// evaluations or until its best has not improved for this many generations; then a polish of this many
/// evaluations on the curve (a short one for a start far from the tolerance). Tuned on targets from known
/// four-bars: longer runs help ordered targets a little and hurt targets in any order, which gain most
/// from many starts.
constexpr size_t kPopulation = 40;
constexpr long long kRestartEvaluations = 30000;
constexpr size_t kStallGenerations = 80;
constexpr long long kPolishEvaluations = 1000;
constexpr long long kShortPolishEvaluations = 200;
/// Evaluations over all threads per target, when the options leave it to the search; in any order twice
/// as many, for the targets' places along the curve are found without the order's help.
constexpr long long kDefaultEvaluationsPerTarget = 320000;
/// At most this many distinct designs are run by the motion to find the candidates.
constexpr size_t kMaxChecked = 64;
/// The best this many of them are also polished exactly.
constexpr size_t kExactPolished = 16;
/// The search works on at most this many of the targets, spread evenly through their order (the places of
/// many more would swamp the timed model); the exact polish and the check take them all.
constexpr size_t kSearchedTargets = 20;
/// Designs whose search coordinates all lie this close (a fraction of the targets' extent) are one.
constexpr double kDistinct = 0.02;
/// The continuous coordinates the polish moves (all but branch and side).
constexpr size_t kPolished = SearchDim::Across + 1;

void validate(const std::vector<TFloatPoint>& Targets, const TPathSynthesisOptions& O) {
    if (Targets.size() < kMinPathTargets || Targets.size() > kMaxPathTargets)
        throw TSynthesisError("path synthesis takes 3 to 500 target points, not " + std::to_string(Targets.size()));
    for (size_t i = 0; i < Targets.size(); ++i)
        if (!std::isfinite(Targets[i].X) || !std::isfinite(Targets[i].Y))
            throw TSynthesisError("target point " + std::to_string(i + 1) + " is not a finite point");
    if (!O.TurnsDeg.empty()) {
        if (O.TurnsDeg.size() != Targets.size())
            throw TSynthesisError("the crank's turns at the targets must be one per target: " +
                                  std::to_string(O.TurnsDeg.size()) + " for " + std::to_string(Targets.size()));
        if (!O.Ordered) throw TSynthesisError("the crank's turns at the targets put them in order: not in any order");
        for (size_t i = 0; i < O.TurnsDeg.size(); ++i)
            if (!(O.TurnsDeg[i] - O.TurnsDeg[0] >= 0 && O.TurnsDeg[i] - O.TurnsDeg[0] < 360))
                throw TSynthesisError("the crank's turn to target " + std::to_string(i + 1) +
                                      " must be at least the first's and less than a turn more");
    }
    if (!(O.MinTransmissionDeg >= 0 && O.MinTransmissionDeg < 90))
        throw TSynthesisError("the minimum transmission angle must be at least 0 and below 90 degrees");
    if (!(O.MaxLengthRatio >= 1)) throw TSynthesisError("the link-length ratio bound must be at least 1");
    if (!(O.Tolerance > 0)) throw TSynthesisError("the tolerance must be above 0");
    if (O.Count < 1) throw TSynthesisError("the candidate count must be at least 1");
    if (O.Evaluations < 0) throw TSynthesisError("the evaluation budget must not be negative");
    if (!(O.TimeLimitSeconds >= 0)) throw TSynthesisError("the time limit must not be negative");
    if (O.PivotBounds) {
        const TPlaneBox& b = *O.PivotBounds;
        if (!(b.MinX < b.MaxX && b.MinY < b.MaxY) || !std::isfinite(b.MaxX - b.MinX) || !std::isfinite(b.MaxY - b.MinY))
            throw TSynthesisError("the pivot box is empty");
    }
}

TFrame frameOf(const std::vector<TFloatPoint>& Targets) {
    extended minX = Targets[0].X, maxX = minX, minY = Targets[0].Y, maxY = minY;
    for (const TFloatPoint& t : Targets) {
        minX = std::min(minX, t.X), maxX = std::max(maxX, t.X);
        minY = std::min(minY, t.Y), maxY = std::max(maxY, t.Y);
    }
    TFrame f;
    f.Centre = {(minX + maxX) / 2, (minY + maxY) / 2};
    f.Extent = std::max(maxX - minX, maxY - minY);
    if (!(f.Extent > 0) || !std::isfinite(f.Extent)) throw TSynthesisError("the target points all lie at one place");
    return f;
}

/// The targets the search works on: all of them up to kSearchedTargets, else that many spread evenly
/// through their order, the first and the last included; their indices.
std::vector<size_t> searchTargets(size_t Count) {
    std::vector<size_t> some;
    const size_t n = std::min(Count, kSearchedTargets);
    for (size_t i = 0; i < n; ++i) some.push_back(n == Count ? i : (i * (Count - 1) + (n - 1) / 2) / (n - 1));
    return some;
}

TCurveProblem problemOf(const std::vector<TFloatPoint>& Targets, const std::vector<size_t>& Searched,
                        const TPathSynthesisOptions& O, const TFrame& F) {
    TCurveProblem p;
    for (const size_t i : Searched) {
        const TFloatPoint t = Targets[i];
        p.Targets.push_back(
            {static_cast<double>((t.X - F.Centre.X) / F.Extent), static_cast<double>((t.Y - F.Centre.Y) / F.Extent)});
        if (!O.TurnsDeg.empty())
            p.Turns.push_back(static_cast<double>(DegreesToRadians(O.TurnsDeg[i] - O.TurnsDeg[0])));
    }
    p.Ordered = O.Ordered;
    p.FullTurn = O.FullTurn;
    p.MinTransmission = static_cast<double>(DegreesToRadians(O.MinTransmissionDeg));
    p.MaxLengthRatio = static_cast<double>(O.MaxLengthRatio);
    p.Measure = O.Objective;
    double minX = -1.5, minY = -1.5, maxX = 1.5, maxY = 1.5;
    if (O.PivotBounds) {
        minX = static_cast<double>((O.PivotBounds->MinX - F.Centre.X) / F.Extent);
        maxX = static_cast<double>((O.PivotBounds->MaxX - F.Centre.X) / F.Extent);
        minY = static_cast<double>((O.PivotBounds->MinY - F.Centre.Y) / F.Extent);
        maxY = static_cast<double>((O.PivotBounds->MaxY - F.Centre.Y) / F.Extent);
    }
    // Links and the coupler point's offsets up to the box's diagonal (and never shorter than needed to
    // reach the targets from the box); the ratio bound does the rest.
    const double reach = std::max(
        std::hypot(maxX - minX, maxY - minY),
        std::hypot(std::max(std::fabs(minX), std::fabs(maxX)) + 0.5, std::max(std::fabs(minY), std::fabs(maxY)) + 0.5));
    const double shortest = reach / (4 * std::max(p.MaxLengthRatio, 2.0));
    using namespace SearchDim;
    p.Low[CrankPivotX] = p.Low[RockerPivotX] = minX;
    p.High[CrankPivotX] = p.High[RockerPivotX] = maxX;
    p.Low[CrankPivotY] = p.Low[RockerPivotY] = minY;
    p.High[CrankPivotY] = p.High[RockerPivotY] = maxY;
    for (int j : {Crank, Coupler, Rocker}) p.Low[j] = shortest, p.High[j] = reach;
    for (int j : {Along, Across}) p.Low[j] = -reach, p.High[j] = reach;
    p.Low[Branch] = -1, p.High[Branch] = 1;
    p.Low[Side] = O.FullTurn ? 0 : -1, p.High[Side] = O.FullTurn ? 0 : 1;
    p.Low[Start] = -4 * std::numbers::pi, p.High[Start] = 4 * std::numbers::pi;
    p.Low[Turn] = -1, p.High[Turn] = 1;
    return p;
}

TFourBarDesign toModel(const TFourBarDesign& D, const TFrame& F) {
    TFourBarDesign m = D;
    m.CrankPivot = {F.Centre.X + F.Extent * D.CrankPivot.X, F.Centre.Y + F.Extent * D.CrankPivot.Y};
    m.RockerPivot = {F.Centre.X + F.Extent * D.RockerPivot.X, F.Centre.Y + F.Extent * D.RockerPivot.Y};
    m.Crank = F.Extent * D.Crank;
    m.Coupler = F.Extent * D.Coupler;
    m.Rocker = F.Extent * D.Rocker;
    m.Along = F.Extent * D.Along;
    m.Across = F.Extent * D.Across;
    return m;
}

/// A random starting point of the timed model: pivots and places anywhere in the box, lengths spread
/// evenly on a log scale.
void randomStart(TRandom& R, const TTimedFit& Fit, double* X) {
    for (size_t j = 0; j < Fit.Dims(); ++j) X[j] = R.Uniform(Fit.Low()[j], Fit.High()[j]);
    for (int j : {SearchDim::Crank, SearchDim::Coupler, SearchDim::Rocker})
        X[j] = Fit.Low()[j] * std::pow(Fit.High()[j] / Fit.Low()[j], R.Unit());
}

struct TWorkerResult {
    std::vector<TSearchPoint> Found;  ///< each start's polished best, in the order found
    long long Evaluations = 0;
};

/// The worker's counters that the calling thread reads for progress.
struct alignas(64) TWorkerProgress {
    std::atomic<long long> Evaluations{0};
    std::atomic<double> Best{std::numeric_limits<double>::infinity()};
};

void searchThread(const TCurveProblem& Problem, double GoodEnough, double Promising, double Polished, size_t Keep,
                  uint64_t Seed, uint64_t Thread, long long Budget, const std::atomic<bool>& Stop,
                  TWorkerProgress& Progress, TWorkerResult& Out) {
    TRandom random(Seed, Thread);
    TTimedFit timed(Problem);
    TCouplerCurve curve(Problem);
    TSearchBox timedBox{timed.Low(), timed.High()};
    TSearchBox designBox;
    designBox.Low.assign(Problem.Low.begin(), Problem.Low.end());
    designBox.High.assign(Problem.High.begin(), Problem.High.end());
    long long calls = 0;
    auto count = [&] {
        if ((++calls & 255) == 0) Progress.Evaluations.store(calls, std::memory_order_relaxed);
    };
    auto global = [&](const double* X, double) {
        count();
        return timed.Evaluate(X);
    };
    auto local = [&](const double* X, double Cutoff) {
        count();
        return curve.Evaluate(X, Cutoff);
    };
    auto stopped = [&] { return Stop.load(std::memory_order_relaxed); };
    std::vector<double> timedValues;
    std::vector<double> step(kPolished);
    for (size_t j = 0; j < kPolished; ++j) step[j] = 0.002 * (designBox.High[j] - designBox.Low[j]);
    while (Out.Evaluations < Budget && !stopped()) {
        TDifferentialEvolution de;
        de.Population = kPopulation;
        de.StallGenerations = kStallGenerations;
        de.Target = GoodEnough;
        de.MaxEvaluations = std::min(kRestartEvaluations, Budget - Out.Evaluations);
        long long counted = 0;
        const TSearchPoint start = DifferentialEvolution(
            timedBox, de, random, global, [&](double* X) { randomStart(random, timed, X); }, stopped, counted);
        Out.Evaluations += counted;
        if (!(start.Value < kPenalty) || Out.Evaluations >= Budget) continue;
        if (!Problem.Turns.empty()) {
            // With prescribed timing the timed model is the error itself: its best goes to the exact polish.
            TSearchPoint best;
            best.X.resize(SearchDim::Count);
            timed.ToDesignSpace(start.X.data(), best.X.data());
            best.Value = start.Value;
            Out.Found.push_back(best);
            if (best.Value < Progress.Best.load(std::memory_order_relaxed))
                Progress.Best.store(best.Value, std::memory_order_relaxed);
            continue;
        }
        // The polish works on the curve itself, from the timed model's four-bar and coupler point. It costs
        // far more per evaluation than the timed model, so it goes to the starts worth it: those among the
        // thread's Keep best so far with a timed fit near the tolerance; the thread's best so far, when
        // nothing is near, gets a short one, enough to know its error.
        const size_t rank = static_cast<size_t>(
            std::count_if(timedValues.begin(), timedValues.end(), [&](double V) { return V < start.Value; }));
        timedValues.push_back(start.Value);
        const long long polish = start.Value <= Promising && rank < Keep ? kPolishEvaluations
                                 : rank == 0                             ? kShortPolishEvaluations
                                                                         : 0;
        if (polish == 0) continue;
        TSearchPoint best;
        best.X.resize(SearchDim::Count);
        timed.ToDesignSpace(start.X.data(), best.X.data());
        best.Value = local(best.X.data(), kPenalty);
        ++Out.Evaluations;
        counted = 0;
        NelderMead(designBox, kPolished, step, best, std::min(polish, Budget - Out.Evaluations), Polished, local,
                   stopped, counted);
        Out.Evaluations += counted;
        Progress.Evaluations.store(calls, std::memory_order_relaxed);
        if (best.Value < kPenalty) {
            Out.Found.push_back(best);
            if (best.Value < Progress.Best.load(std::memory_order_relaxed))
                Progress.Best.store(best.Value, std::memory_order_relaxed);
        }
    }
    Progress.Evaluations.store(calls, std::memory_order_relaxed);
}

bool sameDesign(const TSearchPoint& A, const TSearchPoint& B) {
    if ((A.X[SearchDim::Branch] < 0) != (B.X[SearchDim::Branch] < 0)) return false;
    for (size_t j = 0; j < kPolished; ++j)
        if (std::fabs(A.X[j] - B.X[j]) > kDistinct) return false;
    return true;
}

struct TChecked {
    extended MaxDistance = 0;
    extended SumOfSquares = 0;
    extended MinTransmissionDeg = 0;
};

/// How many segments near a target have their distance measured to the curve itself, at most.
constexpr size_t kRefinedSegments = 6;

/// With prescribed timing: the distances from the targets to the coupler point at their crank angles,
/// the crank turning from the design's start its own way; nothing when the loop opens on the way (a dead
/// point before the last target).
std::optional<TChecked> timedDistances(const TFourBarDesign& D, const std::vector<TFloatPoint>& Targets,
                                       const std::vector<extended>& TurnsDeg) {
    extended last = 0;
    for (const extended t : TurnsDeg) last = std::max(last, t - TurnsDeg[0]);
    const int way = D.Direction < 0 ? -1 : 1;
    for (int k = 1; k < last; ++k)
        if (!PoseAt(D, DegreesToRadians(D.StartDegrees + way * k))) return std::nullopt;
    TChecked c;
    for (size_t i = 0; i < Targets.size(); ++i) {
        const std::optional<TFourBarPose> pose =
            PoseAt(D, DegreesToRadians(D.StartDegrees + way * (TurnsDeg[i] - TurnsDeg[0])));
        if (!pose) return std::nullopt;
        const extended d = PointDistance(pose->CouplerPoint, Targets[i]);
        c.MaxDistance = std::max(c.MaxDistance, d);
        c.SumOfSquares += d * d;
    }
    return c;
}

/// The distances from the targets to the traced path (the motion's samples, and between two of them the
/// coupler curve), placed in order or not.
///
/// Between two of the motion's samples the coupler point runs along its curve, not the chord: a target's
/// distance to the segments nearest it is measured to the curve between the segment's crank angles (the
/// closed form the motion agrees with at every sample), so that a target the curve passes is met exactly.
/// The segments near each target come from a grid of the path's segments, O(N + S) in all. When every
/// target's nearest place follows the one before along the path (as for any candidate that passes its
/// targets closely) that placement is the best one, for both measures: each is then at its lower bound.
/// Otherwise the ordered placement is worked out over every target and segment, O(N S).
TChecked pathDistances(const TFourBarDesign& D, const TTracedPath& path, const std::vector<TFloatPoint>& Targets,
                       bool Ordered) {
    std::vector<TPlanePoint<extended>> points, targets;
    for (const TFloatPoint& p : path.Points) points.push_back({p.X, p.Y});
    for (const TFloatPoint& t : Targets) targets.push_back({t.X, t.Y});
    const TTargetOrder order =
        !Ordered ? TTargetOrder::Any : (path.Closed ? TTargetOrder::Forward : TTargetOrder::EitherWay);
    TPathError<extended> error;
    TChecked c;
    const size_t n = path.Points.size(), m = targets.size();
    if (n < 2) {
        c.MaxDistance = std::sqrt(error.Squared(points, path.Closed, targets, order));
        error.Measure = TErrorMeasure::SumOfSquares;
        c.SumOfSquares = error.Squared(points, path.Closed, targets, order);
        return c;
    }
    TSegmentGrid<extended> grid;
    grid.Build(points, path.Closed);
    const size_t segments = grid.Segments();
    extended longest = 0;
    for (size_t k = 0; k < segments; ++k)
        longest = std::max(longest, PointDistance(path.Points[k], path.Points[(k + 1) % n]));
    const TFourBarShapeOf<extended> shape = ShapeOf(D);
    // Each target's nearest segments (at most kRefinedSegments, the nearest chords) measured to the curve.
    std::vector<std::vector<std::pair<extended, size_t>>> near(m);
    std::vector<extended> best(m);
    std::vector<size_t> place(m);
    for (size_t i = 0; i < m; ++i) {
        std::vector<std::pair<extended, size_t>>& list = near[i];
        grid.Near(targets[i], longest, list);
        if (list.size() > kRefinedSegments) {
            std::partial_sort(list.begin(), list.begin() + kRefinedSegments, list.end());
            list.resize(kRefinedSegments);
        }
        best[i] = std::numeric_limits<extended>::infinity();
        for (auto& [d2, k] : list) {
            const int from = path.Degrees[k], to = path.Degrees[(k + 1) % n];
            const int step = (to - from + 540) % 360 - 180;
            d2 = CurveDistance2(shape, targets[i], DegreesToRadians(from), DegreesToRadians(from + step));
            if (d2 < best[i]) best[i] = d2, place[i] = k;
        }
    }
    // Do the nearest places follow one another as the order asks?
    bool inOrder = order == TTargetOrder::Any;
    if (order == TTargetOrder::Forward) {
        // Within one round from the first target's place.
        size_t round = 0;
        for (size_t i = 1; i < m; ++i) round += (place[i] + segments - place[i - 1]) % segments;
        inOrder = round < segments;
    } else if (order == TTargetOrder::EitherWay) {
        bool up = true, down = true;
        for (size_t i = 1; i < m; ++i) up = up && place[i] >= place[i - 1], down = down && place[i] <= place[i - 1];
        inOrder = up || down;
    }
    if (inOrder) {
        for (size_t i = 0; i < m; ++i) c.MaxDistance = std::max(c.MaxDistance, best[i]), c.SumOfSquares += best[i];
        c.MaxDistance = std::sqrt(c.MaxDistance);
        return c;
    }
    error.Squared(points, path.Closed, targets, order);
    std::vector<extended>& d = error.Distances();
    for (size_t i = 0; i < m; ++i)
        for (const auto& [d2, k] : near[i]) d[i * segments + k] = d2;
    c.MaxDistance = std::sqrt(error.Place(m, segments, path.Closed, order));
    error.Measure = TErrorMeasure::SumOfSquares;
    c.SumOfSquares = error.Place(m, segments, path.Closed, order);
    return c;
}

/// A design run by the motion: its distances from the targets and its least transmission angle; nothing
/// when the motion does not repeat itself (or, with timing, meets a dead point before the last target).
std::optional<TChecked> check(const TFourBarDesign& D, const std::vector<TFloatPoint>& Targets, bool Ordered,
                              const std::vector<extended>& TurnsDeg = {}) {
    const TTracedPath path = TraceCouplerPoint(D);
    if (!path.Consistent) return std::nullopt;
    std::optional<TChecked> timed;
    if (!TurnsDeg.empty() && !(timed = timedDistances(D, Targets, TurnsDeg))) return std::nullopt;
    TChecked c = timed ? *timed : pathDistances(D, path, Targets, Ordered);
    const std::optional<TTransmissionRange> range = TransmissionExtremes(LengthsOf(D));
    if (path.Closed && range && range->FullTurn) {
        c.MinTransmissionDeg = RadiansToDegrees(WorstTransmission(*range));
    } else {
        // At the steps the motion takes: the angle at B between B -> A and B -> B0.
        extended worst = 90;
        for (size_t i = 0; i < path.Points.size(); ++i) {
            const TFloatPoint a = path.CrankPins[i], b = path.RockerPins[i];
            const extended ux = a.X - b.X, uy = a.Y - b.Y, vx = D.RockerPivot.X - b.X, vy = D.RockerPivot.Y - b.Y;
            const extended mu = RadiansToDegrees(std::atan2(std::fabs(ux * vy - uy * vx), ux * vx + uy * vy));
            worst = std::min(worst, std::min(mu, 180 - mu));
        }
        c.MinTransmissionDeg = worst;
    }
    return c;
}

/// The design of the search's point P polished exactly (ExactPolish) in the search's coordinates and
/// scaled back to the model, or nothing when the polish gains nothing or leaves the bounds.
std::optional<TFourBarDesign> polishExactly(TCouplerCurve& Curve, const TSearchPoint& P,
                                            const std::vector<TPlanePoint<extended>>& Targets, const TFrame& F,
                                            const std::vector<extended>& TurnsDeg) {
    const TFourBarDesign start = Curve.Design(P.X.data());
    const TFourBarShapeOf<extended> shape = ShapeOf(start);
    // Each target's crank angle to start from: its nearest whole-degree place on the curve, narrowed down
    // between the degrees either side.
    std::vector<TPlanePoint<extended>> samples;
    std::vector<int> degrees;
    for (int k = 0; k < 360; ++k) {
        const extended a = DegreesToRadians(k);
        const TFourBarPlace<extended> place = FourBarPose<extended>(shape, std::cos(a), std::sin(a));
        if (!Closes(shape, place)) continue;
        samples.push_back({place.Px, place.Py});
        degrees.push_back(k);
    }
    if (samples.empty()) return std::nullopt;
    std::vector<extended> angles;
    const extended degree = DegreesToRadians(1.0L);
    for (const TPlanePoint<extended>& t : Targets) {
        size_t nearest = 0;
        extended best = std::numeric_limits<extended>::infinity();
        for (size_t k = 0; k < samples.size(); ++k) {
            const extended dx = samples[k].X - t.X, dy = samples[k].Y - t.Y;
            if (dx * dx + dy * dy < best) best = dx * dx + dy * dy, nearest = k;
        }
        extended angle = DegreesToRadians(degrees[nearest]);
        CurveDistance2(shape, t, angle - degree, angle + degree, &angle);
        angles.push_back(angle);
    }
    // With timing the angles are the first target's and the turns from it, the way the crank turns.
    std::vector<extended> turns;
    if (!TurnsDeg.empty()) {
        const int way = P.X[SearchDim::Turn] < 0 ? -1 : 1;
        for (const extended t : TurnsDeg) turns.push_back(way * DegreesToRadians(t - TurnsDeg[0]));
        angles.assign(Targets.size(), 0);
        angles[0] = P.X[SearchDim::Start];
    }
    const TExactPolishResult r = PolishExactly(shape, angles, Targets, turns);
    // The polished point must still be one the search allows: the same bounds, turn and transmission.
    std::array<double, SearchDim::Count> x{};
    std::copy(P.X.begin(), P.X.end(), x.begin());
    const extended v[kShapeVariables] = {r.Shape.A0x,     r.Shape.A0y,    r.Shape.B0x,   r.Shape.B0y,   r.Shape.Crank,
                                         r.Shape.Coupler, r.Shape.Rocker, r.Shape.Along, r.Shape.Across};
    for (size_t j = 0; j < kShapeVariables; ++j) x[j] = static_cast<double>(v[j]);
    if (!(Curve.Evaluate(x.data()) < kPenalty)) return std::nullopt;
    TFourBarDesign polished = Curve.Design(x.data());
    polished.CrankPivot = {r.Shape.A0x, r.Shape.A0y};
    polished.RockerPivot = {r.Shape.B0x, r.Shape.B0y};
    polished.Crank = r.Shape.Crank, polished.Coupler = r.Shape.Coupler, polished.Rocker = r.Shape.Rocker;
    polished.Along = r.Shape.Along;
    polished.Across = r.Shape.Across;
    if (!TurnsDeg.empty()) {
        const extended first = RadiansToDegrees(r.Angles[0]);
        polished.StartDegrees = first - 360 * std::floor(first / 360);
    }
    return toModel(polished, F);
}

}  // namespace

std::optional<extended> TracedPathError(const TFourBarDesign& Design, const std::vector<TFloatPoint>& Targets,
                                        bool Ordered) {
    const std::optional<TChecked> c = check(Design, Targets, Ordered);
    if (!c) return std::nullopt;
    return c->MaxDistance;
}

TPathSynthesisResult SynthesizePath(const std::vector<TFloatPoint>& Targets, const TPathSynthesisOptions& Options,
                                    const std::atomic<bool>* Cancel, const TPathSynthesisProgressSink& Progress) {
    const auto began = std::chrono::steady_clock::now();
    validate(Targets, Options);
    const TFrame frame = frameOf(Targets);
    const std::vector<size_t> searched = searchTargets(Targets.size());
    const TCurveProblem problem = problemOf(Targets, searched, Options, frame);

    TPathSynthesisResult result;
    result.Extent = frame.Extent;
    result.Tolerance = Options.Tolerance * frame.Extent;
    const size_t threads =
        Options.Threads > 0 ? static_cast<size_t>(Options.Threads) : std::max(1u, std::thread::hardware_concurrency());
    const long long total =
        Options.Evaluations > 0
            ? Options.Evaluations
            : kDefaultEvaluationsPerTarget * static_cast<long long>(searched.size()) * (Options.Ordered ? 1 : 2);

    // A start's global stage stops once its timed fit is well within the tolerance: the polish does the rest.
    // A start's polish is short when its timed fit is well above the tolerance, and ends once the error is a
    // millionth of the targets' extent.
    const double goodEnough = static_cast<double>(Options.Tolerance) * 0.01;
    const double promising = static_cast<double>(Options.Tolerance) * 2;
    const double polished = 1e-6;

    // The global stage: one stream of starts per thread, each with its share of the evaluations.
    std::atomic<bool> stop{false};
    std::vector<TWorkerResult> found(threads);
    std::unique_ptr<TWorkerProgress[]> progress(new TWorkerProgress[threads]);
    std::vector<std::exception_ptr> failures(threads);
    std::mutex mutex;
    std::condition_variable finished;
    size_t running = threads;
    std::vector<std::thread> workers;
    workers.reserve(threads);
    for (size_t t = 0; t < threads; ++t) {
        const long long share = total / static_cast<long long>(threads) +
                                (static_cast<long long>(t) < total % static_cast<long long>(threads) ? 1 : 0);
        workers.emplace_back([&, t, share] {
            try {
                searchThread(problem, goodEnough, promising, polished, static_cast<size_t>(Options.Count), Options.Seed,
                             t, share, stop, progress[t], found[t]);
            } catch (...) {
                failures[t] = std::current_exception();
                stop = true;
            }
            std::lock_guard<std::mutex> lock(mutex);
            --running;
            finished.notify_all();
        });
    }
    auto report = [&] {
        if (!Progress) return;
        TPathSynthesisProgress p;
        double best = std::numeric_limits<double>::infinity();
        for (size_t t = 0; t < threads; ++t) {
            p.Evaluations += progress[t].Evaluations.load(std::memory_order_relaxed);
            best = std::min(best, progress[t].Best.load(std::memory_order_relaxed));
        }
        p.Budget = total;
        p.Fraction = std::min(1.0, static_cast<double>(p.Evaluations) / static_cast<double>(total));
        p.BestError = static_cast<extended>(best) * frame.Extent;
        Progress(p);
    };
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (running > 0) {
            finished.wait_for(lock, std::chrono::milliseconds(20));
            if (Cancel && Cancel->load(std::memory_order_relaxed) && !result.Cancelled) {
                result.Cancelled = true;
                stop = true;
            }
            const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
            if (Options.TimeLimitSeconds > 0 && elapsed >= Options.TimeLimitSeconds && !result.TimedOut &&
                !result.Cancelled) {
                result.TimedOut = true;
                stop = true;
            }
            lock.unlock();
            report();
            lock.lock();
        }
    }
    for (std::thread& w : workers) w.join();
    for (const std::exception_ptr& e : failures)
        if (e) std::rethrow_exception(e);

    // Every start's best, in thread order, best first; then the distinct ones, each run by the motion.
    std::vector<TSearchPoint> all;
    for (const TWorkerResult& w : found) {
        result.Evaluations += w.Evaluations;
        all.insert(all.end(), w.Found.begin(), w.Found.end());
    }
    std::stable_sort(all.begin(), all.end(), [](const auto& A, const auto& B) { return A.Value < B.Value; });
    std::vector<const TSearchPoint*> distinct;
    for (const TSearchPoint& p : all) {
        if (distinct.size() >= kMaxChecked) break;
        if (std::none_of(distinct.begin(), distinct.end(), [&](const TSearchPoint* q) { return sameDesign(p, *q); }))
            distinct.push_back(&p);
    }
    result.BestError = std::numeric_limits<extended>::infinity();
    std::vector<TPathCandidate> candidates;
    const extended minTransmission = Options.MinTransmissionDeg - 1e-9L;
    const bool squares = Options.Objective == TErrorMeasure::SumOfSquares;
    const extended count = static_cast<extended>(Targets.size());
    // The objective's value of a check, and the length the tolerance bounds.
    auto objective = [&](const TChecked& C) { return squares ? C.SumOfSquares : C.MaxDistance; };
    auto distance = [&](const TChecked& C) { return squares ? std::sqrt(C.SumOfSquares / count) : C.MaxDistance; };
    std::vector<TPlanePoint<extended>> scaled;
    for (const TFloatPoint& t : Targets)
        scaled.push_back({(t.X - frame.Centre.X) / frame.Extent, (t.Y - frame.Centre.Y) / frame.Extent});
    // Each distinct design checked by the motion (and the best polished exactly) on the search's threads,
    // each taking the next; every result kept in its design's place, so that the outcome does not depend on
    // which thread took which.
    struct TFinal {
        TFourBarDesign Design;
        std::optional<TChecked> Checked;
    };
    std::vector<TFinal> finals(distinct.size());
    std::atomic<size_t> next{0};
    std::vector<std::exception_ptr> finishFailures(threads);
    auto finish = [&](size_t) {
        TCouplerCurve curve(problem);
        for (size_t rank = next++; rank < distinct.size(); rank = next++) {
            if (Cancel && Cancel->load(std::memory_order_relaxed)) return;
            const TSearchPoint* p = distinct[rank];
            TFourBarDesign design = toModel(curve.Design(p->X.data()), frame);
            std::optional<TChecked> c = check(design, Targets, Options.Ordered, Options.TurnsDeg);
            if (rank < kExactPolished) {
                // The exact polish, from the search's design and each target's nearest place on its curve.
                if (const std::optional<TFourBarDesign> exact =
                        polishExactly(curve, *p, scaled, frame, Options.TurnsDeg)) {
                    const std::optional<TChecked> e = check(*exact, Targets, Options.Ordered, Options.TurnsDeg);
                    if (e && (!c || objective(*e) < objective(*c))) c = e, design = *exact;
                }
            }
            finals[rank] = {design, c};
        }
    };
    auto finishOn = [&](size_t Thread) {
        try {
            finish(Thread);
        } catch (...) {
            finishFailures[Thread] = std::current_exception();
        }
    };
    {
        std::vector<std::thread> finishers;
        for (size_t t = 1; t < std::min(threads, distinct.size()); ++t) finishers.emplace_back(finishOn, t);
        finishOn(0);
        for (std::thread& f : finishers) f.join();
    }
    for (const std::exception_ptr& e : finishFailures)
        if (e) std::rethrow_exception(e);
    if (Cancel && Cancel->load(std::memory_order_relaxed)) result.Cancelled = true;
    for (size_t rank = 0; rank < distinct.size() && !result.Cancelled; ++rank) {
        const TFourBarDesign& design = finals[rank].Design;
        const std::optional<TChecked>& c = finals[rank].Checked;
        if (!c || c->MinTransmissionDeg < minTransmission) continue;
        TPathCandidate candidate;
        candidate.Design = design;
        candidate.Error = objective(*c);
        candidate.MaxDistance = c->MaxDistance;
        candidate.SumOfSquares = c->SumOfSquares;
        candidate.Grashof = GrashofClass(LengthsOf(design));
        candidate.MinTransmissionDeg = c->MinTransmissionDeg;
        if (Options.FullTurn && !CrankTurnsFully(candidate.Grashof)) continue;
        result.BestError = std::min(result.BestError, candidate.Error);
        if (distance(*c) <= result.Tolerance) candidates.push_back(candidate);
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const auto& A, const auto& B) { return A.Error < B.Error; });
    if (candidates.size() > static_cast<size_t>(Options.Count)) candidates.resize(static_cast<size_t>(Options.Count));
    result.Candidates = std::move(candidates);
    result.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    report();
    return result;
}
