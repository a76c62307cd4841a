// Going to a crank angle through the motion: the driving crank turned from where the linkage stands to an
// angle the user gives, in steps of at most a degree, so that every joint follows continuously (of two
// crossings the one nearer where it was), as a run of the motion would take it there.
#pragma once

#include <string>
#include <vector>

#include "analysis/Sweep.h"
#include "linkage/model/MotionSetting.h"
#include "motion/Kinematics.h"

class TLinkage;
class TLinkageEdit;

/// Where the motion has the linkage at one driving angle.
struct TCrankPose {
    /// The driving angle, radians, as the walk reached it (continuous from where it began: it may lie
    /// outside one turn).
    extended Theta = 0;
    /// Every point of the model, by index.
    std::vector<TFloatPoint> Positions;
};

/// What a walk to a crank angle found.
struct TCrankWalk {
    bool Reached = false;
    std::string Refusal;   ///< why not, when not reached: a sentence for the user
    TCrankPose Pose;       ///< when reached
    extended Degrees = 0;  ///< the angle asked for, in [0, 360)
    /// The joints asked to be recorded (the traced ones), and their positions at every step of the walk, step
    /// by step: Recorded.size() of them a step, the last step the pose's.
    std::vector<TJointIndex> Recorded;
    std::vector<TFloatPoint> Steps;
};

/// The driving crank's pose at From (the model's own when made), as a walk begins it.
TCrankPose ModelPose(const TKinematicModel& Model);

/// Walks the driving crank from From to TargetDegrees (any real, taken modulo 360; the crank's Angle in
/// degrees), the shorter way round first and the longer when that binds, in steps of at most a degree.
/// Under Stretch a joint that binds stays where it was and the walk goes on, as the motion does; under
/// Halt or Reverse a bind stops that way. Refused, with the reason: no crank to turn, a target that is not
/// finite, and an angle the crank cannot reach either way. The positions of the joints Record names are kept
/// at every step, for their paths. Throws TSweepCancelled when Control says so.
TCrankWalk WalkToCrankAngle(const TKinematicModel& Model, TBindPolicy Policy, const TCrankPose& From,
                            extended TargetDegrees, const TSweepControl& Control = {},
                            std::vector<TJointIndex> Record = {});

/// Puts Pose, a walk's result for the model made from Linkage (whose shape it still has), into the
/// linkage: the joints the motion places, every rod's ends as the motion leaves them, the cranks' angles
/// (the driving one exactly TargetDegrees, reduced as the motion type reduces it, near its angle before).
/// The joints the walk recorded (traced ones) go through every step, so that their paths record the way as a
/// run's steps would. Each part is noted in Edit before it changes (the caller finishes it).
void ApplyCrankPose(TLinkage& Linkage, const TKinematicModel& Model, const TCrankWalk& Walk, TLinkageEdit& Edit);
