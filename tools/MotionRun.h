// The motion loop as stmtool and the Python module run it, without the window's pauses, and what it
// reports: the turns made, the reversals, the bind or lock that ended the run, and the messages the steps
// raised. Qt-free, and silent: what a run shows on a terminal, and how it is interrupted, is its caller's.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <stdexcept>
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

/// Thrown by TMotionRun::Run when its cancel flag is set: the turns made so far stay made.
class TRunCancelled : public std::runtime_error {
public:
    TRunCancelled() : std::runtime_error("cancelled") {}
};

/// Called every 2^16 turns with the turns made so far, on the thread that runs the loop.
using TRunProgress = std::function<void(long long Done)>;

/// The run loop without its pauses, turn by turn: each turn one StepLinkage, starting in Direction (+1 or
/// -1) and keeping the direction a reversal gives, a bind handled by Linkage.BindPolicy; a halt or a lock
/// ends the run. The steps' messages go to ShowMessage. Cancel, when given, is read before every turn.
class TMotionRun {
public:
    TMotionRun(TLinkage& Linkage, int Direction, TMessageSink ShowMessage, const std::atomic<bool>* Cancel = nullptr,
               TRunProgress Progress = {});

    /// Up to Count more turns; false, with no turn made, once a halt or a lock has ended the run. Throws
    /// TRunCancelled once the cancel flag is set.
    bool Run(long long Count);
    /// What the turns so far saw; MessagesDropped is the caller's to count.
    const TRunReport& Report() const { return Report_; }

private:
    TLinkage& Linkage_;
    TStepOptions Options_;
    TRunReport Report_;
    const std::atomic<bool>* Cancel_;
    TRunProgress Progress_;
};

/// Counts the distinct texts the steps raise, for the callers that report them at the end.
class TMessageCounts {
public:
    /// A sink that counts into this object, which must outlive it.
    TMessageSink Sink();
    /// Each distinct text with how often it came, in text order: "the steps said "???" 3 times".
    std::vector<std::string> Lines() const;
    /// Writes each of Lines to stderr after "stmtool: ".
    void Report() const;

private:
    std::map<std::string, long long> Counts_;
};

/// A sink that keeps the first kMaxRunMessages texts in Messages, in order, and counts the rest in Dropped;
/// both must outlive it.
TMessageSink KeepingMessages(std::vector<std::string>& Messages, long long& Dropped);
/// The message of a run that a bind ended: "the linkage binds at step N (joint J, crank angle A°): stopped".
std::string RunEndMessage(const TRunReport& Report);
/// The run report's members of the JSON output: "bind" or "lock" {"step", "joint", "angle"} when the run
/// ended at one, "reversals" under Reverse, and "messagesDropped".
std::vector<TJsonMember> RunReportMembers(const TRunReport& Report);
