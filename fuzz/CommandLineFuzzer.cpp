// Runs stmtool's analyze, report and synth on command lines and small linkages made from the fuzzer's bytes,
// as stmtool would (the command's options parsed by QCommandLineParser, its exceptions taken as stmtool takes
// them), and checks:
// - nothing crashes, leaks, overflows, allocates without bound or runs on: a watchdog asks the command to stop
//   as Ctrl-C does after kCancelAfter, and the command must then end with 130 (libFuzzer's -timeout catches one
//   that does not);
// - a usage error's message is one short line without control characters;
// - a command that fails writes no output file, and one that succeeds writes every file it names, each a
//   linkage file that loads.
//
// The bytes: a first byte picks the command, a few more a starting linkage and the changes made to it (a rod's
// angle, a crank's step, a joint's place, the motion setting), and the rest is the command line: options named
// by a byte and values taken from a table of extremes or as text from the input.
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "motion/Motion.h"
#include "samples/FourBarSamples.h"
#include "samples/GeneralSamples.h"
#include "tools/StmtoolCommand.h"
#include "tools/StmtoolFiles.h"
#include "tools/StmtoolTerminal.h"

extern const StmtoolCommand AnalyzeCommand;
extern const StmtoolCommand ReportCommand;
extern const StmtoolCommand SynthCommand;

