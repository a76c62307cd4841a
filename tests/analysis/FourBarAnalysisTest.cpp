#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "analysis/FourBarAnalysis.h"

namespace {

struct GrashofCase {
    TFourBarLengths Lengths;  // ground, crank, coupler, rocker
    TGrashofClass Class;
    const char* Name;
};

class GrashofTest : public testing::TestWithParam<GrashofCase> {};

TEST_P(GrashofTest, ClassAndName) {
    const GrashofCase& c = GetParam();
    EXPECT_EQ(GrashofClass(c.Lengths), c.Class);
    EXPECT_EQ(GrashofName(GrashofClass(c.Lengths)), c.Name);
}

const extended inf = std::numeric_limits<extended>::infinity();
const extended nan = std::numeric_limits<extended>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Lengths, GrashofTest,
    testing::Values(GrashofCase{{4, 1, 3, 3.5L}, TGrashofClass::CrankRocker, "crank-rocker"},
                    GrashofCase{{150, 40, 120, 100}, TGrashofClass::CrankRocker, "crank-rocker"},
                    GrashofCase{{1, 3, 3.5L, 4}, TGrashofClass::DoubleCrank, "double-crank"},
                    GrashofCase{{3, 3.5L, 1, 4}, TGrashofClass::DoubleRocker, "double-rocker"},
                    GrashofCase{{3, 3.5L, 4, 1}, TGrashofClass::RockerCrank, "rocker-crank"},
                    // s + l = p + q: the parallelogram, the kite, and a sum equal within the tolerance.
                    GrashofCase{{4, 2, 4, 2}, TGrashofClass::ChangePoint, "change-point"},
                    GrashofCase{{2, 1, 2, 1}, TGrashofClass::ChangePoint, "change-point"},
                    GrashofCase{{0.3L, 0.1L, 0.4L, 0.2L}, TGrashofClass::ChangePoint, "change-point"},
                    GrashofCase{{4, 1 + 1e-12L, 3.5L, 1.5L}, TGrashofClass::ChangePoint, "change-point"},
                    // Just past the tolerance either way the class is decided.
                    GrashofCase{{4, 1 - 1e-8L, 3.5L, 1.5L}, TGrashofClass::CrankRocker, "crank-rocker"},
                    GrashofCase{{4, 1 + 1e-8L, 3.5L, 1.5L}, TGrashofClass::TripleRocker, "triple-rocker"},
                    GrashofCase{{4, 3, 2, 2.5L}, TGrashofClass::TripleRocker, "triple-rocker"},
                    GrashofCase{{10, 1, 1, 1}, TGrashofClass::Degenerate, "degenerate"},
                    GrashofCase{{3, 1, 1, 1}, TGrashofClass::Degenerate, "degenerate"},
                    GrashofCase{{4, 0, 3, 3.5L}, TGrashofClass::Degenerate, "degenerate"},
                    GrashofCase{{4, -1, 3, 3.5L}, TGrashofClass::Degenerate, "degenerate"},
                    GrashofCase{{4, 1, nan, 3.5L}, TGrashofClass::Degenerate, "degenerate"},
                    GrashofCase{{inf, 1, 3, 3.5L}, TGrashofClass::Degenerate, "degenerate"}));

TEST(GrashofTest, FullTurnClasses) {
    for (TGrashofClass c : {TGrashofClass::CrankRocker, TGrashofClass::DoubleCrank})
        EXPECT_TRUE(CrankTurnsFully(c)) << GrashofName(c);
    for (TGrashofClass c : {TGrashofClass::DoubleRocker, TGrashofClass::RockerCrank, TGrashofClass::ChangePoint,
                            TGrashofClass::TripleRocker, TGrashofClass::Degenerate})
        EXPECT_FALSE(CrankTurnsFully(c)) << GrashofName(c);
}

