// The forces of one pose against one step of the same linkage: the wiper (four-bar stages), Jansen's leg
// and the ladder of rhombus cells (10^2 to 10^4 cells, each with a mass on every rod). A pose's forces are
// the derivatives and one solve of the multipliers: backwards along the general motion's placements, or
// (the four-bar stages, and BM_ForcesOfAPoseSparse) one sparse LU of them all; the problem's bodies,
// constraints and the sparse pattern are worked out once per shape (BM_ForcesSetUp).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/Ladder.h"
#include "dynamics/Kinetostatics.h"
#include "motion/GeneralMotion.h"
#include "samples/GeneralSamples.h"

namespace {
std::unique_ptr<TLinkage> make(int Which) {
    std::unique_ptr<TLinkage> L = Which == 0 ? MakeDefaultLinkage() : Which == 1 ? MakeJansenLeg() : Ladder(Which);
    for (auto& rod : L->Rods) rod->Mechanics.Mass = 1;
    L->Mechanics.Gravity = {0, 9.81L};
    L->Mechanics.Rpm = 60;
    const TStepOptions options;
    StepLinkage(*L, options);
    return L;
}

void perJoint(benchmark::State& State, const TLinkage& L) {
    State.counters["joints"] = static_cast<double>(L.Connections.Count());
    State.counters["per_joint"] =
        benchmark::Counter(static_cast<double>(L.Connections.Count()),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// 0: the wiper, 1: Jansen's leg, else a ladder of that many cells.
void BM_StepOfTheSame(benchmark::State& State) {
    auto L = make(static_cast<int>(State.range(0)));
    const TStepOptions options;
    for (auto _ : State) StepLinkage(*L, options);
    perJoint(State, *L);
}

// The pose's derivatives and its forces; with Sparse, every multiplier at once by the sparse LU.
void forcesOfAPose(benchmark::State& State, bool Sparse) {
    auto L = make(static_cast<int>(State.range(0)));
    const TKinematicModel model(*L);
    TKinetostatics forces(*L, model, {std::nullopt, std::nullopt, Sparse});
    const std::vector<TFloatPoint>& positions = model.Positions();
    std::vector<TJointMotion> motions(model.PointCount());
    std::vector<TRodMotion> rods(model.RodCount());
    for (auto _ : State) {
        model.Differentiate(positions, motions);
        model.RodMotions(model.Angle(), positions, motions, rods);
        const TPoseForces f = forces.Solve(model.Angle(), positions, motions, rods);
        if (!f.Available) State.SkipWithError(f.Reason.c_str());
        benchmark::DoNotOptimize(f.Torque);
    }
    perJoint(State, *L);
}
void BM_ForcesOfAPose(benchmark::State& State) { forcesOfAPose(State, false); }
void BM_ForcesOfAPoseSparse(benchmark::State& State) { forcesOfAPose(State, true); }

// The solve alone, the pose's derivatives given (as the motion's analysis has them).
void BM_ForcesSolveOnly(benchmark::State& State) {
    auto L = make(static_cast<int>(State.range(0)));
    const TKinematicModel model(*L);
    TKinetostatics forces(*L, model);
    const std::vector<TFloatPoint>& positions = model.Positions();
    std::vector<TJointMotion> motions(model.PointCount());
    std::vector<TRodMotion> rods(model.RodCount());
    model.Differentiate(positions, motions);
    model.RodMotions(model.Angle(), positions, motions, rods);
    for (auto _ : State) benchmark::DoNotOptimize(forces.Solve(model.Angle(), positions, motions, rods).Torque);
    perJoint(State, *L);
}

void BM_ForcesSetUp(benchmark::State& State) {
    auto L = make(static_cast<int>(State.range(0)));
    const TKinematicModel model(*L);
    for (auto _ : State) {
        TKinetostatics forces(*L, model);
        benchmark::DoNotOptimize(forces.Pins().size());
    }
    perJoint(State, *L);
}

BENCHMARK(BM_StepOfTheSame)->Arg(0)->Arg(1)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ForcesOfAPose)->Arg(0)->Arg(1)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ForcesOfAPoseSparse)->Arg(0)->Arg(1)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ForcesSolveOnly)->Arg(0)->Arg(1)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ForcesSetUp)->Arg(0)->Arg(1)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);
}  // namespace
