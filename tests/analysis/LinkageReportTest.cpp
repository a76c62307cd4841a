// The linkage report and the sweep it rests on, against the four-bar's textbook relations: the Grashof
// classes of assembled four-bars, the transmission angle's extremes from the law of cosines, the limit
// positions of a triple rocker, a crank-rocker's time ratio, an in-line slider-crank's stroke, and the
// mobility of every sample.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <tuple>

#include "analysis/LinkageReport.h"
#include "motion/AssemblyCheck.h"
#include "motion/Motion.h"
#include "samples/FourBarSamples.h"
#include "samples/GeneralSamples.h"
#include "samples/Samples.h"
#include "tests/motion/StepState.h"

namespace {

constexpr extended kDeg = 180 / Pi;

/// A four-bar of the general motion: A0 at (150, 250), B0 Ground from it in the direction GroundDegrees, the
/// crank A0-A at CrankDegrees, the coupler A-B, the rocker B0-B; B on the side of the ground line Up says (up
/// the screen: y smaller).
std::unique_ptr<TLinkage> fourBar(const TFourBarLengths& L, extended CrankDegrees, bool Up = true,
                                  extended GroundDegrees = 0) {
    auto lk = std::make_unique<TLinkage>();
    lk->MotionType = TMotionType::General;
    const extended g = DegreesToRadians(GroundDegrees);
    const TFloatPoint a0{150, 250}, b0{150 + L.Ground * std::cos(g), 250 + L.Ground * std::sin(g)};
    const extended phi = DegreesToRadians(CrankDegrees);
    const TFloatPoint a{a0.X + L.Crank * std::cos(phi), a0.Y + L.Crank * std::sin(phi)};
    TFloatPoint p, q;
    EXPECT_TRUE(IntersectCircles({a.X, a.Y, L.Coupler}, {b0.X, b0.Y, L.Rocker}, p, q));
    const TFloatPoint b = (p.Y < q.Y) == Up ? p : q;
    lk->AddConnection("A0", a0, JointKind::Fixed, clMaroon);
    lk->AddConnection("B0", b0, JointKind::Fixed, clMaroon);
    lk->AddConnection("A", a, JointKind::Moving, clLime);
    lk->AddConnection("B", b, JointKind::Traced, clBlue);
    lk->AddRod("Crk", a0, a, {"A0", "A"}, clRed, 8, CrankDrive(1));
    lk->AddRod("Cpl", a, b, {"A", "B"}, clBlue);
    lk->AddRod("Rck", b0, b, {"B0", "B"}, clGreen);
    return lk;
}

TLinkageReport reportOf(TLinkage& L) { return MakeLinkageReport(TReportInput(L)); }

double d(extended V) { return static_cast<double>(V); }

/// The angular distance between two crank angles in degrees.
double apart(extended A, extended B) { return std::fabs(d(std::remainder(A - B, 360.0L))); }

}  // namespace

TEST(LinkageReport, GrashofClassOfEachAssembledFourBar) {
    struct Case {
        TFourBarLengths Lengths;  // ground, crank, coupler, rocker
        extended Crank;           // an angle at which it closes
        TGrashofClass Class;
    };
    const Case cases[] = {
        {{150, 40, 120, 100}, 90, TGrashofClass::CrankRocker}, {{120, 100, 90, 50}, 30, TGrashofClass::RockerCrank},
        {{40, 120, 110, 130}, 90, TGrashofClass::DoubleCrank}, {{120, 130, 40, 110}, 60, TGrashofClass::DoubleRocker},
        {{120, 60, 120, 60}, 60, TGrashofClass::ChangePoint},  // the parallelogram
        {{140, 50, 120, 70}, 60, TGrashofClass::ChangePoint},  // 50 + 140 = 120 + 70
        {{210, 90, 100, 80}, 0, TGrashofClass::TripleRocker},  // the Rocking sample's lengths
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(GrashofName(c.Class)));
        auto L = fourBar(c.Lengths, c.Crank);
        const TLinkageReport r = reportOf(*L);
        EXPECT_EQ(r.DegreesOfFreedom, 1);
        EXPECT_EQ(r.Links, 4);
        EXPECT_EQ(r.Joints, 4);
        ASSERT_EQ(r.Loops.size(), 1u);
        const TFourBarLoop& loop = r.Loops[0];
        EXPECT_EQ(loop.Class, c.Class);
        EXPECT_EQ(r.RodNames[loop.Rods[0]] + r.RodNames[loop.Rods[1]] + r.RodNames[loop.Rods[2]], "CrkCplRck");
        EXPECT_NEAR(d(loop.Lengths.Ground), d(c.Lengths.Ground), 1e-12);
        EXPECT_NEAR(d(loop.Lengths.Crank), d(c.Lengths.Crank), 1e-12);
        EXPECT_NEAR(d(loop.Lengths.Coupler), d(c.Lengths.Coupler), 1e-12);
        EXPECT_NEAR(d(loop.Lengths.Rocker), d(c.Lengths.Rocker), 1e-12);
        EXPECT_EQ(r.FullTurn, CrankTurnsFully(c.Class) || c.Class == TGrashofClass::ChangePoint);
    }
}

