#include "tools/StmtoolRunLoop.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>

#include "tools/StmtoolCommand.h"

namespace {
volatile std::sig_atomic_t interrupted = 0;

extern "C" void onInterrupt(int) { interrupted = 1; }

// SIGINT only sets a flag while the run is on; the previous handling comes back afterwards.
class TInterruptGuard {
public:
    TInterruptGuard() {
        interrupted = 0;
        struct sigaction action {};
        action.sa_handler = onInterrupt;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &Previous_);
    }
    ~TInterruptGuard() { sigaction(SIGINT, &Previous_, nullptr); }
    TInterruptGuard(const TInterruptGuard&) = delete;
    TInterruptGuard& operator=(const TInterruptGuard&) = delete;

private:
    struct sigaction Previous_ {};
};

// One line on stderr, rewritten in place, at most once a second, only on a terminal.
class TProgress {
public:
    explicit TProgress(long long Total) : Total_(Total), Shown_(isatty(fileno(stderr)) != 0) {
        Last_ = std::chrono::steady_clock::now();
    }
    ~TProgress() {
        if (Written_) std::fputs("\n", stderr);
    }
    TProgress(const TProgress&) = delete;
    TProgress& operator=(const TProgress&) = delete;

    void At(long long Done) {
        // The clock is read only every 2^16 turns: a turn takes about a microsecond.
        if (!Shown_ || (Done & 0xFFFF) != 0) return;
        const auto now = std::chrono::steady_clock::now();
        if (now - Last_ < std::chrono::seconds(1)) return;
        Last_ = now;
        std::fprintf(stderr, "\rstmtool: %lld of %lld turns (%d%%)", Done, Total_,
                     static_cast<int>(100.0 * static_cast<double>(Done) / static_cast<double>(Total_)));
        std::fflush(stderr);
        Written_ = true;
    }

private:
    long long Total_;
    bool Shown_;
    bool Written_ = false;
    std::chrono::steady_clock::time_point Last_;
};
}  // namespace

struct TRunLoop::TState {
    explicit TState(long long Total) : Progress(Total) {}
    TInterruptGuard Guard;
    TProgress Progress;
};

TRunLoop::TRunLoop(TLinkage& Linkage, int Speed, long long Total, TMessageSink ShowMessage)
    : Linkage_(Linkage), State_(std::make_unique<TState>(Total)) {
    Options_.Direction = DirectionOf(Speed);
    Options_.ShowMessage = std::move(ShowMessage);
    Report_.Policy = Linkage.BindPolicy;
}

TRunLoop::~TRunLoop() = default;

bool TRunLoop::Run(long long Count) {
    using TOutcome = TStepResult::TOutcome;
    if (Report_.Halted || Report_.Locked) return false;
    for (long long i = 0; i < Count; ++i) {
        if (interrupted) throw StmtoolInterrupted();
        State_->Progress.At(Report_.Turns);
        const TStepResult result = StepLinkage(Linkage_, Options_);
        if (result.Outcome == TOutcome::Halted || result.Outcome == TOutcome::Locked) {
            Report_.Halted = result.Outcome == TOutcome::Halted;
            Report_.Locked = result.Outcome == TOutcome::Locked;
            Report_.BindStep = Report_.Turns + 1;
            Report_.BindJoint = result.BindJoint;
            Report_.BindDegrees = static_cast<double>(CrankDegrees(result.BindAngle));
            return false;
        }
        if (result.Outcome == TOutcome::Reversed) ++Report_.Reversals;
        Options_.Direction = result.Direction;
        ++Report_.Turns;
    }
    if (interrupted) throw StmtoolInterrupted();
    return true;
}

TMessageSink TMessageCounts::Sink() {
    return [this](const std::string& Text) { ++Counts_[Text]; };
}

void TMessageCounts::Report() const {
    for (const auto& [text, count] : Counts_)
        std::fprintf(stderr, "stmtool: the steps said \"%s\" %lld time%s\n", text.c_str(), count,
                     count == 1 ? "" : "s");
}

TRunReport RunTurns(TLinkage& Linkage, long long Steps, int Speed, std::vector<std::string>& Messages) {
    long long dropped = 0;
    TRunLoop loop(Linkage, Speed, Steps, [&Messages, &dropped](const std::string& Text) {
        if (Messages.size() < kMaxRunMessages) {
            Messages.push_back(Text);
        } else {
            ++dropped;
        }
    });
    loop.Run(Steps);
    TRunReport report = loop.Report();
    report.MessagesDropped = dropped;
    return report;
}

std::string RunEndMessage(const TRunReport& Report) {
    char angle[32];
    std::snprintf(angle, sizeof angle, "%.1f", Report.BindDegrees);
    return std::string(Report.Locked ? "the linkage is locked" : "the linkage binds") + " at step " +
           std::to_string(Report.BindStep) + " (joint " + Report.BindJoint + ", crank angle " + angle +
           "\u00b0): stopped";
}

void PrintRunEnd(const TRunReport& Report) {
    if (Report.Halted || Report.Locked) std::fprintf(stderr, "stmtool: %s\n", RunEndMessage(Report).c_str());
}

std::vector<TJsonMember> RunReportMembers(const TRunReport& Report) {
    std::vector<TJsonMember> members;
    if (Report.Halted || Report.Locked)
        members.push_back({Report.Halted ? "bind" : "lock", [Report](TJsonWriter& W) {
                               W.BeginObject();
                               W.Key("angle");
                               W.Real(Report.BindDegrees);
                               W.Key("joint");
                               W.String(Report.BindJoint);
                               W.Key("step");
                               W.Integer(Report.BindStep);
                               W.EndObject();
                           }});
    if (Report.Policy == TBindPolicy::Reverse)
        members.push_back({"reversals", [n = Report.Reversals](TJsonWriter& W) { W.Integer(n); }});
    members.push_back({"messagesDropped", [n = Report.MessagesDropped](TJsonWriter& W) { W.Integer(n); }});
    return members;
}
