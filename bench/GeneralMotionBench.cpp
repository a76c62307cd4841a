// The general motion: a step of Jansen's leg, and a step and the assembly of a long ladder of rhombus
// cells, each placed by the crossing of two circles, per placed joint.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

#include "motion/GeneralMotion.h"
#include "samples/GeneralSamples.h"

namespace {
// Three-byte joint names from 106 symbols that no letter case folding touches, in ascending order:
// the joint list stays sorted as they are added, so building a large ladder costs no reshuffling.
std::string ladderName(int I) {
    static const std::string symbols = [] {
        std::string s;
        for (int c = 0x21; c <= 0x40; ++c) s += static_cast<char>(c);
        for (int c = 0x5B; c <= 0x60; ++c) s += static_cast<char>(c);
        for (int c = 0x7B; c <= 0x7E; ++c) s += static_cast<char>(c);
        for (int c = 0x80; c <= 0xBF; ++c) s += static_cast<char>(c);
        return s;
    }();
    const int n = static_cast<int>(symbols.size());
    return {symbols[I / (n * n) % n], symbols[I / n % n], symbols[I % n]};
}

// Cells fixed pivots G(i) = (10 i, 0) along the ground, a rung of 10 from each to its moving joint
// M(i), and a rail of 10 from M(i) to M(i + 1): rhombus cells that copy the first rung's swing down the
// ladder. A Grashof crank-rocker swings the first rung between 60 and 120 degrees, so no cell binds.
std::unique_ptr<TLinkage> ladder(int Cells) {
    auto L = std::make_unique<TLinkage>();
    L->MotionType = TMotionType::General;
    const extended s = 10;
    auto m = [&](int i) {
        const extended a = DegreesToRadians(-60);  // the view's y runs down: the rungs point up
        return TFloatPoint{s * i + s * std::cos(a), s * std::sin(a)};
    };
    for (int i = 0; i <= Cells; ++i) {
        L->AddConnection(ladderName(2 * i), {s * i, 0}, JointKind::Fixed, clRed);
        L->AddConnection(ladderName(2 * i + 1), m(i), JointKind::Moving, clBlue);
    }
    // The crank-rocker: crank pivot E, crank pin F, coupler F-M(0); at the start the crank and the
    // coupler lie in line, the rung at its 60 degree end.
    const TFloatPoint e{-20, 10}, a = m(0),
                                  b{s * std::cos(DegreesToRadians(-120)), s * std::sin(DegreesToRadians(-120))};
    const extended da = PointDistance(e, a), db = PointDistance(e, b), coupler = (da + db) / 2;
    const TFloatPoint f{a.X + (e.X - a.X) * coupler / da, a.Y + (e.Y - a.Y) * coupler / da};
    const std::string en = ladderName(2 * Cells + 2), fn = ladderName(2 * Cells + 3);
    L->AddConnection(en, e, JointKind::Fixed, clRed);
    L->AddConnection(fn, f, JointKind::Moving, clRed);
    TRod& crank = L->AddRod("Crk", e, f, {en, fn}, clRed);
    crank.Force->Kind = DriveKind::Crank;
    crank.Force->StepDegrees = 1;
    L->AddRod("Dcp", f, a, {fn, ladderName(1)}, clRed);
    for (int i = 0; i <= Cells; ++i) {
        L->AddRod("Rng", {s * i, 0}, m(i), {ladderName(2 * i), ladderName(2 * i + 1)}, clGreen);
        if (i < Cells) L->AddRod("Rl", m(i), m(i + 1), {ladderName(2 * i + 1), ladderName(2 * i + 3)}, clBlue);
    }
    return L;
}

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
    auto L = ladder(static_cast<int>(state.range(0)));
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
    auto L = ladder(static_cast<int>(state.range(0)));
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
