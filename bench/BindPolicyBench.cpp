// The run loop's step under each bind policy: on the default linkage, which never binds (what the
// undo record of Halt and Reverse costs), and on a crank too long for its coupler rocking under Reverse.
#include <benchmark/benchmark.h>

#include "motion/Motion.h"

namespace {
std::unique_ptr<TLinkage> deadPoint() {
    auto L = std::make_unique<TLinkage>();
    const TFloatPoint A{130, 260}, B{210, 260}, D{310, 260};
    TFloatPoint C, Other;
    IntersectCircles(MakeFloatCircle(B.X, B.Y, 120), MakeFloatCircle(D.X, D.Y, 70), C, Other);
    TFloatSegment S = MakeFloatSegment(D, C);
    ExtendSegment(S, 80);
    L->AddConnection("A", A, 0, clMaroon);
    L->AddConnection("B", B, 1, clLime);
    L->AddConnection("C", C, 1, clBlue);
    L->AddConnection("D", D, 0, clMaroon);
    L->AddConnection("E", S.P2, 1, clFuchsia);
    TRod& Crank = L->AddRod("Crk", A, B, {"A", "B"}, clRed);
    Crank.Force->Kind = 1;
    Crank.Force->StepDegrees = 1;
    L->AddRod("Cpl", B, C, {"B", "C"}, clBlue);
    L->AddRod("Rck", D, S.P2, {"D", "C", "E"}, clGreen);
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
    L->FindConnection("Sw2")->Kind = 1;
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
