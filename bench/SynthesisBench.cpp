// Four-bar synthesis: one evaluation of a candidate's coupler curve (a full turn at every whole degree,
// the resolution of the polish and of the motion that checks it) and of the global stage's timed fit,
// and whole path syntheses for targets taken from a known four-bar's coupler curve, with the error
// found (as a share of the targets' extent) and the search's throughput per thread.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "synthesis/CouplerCurve.h"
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

}  // namespace