// Over a full turn the transmission angle runs between its values at d = g - a and g + a, with the crank
// along the ground line, 0 and 180 degrees: the refined extremes meet the law of cosines to 1e-9 degrees,
// a nearly binding crank-rocker (13.7 degrees) included.
TEST(LinkageReport, TransmissionExtremesMeetTheLawOfCosines) {
    const TFourBarLengths lengths[] = {{150, 40, 120, 100}, {4, 1, 3, 3.5L}, {4, 1, 4.2L, 1.25L}, {40, 120, 110, 130}};
    for (const TFourBarLengths& l : lengths) {
        for (const bool up : {true, false}) {
            SCOPED_TRACE(d(l.Coupler));
            // The ground line off the axis, so that the extremes fall between whole degrees.
            auto L = fourBar(l, 37, up, -11.6L);
            const TLinkageReport r = reportOf(*L);
            ASSERT_TRUE(r.FullTurn);
            ASSERT_EQ(r.Transmission.size(), 1u);
            const TTransmission& t = r.Transmission[0];
            EXPECT_EQ(r.JointNames[t.Joint], "B");
            const TTransmissionRange exact = *TransmissionExtremes(l);
            EXPECT_NEAR(d(t.Min), d(exact.Min * kDeg), 1e-9);
            EXPECT_NEAR(d(t.Max), d(exact.Max * kDeg), 1e-9);
            EXPECT_LT(apart(t.MinAt, -11.6L), 1e-6);
            EXPECT_LT(apart(t.MaxAt, 168.4L), 1e-6);
            EXPECT_NEAR(d(t.Now), d(*TransmissionAngle(l, DegreesToRadians(37 + 11.6L)) * kDeg), 1e-12);
            EXPECT_EQ(t.Worst, std::max(90 - t.Min, t.Max - 90));
            EXPECT_EQ(t.Warning, t.Min < 40 || t.Max > 140);
        }
    }
}

// The sample four-bars of the four-bar stages: the report reads their loop from the stages and its
// transmission angle meets the closed form.
TEST(LinkageReport, FourBarStagesSamples) {
    for (auto make : {MakeDefaultLinkage, MakeCrankRocker}) {
        auto L = make();
        const TLinkageReport r = reportOf(*L);
        ASSERT_EQ(r.Loops.size(), 1u);
        EXPECT_EQ(r.Loops[0].Class, TGrashofClass::CrankRocker);
        ASSERT_EQ(r.Transmission.size(), 1u);
        const TTransmissionRange exact = *TransmissionExtremes(r.Loops[0].Lengths);
        EXPECT_NEAR(d(r.Transmission[0].Min), d(exact.Min * kDeg), 1e-9);
        EXPECT_NEAR(d(r.Transmission[0].Max), d(exact.Max * kDeg), 1e-9);
        ASSERT_TRUE(r.TimeRatio);
        // The rocker's extremes: crank and coupler in line, stretched out (b + a) and folded (b - a).
        const TFourBarLengths& l = r.Loops[0].Lengths;
        const auto atA0 = [&](extended Side) {
            return std::acos((l.Ground * l.Ground + Side * Side - l.Rocker * l.Rocker) / (2 * l.Ground * Side));
        };
        const extended alpha = std::fabs(atA0(l.Coupler - l.Crank) - atA0(l.Coupler + l.Crank)) * kDeg;
        EXPECT_NEAR(d(*r.TimeRatio), d((180 + alpha) / (180 - alpha)), 1e-12);
        ASSERT_EQ(r.Swings.size(), 1u);
        EXPECT_EQ(r.RodNames[r.Swings[0].Rod], r.RodNames[r.Loops[0].Rods[2]]);
    }
    const TLinkageReport wiper = reportOf(*MakeDefaultLinkage());
    EXPECT_EQ(wiper.RodNames[wiper.Loops[0].Rods[0]] + wiper.RodNames[wiper.Loops[0].Rods[1]] +
                  wiper.RodNames[wiper.Loops[0].Rods[2]],
              "R0R1R2");
    EXPECT_EQ(wiper.JointNames[wiper.Transmission[0].Joint], "Sw3");
}

