// The forces of one pose against one step of the same linkage: the wiper (four-bar stages), Jansen's leg
// and the ladder of rhombus cells (10^2 to 10^4 cells, each with a mass on every rod). A pose's forces are
// the derivatives and one solve of the multipliers: backwards along the general motion's placements, or
// (the four-bar stages) one elimination of them all on a dense array, or (BM_ForcesOfAPoseSparse) one sparse
// LU; the problem's bodies, constraints and the sparse pattern are worked out once per shape
// (BM_ForcesSetUp). BM_ForcesOfAPose is what stmtool forces and the plots pay a sample: the joints'
// derivatives, and a solve that works out what the rods' turning does to their loads from their points'
// accelerations (no angles, no division) into the row before's vectors.
//
// Release, medians of 5, on the shared VM (load 1 to 3), against BM_StepOfTheSame: the wiper / Jansen /
// ladder 204 / 2,004 / 10,004 joints 1.73 / 0.79 / 13.9 us / 0.137 / 0.695 ms, 1.9x / 1.6x / 2.7x / 2.7x /
// 2.7x a step (the step 0.93 / 0.49 / 5.2 us / 0.050 / 0.257 ms). Before (the rods' turning worked out with
// two divisions each, their power at the centre; the forces summed as the rods' on the joints, the slots
// cleared, every force added, the pins' copied out negated; the wiper by a sparse LU), the same day: 2.87 /
// 1.12 / 20.6 us / 0.203 / 1.02 ms, 3.1x / 2.3x / 4.0x / 4.1x / 4.0x. Earlier (a rod's centre, inertia and
// moment split worked out from its length at every pose; a second sum of forces kept by point; an RRR dyad's
// rods made unit vectors): 2.95 / 1.40 / 25.3 us / 0.249 / 1.26 ms; earlier still (every rod's motion apart,
// its atan2 too, and new vectors a pose): 3.0 / 2.4 / 45 us / 0.46 / 2.2 ms.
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
    TPoseForces f;
    for (auto _ : State) {
        model.Differentiate(positions, motions);
        forces.Solve(model.Angle(), positions, motions, f);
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
    model.Differentiate(positions, motions);
    for (auto _ : State) benchmark::DoNotOptimize(forces.Solve(model.Angle(), positions, motions).Torque);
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
