// The window program's speed on the offscreen platform:
//  - BM_RunLoopTurns: turns per second of the real motion loop at speed position 100 (no pause),
//    each turn a motion step, an invalidate, event processing and the repaint it causes;
//  - BM_ViewFrame / BM_ImageFrame: one on-screen frame of the view against the same picture drawn
//    into an image, for the default linkage and a chain of 10^5 joints and rods;
//  - BM_ViewFrameLadderAtFit: the on-screen frame of a ladder of 10^4 or 10^5 joints after "Fit linkage";
//  - BM_WheelZoomFrame: a notch of the wheel on the default linkage, from the event to the repainted frame;
//  - BM_ViewFrameWithSynthesis: the frame of the default linkage with the synthesis dialog's overlay on it,
//    20 target crosses and a candidate (its linkage and its 360-point path);
//  - BM_SynthesisFind: "Find" in the synthesis dialog for 5 clicked points, default options, from the click
//    to the candidates listed, the window's event loop running meanwhile; BM_SynthesisFunctionFind: "Find" on
//    the dialog's Function tab for the three pairs it starts with, on the window's thread;
//  - BM_StartToFirstFrame: from starting a new process to the end of the first repaint of the
//    linkage view, through the program's own start-up (this executable re-run as a child).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/LinkageView.h"
#include "app/Startup.h"
#include "app/SynthesisDialog.h"
#include "app/U_ConnectDlg.h"
#include "app/U_Morvane3.h"
#include "bench/Ladder.h"
#include "linkage/editing/LinkageUndo.h"
#include "motion/Motion.h"
#include "render/QPainterCanvas.h"

extern char** environ;

