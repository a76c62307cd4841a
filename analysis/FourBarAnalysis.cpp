/*
 * Solves the triangle that the crank pin, the rocker pin and B0 form, whose third side d is set by
 * the crank angle. Every calculation on lengths first passes through degenerate(), so the later
 * divisions by 2 * Coupler * Rocker have positive lengths to work with. One path sorts the links
 * into a Grashof class by comparing sums; the other turns d into an angle, for one crank position
 * or for the two ends of d's range.
 */
#include "analysis/FourBarAnalysis.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

bool positiveFinite(extended V) { return std::isfinite(V) && V > 0; }

// Besides bad lengths, this refuses a longest link that the other three cannot span: 1, 2, 3 and 6
// are degenerate because 6 >= 6, while 1, 2, 3 and 5.9 are not.
bool degenerate(const TFourBarLengths& L) {
    if (!positiveFinite(L.Ground) || !positiveFinite(L.Crank) || !positiveFinite(L.Coupler) ||
        !positiveFinite(L.Rocker))
        return true;
    const extended longest = std::max({L.Ground, L.Crank, L.Coupler, L.Rocker});
    return longest >= L.Ground + L.Crank + L.Coupler + L.Rocker - longest;
}

/// cos mu for the distance D from the crank pin to B0, not clamped.
extended cosTransmission(const TFourBarLengths& L, extended D) {
    return (L.Coupler * L.Coupler + L.Rocker * L.Rocker - D * D) / (2 * L.Coupler * L.Rocker);
}

// The clamp matters at the toggle positions, where rounding can leave the cosine slightly beyond 1
// or -1 and acos would give NaN. It would also hide a d that is really out of reach, so the
// callers check or cut d beforehand.
extended acosClamped(extended C) { return std::acos(std::clamp(C, -1.0L, 1.0L)); }

}  // namespace

TGrashofClass GrashofClass(const TFourBarLengths& L) {
    if (degenerate(L)) return TGrashofClass::Degenerate;
    // The links in the order the classes name them; the shortest decides which class a Grashof linkage has.
    const std::array<extended, 4> links{L.Ground, L.Crank, L.Coupler, L.Rocker};
    // A tie for shortest does not reach the switch below: with s = p, s + l < p + q would need l <
    // q, which the longest link cannot satisfy.
    const auto shortest = std::min_element(links.begin(), links.end());
    const extended s = *shortest;
    const extended l = *std::max_element(links.begin(), links.end());
    const extended pq = links[0] + links[1] + links[2] + links[3] - s - l;
    // For ground 4, crank 2, coupler 3.5, rocker 3: s + l = 6, p + q = 6.5, so the excess is -0.5
    // and the shortest link, at index 1, gives CrankRocker.
    const extended excess = s + l - pq;
    if (std::fabs(excess) <= kChangePointTolerance * l) return TGrashofClass::ChangePoint;
    if (excess > 0) return TGrashofClass::TripleRocker;
    switch (shortest - links.begin()) {
        case 0:
            return TGrashofClass::DoubleCrank;
        case 1:
            return TGrashofClass::CrankRocker;
        case 2:
            return TGrashofClass::DoubleRocker;
        default:
            return TGrashofClass::RockerCrank;
    }
}

std::string_view GrashofName(TGrashofClass Class) {
    switch (Class) {
        case TGrashofClass::CrankRocker:
            return "crank-rocker";
        case TGrashofClass::DoubleCrank:
            return "double-crank";
        case TGrashofClass::DoubleRocker:
            return "double-rocker";
        case TGrashofClass::RockerCrank:
            return "rocker-crank";
        case TGrashofClass::ChangePoint:
            return "change-point";
        case TGrashofClass::TripleRocker:
            return "triple-rocker";
        // Leaves the switch for the return below it, which also answers a value outside the
        // enumerators.
        case TGrashofClass::Degenerate:
            break;
    }
    return "degenerate";
}

bool CrankTurnsFully(TGrashofClass Class) {
    return Class == TGrashofClass::CrankRocker || Class == TGrashofClass::DoubleCrank;
}

std::optional<extended> TransmissionAngle(const TFourBarLengths& L, extended CrankAngle) {
    if (degenerate(L)) return std::nullopt;
    const extended d2 = L.Ground * L.Ground + L.Crank * L.Crank - 2 * L.Ground * L.Crank * std::cos(CrankAngle);
    // With ground and crank equal and the angle near 0, rounding can make d2 slightly negative;
    // the max keeps the root real.
    const extended d = std::sqrt(std::max(d2, 0.0L));
    if (d < std::fabs(L.Coupler - L.Rocker) || d > L.Coupler + L.Rocker) return std::nullopt;
    return acosClamped(cosTransmission(L, d));
}

std::optional<TTransmissionRange> TransmissionExtremes(const TFourBarLengths& L) {
    if (degenerate(L)) return std::nullopt;
    const extended turnLow = std::fabs(L.Ground - L.Crank), turnHigh = L.Ground + L.Crank;
    const extended closeLow = std::fabs(L.Coupler - L.Rocker), closeHigh = L.Coupler + L.Rocker;
    // The distances that occur are the overlap of what the crank can set and what the dyad can
    // span. Lengths 4, 2, 3.5, 3 give 2..6 and 0.5..6.5, so d runs over 2..6 and the angle from
    // about 34.8 to 134.6 degrees.
    const extended low = std::max(turnLow, closeLow), high = std::min(turnHigh, closeHigh);
    if (low > high) return std::nullopt;
    // cos mu falls as d grows, so mu is smallest at the smallest d.
    TTransmissionRange range;
    range.Min = acosClamped(cosTransmission(L, low));
    range.Max = acosClamped(cosTransmission(L, high));
    range.FullTurn = turnLow > closeLow && turnHigh < closeHigh;
    return range;
}

extended WorstTransmission(const TTransmissionRange& Range) { return std::min(Range.Min, Pi - Range.Max); }