// A triple rocker rocks between the crank angles where coupler and rocker lie in line: with d = b + c,
// cos phi = (g^2 + a^2 - d^2) / (2 g a) either side of the ground line. There the transmission angle is
// 180 degrees.
TEST(LinkageReport, LimitPositionsOfATripleRockerMeetTheLawOfCosines) {
    const TFourBarLengths l{210, 90, 100, 80};
    const extended phi = std::acos((l.Ground * l.Ground + l.Crank * l.Crank - std::pow(l.Coupler + l.Rocker, 2)) /
                                   (2 * l.Ground * l.Crank)) *
                         kDeg;
    for (const bool stages : {true, false}) {
        SCOPED_TRACE(stages ? "four-bar stages" : "general");
        auto L = MakeRocking();
        if (!stages) L->SetMotionType(TMotionType::General);
        const TLinkageReport r = reportOf(*L);
        ASSERT_TRUE(r.Swept);
        EXPECT_FALSE(r.FullTurn);
        ASSERT_EQ(r.Loops.size(), 1u);
        EXPECT_EQ(r.Loops[0].Class, TGrashofClass::TripleRocker);
        ASSERT_EQ(r.Limits.size(), 2u);
        EXPECT_EQ(r.JointNames[r.Limits[0].Joint], "C");
        EXPECT_EQ(r.JointNames[r.Limits[1].Joint], "C");
        EXPECT_NEAR(d(r.Limits[0].Angle), d(360 - phi), 1e-9);
        EXPECT_NEAR(d(r.Limits[1].Angle), d(phi), 1e-9);
        EXPECT_NEAR(d(r.From), d(360 - phi), 1e-9);
        // Each limit lies up to the touch slack (a miss of 1e-12 of the drawing) beyond the exact one: the
        // range adds both.
        EXPECT_NEAR(d(r.To - r.From), d(2 * phi), 2e-9);
        ASSERT_EQ(r.Transmission.size(), 1u);
        EXPECT_NEAR(d(r.Transmission[0].Max), 180, 1e-9);
        EXPECT_TRUE(r.Transmission[0].Warning);
        EXPECT_FALSE(r.TimeRatio);
    }
}

// An in-line slider-crank strokes twice its crank; an offset one, e the offset, between sqrt((l + r)^2 - e^2)
// and sqrt((l - r)^2 - e^2).
TEST(LinkageReport, SliderStrokes) {
    const TLinkageReport inLine = reportOf(*MakeCrankSlider());
    ASSERT_EQ(inLine.Strokes.size(), 1u);
    EXPECT_EQ(inLine.JointNames[inLine.Strokes[0].Joint], "S");
    auto L = MakeCrankSlider();
    const TFloatPoint o = L->FindConnection("O")->Position, b = L->FindConnection("B")->Position;
    EXPECT_NEAR(d(inLine.Strokes[0].Length), d(2 * PointDistance(o, b)), 1e-9);
    EXPECT_EQ(inLine.DegreesOfFreedom, 1);
    EXPECT_TRUE(inLine.Loops.empty());

    auto offset = std::make_unique<TLinkage>();
    offset->MotionType = TMotionType::General;
    const extended r = 30, l = 100, e = 20;
    offset->AddConnection("O", {100, 200}, JointKind::Fixed, clMaroon);
    offset->AddConnection("B", {100 + r, 200}, JointKind::Moving, clLime);
    offset->AddConnection("G1", {150, 200 + e}, JointKind::Fixed, clMaroon);
    offset->AddConnection("G2", {300, 200 + e}, JointKind::Fixed, clMaroon);
    offset->AddConnection("S", {100 + r + std::sqrt(l * l - e * e), 200 + e}, JointKind::Traced, clBlue);
    offset->AddRod("Crk", {100, 200}, {100 + r, 200}, {"O", "B"}, clRed, 8, CrankDrive(1));
    offset->AddRod("Con", {}, {}, {"B", "S"}, clBlue);
    offset->AddRod("Gde", {}, {}, {"G1", "G2", "S"}, clGray, 8, GuideDrive());
    const TLinkageReport o2 = reportOf(*offset);
    ASSERT_EQ(o2.Strokes.size(), 1u);
    EXPECT_NEAR(d(o2.Strokes[0].Length), d(std::sqrt((l + r) * (l + r) - e * e) - std::sqrt((l - r) * (l - r) - e * e)),
                1e-9);
}

