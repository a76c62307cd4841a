/*
 * Steps a linkage through a requested number of turns and turns the outcome into text and JSON
 * members. Run advances the linkage in place and updates one report that lasts as long as the
 * object, so a long run may be split over several calls. The two message sinks store what the
 * steps raise, either as a count per text or as a capped list. RunEndMessage and RunReportMembers
 * work only from a finished report.
 */
#include "tools/MotionRun.h"

#include <cstdio>

TMotionRun::TMotionRun(TLinkage& Linkage, int Direction, TMessageSink ShowMessage, const std::atomic<bool>* Cancel,
                       TRunProgress Progress)
    : Linkage_(Linkage), Cancel_(Cancel), Progress_(std::move(Progress)) {
    Options_.Direction = Direction;
    Options_.ShowMessage = std::move(ShowMessage);
    Report_.Policy = Linkage.BindPolicy;
}

// Turns carries over between calls, so progress comes at 0, 65536, 131072 and so on of the whole
// run, not of each call.
bool TMotionRun::Run(long long Count) {
    using TOutcome = TStepResult::TOutcome;
    const auto cancelled = [this] { return Cancel_ && Cancel_->load(std::memory_order_relaxed); };
    // A halt or lock is final for this object, and it is tested before the cancel flag, so such a
    // call returns false even when cancelled.
    if (Report_.Halted || Report_.Locked) return false;
    for (long long i = 0; i < Count; ++i) {
        if (cancelled()) throw TRunCancelled();
        // The clock and the caller are asked only every 2^16 turns, as a turn takes about a microsecond.
        if (Progress_ && (Report_.Turns & 0xFFFF) == 0) Progress_(Report_.Turns);
        const TStepResult result = StepLinkage(Linkage_, Options_);
        if (result.Outcome == TOutcome::Halted || result.Outcome == TOutcome::Locked) {
            Report_.Halted = result.Outcome == TOutcome::Halted;
            Report_.Locked = result.Outcome == TOutcome::Locked;
            // The refused turn is not added to Turns, hence the 1: after 41 turns made, the bind
            // is at step 42.
            Report_.BindStep = Report_.Turns + 1;
            Report_.BindJoint = result.BindJoint;
            Report_.BindDegrees = static_cast<double>(CrankDegrees(result.BindAngle));
            return false;
        }
        if (result.Outcome == TOutcome::Reversed) ++Report_.Reversals;
        // A reversal counts as a turn made, and its new direction must feed the next step, or the
        // crank would be sent back towards the same bind.
        Options_.Direction = result.Direction;
        ++Report_.Turns;
    }
    // Catches a flag set during the last turn, and one already set when Count is 0.
    if (cancelled()) throw TRunCancelled();
    return true;
}

TMessageSink TMessageCounts::Sink() {
    return [this](const std::string& Text) { ++Counts_[Text]; };
}

std::vector<std::string> TMessageCounts::Lines() const {
    std::vector<std::string> lines;
    for (const auto& [text, count] : Counts_)
        lines.push_back("the steps said \"" + text + "\" " + std::to_string(count) + (count == 1 ? " time" : " times"));
    return lines;
}

void TMessageCounts::Report() const {
    for (const std::string& line : Lines()) std::fprintf(stderr, "stmtool: %s\n", line.c_str());
}

TMessageSink KeepingMessages(std::vector<std::string>& Messages, long long& Dropped) {
    return [&Messages, &Dropped](const std::string& Text) {
        // Texts already in Messages use up the limit too, and Dropped is added to, not reset.
        if (Messages.size() < kMaxRunMessages) {
            Messages.push_back(Text);
        } else {
            ++Dropped;
        }
    };
}

std::string RunEndMessage(const TRunReport& Report) {
    char angle[32];
    // Rounding can show 360.0 for an angle just below it, such as 359.96.
    std::snprintf(angle, sizeof angle, "%.1f", Report.BindDegrees);
    return std::string(Report.Locked ? "the linkage is locked" : "the linkage binds") + " at step " +
           std::to_string(Report.BindStep) + " (joint " + Report.BindJoint + ", crank angle " + angle +
           "\u00b0): stopped";
}

std::vector<TJsonMember> RunReportMembers(const TRunReport& Report) {
    // The writers capture copies, so they can run after Report is gone.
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
    // Written even when nothing was dropped, as "reversals" is under Reverse when there were none.
    members.push_back({"messagesDropped", [n = Report.MessagesDropped](TJsonWriter& W) { W.Integer(n); }});
    return members;
}
