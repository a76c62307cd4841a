// The general motion: moves any linkage of pin joints, straight rods and straight guides driven by one
// or more cranks. The linkage's plan (motion/MotionPlan.h) is worked out from its joints' positions
// (every rod rigid and straight, the order in which joints can be placed from the topology alone) when
// its shape is new; each step then turns the cranks and places every other moving joint by the plan.
#pragma once

#include <cstdint>
#include <vector>

#include "linkage/Linkage.h"
#include "motion/Motion.h"
#include "motion/MotionPlan.h"

/// The general motion's plan for one shape of a linkage and the working space of its steps, kept in
/// TLinkage::GeneralMotion.
struct TGeneralMotion {
    TMotionPlan Plan;
    /// The joints by index, while the joint list's Generation() is JointsGeneration.
    std::vector<TConnection*> Joints;
    uint64_t JointsGeneration = 0;
    /// Per placement: the joint it places, and its index.
    struct TMove {
        TConnection* Joint = nullptr;
        TJointIndex Index = 0;
    };
    std::vector<TMove> Moves;
    std::vector<extended> Angles;        ///< the step's crank angles, one per crank
    std::vector<TFloatPoint> Positions;  ///< the step's joint positions, by joint index
    std::vector<uint8_t> Placed;         ///< per placement: 1 when the step placed its joint
    /// The joints' positions before and after the last step taken, and its direction: while the joints
    /// still stand where it left them, the next step the same way predicts from these two. Before holds
    /// the pose the last step started from only when HasBefore (it continued the one before it).
    std::vector<TFloatPoint> Before, Last;
    bool HasLast = false, HasBefore = false;
    int LastDirection = 0;
};

/// True when the general motion has something to drive: a rod whose drive is a crank.
bool HasCrank(const TLinkage& Linkage);

/// The plan for the linkage's present shape: the one kept in Linkage.GeneralMotion when it was made for
/// this shape version, else a new one worked out from the joints' present positions and kept there.
const TMotionPlan& GeneralPlan(TLinkage& Linkage);

/// One step of the general motion in Options.Direction; still without a crank. Each crank turns by its
/// step about its pivot, its angle reduced into [0, 2 pi), and the plan places the other joints. A
/// joint whose guide line or circles do not meet, or whose Newton group finds no pose, is a bind, handled
/// by Linkage.BindPolicy (StepUnderBindPolicy): Stretch leaves that joint where it is. Under Halt and
/// Reverse a rod or guide that no placement needed (a redundant one) and that no longer holds binds too,
/// named by its joint, so that a structure does not move. When the joints stand where the last step
/// left them and this one goes the same way, the crossings are chosen by the joints' predicted places
/// (EvaluatePlan), so that the motion keeps its branch through a fold.
TStepResult StepGeneral(TLinkage& Linkage, const TStepOptions& Options);
