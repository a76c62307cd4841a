// The program as it starts, on a file whose crank's angle lies 1e20 rad out: the report and the plots are opened,
// a job is left running that never looks at its cancel flag, "Draw default linkage" is pressed and the window
// closed. The report and the plots must come (the angle is read within one turn), the window must answer
// throughout, and the process must end by itself with status 0: ctest's timeout fails it otherwise.
#include <stdlib.h>

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "app/BackgroundJob.h"
#include "app/PlotWindow.h"
#include "app/ReportPanel.h"
#include "app/Startup.h"
#include "app/U_Morvane3.h"
#include "motion/Motion.h"

namespace {
int failures = 0;

void fail(const char* What) {
    std::fprintf(stderr, "FAIL: %s\n", What);
    ++failures;
}

/// Calls Then once Done holds, checking every 20 ms; a failure after Seconds.
void whenDone(TForm1& W, std::function<bool()> Done, std::function<void()> Then, const char* What, int Seconds = 30) {
    auto* poll = new QTimer(&W);
    const auto start = std::chrono::steady_clock::now();
    QObject::connect(poll, &QTimer::timeout, &W, [=] {
        const bool late = std::chrono::steady_clock::now() - start > std::chrono::seconds(Seconds);
        if (!Done() && !late) return;
        if (late) fail(What);
        poll->deleteLater();
        Then();
    });
    poll->start(20);
}

QAction* item(TForm1& W, const char* Name) { return W.ViewMenu->findChild<QAction*>(Name); }
}  // namespace

int main(int argc, char** argv) {
    std::string dir = (std::filesystem::temp_directory_path() / "morvane-exit-XXXXXX").string();
    if (!mkdtemp(dir.data())) return 2;
    const std::string file = dir + "/far.stm";
    {
        const auto L = MakeDefaultLinkage();
        L->Rods[0]->Angle = 1e20L;
        L->SaveToFile(file);
    }
    std::string program = argc > 0 ? argv[0] : "WindowExitTest";
    std::string fileArgument = file;
    char* args[] = {program.data(), fileArgument.data(), nullptr};
    int count = 2;
    const int status = MorvaneMain(count, args, [](TForm1& W) {
        // Once the file is in (it loads as the loop starts).
        whenDone(
            W, [&W] { return W.Linkage && std::fabs(W.Linkage->Rods[0]->Angle) < 2 * Pi; },
            [&W] {
                item(W, "ReportAction")->trigger();
                item(W, "PlotsAction")->trigger();
                auto* report = W.findChild<TReportPanel*>("ReportPanel");
                auto* plots = W.findChild<TPlotWindow*>("PlotWindow");
                if (!report || !plots) {
                    fail("no report panel or plot window");
                    W.close();
                    return;
                }
                // A job stuck in one long step: it ignores its flag for good.
                auto* stuck = new TBackgroundJob(&W);
                stuck->Start([](const TSweepControl&) -> std::function<void()> {
                    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
                });
                whenDone(
                    W, [report, plots] { return !report->Working() && plots->WaitForCurves(0); },
                    [&W, report, plots] {
                        W.BuildTestBtn->click();
                        whenDone(
                            W, [report, plots] { return !report->Working() && plots->WaitForCurves(0); },
                            [&W] { W.close(); }, "the report or the plots of the default linkage never came");
                    },
                    "the report or the plots of the far-out crank never came");
            },
            "the file never loaded");
    });
    std::filesystem::remove_all(dir);
    if (status != 0) fail("the program's status is not 0");
    if (TBackgroundJob::ThreadsRunning() == 0) fail("the stuck job's thread is gone: nothing was left running");
    return TBackgroundJob::EndProgram(failures == 0 ? 0 : 1);
}
