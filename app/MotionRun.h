// A run of the motion as the window makes it: from Run to Stop in the run loop, or a single step by hand.
// The messages a step raises ("???") are held while it steps and shown once it is over, each text once per
// run, so that a linkage that raises one at every step asks the user once and the run can be stopped; no
// message box ever opens in the middle of a step. A halt or a lock ends the run and says why; a reversal
// in the run loop mirrors the speed control so that it shows the way the crank now turns.
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "linkage/model/Linkage.h"
#include "motion/Motion.h"

class TForm1;

class TMotionRun {
public:
    enum class TKind {
        Loop,    ///< the run loop's turns
        ByHand,  ///< one step of "Step forward" or "Step back"; the speed control is left as it is
    };
    TMotionRun(TForm1& Form, TKind Kind) : Form_(Form), Kind_(Kind) {}

    /// One step of Linkage in Direction (+1 or -1) under its motion setting, its messages held.
    TStepResult Step(TLinkage& Linkage, int Direction);
    /// What the window makes of the step just taken: the messages it raised that this run has not shown
    /// yet, each in a message box; then for a halt or a lock the run stopped (Tag 0, caption "Run") and
    /// a message box saying why; for a reversal in the run loop the speed control mirrored.
    void Report(const TStepResult& Result);

private:
    TForm1& Form_;
    TKind Kind_;
    std::vector<std::string> Held_;
    std::unordered_set<std::string> Shown_;
};
