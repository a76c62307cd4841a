// One frame of the view: PaintLinkage of the default linkage, every moving joint traced with a
// 361-point path, into a 457 x 457 image through the QPainter canvas.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include "motion/Motion.h"
#include "render/QPainterCanvas.h"

namespace {
// The default linkage after one turn of the crank, with the path of every moving joint: 361 samples each.
std::unique_ptr<TLinkage> tracedLinkage() {
    auto lk = MakeDefaultLinkage();
    lk->Width = 457;
    lk->Height = 457;
    const char* moving[] = {"Sw2", "Sw3", "Sw5"};
    std::vector<TPoint> paths[3];
    for (int step = 0; step < 361; ++step) {
        for (int i = 0; i < 3; ++i) paths[i].push_back(RoundPoint(lk->FindConnection(moving[i])->Position));
        StepMotion(*lk, 1);
    }
    for (int i = 0; i < 3; ++i) {
        TConnection* c = lk->FindConnection(moving[i]);
        c->Kind = 2;
        c->Trace = paths[i];
    }
    return lk;
}

// Repaints Linkage into a 457 x 457 image once per iteration, through a clipped painter when Clip is set.
void paintFrames(benchmark::State& state, const TLinkage& Linkage, bool Clip) {
    QImage image(457, 457, QImage::Format_RGB32);
    TQPainterCanvas canvas;
    for (auto _ : state) {
        QPainter painter(&image);
        if (Clip) painter.setClipRect(0, 0, 457, 457);
        canvas.Begin(painter);
        Linkage.PaintLinkage(canvas);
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
    lk->Width = 457;
    lk->Height = 457;
    paintFrames(state, *lk, false);
}
BENCHMARK(BM_PaintLinkageUntraced)->Unit(benchmark::kMicrosecond);
}  // namespace
