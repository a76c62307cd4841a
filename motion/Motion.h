// The kinematic step and the built-in default linkage.
#pragma once

#include <memory>
#include <string>

#include "linkage/model/Linkage.h"

/// -1 for a negative I, +1 otherwise (0 gives +1).
int SignOf(int I);

/// True when the linkage has a crank (rod 0) whose drive is on (Kind 1): the run loop steps only then.
bool CrankDriven(const TLinkage& Linkage);

/// One kinematic step: turns the crank (rod 0) by its drive's step in Direction (+1 or -1), places the
/// coupler's far joint (rod 1) by circle intersection, points the rocker (rod 2) through its middle joint
/// and closes the optional chain of rods 3 and 4. Stage k >= 1 runs only with more than k rods. A rocker
/// with fewer than three names, or a rod 3 with other than two, sends "???" to ShowMessage and skips that
/// stage. Missing rods, rods without names and names that do not resolve skip what they would place.
void StepMotion(TLinkage& Linkage, int Direction, const TMessageSink& ShowMessage = {});

/// Why the four-bar stages cannot move Linkage, in one line ("The four-bar stages cannot move this linkage:
/// ..."), or empty when its rods are their arrangement: rod 0 a crank of two joints or more; rod 1, the
/// coupler, from the crank's last joint; rod 2, the rocker, of three joints or more with the coupler's last
/// joint second; and, when there are more, rod 3 of two joints and rod 4 whose second joint is rod 3's
/// last (the closing chain), and no rod after rod 4. Every name must resolve.
std::string FourBarStagesRefusal(const TLinkage& Linkage);

/// The run loop's pause after a turn for a speed control position of -100..100: 100 - |Position| ms.
int PauseMilliseconds(int Position);
/// The crank's direction for a speed control position: its sign, 0 running forwards.
int DirectionOf(int Position);

/// What one turn of the run loop asks of the step.
struct TStepOptions {
    int Direction = 1;         ///< +1 or -1
    TMessageSink ShowMessage;  ///< receives "???"; may be empty
};

/// What one turn of the run loop did.
struct TStepResult {
    enum class TOutcome {
        Still,     ///< nothing to drive: no crank whose drive is on
        Moved,     ///< the step was taken in the direction asked for (with Stretch, also through a bind)
        Halted,    ///< Halt: the step would bind and was not taken; the linkage is exactly as before
        Reversed,  ///< Reverse: the step would bind, so it was taken in the other direction
        Locked,    ///< Reverse: the step binds both ways and was not taken
    };
    TOutcome Outcome = TOutcome::Still;
    /// The direction the crank now turns: after a reversal the flipped one, which the caller keeps.
    int Direction = 1;
    /// Halted, Reversed, Locked: the joint that could not be placed and the crank's Angle (radians)
    /// at which the step would have placed it.
    std::string BindJoint;
    extended BindAngle = 0;
};

/// One step of the crank, coupler, rocker and closing-chain stages in Options.Direction, a bind (the
/// coupler or the closing chain cannot reach: their circles do not meet) handled by Linkage.BindPolicy:
/// Stretch is exactly StepMotion (Moved); Halt refuses the step, leaving every joint, rod, angle and
/// trace as it was (Halted); Reverse refuses it and steps in the other direction instead (Reversed),
/// or, when that binds too, refuses both (Locked). The "???" messages of a refused step are not sent:
/// only the step that is kept speaks. Does not look at the crank's drive.
TStepResult StepFourBar(TLinkage& Linkage, const TStepOptions& Options);

/// A crank Angle (radians) in degrees, reduced to [0, 360).
extended CrankDegrees(extended Angle);

/// A crank's Angle (radians) turned by Direction * StepDegrees degrees, as the four-bar stages turn
/// rod 0: reduced by 2 pi only when it passes 2 pi upwards, so that running backwards it keeps falling.
extended StagesCrankAngle(extended Angle, int Direction, int32_t StepDegrees);
/// The same turn as the general motion makes it, the angle reduced into [0, 2 pi) either way.
extended GeneralCrankAngle(extended Angle, int Direction, int32_t StepDegrees);

/// One turn of the run loop under the linkage's motion setting: nothing without a driven crank,
/// otherwise one step in Options.Direction with a bind handled by Linkage.BindPolicy. For the four-bar
/// stages with Stretch this is exactly StepMotion.
TStepResult StepLinkage(TLinkage& Linkage, const TStepOptions& Options);

/// Fills an empty linkage with the "windshield wiper": crank R0, coupler R1, rocker R2 and the joints
/// Sw1..Sw5, then asks it to repaint.
void BuildDefaultLinkage(TLinkage& Linkage);

/// A new linkage holding the default linkage.
std::unique_ptr<TLinkage> MakeDefaultLinkage();
