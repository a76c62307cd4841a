// The motion loop as stmtool runs it, without the window's pauses, and what it reports: the turns made,
// the reversals, the bind or lock that ended the run, and the messages the steps raised.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "linkage/model/Linkage.h"
#include "motion/Motion.h"
#include "tools/JsonWriter.h"

/// The most messages a run keeps; the rest are counted only.
inline constexpr size_t kMaxRunMessages = 1000;

/// What a run of the motion loop saw besides the linkage's final state.
struct TRunReport {
    TBindPolicy Policy = TBindPolicy::Stretch;
    long long Turns = 0;            ///< turns made; fewer than asked when a halt or a lock ended the run
    long long Reversals = 0;        ///< Reverse: how often the crank turned back at a bind
    bool Halted = false;            ///< Halt: the run ended at a bind
    bool Locked = false;            ///< Reverse: the run ended where the linkage binds both ways
    long long BindStep = 0;         ///< Halted or Locked: the turn (counted from 1) that was refused
    std::string BindJoint;          ///< ... the joint that could not be placed
    double BindDegrees = 0;         ///< ... the crank's angle at which it would have been, in [0, 360)
    long long MessagesDropped = 0;  ///< messages raised after the first kMaxRunMessages
};

/// The run loop without its pauses, turn by turn: each turn one StepLinkage, starting in direction
/// SignOf(Speed) and keeping the direction a reversal gives, a bind handled by Linkage.BindPolicy; a halt
/// or a lock ends the run. The steps' messages go to ShowMessage. While the loop exists, SIGINT makes the
/// next turn throw StmtoolInterrupted; while stderr is a terminal, a run of more than a few turns shows its
/// progress there (at most once a second) against Total turns.
class TRunLoop {
public:
    TRunLoop(TLinkage& Linkage, int Speed, long long Total, TMessageSink ShowMessage);
    ~TRunLoop();
    TRunLoop(const TRunLoop&) = delete;
    TRunLoop& operator=(const TRunLoop&) = delete;

    /// Up to Count more turns; false, with no turn made, once a halt or a lock has ended the run.
    bool Run(long long Count);
    /// What the turns so far saw; MessagesDropped is the caller's to count.
    const TRunReport& Report() const { return Report_; }

private:
    struct TState;
    TLinkage& Linkage_;
    TStepOptions Options_;
    TRunReport Report_;
    std::unique_ptr<TState> State_;
};

/// Counts the distinct texts the steps raise, for the commands that report them on stderr at the end.
class TMessageCounts {
public:
    /// A sink that counts into this object, which must outlive it.
    TMessageSink Sink();
    /// Writes each distinct text with how often it came, in text order, to stderr.
    void Report() const;

private:
    std::map<std::string, long long> Counts_;
};

/// N turns of the run loop without its pauses (TRunLoop). The first kMaxRunMessages messages the steps
/// raise are appended to Messages, in order, the rest counted.
TRunReport RunTurns(TLinkage& Linkage, long long Steps, int Speed, std::vector<std::string>& Messages);
/// The message of a run that a bind ended: "the linkage binds at step N (joint J, crank angle A°): stopped".
std::string RunEndMessage(const TRunReport& Report);
/// Writes RunEndMessage to stderr when a halt or a lock ended the run.
void PrintRunEnd(const TRunReport& Report);
/// The run report's members of the JSON output: "bind" or "lock" {"step", "joint", "angle"} when the run
/// ended at one, "reversals" under Reverse, and "messagesDropped".
std::vector<TJsonMember> RunReportMembers(const TRunReport& Report);