// The angle at the rocker pin B between B -> A and B -> B0, from the four-bar put together: A0 at the
// origin, B0 on the x axis, the crank at Angle.
std::optional<extended> builtTransmission(const TFourBarLengths& L, extended Angle) {
    const TFloatPoint a{L.Crank * std::cos(Angle), L.Crank * std::sin(Angle)};
    TFloatPoint b, other;
    if (!IntersectCircles({a.X, a.Y, L.Coupler}, {L.Ground, 0, L.Rocker}, b, other)) return std::nullopt;
    const extended ux = a.X - b.X, uy = a.Y - b.Y, vx = L.Ground - b.X, vy = -b.Y;
    return std::atan2(std::fabs(ux * vy - uy * vx), ux * vx + uy * vy);
}

TEST(TransmissionTest, LawOfCosinesMatchesTheAssembledFourBar) {
    const TFourBarLengths lengths[] = {{4, 1, 3, 3.5L}, {1, 3, 3.5L, 4}, {4, 3, 2, 2.5L}, {150, 40, 120, 100}};
    for (const TFourBarLengths& l : lengths)
        for (int degrees = -180; degrees <= 180; degrees += 15) {
            const extended angle = DegreesToRadians(degrees);
            const std::optional<extended> built = builtTransmission(l, angle);
            const std::optional<extended> mu = TransmissionAngle(l, angle);
            ASSERT_EQ(mu.has_value(), built.has_value()) << degrees;
            if (mu) {
                EXPECT_NEAR(static_cast<double>(*mu), static_cast<double>(*built), 1e-12) << degrees;
            }
        }
    // The triple rocker cannot close with its crank pointing straight away from the rocker's pivot.
    EXPECT_FALSE(TransmissionAngle({4, 3, 2, 2.5L}, Pi));
    EXPECT_FALSE(TransmissionAngle({10, 1, 1, 1}, 0));
}

TEST(TransmissionTest, ExtremesOverTheTurn) {
    struct Case {
        TFourBarLengths Lengths;
        bool FullTurn;
    };
    for (const Case& c : {Case{{4, 1, 3, 3.5L}, true}, Case{{1, 3, 3.5L, 4}, true}, Case{{4, 3, 2, 2.5L}, false},
                          Case{{3, 3.5L, 1, 4}, false}}) {
        const std::optional<TTransmissionRange> range = TransmissionExtremes(c.Lengths);
        ASSERT_TRUE(range);
        EXPECT_EQ(range->FullTurn, c.FullTurn);
        // Against the angle at every tenth of a degree where the loop closes.
        extended low = Pi, high = 0;
        for (int tenth = 0; tenth < 3600; ++tenth)
            if (const auto mu = TransmissionAngle(c.Lengths, DegreesToRadians(tenth / 10.0L))) {
                low = std::min(low, *mu);
                high = std::max(high, *mu);
            }
        EXPECT_LE(range->Min, low + 1e-15L);
        EXPECT_GE(range->Max, high - 1e-15L);
        // A crank that turns meets its extremes (with the crank along the ground line); a swing ends in
        // a toggle position, where the angle is 0 or 180 degrees.
        if (c.FullTurn) {
            EXPECT_NEAR(static_cast<double>(range->Min), static_cast<double>(low), 1e-12);
            EXPECT_NEAR(static_cast<double>(range->Max), static_cast<double>(high), 1e-12);
        } else {
            EXPECT_LT(WorstTransmission(*range), 1e-12L);
        }
    }
    // The crank-rocker 4, 1, 3, 3.5: at d = 3, cos mu = (9 + 12.25 - 9) / 21; at d = 5, (21.25 - 25) / 21.
    const TTransmissionRange r = *TransmissionExtremes({4, 1, 3, 3.5L});
    EXPECT_NEAR(static_cast<double>(r.Min), std::acos(12.25 / 21), 1e-15);
    EXPECT_NEAR(static_cast<double>(r.Max), std::acos(-3.75 / 21), 1e-15);
    EXPECT_NEAR(static_cast<double>(WorstTransmission(r)),
                std::min(std::acos(12.25 / 21), 3.141592653589793 - std::acos(-3.75 / 21)), 1e-15);
    EXPECT_FALSE(TransmissionExtremes({10, 1, 1, 1}));
    EXPECT_FALSE(TransmissionExtremes({4, 0, 3, 3.5L}));
}

}  // namespace
