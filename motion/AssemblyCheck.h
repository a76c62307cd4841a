// What can move and what cannot, said plainly: the linkage's degrees of freedom by Gruebler's count and
// the moving joints the general motion's plan never places, in the words of the linkage panel's status
// line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "linkage/Linkage.h"

/// Gruebler's count of a planar linkage: F = 3 (n - 1) - 2 j for n links, the ground counted, and j pin
/// and slider joints.
struct TMobility {
    int64_t Links = 0;    ///< n
    int64_t Joints = 0;   ///< j
    int64_t Freedom = 0;  ///< F
    friend bool operator==(const TMobility&, const TMobility&) = default;
};

/// The count of the linkage as the general motion sees it (names resolved as the motion resolves them,
/// a name a rod gives twice counted once):
/// - The ground is one link. Every fixed joint is on it, and so is every rod with two or more fixed joints
///   among its rigid joints (a bar between two base pivots is part of the frame, not a link of its own).
/// - Every other rod that names a joint is a link, guides too; a rod that names no joint is left out.
/// - A pin joint that joins k links counts k - 1 pins: a fixed joint joins the ground and the rods it is
///   rigid on, a moving joint the rods it is rigid on (a guide's first two joints are rigid on it).
/// - A joint that slides along a guide (a guide's third joint and on) carries a slider block: one link
///   more, joined to the guide by one slider joint and to the joint's other links by one pin more. Each
///   slide so takes one degree of freedom (3 - 2 - 2 = -1), as a pin in a slot does.
/// - A joint on no rod joins no link: a fixed one is a point of the ground, a moving one is no link at
///   all and adds nothing (the assembly reports it as never placed).
TMobility GrueblerCount(const TLinkage& Linkage);

/// The status line's facts about a linkage.
struct TAssemblyCheck {
    uint64_t ShapeVersion = 0;  ///< the linkage's shape version the check was made for
    TMobility Mobility;
    bool HasCrank = false;
    /// A four-bar-stages linkage: the stages move their fixed arrangement of rods, so no joint is reported
    /// as never placed.
    bool FourBarStages = false;
    /// The moving joints the general motion's plan places in no way, in list (name) order. They point into
    /// the linkage's joint list as it was when checked: valid while its shape version is ShapeVersion.
    std::vector<const TConnection*> NeverPlaced;

    /// True when C is one of NeverPlaced (the view draws those dashed).
    bool IsNeverPlaced(const TConnection* C) const;
    /// "1 degree of freedom (4 links, 4 pins and sliders)".
    std::string FreedomText() const;
    /// "Every moving joint is placed by the motion", or "J7 and J8 are never placed: each needs two rods
    /// to placed joints, or a rod to a placed joint and a guide" (NeverPlacedText), that after "No rod is a
    /// crank. " when none is; for a four-bar-stages linkage what the stages place.
    std::string AssemblyText() const;
    /// FreedomText() and AssemblyText() as one line.
    std::string StatusLine() const;

    /// NeverPlaced sorted by address, for IsNeverPlaced.
    std::vector<const TConnection*> Sorted;
};

/// Checks the linkage: its count, and the general motion's plan for its shape as it is now (the plan is
/// kept in the linkage, as a step would keep it, so that checking after each edit costs the step nothing).
TAssemblyCheck CheckAssembly(TLinkage& Linkage);

/// The most joints the sentence about joints never placed names.
inline constexpr size_t kNeverPlacedNamed = 6;

/// The sentence about Count joints never placed, Names holding the first of them in list order (at least
/// kNeverPlacedNamed, or all): "J7 is never placed: it needs ...", "J7 and J8 are never placed: each
/// needs ...", "J1, J2 and J3 are ..."; of more than kNeverPlacedNamed, the first five and how many more
/// ("J1, J2, J3, J4, J5 and 7 more are never placed: each needs ..."). Empty for none.
std::string NeverPlacedText(const std::vector<std::string>& Names, size_t Count);
