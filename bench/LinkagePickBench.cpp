// What a click would take on the ladder of rhombus cells of 10^3 to 10^5 joints, as the view's hover
// outline asks on each move of the pointer and on each frame: the joint within reach (a walk over the joint
// list), the rod under the pointer (a walk over the rods, each resolving its joints' names), and both as a
// click picks them. The pointer rests on empty space, where every joint and every rod is looked at, and on
// the bars at the ladder's first cell, among the last looked at; the view at 4 pixels to the model's unit.
// TLinkagePicker keeps the rods' joints looked up once for each version of the names, as the view's gestures use it.
#include <benchmark/benchmark.h>

#include "bench/Ladder.h"
#include "linkage/view/LinkagePick.h"
#include "linkage/view/ViewTransform.h"

namespace {
struct TPickScene {
    std::unique_ptr<TLinkage> L;
    TViewTransform T;
    TFloatPoint Empty, OnFirstRail;
};

TPickScene scene(benchmark::State& State) {
    // 2 cells + 4 joints, shown at 4 pixels to the unit (a cell 40 pixels long).
    TPickScene S{Ladder(static_cast<int>(State.range(0) - 4) / 2), {4, 200, 200}, {}, {}};
    // Below the ground, where nothing is; and the middle of the first rail, M(0) to M(1), the last rod the
    // walk from the top of the list reaches.
    S.Empty = S.T.ToScreen({0, 200});
    const TFloatPoint a = S.L->FindConnection(LadderName(1))->Position,
                      b = S.L->FindConnection(LadderName(3))->Position;
    S.OnFirstRail = S.T.ToScreen({(a.X + b.X) / 2, (a.Y + b.Y) / 2});
    return S;
}

void BM_JointAtPixel(benchmark::State& State) {
    const TPickScene S = scene(State);
    for (auto _ : State) benchmark::DoNotOptimize(JointAtPixel(*S.L, S.T, S.Empty));
    State.SetItemsProcessed(State.iterations() * S.L->Connections.Count());
}

void BM_RodAtPixel(benchmark::State& State) {
    const TPickScene S = scene(State);
    for (auto _ : State) benchmark::DoNotOptimize(RodAtPixel(*S.L, S.T, S.Empty));
    State.SetItemsProcessed(State.iterations() * static_cast<int64_t>(S.L->Rods.size()));
}

void BM_PickAtPixel(benchmark::State& State) {
    const TPickScene S = scene(State);
    const TFloatPoint At = State.range(1) ? S.OnFirstRail : S.Empty;
    for (auto _ : State) benchmark::DoNotOptimize(PickAtPixel(*S.L, S.T, At).Rod);
}

void BM_PickerPickAt(benchmark::State& State) {
    const TPickScene S = scene(State);
    const TFloatPoint At = State.range(1) ? S.OnFirstRail : S.Empty;
    TLinkagePicker Picker;
    Picker.PickAt(*S.L, S.T, At);
    for (auto _ : State) benchmark::DoNotOptimize(Picker.PickAt(*S.L, S.T, At).Rod);
}

// The first pick after the names changed: every rod's joints looked up afresh.
void BM_PickerFirstPick(benchmark::State& State) {
    const TPickScene S = scene(State);
    for (auto _ : State) {
        TLinkagePicker Picker;
        benchmark::DoNotOptimize(Picker.PickAt(*S.L, S.T, S.Empty).Rod);
    }
}
}  // namespace

BENCHMARK(BM_JointAtPixel)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RodAtPixel)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PickAtPixel)->Args({1000, 0})->Args({100000, 0})->Args({100000, 1})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PickerPickAt)->Args({1000, 0})->Args({100000, 0})->Args({100000, 1})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PickerFirstPick)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
