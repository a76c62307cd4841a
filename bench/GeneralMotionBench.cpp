// The general motion: a step of Jansen's leg, and a step and the assembly of a long ladder of rhombus
// cells, each placed by the crossing of two circles, per placed joint.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

#include "bench/Ladder.h"
#include "motion/GeneralMotion.h"
#include "samples/GeneralSamples.h"

namespace {
void BM_GeneralStepJansen(benchmark::State& state) {
    auto L = MakeJansenLeg();
    L->FindConnection("G")->Kind = JointKind::Moving;
    const TStepOptions options;
    for (auto _ : state) StepGeneral(*L, options);
    state.counters["placed"] = static_cast<double>(GeneralPlan(*L).Placements.size());
    benchmark::DoNotOptimize(L->FindConnection("G")->Position);
}
BENCHMARK(BM_GeneralStepJansen);

// Time per placed joint is the per_joint counter.
void BM_GeneralStepLadder(benchmark::State& state) {
    auto L = Ladder(static_cast<int>(state.range(0)));
    const TStepOptions options;
    StepGeneral(*L, options);  // the plan is made by the first step
    for (auto _ : state) {
        const TStepResult r = StepGeneral(*L, options);
        if (r.Outcome != TStepResult::TOutcome::Moved) state.SkipWithError("the ladder bound");
    }
    const auto placed = static_cast<double>(GeneralPlan(*L).Placements.size());
    state.counters["placed"] = placed;
    state.counters["per_joint"] =
        benchmark::Counter(placed, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_GeneralStepLadder)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_GeneralAssembleLadder(benchmark::State& state) {
    auto L = Ladder(static_cast<int>(state.range(0)));
    size_t placed = 0;
    for (auto _ : state) placed = MakeMotionPlan(*L).Placements.size();
    const int joints = L->Connections.Count();
    state.counters["joints"] = joints;
    state.counters["placed"] = static_cast<double>(placed);
    state.counters["per_joint"] =
        benchmark::Counter(joints, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
// 10^3 to 10^6 joints.
BENCHMARK(BM_GeneralAssembleLadder)
    ->Arg(500)
    ->Arg(5000)
    ->Arg(50000)
    ->Arg(100000)
    ->Arg(500000)
    ->Unit(benchmark::kMillisecond);
}  // namespace
