/*
 * One process-wide atomic flag carries Ctrl-C from the signal handler to the loops that poll it.
 * The guard's constructor clears the flag before it installs the handler, and its destructor puts
 * the saved handling back. The progress line redraws in place with a carriage return.
 */
#include "tools/StmtoolTerminal.h"

#include <unistd.h>

#include <cstdio>

namespace {
std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the SIGINT handler sets the flag");

extern "C" void onInterrupt(int) { interrupted.store(true, std::memory_order_relaxed); }
}  // namespace

TInterruptGuard::TInterruptGuard() {
    interrupted = false;
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &Previous_);
}

TInterruptGuard::~TInterruptGuard() { sigaction(SIGINT, &Previous_, nullptr); }

const std::atomic<bool>& TInterruptGuard::Interrupted() { return interrupted; }

void TInterruptGuard::Interrupt() { interrupted.store(true, std::memory_order_relaxed); }

TProgressLine::TProgressLine() : Shown_(isatty(fileno(stderr)) != 0), Last_(std::chrono::steady_clock::now()) {}

TProgressLine::~TProgressLine() {
    if (Written_) std::fputs("\n", stderr);
}

void TProgressLine::At(long long Done, long long Total, const char* Units, int Percent) {
    if (!Shown_) return;
    const auto now = std::chrono::steady_clock::now();
    // Last_ starts at construction, so calls made only within the first second write nothing, and
    // the destructor then adds no newline.
    if (now - Last_ < std::chrono::seconds(1)) return;
    Last_ = now;
    std::fprintf(stderr, "\rstmtool: %lld of %lld %s (%d%%)", Done, Total, Units, Percent);
    std::fflush(stderr);
    Written_ = true;
}
