#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "motion/Motion.h"
#include "synthesis/FunctionSynthesis.h"

namespace {

extended wrapped(extended Degrees) {
    extended w = std::fmod(Degrees, 360.0L);
    if (w <= -180) w += 360;
    if (w > 180) w -= 360;
    return w;
}

// y = log10 x on 1 <= x <= 2, the input swinging 60 degrees from 45 and the output 90 from 300.
TTargetFunction log10Function() {
    TTargetFunction s;
    s.F = [](extended X) { return std::log10(X); };
    s.X0 = 1, s.X1 = 2;
    s.InputStartDeg = 45, s.InputSwingDeg = 60;
    s.OutputStartDeg = 300, s.OutputSwingDeg = 90;
    return s;
}

/// The rocker's direction from B0 to B, degrees.
extended outputOf(const TLinkage& L) {
    const TFloatPoint b0 = L.FindConnection(kFunctionRockerPivot)->Position;
    const TFloatPoint b = L.FindConnection(kFunctionRockerPin)->Position;
    return SegmentAngle(b0, b) * 180 / Pi;
}

/// The general motion's output at the crank angle InputDeg: whole-degree steps from the linkage's start
/// to within two degrees of it, then the crank's angle set one degree short and one more step, so that
/// the motion's own placement puts the joints at exactly that angle.
extended motionOutputAt(const TFunctionDesign& D, extended InputDeg) {
    std::unique_ptr<TLinkage> L = BuildFourBarLinkage(D);
    TStepOptions options;
    for (int k = 0; k + 2 < InputDeg - D.StartDegrees; ++k)
        EXPECT_EQ(StepLinkage(*L, options).Outcome, TStepResult::TOutcome::Moved);
    L->Rods.front()->Angle = DegreesToRadians(InputDeg - 1);
    EXPECT_EQ(StepLinkage(*L, options).Outcome, TStepResult::TOutcome::Moved);
    EXPECT_NEAR(static_cast<double>(wrapped(CrankDegrees(L->Rods.front()->Angle) - InputDeg)), 0, 1e-15);
    return outputOf(*L);
}

TEST(FunctionSynthesisTest, ChebyshevSpacing) {
    const std::vector<extended> x = ChebyshevPoints(1, 2, 3);
    ASSERT_EQ(x.size(), 3u);
    EXPECT_NEAR(static_cast<double>(x[0]), 1.5 - 0.5 * std::cos(Pi / 6), 1e-18);
    EXPECT_NEAR(static_cast<double>(x[1]), 1.5, 1e-18);
    EXPECT_NEAR(static_cast<double>(x[2]), 1.5 + 0.5 * std::cos(Pi / 6), 1e-18);
}

TEST(FunctionSynthesisTest, Log10AtThreeChebyshevPointsRunByTheGeneralMotion) {
    const TTargetFunction wanted = log10Function();
    const std::vector<TAnglePair> pairs = PrecisionPairs(wanted, ChebyshevPoints(wanted.X0, wanted.X1, 3));
    const TFunctionSynthesisResult r = SynthesizeFunction(pairs);
    const TFunctionDesign& d = r.Design;
    EXPECT_EQ(d.StartDegrees, pairs.front().InputDeg);
    EXPECT_LT(r.MaxPairErrorDeg, 1e-12L);
    // The motion meets the function at the precision points, at their exact (not whole-degree) inputs.
    for (const TAnglePair& p : pairs)
        EXPECT_NEAR(static_cast<double>(wrapped(motionOutputAt(d, p.InputDeg) - p.OutputDeg)), 0, 1e-12)
            << static_cast<double>(p.InputDeg);

    // In between, the structural error: largest where the function bends away from what the four-bar
    // can follow. The motion's whole-degree steps over the swing agree with the closed form.
    const extended structural = FunctionErrorDeg(d, wanted);
    RecordProperty("structural_error_deg", std::to_string(static_cast<double>(structural)));
    EXPECT_GT(structural, 1e-3L);
    EXPECT_LT(structural, 0.1L);
    std::unique_ptr<TLinkage> L = BuildFourBarLinkage(d);
    TStepOptions options;
    extended worst = 0;
    const extended firstStep = std::ceil(d.StartDegrees + 1e-9L);
    L->Rods.front()->Angle = DegreesToRadians(firstStep - 1);
    for (extended input = firstStep; input <= wanted.InputStartDeg + wanted.InputSwingDeg; input += 1) {
        ASSERT_EQ(StepLinkage(*L, options).Outcome, TStepResult::TOutcome::Moved);
        const extended x = wanted.X0 + (input - wanted.InputStartDeg) / wanted.InputSwingDeg * (wanted.X1 - wanted.X0);
        worst = std::max(worst, std::fabs(wrapped(outputOf(*L) - wanted.OutputDeg(x))));
    }
    EXPECT_LE(worst, structural + 1e-12L);
    EXPECT_GT(worst, 0.8L * structural);
}

// A known four-bar's own input and output angles: ground 100 with A0 right of B0, crank 40, coupler 120,
// rocker 90.
TFunctionDesign knownFourBar() {
    TFunctionDesign d;
    d.RockerPivot = {180, 260};
    d.CrankPivot = {280, 260};
    d.Crank = 40, d.Coupler = 120, d.Rocker = 90;
    return d;
}

TEST(FunctionSynthesisTest, ExactPairsGiveBackTheFourBar) {
    const TFunctionDesign known = knownFourBar();
    for (const int count : {3, 7}) {
        std::vector<TAnglePair> pairs;
        for (int i = 0; i < count; ++i) {
            const extended in = 10 + 50.0L * i / (count - 1);
            pairs.push_back({in, *FunctionOutputDeg(known, in)});
        }
        const TFunctionSynthesisResult r = SynthesizeFunction(pairs);
        EXPECT_NEAR(static_cast<double>(r.Design.Crank), 40, 1e-12) << count;
        EXPECT_NEAR(static_cast<double>(r.Design.Coupler), 120, 1e-12) << count;
        EXPECT_NEAR(static_cast<double>(r.Design.Rocker), 90, 1e-12) << count;
        EXPECT_EQ(r.Design.Branch, known.Branch);
        EXPECT_EQ(r.Grashof, TGrashofClass::CrankRocker);
        EXPECT_LT(r.MaxPairErrorDeg, 1e-12L);
    }
}

TEST(FunctionSynthesisTest, RefusesPairsNoFourBarMeets) {
    const TFunctionDesign known = knownFourBar();
    auto pair = [&](extended In) { return TAnglePair{In, *FunctionOutputDeg(known, In)}; };
    auto refused = [](const std::vector<TAnglePair>& Pairs, const std::string& Says) {
        try {
            SynthesizeFunction(Pairs);
            ADD_FAILURE() << "accepted; expected: " << Says;
        } catch (const TSynthesisError& e) {
            EXPECT_NE(std::string(e.what()).find(Says), std::string::npos) << e.what();
        }
    };
    refused({pair(10), pair(20)}, "3 to 1000 pairs");
    refused({pair(10), pair(10), pair(30)}, "do not determine");
    refused({pair(10), pair(20), {30, std::numeric_limits<extended>::infinity()}}, "finite");
    // The output turned half a turn: the same equation with the rocker reversed.
    std::vector<TAnglePair> turned{pair(10), pair(30), pair(50)};
    for (TAnglePair& p : turned) p.OutputDeg += 180;
    refused(turned, "opposite ways");
    // One pair on the other assembly branch (the rocker pin mirrored across the line from A to B0).
    TFunctionDesign mirrored = known;
    mirrored.Branch = -1;
    refused({pair(10), pair(30), {50, *FunctionOutputDeg(mirrored, 50)}}, "both assembly branches");
    // Angles far out, where a degree is lost in the rounding (and adding half a turn to one changes nothing).
    refused({{1e15L, 1}, {2e15L, 3}, {3e15L, 5}}, "pair 1: the angles of a pair lie from -1000000 to 1000000");
    refused({pair(10), pair(20), {30, -1e22L}}, "pair 3: the angles");
    // A ground so short that its lengths are lost in the rounding of the pivots' places: no pose to build.
    TFunctionSynthesisOptions tiny;
    tiny.Ground = 1e-20L;
    try {
        SynthesizeFunction({pair(10), pair(30), pair(50)}, tiny);
        ADD_FAILURE() << "accepted a ground of 1e-20";
    } catch (const TSynthesisError& e) {
        EXPECT_NE(std::string(e.what()).find("does not close at the smallest input"), std::string::npos) << e.what();
    }
}

// Inputs more than a turn apart: the crank passes along the ground both ways between them, and the bind test
// takes both (the design the pairs come from binds there).
TEST(FunctionSynthesisTest, InputsMoreThanATurnApartAreCheckedAllTheWay) {
    const TFunctionDesign known = knownFourBar();
    const auto pair = [&](extended In) { return TAnglePair{In, *FunctionOutputDeg(known, In)}; };
    const std::vector<TAnglePair> near{pair(10), pair(30), pair(50)};
    EXPECT_NO_THROW(SynthesizeFunction(near));
    // The same three pairs, the last a turn and more on: one crank angle per pair, the same equation.
    std::vector<TAnglePair> far = near;
    far.back().InputDeg += 720;
    try {
        const TFunctionSynthesisResult r = SynthesizeFunction(far);
        // Only a crank that turns fully may pass: it must, between 10 and 770 degrees.
        EXPECT_TRUE(r.Grashof == TGrashofClass::CrankRocker || r.Grashof == TGrashofClass::DoubleCrank);
    } catch (const TSynthesisError& e) {
        EXPECT_NE(std::string(e.what()).find("binds between"), std::string::npos) << e.what();
    }
}

TEST(FunctionSynthesisTest, RefusesALinkageThatBindsBetweenItsPairs) {
    // Ground 100, crank 80, coupler 100, rocker 60: the crank reaches two separate swings, between about
    // 55 and 158 degrees either side of the ground line, and binds pointing along it.
    TFunctionDesign d;
    d.RockerPivot = {180, 260};
    d.CrankPivot = {280, 260};
    d.Crank = 80, d.Coupler = 100, d.Rocker = 60;
    std::vector<TAnglePair> pairs;
    for (const extended in : {-120.0L, -90.0L, 120.0L}) {
        ASSERT_TRUE(FunctionOutputDeg(d, in)) << static_cast<double>(in);
        pairs.push_back({in, *FunctionOutputDeg(d, in)});
    }
    ASSERT_FALSE(FunctionOutputDeg(d, 0));
    try {
        SynthesizeFunction(pairs);
        ADD_FAILURE() << "accepted";
    } catch (const TSynthesisError& e) {
        EXPECT_NE(std::string(e.what()).find("binds"), std::string::npos) << e.what();
    }
}

TEST(FunctionSynthesisTest, TheLinkage) {
    std::unique_ptr<TLinkage> L =
        BuildFourBarLinkage(SynthesizeFunction(PrecisionPairs(log10Function(), ChebyshevPoints(1, 2, 3))).Design);
    ASSERT_TRUE(L);
    EXPECT_EQ(L->MotionType, TMotionType::General);
    EXPECT_EQ(L->BindPolicy, TBindPolicy::Reverse);
    ASSERT_EQ(L->Rods.size(), 3u);
    EXPECT_EQ(L->Rods[0]->Force->Kind, DriveKind::Crank);
    EXPECT_EQ(L->FindConnection(kFunctionRockerPin)->Kind, JointKind::Traced);
    EXPECT_EQ(L->FindConnection(kFunctionCrankPivot)->Kind, JointKind::Fixed);
    EXPECT_EQ(L->FindConnection(kFunctionRockerPivot)->Kind, JointKind::Fixed);
}

}  // namespace
