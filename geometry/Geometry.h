// Plane geometry of the linkage view: points, segments and circles in extended precision.
// Axes are the view's client pixels: x to the right, y downwards. Angles are radians in those
// axes, so a growing angle turns clockwise on the screen. No function here keeps state.
#pragma once

#include <cstdint>

using extended = long double;

/// The platform's integer point: 32-bit signed pixel coordinates.
struct TPoint {
    int32_t X = 0;
    int32_t Y = 0;
    friend bool operator==(TPoint, TPoint) = default;
};

struct TFloatPoint {
    extended X = 0;
    extended Y = 0;
    friend bool operator==(const TFloatPoint&, const TFloatPoint&) = default;
};

/// A directed segment from P1 to P2.
struct TFloatSegment {
    TFloatPoint P1;
    TFloatPoint P2;
};

/// A directed segment in whole pixels.
struct TPixelSegment {
    TPoint P1;
    TPoint P2;
};

struct TFloatCircle {
    extended X = 0;
    extended Y = 0;
    extended Radius = 0;
};

/// pi rounded to extended.
inline constexpr extended Pi = 3.141592653589793238462643383279502884L;

/// D * pi / 180.
extended DegreesToRadians(extended D);
/// R * 180 / pi.
extended RadiansToDegrees(extended R);

/// The largest angle a stored rod keeps as it stands, radians: a million turns. Past it an extended keeps
/// too few digits below a degree for a crank to step (at 1e17 rad one step of a degree is a rounding of 0.01
/// rad) and the sweeps' whole-degree counts stop fitting in 64 bits.
inline constexpr extended kMaxKeptAngle = 2 * Pi * (1 << 20);
/// A rod's angle as a file or the JSON form gives it: as it stands up to kMaxKeptAngle either way (and when it
/// is not a number or infinite), otherwise reduced to the same direction within one turn of 0 with the same
/// sign, exactly (fmod).
extended KeptAngle(extended Radians);
/// Nearest integer, halves to even (the processor's default rounding), as 32 bits.
int32_t Round(extended V);

TFloatPoint MakeFloatPoint(extended X, extended Y);
/// (Round(P.X), Round(P.Y)).
TPoint RoundPoint(TFloatPoint P);
TPixelSegment MakePixelSegment(TPoint A, TPoint B);
TFloatSegment MakeFloatSegment(TFloatPoint A, TFloatPoint B);
TFloatCircle MakeFloatCircle(extended X, extended Y, extended Radius);

/// Direction from A to B in screen axes (y down, growing angles turn clockwise), -pi..pi.
/// Exact comparisons: with A.X == B.X it is +pi/2 when A.Y <= B.Y, else -pi/2, so equal points give +pi/2.
extended SegmentAngle(TFloatPoint A, TFloatPoint B);
/// Euclidean distance between A and B.
extended PointDistance(TFloatPoint A, TFloatPoint B);
/// Moves S.P2 by D along the direction SegmentAngle(S.P1, S.P2); a negative D pulls it back. S.P1 stays.
void ExtendSegment(TFloatSegment& S, extended D);
/// Segment in whole pixels from P to P + Len in the direction of L turned by Angle, with L's direction
/// measured y upwards (Angle = pi/2 gives a quarter turn anticlockwise on the screen). A zero-length L
/// counts as pointing down the screen.
TPixelSegment OffsetSegment(TPixelSegment L, TPoint P, extended Len, extended Angle);
/// Shifts S so that S.P1 == P, keeping its direction and length.
void MoveSegmentTo(TFloatSegment& S, TFloatPoint P);
/// Turns P2 about P1 to the direction Angle, keeping the distance. P1 == P2 leaves P2 where it is.
void TurnSegmentTo(TFloatPoint P1, TFloatPoint& P2, extended Angle);
/// Cuts the segment A-B to the box Left <= x <= Right, Top <= y <= Bottom (Liang-Barsky); false, with A
/// and B unspecified, when no part of it lies there or an end is not a finite number.
bool ClipSegment(TFloatPoint& A, TFloatPoint& B, extended Left, extended Top, extended Right, extended Bottom);
/// The two crossing points of C1 and C2: seen from C1's centre, A lies towards C2's centre turned
/// anticlockwise on the screen, B turned clockwise. False, and A and B untouched, for circles that
/// touch, lie apart, lie one inside the other, are concentric or have a zero radius. Nearly touching
/// circles whose arccosine argument rounds past +-1 meet at the touching point (A == B).
bool IntersectCircles(const TFloatCircle& C1, const TFloatCircle& C2, TFloatPoint& A, TFloatPoint& B);