TEST(LinkageReport, EverySampleHasOneDegreeOfFreedomAndASweep) {
    for (const TSample& sample : SampleLinkages()) {
        auto L = sample.Make();
        SCOPED_TRACE(L->Rods[0]->Name);
        const std::string before = StateOf(*L);
        const TLinkageReport r = reportOf(*L);
        // The sweep worked on plain numbers: the linkage is as it was.
        EXPECT_EQ(StateOf(*L), before);
        EXPECT_EQ(r.DegreesOfFreedom, 1);
        // The linkage panel's status line counts as the report does.
        EXPECT_EQ(CheckAssembly(*L).Mobility, (TMobility{r.Links, r.Joints, r.DegreesOfFreedom}));
        EXPECT_TRUE(r.Swept);
        for (const TTransmission& t : r.Transmission) {
            EXPECT_TRUE(t.Swept);
            EXPECT_LE(t.Min, t.Now + 1e-12L);
            EXPECT_GE(t.Max, t.Now - 1e-12L);
            EXPECT_GE(t.Min, 0);
            EXPECT_LE(t.Max, 180);
        }
        for (const TSwing& s : r.Swings) {
            EXPECT_GE(s.Min, 0);
            EXPECT_LT(s.Min, 360);
            EXPECT_LT(s.Max - s.Min, 360);
        }
    }
}

// An offset slider-crank: its transmission angle (between the rod and the guide's normal) deviates from 90
// degrees by the rod's inclination, asin((r + e) / l) one way and asin((r - e) / l) the other; its
// quick-return ratio is (pi + d) / (pi - d) with d = asin(e / (l - r)) - asin(e / (l + r)); an in-line one's
// is 1.
TEST(LinkageReport, SliderCrankTransmissionAndTimeRatio) {
    const extended r = 30, l = 100, e = 20;
    auto L = std::make_unique<TLinkage>();
    L->MotionType = TMotionType::General;
    L->AddConnection("O", {100, 200}, JointKind::Fixed, clMaroon);
    L->AddConnection("B", {100 + r, 200}, JointKind::Moving, clLime);
    L->AddConnection("G1", {150, 200 + e}, JointKind::Fixed, clMaroon);
    L->AddConnection("G2", {300, 200 + e}, JointKind::Fixed, clMaroon);
    L->AddConnection("S", {100 + r + std::sqrt(l * l - e * e), 200 + e}, JointKind::Traced, clBlue);
    L->AddRod("Crk", {100, 200}, {100 + r, 200}, {"O", "B"}, clRed, 8, CrankDrive(1));
    L->AddRod("Con", {}, {}, {"B", "S"}, clBlue);
    L->AddRod("Gde", {}, {}, {"G1", "G2", "S"}, clGray, 8, GuideDrive());
    const TLinkageReport o = reportOf(*L);
    ASSERT_EQ(o.Transmission.size(), 1u);
    const TTransmission& t = o.Transmission[0];
    EXPECT_EQ(o.JointNames[t.Joint], "S");
    ASSERT_TRUE(t.Swept);
    const double wide = d(std::asin((r + e) / l) * kDeg), narrow = d(std::asin((r - e) / l) * kDeg);
    const double below = 90 - d(t.Min), above = d(t.Max) - 90;
    EXPECT_NEAR(std::max(below, above), wide, 1e-9);
    EXPECT_NEAR(std::min(below, above), narrow, 1e-9);
    EXPECT_NEAR(d(t.Worst), wide, 1e-9);
    ASSERT_TRUE(o.TimeRatio);
    const extended delta = std::asin(e / (l - r)) - std::asin(e / (l + r));
    EXPECT_NEAR(d(*o.TimeRatio), d((Pi + delta) / (Pi - delta)), 1e-15);
    EXPECT_EQ(ReportSections(o)[6].Entries[0].Text, ExactNumber(*o.TimeRatio) + " (slider-crank Crk, slider S)");

    const TLinkageReport inLine = reportOf(*MakeCrankSlider());
    ASSERT_TRUE(inLine.TimeRatio);
    EXPECT_EQ(*inLine.TimeRatio, 1);
}

