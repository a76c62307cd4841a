// The cost of recording a drag for undo on a large linkage: 10^5 joints joined in a chain of as many
// rods, one joint dragged by one move. BM_DragMove is the drag alone; BM_DragMoveRecorded the same drag
// while its undo record is kept (the notes taken during the move and the record's completion at the
// release); BM_RecordFinish only the completion; BM_RecordUndo taking the drag back.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "linkage/editing/LinkageUndo.h"
#include "linkage/model/Linkage.h"

namespace {
constexpr int kJoints = 100000;

// A distinct joint name of 3 bytes (rods hold joint names of at most 3) for I below 65^3, made of
// characters that no case folding merges.
std::string name3(long long I) {
    static const char kChars[] = "0123456789abcdefghijklmnopqrstuvwxyz!#$%&()*+,-./:;<=>?@[]^_`{|}~";
    constexpr long long n = sizeof kChars - 1;
    return {kChars[I / (n * n) % n], kChars[I / n % n], kChars[I % n]};
}

std::unique_ptr<TLinkage> chain() {
    auto lk = std::make_unique<TLinkage>();
    for (int i = 0; i < kJoints; ++i) {
        lk->AddConnection(name3(i), MakeFloatPoint(i % 457, (i / 457) % 457), i % 3 == 0 ? 0 : 2, clRed);
    }
    for (int i = 0; i + 1 < kJoints; ++i) {
        const TConnection& a = *lk->Connections.Objects(i);
        const TConnection& b = *lk->Connections.Objects(i + 1);
        lk->AddRod("R", a.Position, b.Position, {TShortName(a.Name), TShortName(b.Name)}, clBlue);
    }
    // Every traced joint has some path, which the drag clears at rod ends.
    for (int i = 0; i < kJoints; ++i) {
        TConnection& c = *lk->Connections.Objects(i);
        if (c.Kind == JointKind::Traced) c.Trace.assign(8, RoundPoint(c.Position));
    }
    return lk;
}

// One press on the middle joint, one move, one release; with Record, the record is kept as the view does.
void drag(TLinkage& Lk, TLinkageEdit* Record, int Dx) {
    const TConnection& c = *Lk.Connections.Objects(kJoints / 2 + 1);
    const TPoint p = RoundPoint(c.Position);
    Lk.Edit = Record;
    Lk.LinkageMouseDown({true, false}, p.X, p.Y);
    Lk.LinkageMouseMove({true, false}, p.X + Dx, p.Y);
    Lk.LinkageMouseUp({true, false}, p.X + Dx, p.Y);
    Lk.Edit = nullptr;
}

void BM_DragMove(benchmark::State& state) {
    auto lk = chain();
    int dx = 1;
    for (auto _ : state) {
        drag(*lk, nullptr, dx);
        dx = -dx;
    }
}
BENCHMARK(BM_DragMove)->Unit(benchmark::kMillisecond);

void BM_DragMoveRecorded(benchmark::State& state) {
    auto lk = chain();
    int dx = 1;
    size_t bytes = 0;
    for (auto _ : state) {
        TLinkageEdit record;
        drag(*lk, &record, dx);
        record.Finish(*lk);
        bytes = record.MemoryBytes();
        dx = -dx;
    }
    state.counters["record_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_DragMoveRecorded)->Unit(benchmark::kMillisecond);

// Completing the record at the release: the undo entry itself (timed by hand around Finish alone).
// Arg 0: a drag on a linkage whose paths are cleared already; 1: the first drag, which clears the paths
// of all 66,666 traced joints at rod ends, so that its record holds every one of them.
void BM_RecordFinish(benchmark::State& state) {
    auto lk = chain();
    const bool FirstDrag = state.range(0) != 0;
    // Unless the first drag is measured, one drag beforehand clears the paths, as any drag does.
    if (!FirstDrag) drag(*lk, nullptr, 1);
    int dx = 1;
    for (auto _ : state) {
        if (FirstDrag) {
            for (int i = 0; i < kJoints; ++i) {
                TConnection& c = *lk->Connections.Objects(i);
                if (c.Kind == JointKind::Traced) c.Trace.assign(8, RoundPoint(c.Position));
            }
        }
        TLinkageEdit record;
        drag(*lk, &record, dx);
        dx = -dx;
        const auto start = std::chrono::steady_clock::now();
        record.Finish(*lk);
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(record.Empty());
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}
BENCHMARK(BM_RecordFinish)->Arg(0)->Arg(1)->UseManualTime()->Iterations(20)->Unit(benchmark::kMicrosecond);

void BM_RecordUndo(benchmark::State& state) {
    auto lk = chain();
    TLinkageEdit record;
    drag(*lk, &record, 3);
    record.Finish(*lk);
    bool back = true;
    for (auto _ : state) {
        back ? record.Undo(*lk) : record.Redo(*lk);
        back = !back;
    }
}
BENCHMARK(BM_RecordUndo)->Unit(benchmark::kMillisecond);
}  // namespace
