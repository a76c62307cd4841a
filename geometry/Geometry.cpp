/*
 * Works out directions, distances, clipping and circle crossings for the linkage view.
 * SegmentAngle and PointDistance are the base on which extending and turning segments and crossing
 * circles are built. Fractional coordinates become whole pixels through Round, and OffsetSegment
 * alone measures its direction with y upwards. Functions that take a reference change the caller's
 * points in place.
 */
#include "geometry/Geometry.h"

#include <algorithm>
#include <cmath>

extended DegreesToRadians(extended D) { return D * Pi / 180.0L; }

extended RadiansToDegrees(extended R) { return R * 180.0L / Pi; }

extended KeptAngle(extended Radians) {
    // The negated comparison lets NaN leave here; infinity needs its own test because fmod would
    // turn it into NaN.
    if (!(std::fabs(Radians) > kMaxKeptAngle) || std::isinf(Radians)) return Radians;
    return std::fmod(Radians, 2 * Pi);
}

// With the default rounding 2.5 gives 2 and 3.5 gives 4.
int32_t Round(extended V) { return static_cast<int32_t>(std::lrint(V)); }

TFloatPoint MakeFloatPoint(extended X, extended Y) { return {X, Y}; }

TPoint RoundPoint(TFloatPoint P) { return {Round(P.X), Round(P.Y)}; }

TPixelSegment MakePixelSegment(TPoint A, TPoint B) { return {A, B}; }

TFloatSegment MakeFloatSegment(TFloatPoint A, TFloatPoint B) { return {A, B}; }

TFloatCircle MakeFloatCircle(extended X, extended Y, extended Radius) { return {X, Y, Radius}; }

extended SegmentAngle(TFloatPoint A, TFloatPoint B) {
    // For equal points atan2 would return 0, not the pi/2 of the branch below.
    if (A.X != B.X) return std::atan2(B.Y - A.Y, B.X - A.X);
    return A.Y <= B.Y ? Pi / 2 : -Pi / 2;
}

extended PointDistance(TFloatPoint A, TFloatPoint B) {
    const extended dx = A.X - B.X;
    const extended dy = A.Y - B.Y;
    return std::sqrt(dx * dx + dy * dy);
}

void ExtendSegment(TFloatSegment& S, extended D) {
    // A negative D longer than the segment carries P2 past P1: length 5 and D = -7 leave it 2
    // beyond.
    const extended a = SegmentAngle(S.P1, S.P2);
    S.P2.X += D * std::cos(a);
    S.P2.Y += D * std::sin(a);
}

TPixelSegment OffsetSegment(TPixelSegment L, TPoint P, extended Len, extended Angle) {
    extended theta;
    if (L.P1.X != L.P2.X)
        theta = std::atan2(static_cast<extended>(L.P1.Y) - L.P2.Y, static_cast<extended>(L.P2.X) - L.P1.X);
    else
        theta = L.P2.Y < L.P1.Y ? Pi / 2 : -Pi / 2;
    // Pixel sums wrap in 32 bits (a file can place joints near the ends of the range); never overflow.
    const auto wrap = [](int64_t V) { return static_cast<int32_t>(V); };
    // The minus turns the upward y back into screen y: L from (0, 0) to (10, 0), P = (0, 0), Len =
    // 4 and Angle = pi/2 end at (0, -4).
    const TPoint end{wrap(int64_t{P.X} + Round(Len * std::cos(theta + Angle))),
                     wrap(int64_t{P.Y} - Round(Len * std::sin(theta + Angle)))};
    return {P, end};
}

void MoveSegmentTo(TFloatSegment& S, TFloatPoint P) {
    const extended dx = P.X - S.P1.X;
    const extended dy = P.Y - S.P1.Y;
    S.P2.X += dx;
    S.P2.Y += dy;
    S.P1.X += dx;
    S.P1.Y += dy;
}

void TurnSegmentTo(TFloatPoint P1, TFloatPoint& P2, extended Angle) {
    const extended r = PointDistance(P1, P2);
    P2 = {P1.X + r * std::cos(Angle), P1.Y + r * std::sin(Angle)};
}

bool IntersectCircles(const TFloatCircle& C1, const TFloatCircle& C2, TFloatPoint& A, TFloatPoint& B) {
    const TFloatPoint c1{C1.X, C1.Y};
    const TFloatPoint c2{C2.X, C2.Y};
    const extended d = PointDistance(c1, c2);
    if (d >= C1.Radius + C2.Radius) return false;
    // Equal centres always end here, so the division by d below never meets zero.
    if (d + std::min(C1.Radius, C2.Radius) <= std::max(C1.Radius, C2.Radius)) return false;
    // NaN radii or centres fail neither comparison above; they would only spread NaN through the model.
    if (!std::isfinite(d) || !std::isfinite(C1.Radius) || !std::isfinite(C2.Radius)) return false;
    const extended theta = SegmentAngle(c1, c2);
    // Distance from C1's centre to the chord through both crossings. Radii 5 and 5 with centres
    // (0, 0) and (6, 0) give m = 3, x = 0.6, A = (3, -4) and B = (3, 4).
    const extended m = (d * d - C2.Radius * C2.Radius + C1.Radius * C1.Radius) / (2 * d);
    // In exact arithmetic x lies strictly inside (-1, 1) here; rounding may push it just outside.
    const extended x = std::clamp(m / C1.Radius, -1.0L, 1.0L);
    const extended alpha = std::atan2(std::sqrt(1 - x * x), x);
    A = {C1.X + C1.Radius * std::cos(theta - alpha), C1.Y + C1.Radius * std::sin(theta - alpha)};
    B = {C1.X + C1.Radius * std::cos(theta + alpha), C1.Y + C1.Radius * std::sin(theta + alpha)};
    return true;
}

bool ClipSegment(TFloatPoint& A, TFloatPoint& B, extended Left, extended Top, extended Right, extended Bottom) {
    if (!std::isfinite(A.X) || !std::isfinite(A.Y) || !std::isfinite(B.X) || !std::isfinite(B.Y)) return false;
    const extended dx = B.X - A.X, dy = B.Y - A.Y;
    // The part still kept, as fractions of the way from A to B; the four edges can only narrow it.
    extended t0 = 0, t1 = 1;
    const auto edge = [&](extended P, extended Q) {
        // P t <= Q along the segment.
        if (P == 0) return Q >= 0;
        const extended t = Q / P;
        // A negative P means the line enters through this edge, so t0 rises; a positive one means
        // it leaves, so t1 falls. From (-5, 0) to (15, 0) with x limited to 0..10, t0 becomes 0.25
        // and t1 0.75.
        if (P < 0) {
            if (t > t1) return false;
            t0 = std::max(t0, t);
        } else {
            if (t < t0) return false;
            t1 = std::min(t1, t);
        }
        return true;
    };
    if (!(edge(-dx, A.X - Left) && edge(dx, Right - A.X) && edge(-dy, A.Y - Top) && edge(dy, Bottom - A.Y)))
        return false;
    if (!(t0 <= t1)) return false;
    const TFloatPoint a = A;
    // An end already inside the box is not recomputed, so it picks up no rounding.
    if (t1 < 1) B = {a.X + t1 * dx, a.Y + t1 * dy};
    if (t0 > 0) A = {a.X + t0 * dx, a.Y + t0 * dy};
    return true;
}