// Transmission angles only where two moving links meet at a pin: none at the corners of Jansen's rigid
// triangles (D of B-D-Z, G of F-G-C); and no swing for a rod whose far end nothing places.
TEST(LinkageReport, DyadsAreRealAndUnplacedJointsLeftOut) {
    const TLinkageReport jansen = reportOf(*MakeJansenLeg());
    std::vector<std::string> joints;
    for (const TTransmission& t : jansen.Transmission) joints.push_back(jansen.JointNames[t.Joint]);
    EXPECT_EQ(joints, (std::vector<std::string>{"B", "C", "F"}));

    auto L = fourBar({100, 30, 90, 80}, 60);
    L->AddConnection("J7", {400, 100}, JointKind::Moving, clBlue);
    L->AddRod("Lse", {}, {}, {"B", "J7"}, clGray);
    const TLinkageReport r = reportOf(*L);
    ASSERT_EQ(r.Swings.size(), 1u);
    EXPECT_EQ(r.RodNames[r.Swings[0].Rod], "Rck");
}

// The sweep keeps the branch through a parallelogram's folds, as the motion does: its rocker turns all the
// way with the crank (no swing), where the crossing nearer the last place would fold it into a kite that
// rocks.
TEST(LinkageReport, AParallelogramSweepsOnItsBranch) {
    auto L = std::make_unique<TLinkage>();
    L->MotionType = TMotionType::General;
    const extended c = 40 * std::cos(0.5L), s = 40 * std::sin(0.5L);
    L->AddConnection("A0", {100, 200}, JointKind::Fixed, clMaroon);
    L->AddConnection("B0", {200, 200}, JointKind::Fixed, clMaroon);
    L->AddConnection("A", {100 + c, 200 + s}, JointKind::Moving, clLime);
    L->AddConnection("B", {200 + c, 200 + s}, JointKind::Traced, clBlue);
    TRod& crank = L->AddRod("Crk", {100, 200}, {100 + c, 200 + s}, {"A0", "A"}, clRed, 8, CrankDrive(1));
    crank.Angle = 0.5L;
    L->AddRod("Cpl", {}, {}, {"A", "B"}, clBlue);
    L->AddRod("Rck", {}, {}, {"B0", "B"}, clGreen);
    const TLinkageReport r = reportOf(*L);
    EXPECT_TRUE(r.FullTurn);
    EXPECT_TRUE(r.Swings.empty());
}

// Nothing to sweep: the report says why and gives what needs no sweep.
TEST(LinkageReport, WithoutASweep) {
    auto L = MakeDefaultLinkage();
    L->Rods[0]->Force->Kind = DriveKind::None;
    TLinkageReport r = reportOf(*L);
    EXPECT_FALSE(r.Swept);
    EXPECT_EQ(r.NotSwept, "there is no crank to turn");
    ASSERT_EQ(r.Loops.size(), 1u);
    ASSERT_EQ(r.Transmission.size(), 1u);
    EXPECT_FALSE(r.Transmission[0].Swept);
    EXPECT_NEAR(d(r.Transmission[0].Now), d(std::atan2(150.0L, 15.0L) * kDeg), 1e-12);
    EXPECT_TRUE(r.Swings.empty());
    EXPECT_FALSE(r.TimeRatio);

    // A coupler pulled off its rocker (a drag that stretched it): the linkage binds where it stands.
    auto stretched = MakeDeadPoint();
    TStepOptions forwards;
    for (int i = 0; i < 120; ++i) StepLinkage(*stretched, forwards);
    r = reportOf(*stretched);
    EXPECT_FALSE(r.Swept);
    EXPECT_EQ(r.NotSwept, "the linkage binds where it stands");

    // A crank whose angle is no number (or an edit's beyond any file's): no turn of whole degrees to sweep.
    for (const extended angle :
         {std::numeric_limits<extended>::quiet_NaN(), std::numeric_limits<extended>::infinity(), 1e20L}) {
        auto far = MakeDefaultLinkage();
        far->Rods[0]->Angle = angle;
        r = reportOf(*far);
        EXPECT_FALSE(r.Swept);
        EXPECT_EQ(r.NotSwept, "the crank's angle is not a number within a million turns");
    }
}

