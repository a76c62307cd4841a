// The motion's derivatives against the step itself, per placed joint: the four-bar stages' wiper, Jansen's
// leg and the ladder of rhombus cells (10^3 and 10^5 joints); then what the window and stmtool do with them,
// the report and the curves of one quantity over a sweep.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "analysis/LinkageReport.h"
#include "bench/Ladder.h"
#include "motion/GeneralMotion.h"
#include "samples/GeneralSamples.h"

namespace {
std::unique_ptr<TLinkage> make(int Which) {
    if (Which == 0) return MakeDefaultLinkage();
    if (Which == 1) return MakeJansenLeg();
    return Ladder(Which);
}

void perJoint(benchmark::State& State, size_t Placed) {
    State.counters["placed"] = static_cast<double>(Placed);
    State.counters["per_joint"] = benchmark::Counter(
        static_cast<double>(Placed), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// 0: the wiper (four-bar stages), 1: Jansen's leg, else a ladder of that many cells.
void BM_Step(benchmark::State& State) {
    auto L = make(static_cast<int>(State.range(0)));
    const TStepOptions options;
    StepLinkage(*L, options);
    for (auto _ : State) StepLinkage(*L, options);
    perJoint(State, TKinematicModel(*L).Steps().size());
}

void BM_Differentiate(benchmark::State& State) {
    auto L = make(static_cast<int>(State.range(0)));
    const TStepOptions options;
    StepLinkage(*L, options);
    const TKinematicModel model(*L);
    std::vector<TFloatPoint> positions = model.Positions();
    std::vector<TJointMotion> motions(model.PointCount());
    for (auto _ : State) {
        model.Differentiate(positions, motions);
        benchmark::DoNotOptimize(motions.back());
    }
    perJoint(State, model.Steps().size());
}

BENCHMARK(BM_Step)->Arg(0)->Arg(1)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Differentiate)->Arg(0)->Arg(1)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_Report(benchmark::State& State) {
    auto L = make(static_cast<int>(State.range(0)));
    const TReportInput input(*L);
    for (auto _ : State) benchmark::DoNotOptimize(MakeLinkageReport(input).Transmission.size());
}
BENCHMARK(BM_Report)->Arg(0)->Arg(1)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Report)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

// The plot window's job: the first rung's angular velocity over the sweep.
void BM_Curves(benchmark::State& State) {
    auto L = make(static_cast<int>(State.range(0)));
    const TKinematicModel model(*L);
    const TQuantity q{TQuantityKind::RodAngularVelocity, 2};
    for (auto _ : State) benchmark::DoNotOptimize(SweepCurves(model, {&q, 1}).X.size());
}
BENCHMARK(BM_Curves)->Arg(0)->Arg(1)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Curves)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);
}  // namespace