namespace {
constexpr auto kCancelAfter = std::chrono::milliseconds(400);

void check(bool Condition, const char* What) {
    if (!Condition) {
        std::fprintf(stderr, "CommandLineFuzzer: %s\n", What);
        std::abort();
    }
}

std::string folder() {
    const char* shm = "/dev/shm";
    const char* base = access(shm, W_OK) == 0 ? shm : (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
    return std::string(base) + "/morvane-command-fuzz-" + std::to_string(getpid());
}

/// Asks the command running to stop once kCancelAfter has passed since Start, as Ctrl-C would, and goes on
/// asking (a command sets up its Ctrl-C handling afresh, clearing the flag) until Stop.
class TWatchdog {
public:
    TWatchdog() : Thread_([this] { loop(); }) {}
    ~TWatchdog() {
        {
            const std::lock_guard lock(Mutex_);
            Quit_ = true;
        }
        Wake_.notify_all();
        Thread_.join();
    }
    void Start() {
        const std::lock_guard lock(Mutex_);
        Running_ = true;
        Deadline_ = std::chrono::steady_clock::now() + kCancelAfter;
        Wake_.notify_all();
    }
    /// True when it asked the command to stop.
    bool Stop() {
        const std::lock_guard lock(Mutex_);
        Running_ = false;
        return std::exchange(Fired_, false);
    }

private:
    void loop() {
        std::unique_lock lock(Mutex_);
        while (!Quit_) {
            if (!Running_) {
                Wake_.wait(lock);
            } else if (std::chrono::steady_clock::now() < Deadline_) {
                Wake_.wait_until(lock, Deadline_);
            } else {
                Fired_ = true;
                TInterruptGuard::Interrupt();
                Wake_.wait_for(lock, std::chrono::milliseconds(5));
            }
        }
    }
    std::mutex Mutex_;
    std::condition_variable Wake_;
    bool Quit_ = false, Running_ = false, Fired_ = false;
    std::chrono::steady_clock::time_point Deadline_;
    std::thread Thread_;  // last: started once the rest is made
};

struct TScratch {
    std::string Dir = folder();
    TScratch() {
        std::filesystem::create_directories(Dir);
        // What the commands print goes nowhere: the checks look at statuses and files.
        check(std::freopen("/dev/null", "w", stdout) != nullptr, "cannot send stdout to /dev/null");
    }
    ~TScratch() {
        std::error_code e;
        std::filesystem::remove_all(Dir, e);
    }
    /// Empties the folder but for the linkage file and a folder in the way of a second output.
    void Clear() {
        std::error_code e;
        for (const auto& entry : std::filesystem::directory_iterator(Dir, e)) std::filesystem::remove_all(entry, e);
        std::filesystem::create_directories(Dir + "/out-2.stm", e);
    }
    std::vector<std::string> Outputs() const {
        std::vector<std::string> names;
        std::error_code e;
        for (const auto& entry : std::filesystem::directory_iterator(Dir, e)) {
            const std::string name = entry.path().filename().string();
            if (name != "in.stm" && name != "out-2.stm") names.push_back(name);
        }
        return names;
    }
};

const char* const kExtremes[] = {
    "0",    "-0",   "1",     "-1",     "2",     "3",          "20",          "21",         "100",
    "360",  "361",  "1e-20", "1e-300", "1e308", "-1e308",     "1e20",        "1e4933",     "nan",
    "inf",  "-inf", "",      "abc",    "0x10",  "2147483647", "-2147483648", "2147483648", "9223372036854775807",
    "1e9",  "1e10", "89.99", "90",     " 5 ",   "+5",         "1\x1b[2J",    "a\nb",       "0.001",
    "1e-3", "5e-4", "1,2",   "1;2",    ",",     ";",          "1,2;3,4;5,6", "0,0;0,0;0,0"};

std::string valueFrom(FuzzedDataProvider& In) {
    if (In.ConsumeBool()) return In.PickValueInArray(kExtremes);
    if (In.ConsumeBool()) {
        // A list of pairs: three to five of the extremes or small numbers.
        std::string list;
        const int pairs = In.ConsumeIntegralInRange(1, 6);
        for (int i = 0; i < pairs; ++i) {
            if (i > 0) list += ';';
            for (int k = 0; k < 2; ++k) {
                if (k > 0) list += ',';
                list += In.ConsumeBool() ? std::string(In.PickValueInArray(kExtremes))
                                         : std::to_string(In.ConsumeIntegralInRange(-400, 400));
            }
        }
        return list;
    }
    return In.ConsumeRandomLengthString(64);
}

const char* const kAnalyzeOptions[] = {"--steps", "--joints", "--speed", "--on-bind", "--motion", "-o"};
const char* const kSynthOptions[] = {"--points", "--any-order", "--full-turn", "--min-transmission", "--tolerance",
                                     "--count",  "--seed",      "--threads",   "--evaluations",      "--time-limit",
                                     "--pairs",  "--ground",    "-o"};
const char* const kFlags[] = {"--any-order", "--full-turn", "--json"};

bool isFlag(const std::string& Option) {
    for (const char* f : kFlags)
        if (Option == f) return true;
    return false;
}

std::unique_ptr<TLinkage> startingLinkage(FuzzedDataProvider& In) {
    std::unique_ptr<TLinkage> l;
    switch (In.ConsumeIntegralInRange(0, 5)) {
        case 0:
            l = MakeDefaultLinkage();
            break;
        case 1:
            l = MakeCrankRocker();
            break;
        case 2:
            l = MakeDeadPoint();
            break;
        case 3:
            l = MakeRocking();
            break;
        case 4:
            l = MakeJansenLeg();
            break;
        default:
            l = MakeHoekens();
            break;
    }
    const auto real = [&]() -> extended {
        static const extended kReals[] = {0,
                                          -0.0L,
                                          1e-300L,
                                          1e308L,
                                          -1e308L,
                                          1e20L,
                                          -1e20L,
                                          1e17L,
                                          1e4000L,
                                          2 * Pi,
                                          -2 * Pi,
                                          Pi,
                                          1e-20L,
                                          7e6L,
                                          std::numeric_limits<extended>::infinity(),
                                          std::numeric_limits<extended>::quiet_NaN()};
        return In.ConsumeBool() ? In.PickValueInArray(kReals) : In.ConsumeFloatingPoint<double>();
    };
    const int changes = In.ConsumeIntegralInRange(0, 4);
    for (int i = 0; i < changes && !l->Rods.empty(); ++i) {
        TRod& rod = *l->Rods[In.ConsumeIntegralInRange<size_t>(0, l->Rods.size() - 1)];
        switch (In.ConsumeIntegralInRange(0, 5)) {
            case 0:
                rod.Angle = real();
                break;
            case 1:
                rod.Force->StepDegrees = In.ConsumeIntegral<int32_t>();
                break;
            case 2:
                rod.Length = real();
                break;
            case 3:
                rod.P2.X = real();
                break;
            case 4:
                rod.Force->Kind = In.ConsumeIntegral<uint8_t>();
                break;
            default: {
                const int joint = In.ConsumeIntegralInRange(0, std::max(0, l->Connections.Count() - 1));
                if (l->Connections.Count() > 0) l->Connections.Objects(joint)->Position.Y = real();
                break;
            }
        }
    }
    if (In.ConsumeBool()) l->SetMotionType(In.ConsumeBool() ? TMotionType::General : TMotionType::FourBarStages);
    if (In.ConsumeBool()) l->BindPolicy = static_cast<TBindPolicy>(In.ConsumeIntegralInRange(0, 2));
    return l;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    static int argc = 1;
    static char name[] = "CommandLineFuzzer";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static TScratch scratch;
    static TWatchdog watchdog;
    scratch.Clear();

    FuzzedDataProvider in(Data, Size);
    const int which = in.ConsumeIntegralInRange(0, 3);
    const StmtoolCommand& command = which == 0 ? AnalyzeCommand : which == 1 ? ReportCommand : SynthCommand;
    const std::string file = scratch.Dir + "/in.stm";
    const std::string out = scratch.Dir + "/out.stm";

    QStringList args{"stmtool", command.Name};
    if (which <= 1) {
        startingLinkage(in)->SaveToFile(file);
        args << QString::fromStdString(file);
    } else {
        args << (which == 2 ? "path" : "function");
        // A short search unless the input asks for another, one thread, and the output.
        args << "--threads"
             << "1"
             << "--evaluations"
             << "3000"
             << "-o" << QString::fromStdString(out);
    }
    if (which == 0)
        args << "--steps"
             << "50";
    const int options = in.ConsumeIntegralInRange(0, 6);
    for (int i = 0; i < options; ++i) {
        const std::string option = which == 0   ? in.PickValueInArray(kAnalyzeOptions)
                                   : which == 1 ? std::string("--json")
                                                : in.PickValueInArray(kSynthOptions);
        args << QString::fromStdString(option);
        if (!isFlag(option)) {
            std::string value = valueFrom(in);
            if (option == "-o") {  // a name in the scratch folder, nowhere else
                for (char& c : value)
                    if (c == '/' || c == '\0') c = '_';
                if (value.empty() || value == "." || value == "..") value = "o";
                value = scratch.Dir + "/" + value;
            }
            args << QString::fromStdString(value);
        }
    }
    if (which >= 2 && !args.contains(which == 2 ? "--points" : "--pairs"))
        args << (which == 2 ? "--points" : "--pairs") << QString::fromStdString(valueFrom(in));

    QCommandLineParser parser;
    parser.addPositionalArgument("command", "The command.");
    command.AddOptions(parser);
    if (!parser.parse(args)) return 0;  // stmtool stops at the parser's own error

    int status = -1;
    std::string message;
    watchdog.Start();
    try {
        status = command.Run(parser, parser.positionalArguments().mid(1));
    } catch (const StmtoolUsageError& e) {
        status = kExitUsage;
        message = e.what();
    } catch (const StmtoolInterrupted&) {
        status = kExitInterrupted;
    } catch (const std::exception& e) {
        status = kExitFailure;
        message = e.what();
    }
    const bool cancelled = watchdog.Stop();
    check(status == kExitOk || status == kExitFailure || status == kExitUsage || status == kExitInterrupted,
          "a status stmtool does not give");
    check(status != kExitInterrupted || cancelled, "interrupted without Ctrl-C");
    if (status == kExitUsage) {
        check(message.size() < 400, "a usage error's message is too long");
        for (const char c : message)
            check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F, "a control character in a usage error");
    }

    const std::vector<std::string> outputs = scratch.Outputs();
    if (status != kExitOk) {
        check(outputs.empty(), "a command that failed left an output file");
        return 0;
    }
    if (which < 2) return 0;  // analyze's table is not a linkage
    for (const std::string& o : outputs) {
        bool loads = true;
        try {
            LoadLinkageFile(QString::fromStdString(scratch.Dir + "/" + o));
        } catch (const std::exception&) {
            loads = false;
        }
        check(loads, "an output file does not load");
    }
    check(!outputs.empty(), "synth succeeded without writing its file");
    return 0;
}
