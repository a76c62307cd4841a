// A run of the motion as the window makes it: from Run to Stop in the run loop, or a single step by hand.
// The messages a step raises ("???") are held while it steps and shown once it is over, each text once per
// run, so that a linkage that raises one at every step asks the user once and the run can be stopped; no
// message box ever opens in the middle of a step. A halt or a lock ends the run and says why; a reversal
// in the run loop has the speed control mirrored so that it shows the way the crank now turns.
#pragma once

#include <functional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "linkage/model/Linkage.h"
#include "motion/Motion.h"

class QWidget;

class TMotionRun {
public:
    enum class TKind {
        Loop,    ///< the run loop's turns
        ByHand,  ///< one step of "Step forward" or "Step back"; the speed control is left as it is
    };
    /// What the window does when the run says so.
    struct THooks {
        std::function<void()> Stop;    ///< the run loop stops (a halt or a lock)
        std::function<void()> Mirror;  ///< the speed control turns to its mirror position (a reversal)
    };
    /// A run of the window Window, whose message boxes open over it.
    TMotionRun(QWidget& Window, TKind Kind, THooks Hooks) : Window_(Window), Kind_(Kind), Hooks_(std::move(Hooks)) {}

    /// One step of Linkage in Direction (+1 or -1) under its motion setting, its messages held.
    TStepResult Step(TLinkage& Linkage, int Direction);
    /// What the window makes of the step just taken: the messages it raised that this run has not shown
    /// yet, each in a message box; then for a halt or a lock the run stopped (Hooks.Stop) and a message box
    /// saying why; for a reversal in the run loop the speed control mirrored (Hooks.Mirror).
    void Report(const TStepResult& Result);

private:
    QWidget& Window_;
    TKind Kind_;
    THooks Hooks_;
    std::vector<std::string> Held_;
    std::unordered_set<std::string> Shown_;
};
