#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "geometry/Geometry.h"

namespace {
constexpr extended kTol = 1e-12L;

void expectNear(TFloatPoint Actual, TFloatPoint Expected, extended Tol = kTol) {
    EXPECT_NEAR(static_cast<double>(Actual.X), static_cast<double>(Expected.X), static_cast<double>(Tol));
    EXPECT_NEAR(static_cast<double>(Actual.Y), static_cast<double>(Expected.Y), static_cast<double>(Tol));
}
}  // namespace

TEST(SegmentAngle, DirectionsInScreenAxes) {
    struct Case {
        TFloatPoint a, b;
        extended angle;
    };
    const Case cases[] = {
        {{0, 0}, {0, 0}, Pi / 2},    // equal points point down the screen
        {{0, 10}, {0, 0}, -Pi / 2},  // straight up
        {{0, 0}, {0, 10}, Pi / 2},   // straight down
        {{0, 0}, {10, 10}, Pi / 4},  // down and right
        {{0, 0}, {-10, 0}, Pi},      // left
        {{0, 0}, {10, 0}, 0},        // right
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a.X << "," << c.a.Y << " -> " << c.b.X << "," << c.b.Y);
        EXPECT_EQ(SegmentAngle(c.a, c.b), c.angle);
    }
}

TEST(Geometry, DegreesAndRounding) {
    EXPECT_EQ(DegreesToRadians(180), Pi);
    EXPECT_EQ(DegreesToRadians(-1), -Pi / 180);
    EXPECT_EQ(RadiansToDegrees(Pi), 180);
    EXPECT_EQ(RadiansToDegrees(-1), -180 / Pi);
    struct Case {
        TFloatPoint p;
        TPoint r;
    };
    const Case cases[] = {
        {{2.5L, 3.5L}, {2, 4}},
        {{-2.5L, 0.4999L}, {-2, 0}},
        {{-3.5L, 0.5L}, {-4, 0}},
        {{100.611L, 315.005L}, {101, 315}},
    };
    for (const Case& c : cases) EXPECT_EQ(RoundPoint(c.p), c.r) << c.p.X << "," << c.p.Y;
}

TEST(OffsetSegment, QuarterTurnAnticlockwiseOnTheScreen) {
    struct Case {
        TPixelSegment l;
        TPoint p;
        extended len;
        TPoint end;
    };
    const Case cases[] = {
        {{{0, 0}, {10, 0}}, {0, 0}, 4, {0, -4}},               // pointing right: offset points up
        {{{0, 0}, {0, 10}}, {0, 0}, 4, {4, 0}},                // pointing down: offset points right
        {{{0, 0}, {0, 0}}, {0, 0}, 4, {4, 0}},                 // zero length counts as pointing down
        {{{0, 10}, {0, 0}}, {0, 0}, 4, {-4, 0}},               // pointing up: offset points left
        {{{100, 350}, {100, 315}}, {100, 350}, 4, {96, 350}},  // the default crank
        {{{0, 0}, {0, 10}}, {INT32_MAX, INT32_MIN}, 4, {INT32_MIN + 3, INT32_MIN}},  // wraps, never overflows
    };
    for (const Case& c : cases) {
        const TPixelSegment s = OffsetSegment(c.l, c.p, c.len, Pi / 2);
        EXPECT_EQ(s.P1, c.p);
        EXPECT_EQ(s.P2, c.end) << "to " << c.l.P2.X << "," << c.l.P2.Y;
    }
}

TEST(Geometry, MovingAndTurningSegments) {
    TFloatSegment s{{0, 0}, {0, 0}};
    ExtendSegment(s, 5);  // two equal points point straight down
    expectNear(s.P2, {0, 5});
    EXPECT_EQ(s.P1, (TFloatPoint{0, 0}));

    TFloatSegment t{{0, 0}, {3, 4}};
    ExtendSegment(t, -10);  // pulled back past P1
    expectNear(t.P2, {-3, -4});

    TFloatSegment m{{1, 2}, {4, 6}};
    MoveSegmentTo(m, {10, 10});
    EXPECT_EQ(m.P1, (TFloatPoint{10, 10}));
    EXPECT_EQ(m.P2, (TFloatPoint{13, 14}));

    TFloatPoint p2{5, 5};
    TurnSegmentTo({5, 5}, p2, 1.0L);
    EXPECT_EQ(p2, (TFloatPoint{5, 5}));
    TFloatPoint q2{100, 315};
    TurnSegmentTo({100, 350}, q2, 0);
    expectNear(q2, {135, 350});
}

