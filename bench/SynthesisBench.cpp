// Four-bar synthesis: one evaluation of a candidate's coupler curve (a full turn at every whole degree,
// the resolution of the polish and of the motion that checks it) and of the global stage's timed fit,
// and whole path syntheses for targets taken from a known four-bar's coupler curve, with the error
// found (as a share of the targets' extent) and the search's throughput per thread.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "synthesis/CouplerCurve.h"
#include "synthesis/MotionSynthesis.h"
#include "synthesis/PathSynthesis.h"

namespace {

// A crank-rocker (ground 100.5, crank 50, coupler 90, rocker 80) with its coupler point off the line.
TFourBarDesign knownFourBar() {
    TFourBarDesign d;
    d.CrankPivot = {180, 260};
    d.RockerPivot = {280, 270};
    d.Crank = 50, d.Coupler = 90, d.Rocker = 80;
    d.Along = 70, d.Across = -60;
    return d;
}

std::vector<TFloatPoint> targets(int Count) {
    std::vector<TFloatPoint> t;
    for (int i = 0; i < Count; ++i)
        t.push_back(PoseAt(knownFourBar(), DegreesToRadians(17 + i * (300.0L / Count)))->CouplerPoint);
    return t;
}

// The known four-bar in the search's coordinates (targets centred on the origin, extent 1).
TCurveProblem problem(int Count, std::array<double, SearchDim::Count>& X) {
    const std::vector<TFloatPoint> t = targets(Count);
    extended minX = t[0].X, maxX = minX, minY = t[0].Y, maxY = minY;
    for (const TFloatPoint& p : t)
        minX = std::min(minX, p.X), maxX = std::max(maxX, p.X), minY = std::min(minY, p.Y), maxY = std::max(maxY, p.Y);
    const extended cx = (minX + maxX) / 2, cy = (minY + maxY) / 2, e = std::max(maxX - minX, maxY - minY);
    TCurveProblem p;
    for (const TFloatPoint& q : t) p.Targets.push_back({double((q.X - cx) / e), double((q.Y - cy) / e)});
    p.MinTransmission = 30 * 3.141592653589793 / 180;
    for (int j = 0; j < SearchDim::Count; ++j) p.Low[j] = -10, p.High[j] = 10;
    const TFourBarDesign d = knownFourBar();
    X = {double((d.CrankPivot.X - cx) / e),
         double((d.CrankPivot.Y - cy) / e),
         double((d.RockerPivot.X - cx) / e),
         double((d.RockerPivot.Y - cy) / e),
         double(d.Crank / e),
         double(d.Coupler / e),
         double(d.Rocker / e),
         double(d.Along / e),
         double(d.Across / e),
         1,
         1};
    return p;
}

void BM_CurveEvaluation(benchmark::State& State) {
    std::array<double, SearchDim::Count> x{};
    const TCurveProblem p = problem(static_cast<int>(State.range(0)), x);
    TCouplerCurve curve(p);
    if (!(curve.Evaluate(x.data()) < 1e-9)) State.SkipWithError("the known four-bar does not meet its targets");
    for (auto _ : State) {
        x[0] += 1e-12;  // a new point each time
        benchmark::DoNotOptimize(curve.Evaluate(x.data()));
    }
}
BENCHMARK(BM_CurveEvaluation)->Arg(5)->Arg(10)->Arg(20)->Unit(benchmark::kMicrosecond);

void BM_TimedEvaluation(benchmark::State& State) {
    std::array<double, SearchDim::Count> x{};
    const TCurveProblem p = problem(static_cast<int>(State.range(0)), x);
    TTimedFit fit(p);
    std::vector<double> y(fit.Dims());
    for (int j = 0; j <= SearchDim::Rocker; ++j) y[j] = x[j];
    y[TimedDim::Branch] = y[TimedDim::Side] = y[TimedDim::Direction] = 1;
    for (size_t j = TimedDim::Places; j < y.size(); ++j) y[j] = 0.5;
    for (auto _ : State) {
        y[0] += 1e-12;
        benchmark::DoNotOptimize(fit.Evaluate(y.data()));
    }
}
BENCHMARK(BM_TimedEvaluation)->Arg(5)->Arg(10)->Arg(20)->Unit(benchmark::kMicrosecond);

// A whole synthesis with the default budget on 8 threads (seed 1). Counters: the best error as a
// percentage of the targets' extent, the candidates found, and evaluations per second per thread.
void BM_SynthesizePath(benchmark::State& State) {
    const std::vector<TFloatPoint> t = targets(static_cast<int>(State.range(0)));
    TPathSynthesisOptions options;
    options.Ordered = State.range(1) != 0;
    options.Threads = 8;
    TPathSynthesisResult r;
    for (auto _ : State) r = SynthesizePath(t, options);
    State.counters["error_pct"] = static_cast<double>(100 * r.BestError / r.Extent);
    State.counters["candidates"] = static_cast<double>(r.Candidates.size());
    State.counters["evals_per_s_per_thread"] = static_cast<double>(r.Evaluations) / r.Seconds / options.Threads;
}
BENCHMARK(BM_SynthesizePath)
    ->ArgNames({"targets", "ordered"})
    ->Args({5, 1})
    ->Args({5, 0})
    ->Args({10, 1})
    ->Args({10, 0})
    ->Args({20, 1})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The 18 points of a closed curve from the mechanism-synthesis literature, crank angles free; a published
// crank-rocker reaches a sum of squares of 4.96e-3 on them. Counters: the best sum of squares found and
// whether it beats the published one.
void BM_LiteratureEighteen(benchmark::State& State) {
    const std::vector<TFloatPoint> t{{0.5L, 1.1L},   {0.4L, 1.1L},  {0.3L, 1.1L}, {0.2L, 1.0L}, {0.1L, 0.9L},
                                     {0.05L, 0.75L}, {0.02L, 0.6L}, {0, 0.5L},    {0, 0.4L},    {0.03L, 0.3L},
                                     {0.1L, 0.25L},  {0.15L, 0.2L}, {0.2L, 0.3L}, {0.3L, 0.4L}, {0.4L, 0.5L},
                                     {0.5L, 0.7L},   {0.6L, 0.9L},  {0.6L, 1.0L}};
    TPathSynthesisOptions options;
    options.Objective = TErrorMeasure::SumOfSquares;
    options.Tolerance = 1;  // every candidate counts: the measure is the point
    options.MinTransmissionDeg = static_cast<extended>(State.range(0));
    options.Threads = 8;
    TPathSynthesisResult r;
    for (auto _ : State) r = SynthesizePath(t, options);
    State.counters["sum_of_squares"] = static_cast<double>(r.BestError);
    State.counters["beats_4.96e-3"] = r.BestError < 4.96e-3L ? 1 : 0;
}
BENCHMARK(BM_LiteratureEighteen)
    ->ArgName("min_transmission")
    ->Arg(30)
    ->Arg(0)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Points a four-bar's coupler point passes exactly (at crank angles that are not whole degrees): the error
// found as a fraction of their extent, default budget, 8 threads. Many targets are timed the same way.
void BM_ExactRecovery(benchmark::State& State) {
    const std::vector<TFloatPoint> t = targets(static_cast<int>(State.range(0)));
    TPathSynthesisOptions options;
    options.Threads = 8;
    options.Count = 1;
    TPathSynthesisResult r;
    for (auto _ : State) r = SynthesizePath(t, options);
    State.counters["error_of_extent"] = static_cast<double>(r.BestError / r.Extent);
}
BENCHMARK(BM_ExactRecovery)
    ->ArgName("targets")
    ->DenseRange(6, 9)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Many targets on the known four-bar's coupler curve (the search on 20 of them, the polish and the check on
// all), as the exact recovery is timed.
void BM_ManyTargets(benchmark::State& State) { BM_ExactRecovery(State); }
BENCHMARK(BM_ManyTargets)
    ->ArgName("targets")
    ->Arg(100)
    ->Arg(500)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The check of a candidate against N targets on its curve: the motion's path (720 steps at most), then the
// targets' nearest segments through the grid of its segments and their distances to the curve, O(N + S);
// beside it the placement over every target and segment that it replaces, O(N S), on the same path.
void BM_CheckedError(benchmark::State& State) {
    const std::vector<TFloatPoint> t = targets(static_cast<int>(State.range(0)));
    for (auto _ : State) benchmark::DoNotOptimize(TracedPathError(knownFourBar(), t, true));
}
BENCHMARK(BM_CheckedError)->ArgName("targets")->Arg(20)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_PlacementOverEverySegment(benchmark::State& State) {
    const std::vector<TFloatPoint> t = targets(static_cast<int>(State.range(0)));
    const TTracedPath path = TraceCouplerPoint(knownFourBar());
    std::vector<TPlanePoint<extended>> points, goals;
    for (const TFloatPoint& p : path.Points) points.push_back({p.X, p.Y});
    for (const TFloatPoint& p : t) goals.push_back({p.X, p.Y});
    TPathError<extended> error;
    for (auto _ : State) benchmark::DoNotOptimize(error.Squared(points, true, goals, TTargetOrder::Forward));
}
BENCHMARK(BM_PlacementOverEverySegment)->ArgName("targets")->Arg(20)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);

