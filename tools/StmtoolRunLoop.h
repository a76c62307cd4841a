// The motion loop as stmtool runs it (TMotionRun) with what a command on a terminal adds: Ctrl-C taken as
// a request to stop, and the run's progress on stderr.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "linkage/model/Linkage.h"
#include "tools/MotionRun.h"

/// The run loop without its pauses (TMotionRun), starting in direction SignOf(Speed). While the loop
/// exists, SIGINT makes the next turn throw StmtoolInterrupted; while stderr is a terminal, a run of more
/// than a few turns shows its progress there (at most once a second) against Total turns.
class TRunLoop {
public:
    TRunLoop(TLinkage& Linkage, int Speed, long long Total, TMessageSink ShowMessage);
    ~TRunLoop();
    TRunLoop(const TRunLoop&) = delete;
    TRunLoop& operator=(const TRunLoop&) = delete;

    /// Up to Count more turns; false, with no turn made, once a halt or a lock has ended the run.
    bool Run(long long Count);
    /// What the turns so far saw; MessagesDropped is the caller's to count.
    const TRunReport& Report() const;

private:
    struct TState;
    std::unique_ptr<TState> State_;
};

/// N turns of the run loop without its pauses (TRunLoop). The first kMaxRunMessages messages the steps
/// raise are appended to Messages, in order, the rest counted.
TRunReport RunTurns(TLinkage& Linkage, long long Steps, int Speed, std::vector<std::string>& Messages);
/// Writes RunEndMessage to stderr when a halt or a lock ended the run.
void PrintRunEnd(const TRunReport& Report);