TEST(LinkageReport, TextSections) {
    const std::vector<TReportSection> s = ReportSections(reportOf(*MakeRocking()));
    ASSERT_EQ(s.size(), 7u);
    EXPECT_EQ(s[0].Title, "Linkage");
    EXPECT_EQ(s[0].Entries[0].Text, "Degrees of freedom: 1 (Gruebler: 4 links, 4 joints)");
    EXPECT_EQ(s[1].Entries[0].Text, "Crk, Cpl, Rck: triple-rocker");
    EXPECT_EQ(s[1].Entries[0].Details[0], "ground 210");
    EXPECT_EQ(s[2].Entries[0].Text, "C");
    // The crank rocks across 0: its angles read through 0, every digit by default.
    EXPECT_EQ(s[2].Entries[0].Details[2], "max 180\u00b0 at crank -58.411864494788460433\u00b0");
    EXPECT_EQ(s[3].Title, "Limit positions");
    ASSERT_EQ(s[3].Entries.size(), 2u);
    EXPECT_EQ(s[3].Entries[1].Text.substr(0, 13), "C at crank 58");
    EXPECT_EQ(s[6].Entries[0].Text, "none");
    EXPECT_EQ(ExactNumber(0.1L), "0.1");

    // To a display precision.
    const std::vector<TReportSection> shown = ReportSections(reportOf(*MakeRocking()), SIZE_MAX, 6);
    EXPECT_EQ(shown[0].Entries[1].Details,
              (std::vector<std::string>{"from -58.4119\u00b0", "to 58.4119\u00b0", "range 116.824\u00b0"}));
    EXPECT_EQ(shown[2].Entries[0].Details[2], "max 180\u00b0 at crank -58.4119\u00b0");
    EXPECT_EQ(shown[3].Entries[0].Text, "C at crank -58.4119\u00b0");
    EXPECT_EQ(shown[3].Entries[1].Text, "C at crank 58.4119\u00b0");
    const std::vector<TReportSection> wiper = ReportSections(reportOf(*MakeDefaultLinkage()), SIZE_MAX, 6);
    EXPECT_EQ(wiper[4].Entries[0].Details,
              (std::vector<std::string>{"from 219.332\u00b0", "to 309.308\u00b0", "swing 89.9766\u00b0"}));
    EXPECT_EQ(wiper[6].Entries[0].Text, "1.04392 (crank-rocker R0, R1, R2)");
}

// The refinement between samples: from samples 15 degrees apart, where the quintic alone misses the extremes
// of a nearly binding crank-rocker by far more, the halving brings them to the law of cosines' to 1e-9 degrees.
TEST(SweepExtremes, RefinedFromCoarseSamples) {
    const TFourBarLengths l{4, 1, 4.2L, 1.25L};
    // The ground line 7.3 degrees off the axis: the extremes, with the crank along it, lie between samples.
    auto L = fourBar(l, 37, true, 7.3L);
    const TKinematicModel model(*L);
    const TSweepRange range = FindSweepRange(model);
    ASSERT_TRUE(range.FullTurn);
    const std::vector<extended> angles = SweepAngles(range, 15);
    int b = 0;
    ASSERT_TRUE(L->Connections.Find("B", b));
    const TQuantity mu{TQuantityKind::Transmission, static_cast<uint32_t>(model.StepOf(static_cast<TJointIndex>(b)))};
    const TQuantityExtremes e = SweepExtremes(model, range, angles, {&mu, 1})[0];
    const TTransmissionRange exact = *TransmissionExtremes(l);
    ASSERT_TRUE(e.Min.Found && e.Max.Found);
    EXPECT_NEAR(d(e.Min.Value), d(exact.Min * kDeg), 1e-9);
    EXPECT_NEAR(d(e.Max.Value), d(exact.Max * kDeg), 1e-9);
    EXPECT_LT(apart(e.Min.Theta * kDeg, 7.3L), 1e-6);
    EXPECT_LT(apart(e.Max.Theta * kDeg, 187.3L), 1e-6);
}

