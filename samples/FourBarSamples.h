// The four-bar samples (motion type four-bar stages), built with the same model code the program uses.
// Each function gives a new linkage.
#pragma once

#include <memory>

#include "linkage/model/Linkage.h"

/// Crank-rocker: the crank turns all the way round while the rocker swings; the coupler joint,
/// where coupler and rocker meet, draws its arc.
std::unique_ptr<TLinkage> MakeCrankRocker();

/// The wiper with a two-rod chain closed on its tip: rod 3 from the wiper tip and rod 4 from a
/// third fixed pivot meet at the closing joint, whose path is traced.
std::unique_ptr<TLinkage> MakeClosingChain();

/// A crank too long for its coupler and rocker: past the dead points the coupler cannot reach, so
/// it stretches from the crank pin to where its far joint was left, until the crank comes back round.
std::unique_ptr<TLinkage> MakeDeadPoint();

/// A crank too long for its coupler, saved to run with "Reverse": the crank rocks between the two
/// angles where the coupler can no longer reach, and the crank pin, the coupler joint and the rocker's
/// tip trace the arcs they sweep, each closing after one rocking cycle.
std::unique_ptr<TLinkage> MakeRocking();
