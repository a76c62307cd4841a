// The famous mechanisms as general linkages (motion type General), built from their published or
// classic proportions and scaled to fill the 457 x 457 view. Each function gives a new linkage.
#pragma once

#include <memory>

#include "linkage/model/Linkage.h"

/// Theo Jansen's leg with his eleven lengths and the crank m = 15; the foot is traced.
std::unique_ptr<TLinkage> MakeJansenLeg();
/// A Klann-type leg with proportions of its own: a six-bar of crank, two rockers and two ternary links;
/// the foot is traced.
std::unique_ptr<TLinkage> MakeKlannLeg();
/// Chebyshev's lambda: ground 2, crank 1, rocker 2.5 pinned to the middle of a coupler 5 long whose
/// traced end runs along a straight line for about half a turn.
std::unique_ptr<TLinkage> MakeChebyshevLambda();
/// The Peaucellier-Lipkin cell, swung by a crank-rocker: its traced point draws an exact straight line.
std::unique_ptr<TLinkage> MakePeaucellier();
/// Watt's linkage, its left rocker swung by a crank-rocker nearly from one dead point to the other: the
/// middle of its coupler, traced in a colour of its own, draws one half of Watt's figure of eight, a
/// long nearly straight stroke that hooks round at its foot.
std::unique_ptr<TLinkage> MakeWattLinkage();
/// Chebyshev's lambda mirrored, under Hoekens' name: the lambda's curve, straight stretch and all, moved.
std::unique_ptr<TLinkage> MakeHoekens();
/// A Watt six-bar: a crank-rocker whose rocker is a triangle driving a second four-bar.
std::unique_ptr<TLinkage> MakeSixBar();
/// A crank and connecting rod driving a slider along a straight guide (drive kind 3).
std::unique_ptr<TLinkage> MakeCrankSlider();
/// A plate held by the coupler of a crank and by two links to base pivots (a triad: its three joints are
/// solved together); a point of the plate is traced.
std::unique_ptr<TLinkage> MakeTriad();
/// A Stephenson six-bar: a crank plate and a rocker plate that share no joint, joined by a link and by a
/// chain of two links whose middle joint is traced.
std::unique_ptr<TLinkage> MakeStephensonSixBar();
/// A double butterfly: two plates pinned together, each held by links to the crank and the frame, so that
/// their five joints are solved together; the joint between them is traced.
std::unique_ptr<TLinkage> MakeDoubleButterfly();
