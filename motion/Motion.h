// The kinematic step and the built-in default linkage.
#pragma once

#include <memory>

#include "linkage/Linkage.h"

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

/// Fills an empty linkage with the "windshield wiper": crank R0, coupler R1, rocker R2 and the joints
/// Sw1..Sw5, then asks it to repaint.
void BuildDefaultLinkage(TLinkage& Linkage);

/// A new linkage holding the default linkage.
std::unique_ptr<TLinkage> MakeDefaultLinkage();
