// What can move and what cannot, said plainly: the linkage's degrees of freedom by Gruebler's count and
// the moving joints the general motion's plan never places, in the words of the linkage panel's status
// line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "linkage/model/Linkage.h"
#include "motion/MotionPlan.h"

/// Gruebler's count of a planar linkage: F = 3 (n - 1) - 2 j for n links, the ground counted, and j pin
/// and slider joints.
struct TMobility {
    int64_t Links = 0;    ///< n
    int64_t Joints = 0;   ///< j
    int64_t Freedom = 0;  ///< F
    friend bool operator==(const TMobility&, const TMobility&) = default;
};

/// The joints of a linkage's rods as Gruebler's count takes them, in plain numbers (so that a count can be
/// made away from the linkage, on another thread).
struct TRodJoints {
    std::vector<uint8_t> Fixed;       ///< per joint: 1 for a fixed joint
    std::vector<TJointIndex> Joints;  ///< every rod's joints, rod after rod
    struct TRange {
        uint32_t Begin = 0;  ///< Joints[Begin, Slide) are at fixed places on the rod
        uint32_t Slide = 0;  ///< Joints[Slide, End) slide along it (a guide's further joints)
        uint32_t End = 0;
    };
    std::vector<TRange> Rods;  ///< by rod index
};

/// The rods' joints as the motion resolves them: each name to its joint (letter case ignored, a name that
/// names no joint left out), each joint once on a rod. A guide of the general motion is rigid between its
/// first two joints and its further joints slide along it; the four-bar stages slide nothing.
TRodJoints RodJointsOf(const TLinkage& Linkage);

/// The count:
/// - Rods are rigid bodies; rods (and bodies made so) that share two or more joints are one body, as a
///   thin rod drawn along another is, since two pins hold them together.
/// - The ground is one link: it holds every fixed joint, so a body holding two or more fixed joints is part
///   of it (a bar between two base pivots is part of the frame, not a link of its own).
/// - Every other body is a link, guides too; a rod that names no joint is left out.
/// - A pin joint that joins k links counts k - 1 pins: a fixed joint joins the ground and the bodies it is
///   on, a moving joint the bodies it is on (a guide's first two joints are on it).
/// - A joint that slides along a guide carries a slider block: one link more, joined to the guide by one
///   slider joint and to the joint's other links by one pin more. Each slide so takes one degree of freedom
///   (3 - 2 - 2 = -1), as a pin in a slot does.
/// - A joint on no rod joins no link: a fixed one is a point of the ground, a moving one is no link at
///   all and adds nothing (the assembly reports it as never placed).
/// Bodies are merged by union-find in rounds: the first looks at every rod, each further one only at the
/// bodies the round before merged. A look at a body meets the bodies at its joints but the one on most
/// bodies, and asks those it met whether they hold that one too, so that a hub of many rods costs each rod
/// little: in all about linear in the rods' joints.
TMobility GrueblerCount(const TRodJoints& Rods);
/// GrueblerCount(RodJointsOf(Linkage)).
TMobility GrueblerCount(const TLinkage& Linkage);

/// The status line's facts about a linkage.
struct TAssemblyCheck {
    uint64_t ShapeVersion = 0;  ///< the linkage's shape version the check was made for
    TMobility Mobility;
    bool HasCrank = false;
    /// A four-bar-stages linkage: the stages move their fixed arrangement of rods, so no joint is reported
    /// as never placed.
    bool FourBarStages = false;
    size_t StageRods = 0;  ///< the rods the four-bar stages move: the linkage's first five at most
    /// The moving joints the general motion's plan places in no way, in list (name) order. They point into
    /// the linkage's joint list as it was when checked: valid while its shape version is ShapeVersion.
    std::vector<const TConnection*> NeverPlaced;

    /// True when C is one of NeverPlaced (the view draws those dashed).
    bool IsNeverPlaced(const TConnection* C) const;
    /// "1 degree of freedom (4 links, 4 pins and sliders)"; for links that cannot move, "0 degrees of
    /// freedom: a structure, it cannot move" or "-2 degrees of freedom: over-constrained by 2".
    std::string FreedomText() const;
    /// "Every moving joint is placed by the motion", or "J7 and J8 are never placed: each needs two rods
    /// to placed joints, or a rod to a placed joint and a guide" (NeverPlacedText), that after "No rod is a
    /// crank. " when none is; for a four-bar-stages linkage what the stages place.
    std::string AssemblyText() const;
    /// FreedomText() and AssemblyText() as one line.
    std::string StatusLine() const;
    /// What Run says before it starts, once: for the general motion without a crank kNoCrankText (and Run
    /// does not start); with joints never placed, the sentence naming them (NeverPlacedText); else nothing.
    std::string RunNotice() const;
    /// True when Run refuses to start: the general motion has no crank.
    bool RunRefused() const { return !FourBarStages && !HasCrank; }

    /// NeverPlaced sorted by address, for IsNeverPlaced.
    std::vector<const TConnection*> Sorted;
};

/// Checks the linkage: its count, and the general motion's plan for its shape as it is now (the plan is
/// kept in the linkage, as a step would keep it, so that checking after each edit costs the step nothing).
TAssemblyCheck CheckAssembly(TLinkage& Linkage);

/// Why Run does not start a general linkage without a crank.
inline constexpr char kNoCrankText[] = "No rod is a crank: nothing drives the linkage";

/// The most joints the sentence about joints never placed names.
inline constexpr size_t kNeverPlacedNamed = 6;

/// The sentence about Count joints never placed, Names holding the first of them in list order (at least
/// kNeverPlacedNamed, or all): "J7 is never placed: it needs ...", "J7 and J8 are never placed: each
/// needs ...", "J1, J2 and J3 are ..."; of more than kNeverPlacedNamed, the first five and how many more
/// ("J1, J2, J3, J4, J5 and 7 more are never placed: each needs ..."). Empty for none.
std::string NeverPlacedText(const std::vector<std::string>& Names, size_t Count);
