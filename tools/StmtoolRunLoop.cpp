/*
 * Joins the motion loop to the terminal: TState holds the signal guard, the progress line and the
 * run, Run turns the loop's cancellation into StmtoolInterrupted, and RunTurns adds the count of
 * dropped messages to its copy of the report.
 */
#include "tools/StmtoolRunLoop.h"

#include <cstdio>

#include "tools/StmtoolCommand.h"
#include "tools/StmtoolTerminal.h"

struct TRunLoop::TState {
    TState(TLinkage& Linkage, int Speed, long long Total, TMessageSink ShowMessage)
        : Run(Linkage, DirectionOf(Speed), std::move(ShowMessage), &TInterruptGuard::Interrupted(),
              [this, Total](long long Done) {
                  Progress.At(Done, Total, "turns",
                              static_cast<int>(100.0 * static_cast<double>(Done) / static_cast<double>(Total)));
              }) {}
    // The order matters: members are built downwards and destroyed upwards, so Run, whose callback
    // uses Progress and which polls the guard's flag, comes last.
    TInterruptGuard Guard;
    TProgressLine Progress;
    TMotionRun Run;
};

TRunLoop::TRunLoop(TLinkage& Linkage, int Speed, long long Total, TMessageSink ShowMessage)
    : State_(std::make_unique<TState>(Linkage, Speed, Total, std::move(ShowMessage))) {}

// Defined here because unique_ptr can delete TState only where the type is complete.
TRunLoop::~TRunLoop() = default;

bool TRunLoop::Run(long long Count) {
    try {
        return State_->Run.Run(Count);
    } catch (const TRunCancelled&) {
        throw StmtoolInterrupted();
    }
}

const TRunReport& TRunLoop::Report() const { return State_->Run.Report(); }

TRunReport RunTurns(TLinkage& Linkage, long long Steps, int Speed, std::vector<std::string>& Messages) {
    long long dropped = 0;
    TRunLoop loop(Linkage, Speed, Steps, KeepingMessages(Messages, dropped));
    loop.Run(Steps);
    TRunReport report = loop.Report();
    report.MessagesDropped = dropped;
    return report;
}

void PrintRunEnd(const TRunReport& Report) {
    if (Report.Halted || Report.Locked) std::fprintf(stderr, "stmtool: %s\n", RunEndMessage(Report).c_str());
}