namespace {
/// The report's kinds over the whole linkage: every RRR dyad's transmission angle, every rod's angle (cranks
/// and rods that turn all the way round too), every slider's travel.
std::vector<TQuantity> reportKinds(const TKinematicModel& Model) {
    std::vector<TQuantity> q;
    for (size_t i = 0; i < Model.Steps().size(); ++i) {
        if (std::holds_alternative<TRRRDyad>(Model.Steps()[i]))
            q.push_back({TQuantityKind::Transmission, static_cast<uint32_t>(i)});
        if (std::holds_alternative<TRRPDyad>(Model.Steps()[i]))
            q.push_back({TQuantityKind::SliderTravel, static_cast<uint32_t>(i)});
    }
    for (uint32_t r = 0; r < Model.RodCount(); ++r) q.push_back({TQuantityKind::RodAngle, r});
    return q;
}

std::string bytesOf(const TExtreme& E) {
    std::string s(1, E.Found ? 'y' : 'n');
    s.append(reinterpret_cast<const char*>(&E.Value), 10);
    s.append(reinterpret_cast<const char*>(&E.Theta), 10);
    return s;
}
}  // namespace

// The report's quantities are worked out exactly only where they decide an extreme; the extremes are those of
// working everything out at every sample, which the sweep still does when any other kind is asked for beside
// them. Linkages whose rods turn through 0 and 180 degrees, fold flat, bind at limits or slide, at the
// report's sampling and at a coarse one that leaves much to the refinement.
TEST(SweepExtremes, TheReportsKindsBitForBit) {
    std::vector<std::pair<std::string, std::unique_ptr<TLinkage>>> linkages;
    linkages.emplace_back("crank-rocker", fourBar({4, 1, 4.2L, 1.25L}, 37, true, 7.3L));
    linkages.emplace_back("double-crank", fourBar({1, 3, 3.5L, 3.2L}, 20));
    linkages.emplace_back("change point", fourBar({2, 1, 2, 1}, 30));
    linkages.emplace_back("triple rocker", fourBar({210, 100, 60, 100}, 10));
    linkages.emplace_back("Jansen", MakeJansenLeg());
    linkages.emplace_back("Klann", MakeKlannLeg());
    linkages.emplace_back("WattLinkage", MakeWattLinkage());
    linkages.emplace_back("SixBar", MakeSixBar());
    linkages.emplace_back("CrankSlider", MakeCrankSlider());
    linkages.emplace_back("Wiper", MakeDefaultLinkage());
    linkages.emplace_back("ClosingChain", MakeClosingChain());
    linkages.emplace_back("Rocking", MakeRocking());
    for (auto& [name, L] : linkages) {
        const TKinematicModel model(*L);
        const TSweepRange range = FindSweepRange(model);
        if (!range.Swept) continue;
        std::vector<TQuantity> quantities = reportKinds(model);
        std::vector<TQuantity> withOther = quantities;
        withOther.push_back({TQuantityKind::JointX, 0});
        for (const extended spacing : {1.0L, 15.0L}) {
            SCOPED_TRACE(name + " every " + std::to_string(static_cast<int>(spacing)) + " degrees");
            const std::vector<extended> angles = SweepAngles(range, spacing, true);
            const std::vector<TQuantityExtremes> lazy = SweepExtremes(model, range, angles, quantities);
            const std::vector<TQuantityExtremes> all = SweepExtremes(model, range, angles, withOther);
            for (size_t q = 0; q < quantities.size(); ++q) {
                SCOPED_TRACE(q);
                EXPECT_EQ(bytesOf(lazy[q].Min), bytesOf(all[q].Min));
                EXPECT_EQ(bytesOf(lazy[q].Max), bytesOf(all[q].Max));
            }
        }
    }
}

