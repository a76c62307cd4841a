// The four-bar's textbook relations from its four link lengths: its Grashof class and its
// transmission angle. Pure functions, no state.
//
// The links: the ground (the distance between the two fixed pivots A0 and B0), the crank (A0 to the
// crank pin A), the coupler (A to the rocker pin B) and the rocker (B0 to B). The crank is the driven
// link; the transmission angle is the angle at B between the coupler and the rocker.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "geometry/Geometry.h"

struct TFourBarLengths {
    extended Ground = 0;
    extended Crank = 0;
    extended Coupler = 0;
    extended Rocker = 0;
};

/// Grashof's classes, with s, l the shortest and longest links and p, q the other two.
enum class TGrashofClass : uint8_t {
    CrankRocker,   ///< s + l < p + q, the crank shortest: the crank turns fully, the rocker swings
    DoubleCrank,   ///< s + l < p + q, the ground shortest (drag link): crank and rocker both turn fully
    DoubleRocker,  ///< s + l < p + q, the coupler shortest: neither crank nor rocker turns fully
    RockerCrank,   ///< s + l < p + q, the rocker shortest: the output turns fully, the crank swings
    ChangePoint,   ///< s + l = p + q (within kChangePointTolerance): the links can fold flat
    TripleRocker,  ///< s + l > p + q: no link turns fully against another
    Degenerate,    ///< a length that is not a positive finite number, or l >= s + p + q: no loop closes
};

/// How close s + l and p + q must be for a change point: within this fraction of the longest link.
/// Lengths read from decimals or worked out in floating point are never exactly equal; a millionth of
/// a millionth of a pixel on a link of 1000 pixels is far below anything a user can set by hand, and far
/// above the rounding of extended arithmetic.
inline constexpr extended kChangePointTolerance = 1e-9L;

TGrashofClass GrashofClass(const TFourBarLengths& Lengths);

/// The class's name as the JSON outputs write it: "crank-rocker", "double-crank", "double-rocker",
/// "rocker-crank", "change-point", "triple-rocker", "degenerate".
std::string_view GrashofName(TGrashofClass Class);

/// True for the classes whose crank turns all the way round without the loop folding flat:
/// crank-rocker and double-crank.
bool CrankTurnsFully(TGrashofClass Class);

/// The transmission angle (radians, 0..pi) when the crank makes the angle CrankAngle (radians) with the
/// ground line at A0, the line from A0 to B0; either sense, the angle is the same. By the law of
/// cosines, with d the distance from the crank pin to B0: cos mu = (b^2 + c^2 - d^2) / (2 b c).
/// Nothing when the loop does not close at that crank angle (d outside |b - c| .. b + c) or the
/// lengths are degenerate.
std::optional<extended> TransmissionAngle(const TFourBarLengths& Lengths, extended CrankAngle);

/// The transmission angle's extremes over the crank angles at which the loop closes.
struct TTransmissionRange {
    extended Min = 0;       ///< radians, at the smallest distance d from the crank pin to B0
    extended Max = 0;       ///< radians, at the largest
    bool FullTurn = false;  ///< the loop closes at every crank angle, never folding flat (strictly inside)
};

/// Over a full turn d runs between |g - a| and g + a; where the loop cannot close there the range is cut
/// to the crank angles where it can, and the angle there reaches 0 or pi (the toggle positions). Nothing
/// when the loop closes at no crank angle or the lengths are degenerate.
std::optional<TTransmissionRange> TransmissionExtremes(const TFourBarLengths& Lengths);

/// How far the transmission stays from the toggle positions over the range: the smaller of Min and
/// pi - Max, radians. A design asks for at least 30 to 40 degrees.
extended WorstTransmission(const TTransmissionRange& Range);
