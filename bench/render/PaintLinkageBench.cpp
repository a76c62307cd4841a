// One frame of the view: PaintLinkage of the default linkage, every moving joint traced with a
// 361-point path, into a 457 x 457 image through the QPainter canvas; and frames of a large ladder
// through the view's transform, at the zoom "Fit linkage" gives it and at others.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "bench/Ladder.h"
#include "linkage/view/ViewTransform.h"
#include "motion/Motion.h"
#include "render/QPainterCanvas.h"

namespace {
// The default linkage after one turn of the crank, with the path of every moving joint: 361 samples each.
std::unique_ptr<TLinkage> tracedLinkage() {
    auto lk = MakeDefaultLinkage();
    const char* moving[] = {"Sw2", "Sw3", "Sw5"};
    std::vector<TPoint> paths[3];
    for (int step = 0; step < 361; ++step) {
        for (int i = 0; i < 3; ++i) paths[i].push_back(RoundPoint(lk->FindConnection(moving[i])->Position));
        StepMotion(*lk, 1);
    }
    for (int i = 0; i < 3; ++i) {
        TConnection* c = lk->FindConnection(moving[i]);
        c->Kind = JointKind::Traced;
        c->Trace = paths[i];
    }
    return lk;
}

// Repaints Linkage into a 457 x 457 image once per iteration, through a clipped painter when Clip is set.
// The view keeps what each frame found of the names for the next, as the window's does.
void paintFrames(benchmark::State& state, const TLinkage& Linkage, bool Clip, TViewState View = {}) {
    View.Width = View.Height = 457;
    QImage image(457, 457, QImage::Format_RGB32);
    TQPainterCanvas canvas;
    TDrawCache cache;
    for (auto _ : state) {
        QPainter painter(&image);
        if (Clip) painter.setClipRect(0, 0, 457, 457);
        canvas.Begin(painter);
        Linkage.PaintLinkage(canvas, View, &cache);
        canvas.End();
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_PaintLinkage(benchmark::State& state) { paintFrames(state, *tracedLinkage(), false); }
BENCHMARK(BM_PaintLinkage)->Unit(benchmark::kMicrosecond);

// The same frame through a clipped painter, as on screen: the canvas hands the painter rectangles.
void BM_PaintLinkageThroughPainter(benchmark::State& state) { paintFrames(state, *tracedLinkage(), true); }
BENCHMARK(BM_PaintLinkageThroughPainter)->Unit(benchmark::kMicrosecond);

// The same linkage without traces: what the rods and markers alone cost.
void BM_PaintLinkageUntraced(benchmark::State& state) {
    auto lk = MakeDefaultLinkage();
    paintFrames(state, *lk, false);
}
BENCHMARK(BM_PaintLinkageUntraced)->Unit(benchmark::kMicrosecond);

// The same linkage with every drawing that explains it (names, lengths, ground, the crank's arrow): what the
// notes cost beside the frame. Texts need Qt's GUI side for their fonts.
void BM_PaintLinkageWithNotes(benchmark::State& state) {
    static int argc = 1;
    static char name[] = "PaintLinkageBench";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QGuiApplication(argc, argv);
    }
    TDrawings notes;
    notes.Labels = notes.Dimensions = notes.GroundHatching = notes.CrankArrows = notes.SliderBlocks = true;
    paintFrames(state, *tracedLinkage(), false, {{}, false, notes});
}
BENCHMARK(BM_PaintLinkageWithNotes)->Unit(benchmark::kMicrosecond);

std::unique_ptr<TLinkage> ladderInView(long long Joints) { return LadderOfJoints(static_cast<int>(Joints)); }

void paintLadder(benchmark::State& state, const TLinkage& Ladder, const TViewTransform& View) {
    paintFrames(state, Ladder, false, {View, false});
    state.counters["zoom"] = static_cast<double>(View.Scale);
    state.counters["rods"] = static_cast<double>(Ladder.Rods.size());
}

// A frame of the ladder of N joints (10 model units a cell, so 5 N long) at Fit: Fit wants a zoom below the
// limit, so the frame shows 1/64 of a model unit to the pixel and the ladder's start, 7,300 units of it.
void BM_PaintLadderAtFit(benchmark::State& state) {
    const auto lk = ladderInView(state.range(0));
    paintLadder(state, *lk, FitTransform(DrawnBox(*lk), 457, 457));
}
BENCHMARK(BM_PaintLadderAtFit)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The same ladders at actual size (45 cells show) and zoomed to 64 about a rung (a tenth of a cell shows):
// what is left out costs the same at every zoom.
void BM_PaintLadderActualSize(benchmark::State& state) {
    const auto lk = ladderInView(state.range(0));
    paintLadder(state, *lk, {});
}
BENCHMARK(BM_PaintLadderActualSize)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_PaintLadderZoom64(benchmark::State& state) {
    const auto lk = ladderInView(state.range(0));
    paintLadder(state, *lk, CenteredOn({1000, 0}, 64, 457, 457));
}
BENCHMARK(BM_PaintLadderZoom64)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
}  // namespace

namespace {
// The default linkage with its three moving joints traced, run a little forwards and then backwards
// for 10^6 steps: the direction changed half way round, so the rocker tip's path never meets its
// start in the same order and is closed by the trace bound. Bounded says whether the traces are those
// the model recorded (bounded) or every sample of the run (what an unbounded trace would hold).
std::unique_ptr<TLinkage> longReversedRun(bool Bounded) {
    auto lk = MakeDefaultLinkage();
    const char* moving[] = {"Sw2", "Sw3", "Sw5"};
    TConnection* joints[3];
    for (int i = 0; i < 3; ++i) {
        joints[i] = lk->FindConnection(moving[i]);
        joints[i]->Kind = JointKind::Traced;
    }
    std::vector<TPoint> all[3];
    constexpr int kSteps = 1000000;
    for (int step = 0; step < 180 + kSteps; ++step) {
        StepMotion(*lk, step < 180 ? 1 : -1);
        if (!Bounded)
            for (int i = 0; i < 3; ++i) all[i].push_back(RoundPoint(joints[i]->Position));
    }
    if (!Bounded)
        for (int i = 0; i < 3; ++i) joints[i]->Trace = std::move(all[i]);
    return lk;
}

void paintLongRun(benchmark::State& state, bool Bounded) {
    const auto lk = longReversedRun(Bounded);
    size_t points = 0, bytes = 0;
    for (int i = 0; i < lk->Connections.Count(); ++i) {
        points += lk->Connections.Objects(i)->Trace.size();
        bytes += lk->Connections.Objects(i)->Trace.capacity() * sizeof(TPoint);
    }
    paintFrames(state, *lk, false);
    state.counters["tracePoints"] = static_cast<double>(points);
    state.counters["traceKiB"] = static_cast<double>(bytes) / 1024;
}

// One frame after the long run: the traces hold at most kMaxTracePoints each.
void BM_PaintAfterLongReversedRun(benchmark::State& state) { paintLongRun(state, true); }
BENCHMARK(BM_PaintAfterLongReversedRun)->Unit(benchmark::kMicrosecond);

// For comparison: the same frame with every sample of the run kept, as traces did without the bound.
void BM_PaintAfterLongReversedRunUnbounded(benchmark::State& state) { paintLongRun(state, false); }
BENCHMARK(BM_PaintAfterLongReversedRunUnbounded)->Unit(benchmark::kMillisecond);
}  // namespace