// Prescribed timing: six points the known four-bar meets at given turns of its crank.
void BM_PrescribedTiming(benchmark::State& State) {
    std::vector<TFloatPoint> t;
    TPathSynthesisOptions options;
    for (int i = 0; i < 6; ++i) {
        t.push_back(PoseAt(knownFourBar(), DegreesToRadians(23 + 41.5L * i))->CouplerPoint);
        options.TurnsDeg.push_back(41.5L * i);
    }
    options.Threads = 8;
    TPathSynthesisResult r;
    for (auto _ : State) r = SynthesizePath(t, options);
    State.counters["error_of_extent"] = static_cast<double>(r.BestError / r.Extent);
}
BENCHMARK(BM_PrescribedTiming)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// Motion generation through 3, 4 and 5 poses of the known four-bar's coupler.
void BM_MotionGeneration(benchmark::State& State) {
    const std::vector<extended> at[] = {{10, 70, 140}, {10, 60, 120, 190}, {10, 55, 110, 170, 235}};
    std::vector<TCouplerPose> poses;
    for (const extended k : at[State.range(0) - 3]) {
        const TFourBarPose p = *PoseAt(knownFourBar(), DegreesToRadians(k));
        poses.push_back(
            {p.CouplerPoint, RadiansToDegrees(std::atan2(p.RockerPin.Y - p.CrankPin.Y, p.RockerPin.X - p.CrankPin.X))});
    }
    TMotionSynthesisResult r;
    for (auto _ : State) r = SynthesizeMotion(poses);
    State.counters["candidates"] = static_cast<double>(r.Candidates.size());
}
BENCHMARK(BM_MotionGeneration)->ArgName("poses")->DenseRange(3, 5)->Unit(benchmark::kMillisecond);

}  // namespace
