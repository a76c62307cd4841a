// What the long commands (those that run the motion loop, and synth) share on the terminal: Ctrl-C taken
// as a request to stop, and one line of progress on stderr.
#pragma once

#include <signal.h>

#include <atomic>
#include <chrono>

/// While it exists, SIGINT only sets Interrupted(); the previous handling comes back afterwards.
class TInterruptGuard {
public:
    TInterruptGuard();
    ~TInterruptGuard();
    TInterruptGuard(const TInterruptGuard&) = delete;
    TInterruptGuard& operator=(const TInterruptGuard&) = delete;

    /// The flag SIGINT set since the guard was made: for a loop to read, or a search to take as its
    /// cancel flag.
    static const std::atomic<bool>& Interrupted();
    /// Sets the flag as SIGINT does: for a caller that stops a command from another thread.
    static void Interrupt();

private:
    struct sigaction Previous_ {};
};

/// One line on stderr, "stmtool: D of T UNITS (P%)", rewritten in place at most once a second, only on a
/// terminal; ended by a newline when it was shown.
class TProgressLine {
public:
    TProgressLine();
    ~TProgressLine();
    TProgressLine(const TProgressLine&) = delete;
    TProgressLine& operator=(const TProgressLine&) = delete;

    /// Shows Done of Total Units, Percent per cent, when a second has passed since the line was last shown
    /// (or made).
    void At(long long Done, long long Total, const char* Units, int Percent);

private:
    bool Shown_;
    bool Written_ = false;
    std::chrono::steady_clock::time_point Last_;
};