TEST(IntersectCircles, CrossingPointsAndSides) {
    TFloatPoint a{-1, -1}, b{-1, -1};
    ASSERT_TRUE(IntersectCircles({0, 0, 6}, {10, 0, 6}, a, b));
    const extended h = std::sqrt(11.0L);
    expectNear(a, {5, -h});  // anticlockwise on the screen: above the line of centres
    expectNear(b, {5, h});
    ASSERT_TRUE(IntersectCircles({10, 0, 6}, {0, 0, 6}, a, b));
    expectNear(a, {5, h});  // seen from the other centre the sides swap
}

TEST(IntersectCircles, RejectsPairsThatDoNotCross) {
    struct Case {
        const char* what;
        TFloatCircle c1, c2;
    };
    const Case cases[] = {
        {"touching from outside", {0, 0, 5}, {10, 0, 5}},
        {"apart", {0, 0, 4}, {10, 0, 5}},
        {"concentric", {0, 0, 5}, {0, 0, 3}},
        {"one inside the other", {0, 0, 5}, {1, 0, 3}},
        {"touching from inside", {0, 0, 5}, {2, 0, 3}},
        {"zero radius", {0, 0, 0}, {3, 0, 5}},
        {"both zero", {0, 0, 0}, {0, 0, 0}},
        {"NaN radius", {0, 0, NAN}, {3, 0, 5}},
    };
    for (const Case& c : cases) {
        TFloatPoint a{7, 7}, b{8, 8};
        EXPECT_FALSE(IntersectCircles(c.c1, c.c2, a, b)) << c.what;
        EXPECT_EQ(a, (TFloatPoint{7, 7})) << c.what;  // results untouched
        EXPECT_EQ(b, (TFloatPoint{8, 8})) << c.what;
    }
}

TEST(IntersectCircles, NearlyTouchingNeverGivesNaN) {
    // Radii whose sum exceeds the distance by one rounding step: for some of them the arccosine argument
    // rounds past 1, and the circles then meet at the touching point.
    int pastOne = 0;
    for (int i = 1; i <= 200000; ++i) {
        const extended d = 1000.0L + i * 0.37L;
        const extended r1 = d * 0.3L;
        const extended r2 = std::nextafter(d - r1, 2 * d);
        TFloatPoint a, b;
        if (!IntersectCircles({0, 0, r1}, {d, 0, r2}, a, b)) continue;
        ASSERT_TRUE(std::isfinite(a.X) && std::isfinite(a.Y) && std::isfinite(b.X) && std::isfinite(b.Y)) << d;
        const extended m = (d * d - r2 * r2 + r1 * r1) / (2 * d);
        if (m / r1 > 1) {
            ++pastOne;
            EXPECT_EQ(a, b);
            EXPECT_EQ(a, (TFloatPoint{r1, 0}));
        }
    }
    EXPECT_GT(pastOne, 0);
}

TEST(ClipSegment, CutsToTheBox) {
    const extended NaN = std::numeric_limits<extended>::quiet_NaN();
    const extended Inf = std::numeric_limits<extended>::infinity();
    struct TCase {
        TFloatPoint A, B;
        bool Kept;
        TFloatPoint WantA, WantB;
    };
    // The box 0 <= x <= 10, 0 <= y <= 20.
    const TCase Cases[] = {
        {{1, 2}, {3, 4}, true, {1, 2}, {3, 4}},      // inside: untouched
        {{-10, 5}, {20, 5}, true, {0, 5}, {10, 5}},  // across: both ends cut
        {{5, 10}, {5, 40}, true, {5, 10}, {5, 20}},  // out through the bottom
        {{-5, -5}, {-1, 30}, false, {}, {}},         // beside the box
        {{11, 0}, {20, 20}, false, {}, {}},          // parallel to an edge, outside
        {{NaN, 1}, {2, 2}, false, {}, {}},           // not a number
        {{Inf, 1}, {2, 2}, false, {}, {}},           // not finite
    };
    for (const TCase& C : Cases) {
        TFloatPoint A = C.A, B = C.B;
        ASSERT_EQ(ClipSegment(A, B, 0, 0, 10, 20), C.Kept) << C.A.X << "," << C.A.Y;
        if (!C.Kept) continue;
        EXPECT_EQ(A.X, C.WantA.X);
        EXPECT_EQ(A.Y, C.WantA.Y);
        EXPECT_EQ(B.X, C.WantB.X);
        EXPECT_EQ(B.Y, C.WantB.Y);
    }
}
