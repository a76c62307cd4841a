// The linkage panel on a ladder of 10^3 to 10^5 joints (bench/Ladder.h), on the offscreen platform:
//  - BM_OpenPanel: Ctrl+L's work, from the closed panel to the window painted again (the rows taken, the
//    status line's check, the window grown and repainted, the linkage view's drawing of the whole ladder
//    with it); closing it again is not timed;
//  - BM_CellEdit: one cell typed into through the model, as the cell editor commits it: the editor's edit,
//    its undo entry, then the panel's next refresh (a colour changes no shape; a length does, so the
//    refresh works the status line out again). The repaint of the view that follows is not timed;
//  - BM_RefreshTick: what the panel does once a frame while the linkage runs: the visible rows read again
//    and both tables painted, after a motion step (the step and the view's repaint not timed).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTableView>
#include <QTest>
#include <cstdlib>
#include <memory>

#include "app/LinkagePanel.h"
#include "app/LinkageTables.h"
#include "app/U_ConnectDlg.h"
#include "app/U_Morvane3.h"
#include "bench/Ladder.h"

namespace {
/// The window shown with a ladder of Joints joints; null (and the benchmark skipped) when never exposed.
std::unique_ptr<TForm1> windowWithLadder(benchmark::State& state) {
    auto form = std::make_unique<TForm1>();
    form->SetConnectDlg(new TConnectDlg(form.get()));
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get())) {
        state.SkipWithError("the window was never exposed");
        return nullptr;
    }
    std::unique_ptr<TLinkage> ladder = LadderOfJoints(static_cast<int>(state.range(0)));
    form->ReplaceLinkage(*ladder);
    QCoreApplication::processEvents();
    return form;
}

void paintTables(TLinkagePanel& Panel) {
    Panel.JointsView->viewport()->repaint();
    Panel.RodsView->viewport()->repaint();
}

void BM_OpenPanel(benchmark::State& state) {
    std::unique_ptr<TForm1> form = windowWithLadder(state);
    if (!form) return;
    for (auto _ : state) {
        ToggleLinkagePanel(*form);
        TLinkagePanel& panel = *LinkagePanelOf(*form);
        paintTables(panel);
        state.PauseTiming();
        ToggleLinkagePanel(*form);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(form->Linkage->Connections.Count());
}

void BM_CellEdit(benchmark::State& state, TRodColumn Column, const char* A, const char* B) {
    std::unique_ptr<TForm1> form = windowWithLadder(state);
    if (!form) return;
    ToggleLinkagePanel(*form);
    TLinkagePanel& panel = *LinkagePanelOf(*form);
    panel.Refresh();
    // A rung in the middle of the ladder: its place in the rod list is 2 + 2 i.
    const int row = 2 + 2 * (static_cast<int>(form->Linkage->Rods.size()) / 4);
    const QModelIndex cell = panel.Rods->index(row, static_cast<int>(Column));
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        if (!panel.Rods->setData(cell, flip ? A : B, Qt::EditRole)) {
            state.SkipWithError("the edit was refused");
            break;
        }
        panel.Refresh();
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

void BM_RefreshTick(benchmark::State& state) {
    std::unique_ptr<TForm1> form = windowWithLadder(state);
    if (!form) return;
    ToggleLinkagePanel(*form);
    TLinkagePanel& panel = *LinkagePanelOf(*form);
    panel.Refresh();
    for (auto _ : state) {
        state.PauseTiming();
        form->StepByHand(+1);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        panel.Refresh();
        paintTables(panel);
    }
}
}  // namespace

BENCHMARK(BM_OpenPanel)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);
// A fixed count of turns: what is not timed (the view's repaint of the whole ladder, the motion step) takes
// far longer than what is, and would otherwise stretch a run to minutes.
BENCHMARK_CAPTURE(BM_CellEdit, Color, TRodColumn::Color, "#000000", "#FFFFFF")
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Iterations(40)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CellEdit, Length, TRodColumn::Length, "10.5", "10")
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Iterations(40)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefreshTick)->RangeMultiplier(10)->Range(1000, 100000)->Iterations(40)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