namespace {

const char* const kChildFlag = "--first-frame-child";
std::string SelfPath;

long long monotonicNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

/// Shows Form1, with its connection dialog, as the program does; false (and the benchmark skipped)
/// when the window is never exposed.
bool shown(TForm1& Form1, benchmark::State& state) {
    Form1.SetConnectDlg(new TConnectDlg(&Form1));
    Form1.show();
    if (QTest::qWaitForWindowExposed(&Form1)) return true;
    state.SkipWithError("the window was never exposed");
    return false;
}

void BM_RunLoopTurns(benchmark::State& state) {
    TForm1 Form1;
    if (!shown(Form1, state)) return;
    Form1.Speedbar->setValue(100);
    const auto RealSleep = Form1.Sleep;
    const long long TurnsPerRun = state.range(0);
    long long Turns = 0;
    Form1.Sleep = [&](int Ms) {
        RealSleep(Ms);
        if (++Turns % TurnsPerRun == 0)
            QTimer::singleShot(0, Form1.RunBtn, [&] { QTest::mouseClick(Form1.RunBtn, Qt::LeftButton); });
    };
    const long long PaintsBefore = Form1.LinkageView->paintCount();
    for (auto _ : state) QTest::mouseClick(Form1.RunBtn, Qt::LeftButton);  // returns after TurnsPerRun turns
    state.SetItemsProcessed(Turns);
    state.counters["repaints_per_turn"] =
        static_cast<double>(Form1.LinkageView->paintCount() - PaintsBefore) / static_cast<double>(Turns);
}
BENCHMARK(BM_RunLoopTurns)->Arg(2000)->Unit(benchmark::kMillisecond);

// A distinct joint name of 3 bytes (rods hold joint names of at most 3) for I below 65^3, made of
// characters that no case folding merges.
std::string name3(long long I) {
    static const char kChars[] = "0123456789abcdefghijklmnopqrstuvwxyz!#$%&()*+,-./:;<=>?@[]^_`{|}~";
    constexpr long long n = sizeof kChars - 1;
    return {kChars[I / (n * n) % n], kChars[I / n % n], kChars[I % n]};
}

// A linkage of N joints and N rods in a chain spread over the view (N = 0: the default linkage).
std::unique_ptr<TLinkage> frameLinkage(long long N) {
    auto Lk = MakeDefaultLinkage();
    if (N == 0) return Lk;
    Lk = std::make_unique<TLinkage>();
    for (long long i = 0; i < N; ++i) {
        Lk->AddConnection(name3(i), MakeFloatPoint((i * 37) % 457, (i * 91) % 457), i % 2 ? 1 : 0,
                          static_cast<TColor>(i * 2654435761u) & 0xFFFFFF);
    }
    for (long long i = 0; i < N; ++i) {
        const TConnection& A = *Lk->Connections.Objects(static_cast<int>(i));
        const TConnection& B = *Lk->Connections.Objects(static_cast<int>((i + 1) % N));
        Lk->AddRod("R", A.Position, B.Position, {TShortName(A.Name), TShortName(B.Name)},
                   static_cast<TColor>(i * 40503u) & 0xFFFFFF, 4);
    }
    return Lk;
}

// The view's whole on-screen frame (offscreen platform): the picture drawn into the view's image,
// the blit and the flush to the window, as repaint() does it.
void BM_ViewFrame(benchmark::State& state) {
    TForm1 Form1;
    if (!shown(Form1, state)) return;
    std::unique_ptr<TLinkage> Source = frameLinkage(state.range(0));
    TLinkageContent Content = TakeContent(*Source);
    SwapContent(*Form1.Linkage, Content);
    for (auto _ : state) Form1.LinkageView->repaint();
}
BENCHMARK(BM_ViewFrame)->Arg(0)->Arg(100000)->Unit(benchmark::kMillisecond);

// The same picture drawn by the canvas straight into a new image: the floor of the frame above.
void BM_ImageFrame(benchmark::State& state) {
    const std::unique_ptr<TLinkage> Lk = frameLinkage(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(PaintedImage(*Lk, QSize(457, 457)).constBits());
}
BENCHMARK(BM_ImageFrame)->Arg(0)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ViewFrameLadderAtFit(benchmark::State& state) {
    TForm1 Form1;
    if (!shown(Form1, state)) return;
    std::unique_ptr<TLinkage> Source = LadderOfJoints(static_cast<int>(state.range(0)));
    TLinkageContent Content = TakeContent(*Source);
    SwapContent(*Form1.Linkage, Content);
    Form1.LinkageView->FitLinkage();
    for (auto _ : state) Form1.LinkageView->repaint();
    state.counters["zoom"] = static_cast<double>(Form1.LinkageView->transform().Scale);
}
BENCHMARK(BM_ViewFrameLadderAtFit)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A notch in, then one out, over Sw3: each the wheel event and the frame it asks for.
void BM_WheelZoomFrame(benchmark::State& state) {
    TForm1 Form1;
    if (!shown(Form1, state)) return;
    TLinkageView& View = *Form1.LinkageView;
    const QPointF At(250, 300);
    int Delta = 120;
    for (auto _ : state) {
        QWheelEvent Wheel(At, View.mapToGlobal(At), QPoint(), QPoint(0, Delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&View, &Wheel);
        View.repaint();
        Delta = -Delta;
    }
}
BENCHMARK(BM_WheelZoomFrame)->Unit(benchmark::kMicrosecond);

void BM_ViewFrameWithSynthesis(benchmark::State& state) {
    TForm1 Form1;
    if (!shown(Form1, state)) return;
    TSynthesisDialog Dialog(Form1.document(), *Form1.LinkageView);
    TSynthesisOverlay& Overlay = Dialog.overlay();
    std::vector<TFloatPoint> Points;
    for (int i = 0; i < 20; ++i) Points.push_back(MakeFloatPoint(40 + (i * 53) % 380, 40 + (i * 97) % 380));
    Overlay.SetPoints(Points);
    TFourBarDesign D;
    D.CrankPivot = {180, 260}, D.RockerPivot = {280, 270};
    D.Crank = 50, D.Coupler = 90, D.Rocker = 80, D.Along = 70, D.Across = -60;
    auto Candidate = std::make_shared<TOverlayCandidate>();
    Candidate->Linkage = BuildFourBarLinkage(D);
    const TTracedPath Path = TraceCouplerPoint(D);
    Candidate->Path = Path.Points;
    Candidate->Closed = Path.Closed;
    Overlay.SetCandidate(Candidate);
    Form1.LinkageView->AddOverlay(Overlay);
    for (auto _ : state) Form1.LinkageView->repaint();
}
BENCHMARK(BM_ViewFrameWithSynthesis)->Unit(benchmark::kMillisecond);

void BM_SynthesisFind(benchmark::State& state) {
    TForm1 Form1;
    if (!shown(Form1, state)) return;
    TSynthesisDialog Dialog(Form1.document(), *Form1.LinkageView);
    Dialog.SetPoints({{150, 150}, {250, 120}, {330, 180}, {300, 280}, {180, 260}});
    long long Candidates = 0;
    for (auto _ : state) {
        QTest::mouseClick(Dialog.FindBtn, Qt::LeftButton);
        while (Dialog.searching()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        Candidates += Dialog.CandidateLinkage(0) ? 1 : 0;
    }
    state.counters["found"] = static_cast<double>(Candidates) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SynthesisFind)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_SynthesisFunctionFind(benchmark::State& state) {
    TForm1 Form1;
    if (!shown(Form1, state)) return;
    TSynthesisDialog Dialog(Form1.document(), *Form1.LinkageView);
    Dialog.Tabs->setCurrentIndex(1);
    for (auto _ : state) QTest::mouseClick(Dialog.FindBtn, Qt::LeftButton);
}
BENCHMARK(BM_SynthesisFunctionFind)->Unit(benchmark::kMicrosecond);

void BM_StartToFirstFrame(benchmark::State& state) {
    for (auto _ : state) {
        int Pipe[2];
        if (pipe(Pipe) != 0) {
            state.SkipWithError("pipe failed");
            return;
        }
        posix_spawn_file_actions_t Actions;
        posix_spawn_file_actions_init(&Actions);
        posix_spawn_file_actions_adddup2(&Actions, Pipe[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&Actions, Pipe[0]);
        char* Argv[] = {SelfPath.data(), const_cast<char*>(kChildFlag), nullptr};
        pid_t Child = 0;
        const long long Start = monotonicNanos();
        const int Spawned = posix_spawn(&Child, SelfPath.c_str(), &Actions, nullptr, Argv, environ);
        posix_spawn_file_actions_destroy(&Actions);
        close(Pipe[1]);
        if (Spawned != 0) {
            close(Pipe[0]);
            state.SkipWithError("spawn failed");
            return;
        }
        char Line[64] = {};
        size_t Got = 0;
        while (Got + 1 < sizeof Line) {
            const ssize_t N = read(Pipe[0], Line + Got, sizeof Line - 1 - Got);
            if (N <= 0) break;
            Got += static_cast<size_t>(N);
        }
        close(Pipe[0]);
        int Status = 0;
        waitpid(Child, &Status, 0);
        const long long Painted = std::atoll(Line);
        if (Painted <= 0) {
            state.SkipWithError("the child painted nothing");
            return;
        }
        state.SetIterationTime(static_cast<double>(Painted - Start) * 1e-9);
    }
}
BENCHMARK(BM_StartToFirstFrame)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

/// The program's start-up, which reports the moment its first repaint ends and then quits.
int firstFrameChild(int argc, char** argv) {
    return MorvaneMain(argc, argv, [](TForm1& Form1) {
        Form1.LinkageView->OnPainted = [] {
            std::printf("%lld\n", monotonicNanos());
            std::fflush(stdout);
            QCoreApplication::exit(0);
        };
    });
}

// One line of N characters pasted into the memo, laid out and painted: the memo takes at most its bound, so the
// time stays flat past it (unbounded, it grew with the square of the line's length: 1M characters, 30 s).
void BM_MemoPasteOneLongLine(benchmark::State& state) {
    TForm1 Form1;
    if (!shown(Form1, state)) return;
    const QString Help = Form1.Memo1->toPlainText();
    QApplication::clipboard()->setText(QString(static_cast<qsizetype>(state.range(0)), QChar('x')));
    for (auto _ : state) {
        Form1.Memo1->setPlainText(Help);
        Form1.Memo1->moveCursor(QTextCursor::End);
        Form1.Memo1->paste();
        Form1.Memo1->grab();
    }
    state.counters["held"] = static_cast<double>(Form1.Memo1->toPlainText().size());
}
BENCHMARK(BM_MemoPasteOneLongLine)->Arg(1000)->Arg(32768)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (argc > 1 && std::strcmp(argv[1], kChildFlag) == 0) {
        int ChildArgc = 1;
        return firstFrameChild(ChildArgc, argv);
    }
    char Self[4096] = {};
    const ssize_t N = readlink("/proc/self/exe", Self, sizeof Self - 1);
    SelfPath = N > 0 ? std::string(Self, static_cast<size_t>(N)) : std::string(argv[0]);

    int QtArgc = 1;
    QApplication App(QtArgc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
