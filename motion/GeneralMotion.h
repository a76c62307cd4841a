// The general motion: moves any linkage of pin joints, straight rods and straight guides driven by one
// or more cranks. The linkage's plan (motion/MotionPlan.h) is worked out from its joints' positions
// (every rod rigid and straight, the order in which joints can be placed from the topology alone) when
// its shape is new; each step then turns the cranks and places every other moving joint by the plan.
#pragma once

#include <cstdint>
#include <vector>

#include "linkage/model/Linkage.h"
#include "motion/Motion.h"
#include "motion/MotionPlan.h"

/// The general motion's plan for one shape of a linkage and the working space of its steps, kept with the
/// linkage (TLinkage::Kept) while its shape holds.
struct TGeneralMotion {
    TMotionPlan Plan;
    /// The linkage's shape the plan and the joints below were taken from: while it holds, the plan's
    /// indices stay within the linkage and the joints pointed at are its list's.
    TFreshness Made{TDependsOn::Shape};
    /// The joints by index.
    std::vector<TConnection*> Joints;
    /// Per placement: the joint it places, and its index.
    struct TMove {
        TConnection* Joint = nullptr;
        TJointIndex Index = 0;
    };
    std::vector<TMove> Moves;
    std::vector<extended> Angles;  ///< the step's crank angles, one per crank
    /// Every joint's position by joint index, contiguous: a step places the joints here and then writes the
    /// ones it placed to the linkage once. While Current they are the joints' positions as the last step left
    /// them, and the next step starts from them without reading the joints again: while the shape stays only
    /// the motion moves a joint (a load, an edit, an undo and a drag's end change the shape), and while a drag
    /// is in progress every step reads them all.
    std::vector<TFloatPoint> Positions;
    bool Current = false;
    /// The rods' drawn ends at joints a placement places, the only ends a step moves; the others are set from
    /// their joints whenever the joints are read.
    std::vector<TRodEnds> MovingEnds;
    bool AllEnds = true;          ///< the next commit sets every rod's ends
    std::vector<uint8_t> Placed;  ///< per placement: 1 when the step placed its joint
    /// The joints' positions before the last step taken, and its direction: while the joints still stand where
    /// it left them (Positions, while Current), the next step the same way predicts from these two poses.
    /// Before holds the pose the last step started from only when HasBefore (it continued the one before it).
    std::vector<TFloatPoint> Before;
    bool HasLast = false, HasBefore = false;
    int LastDirection = 0;
    std::vector<TFloatPoint> Start;  ///< the pose the step being worked out started from
};

/// True when the general motion has something to drive: a rod whose drive is a crank.
bool HasCrank(const TLinkage& Linkage);

/// The plan for the linkage's present shape: the one kept with the linkage when it was made for this
/// shape, else a new one worked out from the joints' present positions and kept there.
const TMotionPlan& GeneralPlan(TLinkage& Linkage);
/// The general motion kept with the linkage, or null: none was made since its last change of shape.
const TGeneralMotion* KeptGeneralMotion(const TLinkage& Linkage);

/// One step of the general motion in Options.Direction; still without a crank. Each crank turns by its
/// step about its pivot, its angle reduced into [0, 2 pi), and the plan places the other joints. A
/// joint whose guide line or circles do not meet, or whose Newton group finds no pose, is a bind, handled
/// by Linkage.BindPolicy (StepUnderBindPolicy): Stretch leaves that joint where it is. Under Halt and
/// Reverse a rod or guide that no placement needed (a redundant one) and that no longer holds binds too,
/// named by its joint, so that a structure does not move. When the joints stand where the last step
/// left them and this one goes the same way, the crossings are chosen by the joints' predicted places
/// (EvaluatePlan), so that the motion keeps its branch through a fold.
TStepResult StepGeneral(TLinkage& Linkage, const TStepOptions& Options);
