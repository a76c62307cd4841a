// The rules of binding, written once for every motion engine: what a step does when a joint cannot be
// placed (a bind) under the linkage's bind policy.
#pragma once

#include "motion/Motion.h"

/// What an engine's try at a step says about a bind: the joint that could not be placed (null when
/// nothing bound) and the first crank's angle (radians) at which the step would have placed it.
struct TStepBind {
    const TConnection* Joint = nullptr;
    extended Angle = 0;
};

/// One step in Direction of a motion engine, a bind handled by Policy. The engine supplies two ways of
/// stepping:
///
///     void StepThroughBinds(int Direction);  // takes the step; a joint that cannot be placed stays
///     TStepBind TryStep(int Direction);      // takes the step when nothing binds; on a bind leaves the
///                                            // linkage exactly as it was and says where it bound
///
/// Stretch steps through binds (Moved). Halt refuses a step that binds (Halted). Reverse refuses it and
/// steps the other way instead (Reversed, the new direction in the result), or, when that binds too,
/// refuses both (Locked). The bind the result reports is that of the direction asked for.
template <class TEngine>
TStepResult StepUnderBindPolicy(TBindPolicy Policy, int Direction, TEngine& Engine) {
    using TOutcome = TStepResult::TOutcome;
    TStepResult result;
    result.Direction = Direction;
    result.Outcome = TOutcome::Moved;
    if (Policy == TBindPolicy::Stretch) {
        Engine.StepThroughBinds(Direction);
        return result;
    }
    const TStepBind bind = Engine.TryStep(Direction);
    if (!bind.Joint) return result;
    result.BindJoint = bind.Joint->Name;
    result.BindAngle = bind.Angle;
    if (Policy == TBindPolicy::Halt) {
        result.Outcome = TOutcome::Halted;
        return result;
    }
    if (Engine.TryStep(-Direction).Joint) {
        result.Outcome = TOutcome::Locked;
        return result;
    }
    result.Outcome = TOutcome::Reversed;
    result.Direction = -Direction;
    return result;
}