// A whole turn swept without finding its range first gives the range FindSweepRange finds and the same
// extremes, bit for bit; a linkage that rocks, or binds where it stands, is left to FindSweepRange.
TEST(SweepExtremes, AWholeTurnWithoutWalkingItsRangeFirst) {
    std::vector<std::pair<std::string, std::unique_ptr<TLinkage>>> linkages;
    linkages.emplace_back("crank-rocker", fourBar({4, 1, 4.2L, 1.25L}, 37, true, 7.3L));
    linkages.emplace_back("double-crank", fourBar({1, 3, 3.5L, 3.2L}, 20));
    linkages.emplace_back("triple rocker", fourBar({210, 100, 60, 100}, 10));
    linkages.emplace_back("Jansen", MakeJansenLeg());
    linkages.emplace_back("CrankSlider", MakeCrankSlider());
    linkages.emplace_back("Rocking", MakeRocking());
    linkages.emplace_back("SixBar", MakeSixBar());
    for (auto& [name, L] : linkages) {
        SCOPED_TRACE(name);
        const TKinematicModel model(*L);
        const TSweepRange found = FindSweepRange(model);
        const std::vector<TQuantity> quantities = reportKinds(model);
        TSweepRange range;
        range.Swept = true;
        const std::optional<std::vector<TQuantityExtremes>> turn = FullTurnExtremes(model, quantities, range);
        ASSERT_EQ(turn.has_value(), !found.Swept || found.FullTurn);
        if (!turn) {
            EXPECT_FALSE(range.Swept);
            continue;
        }
        EXPECT_EQ(range.Swept, found.Swept);
        if (!found.Swept) continue;
        EXPECT_TRUE(range.FullTurn);
        EXPECT_EQ(range.From, found.From);
        EXPECT_EQ(range.To, found.To);
        const std::vector<TQuantityExtremes> swept =
            SweepExtremes(model, found, SweepAngles(found, 1, true), quantities);
        ASSERT_EQ(turn->size(), swept.size());
        for (size_t q = 0; q < swept.size(); ++q) {
            SCOPED_TRACE(q);
            EXPECT_EQ(bytesOf((*turn)[q].Min), bytesOf(swept[q].Min));
            EXPECT_EQ(bytesOf((*turn)[q].Max), bytesOf(swept[q].Max));
        }
    }
}

// A triad whose crank cannot turn round rocks between two limit positions of its Newton group: the report
// names the group's first joint at both, and at a limit none of the group's joints has a velocity.
TEST(LinkageReport, ATriadRocksBetweenTheLimitsOfItsGroup) {
    auto L = std::make_unique<TLinkage>();
    L->MotionType = TMotionType::General;
    for (const auto& [name, x, y, kind] :
         {std::tuple{"O", 100, 300, JointKind::Fixed}, std::tuple{"G", 160, 120, JointKind::Fixed},
          std::tuple{"H", 330, 260, JointKind::Fixed}, std::tuple{"A", 160, 300, JointKind::Moving},
          std::tuple{"P", 200, 240, JointKind::Moving}, std::tuple{"Q", 200, 170, JointKind::Moving},
          std::tuple{"R", 280, 230, JointKind::Moving}})
        L->AddConnection(name, {static_cast<extended>(x), static_cast<extended>(y)}, kind, clBlue);
    L->AddRod("Crk", {100, 300}, {160, 300}, {"O", "A"}, clRed, 8, CrankDrive(1));
    L->AddRod("Cpl", {}, {}, {"A", "P"}, clBlue);
    L->AddRod("Plt", {}, {}, {"P", "Q", "R"}, clBlue);
    L->AddRod("GQ", {}, {}, {"G", "Q"}, clGreen);
    L->AddRod("HR", {}, {}, {"H", "R"}, clGreen);
    const TReportInput input(*L);
    const TLinkageReport r = MakeLinkageReport(input);
    ASSERT_TRUE(r.Swept);
    EXPECT_FALSE(r.FullTurn);
    ASSERT_EQ(r.Limits.size(), 2u);
    for (const TLimitReport& l : r.Limits) EXPECT_EQ(r.JointNames[l.Joint], "P");

    const TKinematicModel& model = input.Model;
    const TSweepRange range = FindSweepRange(model);
    const std::vector<extended> angles = SweepAngles(range);
    size_t unknownAtEnds = 0;
    WalkSweep(model, range, angles, [&](const TSweepSample& S) {
        if (S.Index != 0 && S.Index + 1 != angles.size()) return;
        for (const TJointIndex j : model.Plan().Groups[0].Joints)
            if (!S.Joints[j].Known) ++unknownAtEnds;
    });
    EXPECT_EQ(unknownAtEnds, 6u);
}
