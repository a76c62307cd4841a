/*
 * Steps a linkage turn by turn until the count is reached, a bind or lock ends the run, or SIGINT
 * arrives, and turns what happened into messages and JSON members. RunTurns wraps one TRunLoop for
 * a whole run, while a caller that holds the loop itself can call Run repeatedly, since the
 * direction and the report carry over between calls. An interrupt travels as an exception, a bind
 * or lock as a false result with the details in the report. The text and JSON functions work from
 * that report alone.
 */
#include "tools/StmtoolRunLoop.h"

#include <cstdio>

#include "tools/StmtoolCommand.h"
#include "tools/StmtoolTerminal.h"

namespace {
// The run's progress line: the clock is read only every 2^16 turns, as a turn takes about a microsecond.
class TTurnProgress {
public:
    explicit TTurnProgress(long long Total) : Total_(Total) {}
    void At(long long Done) {
        // Passes at 0, 65536, 131072 and so on, where the low 16 bits are all zero.
        if ((Done & 0xFFFF) != 0) return;
        // The percentage is taken in floating point and then cut: 65536 of 200000 turns gives 32.
        // Total is not 0 when RunTurns gets here, as a run of 0 steps never calls At.
        Line_.At(Done, Total_, "turns",
                 static_cast<int>(100.0 * static_cast<double>(Done) / static_cast<double>(Total_)));
    }

private:
    long long Total_;
    TProgressLine Line_;
};
}  // namespace

// Members are destroyed in reverse order, so the progress line ends while the guard's SIGINT
// handler is still installed.
struct TRunLoop::TState {
    explicit TState(long long Total) : Progress(Total) {}
    TInterruptGuard Guard;
    TTurnProgress Progress;
};

TRunLoop::TRunLoop(TLinkage& Linkage, int Speed, long long Total, TMessageSink ShowMessage)
    : Linkage_(Linkage), State_(std::make_unique<TState>(Total)) {
    Options_.Direction = DirectionOf(Speed);
    Options_.ShowMessage = std::move(ShowMessage);
    Report_.Policy = Linkage.BindPolicy;
}

// Defined here because unique_ptr needs the complete TState to delete it, and the header only
// declares that type.
TRunLoop::~TRunLoop() = default;

bool TRunLoop::Run(long long Count) {
    using TOutcome = TStepResult::TOutcome;
    // The ended state is permanent for this loop: no later call clears either flag.
    if (Report_.Halted || Report_.Locked) return false;
    for (long long i = 0; i < Count; ++i) {
        // Tested before the step, so an interrupt leaves the linkage as the last finished turn
        // left it.
        if (TInterruptGuard::Interrupted()) throw StmtoolInterrupted();
        State_->Progress.At(Report_.Turns);
        const TStepResult result = StepLinkage(Linkage_, Options_);
        if (result.Outcome == TOutcome::Halted || result.Outcome == TOutcome::Locked) {
            Report_.Halted = result.Outcome == TOutcome::Halted;
            Report_.Locked = result.Outcome == TOutcome::Locked;
            // The refused turn is not added to Turns: a halt after 41 finished turns gives Turns
            // 41 and BindStep 42.
            Report_.BindStep = Report_.Turns + 1;
            Report_.BindJoint = result.BindJoint;
            Report_.BindDegrees = static_cast<double>(CrankDegrees(result.BindAngle));
            return false;
        }
        if (result.Outcome == TOutcome::Reversed) ++Report_.Reversals;
        // Without this the next turn would start in the old direction and meet the same bind
        // again. A reversed turn still counts as a turn.
        Options_.Direction = result.Direction;
        ++Report_.Turns;
    }
    // Catches a signal that came during the last turn, which the test at the top of the loop would
    // miss; the caller would otherwise go on to write its results.
    if (TInterruptGuard::Interrupted()) throw StmtoolInterrupted();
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
    // Declared before the loop, whose sink refers to it, so it outlives the loop.
    long long dropped = 0;
    TRunLoop loop(Linkage, Speed, Steps, [&Messages, &dropped](const std::string& Text) {
        // The limit applies to the vector's size, so entries the caller already had in it take up
        // room too.
        if (Messages.size() < kMaxRunMessages) {
            Messages.push_back(Text);
        } else {
            ++dropped;
        }
    });
    // The result can be ignored, since Halted and Locked in the report say the same.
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
    // Run sets both flags from one outcome, so at most one is true. The lambda copies the report
    // and may therefore outlive the argument.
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
    // Under Reverse the member appears even when the count is 0; under other policies it is left
    // out.
    if (Report.Policy == TBindPolicy::Reverse)
        members.push_back({"reversals", [n = Report.Reversals](TJsonWriter& W) { W.Integer(n); }});
    members.push_back({"messagesDropped", [n = Report.MessagesDropped](TJsonWriter& W) { W.Integer(n); }});
    return members;
}
