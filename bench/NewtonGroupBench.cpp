// Newton groups: a step of the triad sample (a crank, a group of three joints and a plate point) beside a
// step of a four-bar (a crank and one RRR dyad), and the step and the plan of a row of triads, each held to
// pivots it shares with the next and turned by a crank of its own, per triad.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

#include "bench/Ladder.h"
#include "motion/GeneralMotion.h"
#include "samples/GeneralSamples.h"

namespace {

/// A crank-rocker (crank 20, coupler 90, rocker 60, ground 100) under the general motion: one RRR dyad.
std::unique_ptr<TLinkage> fourBar() {
    auto L = std::make_unique<TLinkage>();
    L->MotionType = TMotionType::General;
    const TFloatPoint o{100, 300}, d{200, 300}, a{120, 300};
    TFloatPoint b, other;
    IntersectCircles(MakeFloatCircle(a.X, a.Y, 90), MakeFloatCircle(d.X, d.Y, 60), b, other);
    L->AddConnection("O", o, JointKind::Fixed, clRed);
    L->AddConnection("D", d, JointKind::Fixed, clRed);
    L->AddConnection("A", a, JointKind::Moving, clBlue);
    L->AddConnection("B", b, JointKind::Moving, clBlue);
    L->AddRod("Crk", o, a, {"O", "A"}, clRed, 8, CrankDrive(1));
    L->AddRod("Cpl", a, b, {"A", "B"}, clBlue);
    L->AddRod("Rkr", d, b, {"D", "B"}, clGreen);
    return L;
}

/// Cells copies of the triad sample's mechanism (its plate P-Q-R with its point T, the coupler from the
/// crank pin A, the links to the pivots G and H, in units of 40 pixels), each moved on by H - G so that a
/// cell's H is the next one's G; every cell has its crank O-A.
std::unique_ptr<TLinkage> triads(int Cells) {
    auto L = std::make_unique<TLinkage>();
    L->MotionType = TMotionType::General;
    const extended u = 40;
    const TFloatPoint O{0, 0}, A{1, 0}, P{3.9L, 2.9L}, Q{4.6L, 2.4L}, R{5.3L, 0.9L}, T{4.6L, 2.1L};
    const TFloatPoint G{2.1L, 6.3L}, H{5.1L, -0.4L};
    const TFloatPoint pitch{H.X - G.X, H.Y - G.Y};
    const auto at = [&](TFloatPoint X, int Cell) {
        return TFloatPoint{(X.X + Cell * pitch.X) * u, -(X.Y + Cell * pitch.Y) * u};
    };
    // Seven names a cell, the pivot G of cell k + 1 being H of cell k; in ascending order as they are added.
    const auto name = [](int Cell, int Joint) { return LadderName(7 * Cell + Joint); };
    for (int k = 0; k <= Cells; ++k) {
        L->AddConnection(name(k, 0), at(G, k), JointKind::Fixed, clRed);
        if (k == Cells) break;
        L->AddConnection(name(k, 1), at(O, k), JointKind::Fixed, clRed);
        L->AddConnection(name(k, 2), at(A, k), JointKind::Moving, clBlue);
        L->AddConnection(name(k, 3), at(P, k), JointKind::Moving, clBlue);
        L->AddConnection(name(k, 4), at(Q, k), JointKind::Moving, clBlue);
        L->AddConnection(name(k, 5), at(R, k), JointKind::Moving, clBlue);
        L->AddConnection(name(k, 6), at(T, k), JointKind::Moving, clBlue);
    }
    for (int k = 0; k < Cells; ++k) {
        TRod& crank = L->AddRod("Crk", at(O, k), at(A, k), {name(k, 1), name(k, 2)}, clRed, 8, CrankDrive(1));
        crank.Angle = SegmentAngle(at(O, k), at(A, k));
        L->AddRod("Cpl", at(A, k), at(P, k), {name(k, 2), name(k, 3)}, clBlue);
        L->AddRod("Plt", at(P, k), at(R, k), {name(k, 3), name(k, 6), name(k, 4), name(k, 5)}, clBlue);
        L->AddRod("GQ", at(G, k), at(Q, k), {name(k, 0), name(k, 4)}, clGreen);
        L->AddRod("HR", at(H, k), at(R, k), {name(k + 1, 0), name(k, 5)}, clGreen);
    }
    return L;
}

void stepBench(benchmark::State& state, TLinkage& L) {
    const TStepOptions options;
    StepGeneral(L, options);  // the plan is made by the first step
    for (auto _ : state) {
        const TStepResult r = StepGeneral(L, options);
        if (r.Outcome != TStepResult::TOutcome::Moved) state.SkipWithError("the linkage bound");
    }
    state.counters["groups"] = static_cast<double>(GeneralPlan(L).Groups.size());
}

void BM_StepFourBar(benchmark::State& state) {
    auto L = fourBar();
    L->BindPolicy = TBindPolicy::Halt;
    stepBench(state, *L);
}
BENCHMARK(BM_StepFourBar);

void BM_StepTriad(benchmark::State& state) {
    auto L = MakeTriad();
    L->BindPolicy = TBindPolicy::Halt;
    stepBench(state, *L);
}
BENCHMARK(BM_StepTriad);

// Time per triad is the per_triad counter: flat from 10^2 to 10^4 triads.
void BM_StepTriads(benchmark::State& state) {
    auto L = triads(static_cast<int>(state.range(0)));
    stepBench(state, *L);
    state.counters["per_triad"] =
        benchmark::Counter(static_cast<double>(state.range(0)),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_StepTriads)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_PlanTriads(benchmark::State& state) {
    auto L = triads(static_cast<int>(state.range(0)));
    size_t groups = 0;
    for (auto _ : state) groups = MakeMotionPlan(*L).Groups.size();
    state.counters["groups"] = static_cast<double>(groups);
    state.counters["per_triad"] =
        benchmark::Counter(static_cast<double>(state.range(0)),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlanTriads)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
}  // namespace
