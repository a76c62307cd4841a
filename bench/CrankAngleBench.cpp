// Going to a crank angle through the motion: a walk of 180 degrees (181 placements) on Jansen's leg and on
// the ladder of rhombus cells, what "Go to crank angle..." and the scrubber hand to their thread.
#include <benchmark/benchmark.h>

#include "analysis/CrankAngle.h"
#include "bench/Ladder.h"
#include "motion/Motion.h"
#include "samples/GeneralSamples.h"

namespace {
void walk(benchmark::State& State, TLinkage& Linkage) {
    const TKinematicModel model(Linkage);
    const TCrankPose from = ModelPose(model);
    const extended target = CrankDegrees(model.Angle()) + 180;
    for (auto _ : State) benchmark::DoNotOptimize(WalkToCrankAngle(model, Linkage.BindPolicy, from, target));
    State.counters["joints"] = static_cast<double>(model.JointCount());
}

void BM_WalkJansen(benchmark::State& State) {
    auto L = MakeJansenLeg();
    walk(State, *L);
}
BENCHMARK(BM_WalkJansen)->Unit(benchmark::kMicrosecond);

void BM_WalkLadder(benchmark::State& State) {
    auto L = LadderOfJoints(static_cast<int>(State.range(0)));
    walk(State, *L);
}
BENCHMARK(BM_WalkLadder)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
}  // namespace
