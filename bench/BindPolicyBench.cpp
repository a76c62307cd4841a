// The run loop's step under each bind policy: on the default linkage, which never binds (what the
// undo record of Halt and Reverse costs), and on a crank too long for its coupler rocking under Reverse.
#include <benchmark/benchmark.h>

#include "motion/Motion.h"
#include "samples/FourBarSamples.h"

namespace {
// The dead-point sample with no joint traced, so that the step alone is timed.
std::unique_ptr<TLinkage> deadPoint() {
    auto L = MakeDeadPoint();
    for (int i = 0; i < L->Connections.Count(); ++i)
        if (L->Connections.Objects(i)->Kind == JointKind::Traced) L->Connections.Objects(i)->Kind = JointKind::Moving;
    return L;
}

void run(benchmark::State& state, TLinkage& L) {
    L.BindPolicy = static_cast<TBindPolicy>(state.range(0));
    TStepOptions options;
    for (auto _ : state) options.Direction = StepLinkage(L, options).Direction;
    benchmark::DoNotOptimize(L.Rods[0]->Angle);
}

// Arguments: 0 Stretch, 1 Halt, 2 Reverse. As BM_StepMotion: the crank pin untraced.
void BM_StepLinkageDefault(benchmark::State& state) {
    auto L = MakeDefaultLinkage();
    L->FindConnection("Sw2")->Kind = JointKind::Moving;
    run(state, *L);
}
BENCHMARK(BM_StepLinkageDefault)->Arg(0)->Arg(1)->Arg(2);

// Stretch goes round through the dead points; Reverse rocks between them, one step in 168 reversed
// (the binding step tried, undone and made the other way).
void BM_StepLinkageDeadPoint(benchmark::State& state) {
    auto L = deadPoint();
    run(state, *L);
}
BENCHMARK(BM_StepLinkageDeadPoint)->Arg(0)->Arg(2);
}  // namespace
