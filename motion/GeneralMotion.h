// The general motion: moves any linkage of pin joints, straight rods and straight guides driven by one
// or more cranks. The linkage is first assembled from its joints' positions (every rod rigid and straight,
// the order in which joints can be placed worked out from the topology alone); each step then turns the
// cranks and places every other moving joint from joints already placed, by a rod's offsets, a guide's
// line or the crossing of two circles.
#pragma once

#include <cstdint>
#include <vector>

#include "linkage/Linkage.h"
#include "motion/Motion.h"

/// What the general motion works out once from a linkage's shape; every name is resolved to its joint
/// here, so a step looks nothing up. Holds pointers into the linkage: it is valid until the linkage's
/// joints or rods change, which is why a load and a drag's end reset TLinkage::GeneralAssembly.
struct TGeneralAssembly {
    /// How a joint is placed in a step.
    enum class TWay : uint8_t {
        Crank,    ///< on a turning crank: pivot + Distance along the crank's new direction
        Offset,   ///< on a rod with two placed joints A and B: A + Distance along the unit vector A -> B
        Guide,    ///< on the guide line through A and B, at distance Radius from C
        Circles,  ///< where the circle about A (radius Radius) meets the circle about B (radius Distance)
    };
    struct TPlacement {
        TWay Way = TWay::Circles;
        uint32_t Crank = 0;  ///< Crank: index into Cranks
        TConnection* Joint = nullptr;
        const TFloatPoint* A = nullptr;  ///< positions read during the step: a fixed joint's, or a slot of New
        const TFloatPoint* B = nullptr;
        const TFloatPoint* C = nullptr;
        extended Radius = 0;
        extended Distance = 0;
    };
    struct TCrank {
        TRod* Rod = nullptr;
        const TFloatPoint* Pivot = nullptr;
        extended Angle = 0;  ///< during a step: the new angle and its cosine and sine
        extended Cos = 0;
        extended Sin = 0;
    };
    /// A rod whose ends follow its first and last joints (a guide's, its first two) after each step.
    struct TRodEnds {
        TRod* Rod = nullptr;
        const TConnection* First = nullptr;
        const TConnection* Last = nullptr;
    };

    std::vector<TCrank> Cranks;          ///< the cranks that turn, in the order they turn
    std::vector<TPlacement> Placements;  ///< in placement order; crank joints come first
    std::vector<TFloatPoint> New;        ///< the step's new positions, one per placement
    std::vector<uint8_t> Moved;          ///< per placement: 1 when the step placed the joint
    std::vector<TRodEnds> Ends;
    /// The linkage's rod and joint counts when assembled: a step on a linkage whose counts differ
    /// assembles it afresh.
    size_t RodCount = 0;
    size_t JointCount = 0;
};

/// True when the general motion has something to drive: a rod whose drive Kind is 1.
bool HasCrank(const TLinkage& Linkage);

/// Works out the linkage's assembly from its joints' present positions and stores it in
/// Linkage.GeneralAssembly. Changes nothing else.
void AssembleGeneral(TLinkage& Linkage);

/// One step of the general motion in Options.Direction, assembling first when there is no assembly.
/// Still without a crank. A joint whose guide line or circles do not meet is a bind, handled by
/// Linkage.BindPolicy: Stretch leaves that joint where it is, Halt takes no step, Reverse takes the
/// step in the other direction (Locked, and no step, when that binds too). A step not taken leaves the
/// linkage exactly as it was.
TStepResult StepGeneral(TLinkage& Linkage, const TStepOptions& Options);
