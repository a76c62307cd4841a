#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "motion/Motion.h"
#include "synthesis/PathSynthesis.h"

namespace {

TFourBarDesign design(TFloatPoint A0, TFloatPoint B0, extended Crank, extended Coupler, extended Rocker, extended Along,
                      extended Across, int Branch = 1) {
    TFourBarDesign d;
    d.CrankPivot = A0, d.RockerPivot = B0;
    d.Crank = Crank, d.Coupler = Coupler, d.Rocker = Rocker;
    d.Along = Along, d.Across = Across, d.Branch = Branch;
    return d;
}

/// Count targets on the design's coupler curve, at crank angles 17, 17 + 300 / Count, ... degrees (not
/// whole degrees, so that the motion's samples do not meet them exactly).
std::vector<TFloatPoint> targetsOf(const TFourBarDesign& D, int Count) {
    // Each pose is used unchecked, so the design must assemble at every angle asked for. Five
    // targets fall at 17, 77, 137, 197 and 257 degrees; the last stops short of a full turn from
    // the first, so no crank angle comes twice.
    std::vector<TFloatPoint> targets;
    for (int i = 0; i < Count; ++i)
        targets.push_back(PoseAt(D, DegreesToRadians(17 + i * (300.0L / Count)))->CouplerPoint);
    return targets;
}

/// The crank angles the linkage's own motion visits: 720 turns of the run loop from the linkage as built
/// (a full turn twice, or a rocking crank over both ends of its swing), the coupler point at each where
/// the closed form puts it.
std::vector<extended> motionAngles(TLinkage& L, const TFourBarDesign& D) {
    const TConnection* p = L.FindConnection(kCouplerPointName);
    std::vector<extended> angles{L.Rods.front()->Angle};
    TStepOptions options;
    for (int step = 0; step < 720; ++step) {
        const TStepResult r = StepLinkage(L, options);
        EXPECT_TRUE(r.Outcome == TStepResult::TOutcome::Moved || r.Outcome == TStepResult::TOutcome::Reversed);
        options.Direction = r.Direction;
        angles.push_back(L.Rods.front()->Angle);
        EXPECT_LT(PointDistance(p->Position, PoseAt(D, angles.back())->CouplerPoint), 1e-9L) << "step " << step;
    }
    return angles;
}

/// The distance from Target to the coupler curve between the crank angles From and To (radians, a step
/// of the motion apart): the nearest of 64 samples, then narrowed down by thirds.
extended curveDistance(const TFourBarDesign& D, TFloatPoint Target, extended From, extended To) {
    auto at = [&](extended A) { return PointDistance(PoseAt(D, A)->CouplerPoint, Target); };
    constexpr int kSamples = 64;
    int nearest = 0;
    for (int j = 1; j <= kSamples; ++j)
        if (at(From + (To - From) * j / kSamples) < at(From + (To - From) * nearest / kSamples)) nearest = j;
    extended lo = From + (To - From) * std::max(nearest - 1, 0) / kSamples;
    extended hi = From + (To - From) * std::min(nearest + 1, kSamples) / kSamples;
    for (int k = 0; k < 60; ++k) {
        const extended a = lo + (hi - lo) / 3, b = hi - (hi - lo) / 3;
        (at(a) < at(b) ? hi : lo) = at(a) < at(b) ? b : a;
    }
    return std::min({at(lo), at(From), at(To)});
}

/// Every target lies within the candidate's reported largest distance of the path its linkage's motion
/// traces (the closed-form curve through the positions it visits); the linkage is what the candidate says.
void expectPassesItsTargets(const TPathCandidate& C, const std::vector<TFloatPoint>& Targets,
                            const TPathSynthesisOptions& Options) {
    std::unique_ptr<TLinkage> L = BuildFourBarLinkage(C.Design);
    ASSERT_TRUE(L);
    EXPECT_EQ(L->MotionType, TMotionType::General);
    EXPECT_EQ(L->BindPolicy, TBindPolicy::Reverse);
    EXPECT_EQ(L->FindConnection(kCouplerPointName)->Kind, JointKind::Traced);
    EXPECT_EQ(C.Grashof, GrashofClass(LengthsOf(C.Design)));
    EXPECT_GE(C.MinTransmissionDeg, Options.MinTransmissionDeg - 1e-9L);
    EXPECT_EQ(C.Error, Options.Objective == TErrorMeasure::MaxDistance ? C.MaxDistance : C.SumOfSquares);
    EXPECT_LE(C.SumOfSquares, static_cast<extended>(Targets.size()) * C.MaxDistance * C.MaxDistance * (1 + 1e-12L));
    if (Options.FullTurn) {
        EXPECT_TRUE(CrankTurnsFully(C.Grashof)) << GrashofName(C.Grashof);
    }
    const std::vector<extended> angles = motionAngles(*L, C.Design);
    std::vector<TFloatPoint> visited;
    extended longest = 0;
    for (const extended a : angles) visited.push_back(PoseAt(C.Design, a)->CouplerPoint);
    for (size_t k = 0; k + 1 < visited.size(); ++k)
        longest = std::max(longest, PointDistance(visited[k], visited[k + 1]));
    for (size_t i = 0; i < Targets.size(); ++i) {
        // The curve between two visited points lies within one step's length of them: only steps that
        // start or end that near the nearest visited point can hold the nearest place.
        extended closest = std::numeric_limits<extended>::infinity();
        for (const TFloatPoint& v : visited) closest = std::min(closest, PointDistance(v, Targets[i]));
        extended nearest = std::numeric_limits<extended>::infinity();
        for (size_t k = 0; k + 1 < angles.size(); ++k) {
            if (std::min(PointDistance(visited[k], Targets[i]), PointDistance(visited[k + 1], Targets[i])) >
                closest + 2 * longest)
                continue;
            const extended step = std::remainder(angles[k + 1] - angles[k], 2 * Pi);
            nearest = std::min(nearest, curveDistance(C.Design, Targets[i], angles[k], angles[k] + step));
        }
        EXPECT_LE(nearest, C.MaxDistance * (1 + 1e-9L) + 1e-10L) << "target " << i;
    }
}

TPathSynthesisOptions quickOptions() {
    TPathSynthesisOptions o;
    o.Evaluations = 200000;
    o.Threads = 4;
    return o;
}

struct KnownFourBar {
    const char* Name;
    TFourBarDesign Design;
    bool Ordered;
    // A demand on the search, not a property of the design: the designs marked false turn fully as
    // well, as the test asserts.
    bool FullTurn;
};

class KnownFourBarTest : public testing::TestWithParam<KnownFourBar> {};

TEST_P(KnownFourBarTest, FindsACandidateThatItsMotionConfirms) {
    const KnownFourBar& k = GetParam();
    // The four-bar the targets come from is one the bounds allow, so there is something to find.
    const std::optional<TTransmissionRange> range = TransmissionExtremes(LengthsOf(k.Design));
    ASSERT_TRUE(range && range->FullTurn);
    ASSERT_GE(WorstTransmission(*range), DegreesToRadians(30));

    std::vector<TFloatPoint> targets = targetsOf(k.Design, 5);
    // Indices 0 1 2 3 4 become 2 3 4 0 1 and then 0 3 4 2 1. No start and no direction round the
    // curve gives that order, so the search really has to do without it.
    if (!k.Ordered) std::rotate(targets.begin(), targets.begin() + 2, targets.end()), std::swap(targets[0], targets[3]);
    TPathSynthesisOptions options = quickOptions();
    options.Ordered = k.Ordered;
    options.FullTurn = k.FullTurn;
    const TPathSynthesisResult r = SynthesizePath(targets, options);
    ASSERT_FALSE(r.Candidates.empty()) << "best error " << static_cast<double>(r.BestError);
    EXPECT_LE(r.Candidates.size(), 5u);
    EXPECT_EQ(r.BestError, r.Candidates.front().Error);
    // Half of the default tolerance, which is 1 % of the extent. The targets lie on a real coupler
    // curve, so the best candidate should do better than just pass.
    EXPECT_LE(r.Candidates.front().Error, 0.005L * r.Extent);
    for (size_t i = 0; i < r.Candidates.size(); ++i) {
        SCOPED_TRACE("candidate " + std::to_string(i));
        EXPECT_LE(r.Candidates[i].Error, r.Tolerance);
        if (i > 0) {
            EXPECT_LE(r.Candidates[i - 1].Error, r.Candidates[i].Error);
        }
        expectPassesItsTargets(r.Candidates[i], targets, options);
    }
}

// The designs differ in which link is shortest. In the first the ground is about 100.5 and the
// crank, 50, is shortest; 50 + 100.5 is less than 90 + 80, so the crank turns and the rocker
// swings. In the second the ground, about 31.6, is shortest, and 31.6 + 100 is less than 90 + 80,
// so both turn.
INSTANTIATE_TEST_SUITE_P(
    Table, KnownFourBarTest,
    testing::Values(
        KnownFourBar{"CrankRockerOrdered", design({180, 260}, {280, 270}, 50, 90, 80, 70, -60), true, false},
        KnownFourBar{"DoubleCrankOrdered", design({200, 250}, {230, 260}, 90, 80, 100, 40, 30), true, false},
        KnownFourBar{"CrankRockerAnyOrder", design({150, 300}, {260, 300}, 40, 110, 90, 60, 90), false, false},
        KnownFourBar{"DoubleCrankAnyOrder", design({200, 250}, {225, 255}, 80, 90, 95, -30, 50, -1), false, false},
        KnownFourBar{"CrankRockerFullTurn", design({220, 220}, {300, 180}, 35, 100, 90, 50, 50, -1), true, true}),
    [](const testing::TestParamInfo<KnownFourBar>& I) { return std::string(I.param.Name); });

TEST(PathSynthesisTest, UnreachableTargetsAreNotFound) {
    // A long straight run with a sharp corner at each end: no coupler curve comes within 1 % of it.
    std::vector<TFloatPoint> targets{{100, 200}, {100, 250}};
    for (int i = 0; i < 12; ++i) targets.push_back({100.0L + 25 * i, 300});
    targets.push_back({375, 250});
    targets.push_back({375, 200});
    for (const bool ordered : {true, false}) {
        TPathSynthesisOptions options = quickOptions();
        options.Ordered = ordered;
        const TPathSynthesisResult r = SynthesizePath(targets, options);
        EXPECT_TRUE(r.Candidates.empty());
        EXPECT_TRUE(std::isfinite(r.BestError));
        EXPECT_GT(r.BestError, r.Tolerance);
        EXPECT_EQ(r.Tolerance, 0.01L * r.Extent);
    }
}

std::string fileBytes(const std::string& Path) {
    std::ifstream in(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(PathSynthesisTest, SameSeedAndThreadsGiveTheSameCandidates) {
    const std::vector<TFloatPoint> targets = targetsOf(design({180, 260}, {280, 270}, 50, 90, 80, 70, -60), 6);
    TPathSynthesisOptions options = quickOptions();
    options.Evaluations = 150000;
    // The thread count is fixed along with the seed, since the search is only held to repeat
    // itself when both are the same.
    options.Threads = 3;
    options.Seed = 12345;
    const TPathSynthesisResult a = SynthesizePath(targets, options);
    const TPathSynthesisResult b = SynthesizePath(targets, options);
    ASSERT_FALSE(a.Candidates.empty());
    ASSERT_EQ(a.Candidates.size(), b.Candidates.size());
    EXPECT_EQ(a.Evaluations, b.Evaluations);
    for (size_t i = 0; i < a.Candidates.size(); ++i) {
        const std::string fa = testing::TempDir() + "same-a.stm", fb = testing::TempDir() + "same-b.stm";
        // Comparing saved files covers every value a linkage writes out, byte for byte, where a
        // tolerance would hide small differences between runs.
        BuildFourBarLinkage(a.Candidates[i].Design)->SaveToFile(fa);
        BuildFourBarLinkage(b.Candidates[i].Design)->SaveToFile(fb);
        EXPECT_EQ(fileBytes(fa), fileBytes(fb)) << "candidate " << i;
        EXPECT_EQ(a.Candidates[i].Error, b.Candidates[i].Error);
    }
    // Another seed searches elsewhere.
    options.Seed = 54321;
    const TPathSynthesisResult c = SynthesizePath(targets, options);
    ASSERT_FALSE(c.Candidates.empty());
    const std::string fa = testing::TempDir() + "seed-a.stm", fc = testing::TempDir() + "seed-c.stm";
    BuildFourBarLinkage(a.Candidates.front().Design)->SaveToFile(fa);
    BuildFourBarLinkage(c.Candidates.front().Design)->SaveToFile(fc);
    EXPECT_NE(fileBytes(fa), fileBytes(fc));
}

TEST(PathSynthesisTest, CancelStopsTheSearchAndProgressIsReported) {
    const std::vector<TFloatPoint> targets = targetsOf(design({180, 260}, {280, 270}, 50, 90, 80, 70, -60), 5);
    TPathSynthesisOptions options = quickOptions();
    options.Evaluations = 1'000'000'000;  // hours, unless something stops it
    // Atomic because the search may read it on its own threads while the callback sets it. reports
    // and last are plain variables, so the callback must not run on two threads at once.
    std::atomic<bool> cancel{false};
    int reports = 0;
    double last = 0;
    const TPathSynthesisResult r = SynthesizePath(targets, options, &cancel, [&](const TPathSynthesisProgress& P) {
        ++reports;
        EXPECT_EQ(P.Budget, options.Evaluations);
        EXPECT_GE(P.Fraction, last);
        last = P.Fraction;
        if (P.Evaluations > 20000) cancel = true;
    });
    EXPECT_TRUE(r.Cancelled);
    EXPECT_FALSE(r.TimedOut);
    EXPECT_LT(r.Evaluations, options.Evaluations);
    EXPECT_GE(reports, 2);

    // No cancel flag is passed this time, so with that budget only the clock can end the run
    // early, and the result must tell the two causes apart.
    options.TimeLimitSeconds = 0.2;
    const TPathSynthesisResult timed = SynthesizePath(targets, options);
    EXPECT_TRUE(timed.TimedOut);
    EXPECT_FALSE(timed.Cancelled);
}

TEST(PathSynthesisTest, RefusesInputItCannotUse) {
    const std::vector<TFloatPoint> five{{0, 0}, {10, 0}, {20, 5}, {10, 10}, {0, 8}};
    auto refused = [](std::vector<TFloatPoint> Targets, TPathSynthesisOptions O = {}) {
        EXPECT_THROW(SynthesizePath(Targets, O), TSynthesisError);
    };
    refused({{0, 0}, {1, 1}});
    refused(std::vector<TFloatPoint>(501, TFloatPoint{1, 2}));
    refused({{0, 0}, {1, 1}, {std::numeric_limits<extended>::quiet_NaN(), 0}});
    refused({{5, 5}, {5, 5}, {5, 5}});
    TPathSynthesisOptions o;
    o.MinTransmissionDeg = 90;
    refused(five, o);
    o = {};
    o.MaxLengthRatio = 0.5;
    refused(five, o);
    o = {};
    o.Count = 0;
    refused(five, o);
    o = {};
    o.Tolerance = 0;
    refused(five, o);
    o = {};
    o.PivotBounds = TPlaneBox{10, 0, 10, 5};
    refused(five, o);
}

TEST(FourBarDesignTest, TheLinkageMovesAsTheClosedFormSays) {
    // A coupler point off the coupler's line (a rigid triangle) and one on it (a third joint).
    for (const extended across : {-40.0L, 0.0L}) {
        TFourBarDesign d = design({180, 260}, {280, 270}, 50, 90, 80, 120, across);
        d.StartDegrees = 33;
        d.Direction = -1;
        std::unique_ptr<TLinkage> L = BuildFourBarLinkage(d);
        ASSERT_TRUE(L);
        EXPECT_EQ(L->Rods.size(), across == 0 ? 3u : 5u);
        const TConnection* p = L->FindConnection(kCouplerPointName);
        TStepOptions options;
        for (int step = 1; step <= 360; ++step) {
            ASSERT_EQ(StepLinkage(*L, options).Outcome, TStepResult::TOutcome::Moved);
            // The design's direction of -1 turns the crank back from 33 degrees, so step 360
            // stands at -327, the start again. Every step is compared, so an error that builds up
            // along the way cannot hide.
            const TFloatPoint expected = PoseAt(d, DegreesToRadians(33 - step))->CouplerPoint;
            ASSERT_LT(PointDistance(p->Position, expected), 1e-9L)
                << "across " << static_cast<double>(across) << " step " << step;
        }
    }
}

TEST(FourBarDesignTest, ARockingCrankIsTracedOverItsWholeSwing) {
    // A triple rocker: its crank swings between two toggle positions.
    TFourBarDesign d = design({150, 250}, {260, 250}, 80, 70, 75, 40, 35);
    // The coupler, 70, is shortest and the ground, 110, longest; their sum of 180 is more than 80
    // + 75, so no link turns fully. The crank binds where coupler and rocker stretch out to 145,
    // just over 98 degrees either side of the ground line, which leaves the 197 whole degrees from
    // -98 to 98.
    ASSERT_EQ(GrashofClass(LengthsOf(d)), TGrashofClass::TripleRocker);
    d.StartDegrees = 60;
    const TTracedPath path = TraceCouplerPoint(d);
    ASSERT_TRUE(path.Consistent);
    EXPECT_FALSE(path.Closed);
    // Consecutive whole degrees from one end of the swing to the other, each at its closed-form place,
    // and nothing beyond the ends.
    ASSERT_GT(path.Points.size(), 100u);
    int first = -1;
    for (int k = -180; k < 180 && first < 0; ++k)
        if (PointDistance(PoseAt(d, DegreesToRadians(k))->CouplerPoint, path.Points.front()) < 1e-9L) first = k;
    ASSERT_GE(first, -180);
    EXPECT_FALSE(PoseAt(d, DegreesToRadians(first - 1)) &&
                 PoseAt(d, DegreesToRadians(first + static_cast<int>(path.Points.size()))));
    for (size_t i = 0; i < path.Points.size(); ++i)
        EXPECT_LT(PointDistance(path.Points[i], PoseAt(d, DegreesToRadians(first + static_cast<int>(i)))->CouplerPoint),
                  1e-9L);
    // Its own points are on its path; one far away is as far as the nearest of them.
    std::vector<TFloatPoint> targets{path.Points[5], path.Points[40], path.Points[90]};
    EXPECT_LT(*TracedPathError(d, targets, true), 1e-12L);
    // The largest distance over the targets counts. The first three lie on the path and add
    // nothing, so the result must be this one's distance alone.
    targets.push_back({1000, 1000});
    extended nearest = std::numeric_limits<extended>::infinity();
    for (const TFloatPoint& q : path.Points) nearest = std::min(nearest, PointDistance(q, {1000, 1000}));
    EXPECT_NEAR(static_cast<double>(*TracedPathError(d, targets, false)), static_cast<double>(nearest), 1e-9);
}

TEST(PathSynthesisTest, ARockingCrankWhenTheTransmissionAllows) {
    TFourBarDesign d = design({150, 250}, {260, 250}, 80, 70, 75, 40, 35);
    d.StartDegrees = 60;
    const TTracedPath path = TraceCouplerPoint(d);
    std::vector<TFloatPoint> targets;
    // Leaves ten samples clear at each end and spaces the targets evenly between. With 197 points
    // the stride is 177 / 4 = 44, which gives indices 10, 54, 98, 142 and 186.
    for (size_t i = 10; i < path.Points.size() - 10; i += (path.Points.size() - 20) / 4)
        targets.push_back(path.Points[i]);
    TPathSynthesisOptions options = quickOptions();
    // At the ends of such a swing the coupler and rocker lie in line and the transmission angle
    // falls to zero, so a minimum above zero would rule out a rocking crank.
    options.MinTransmissionDeg = 0;
    const TPathSynthesisResult r = SynthesizePath(targets, options);
    ASSERT_FALSE(r.Candidates.empty());
    for (const TPathCandidate& c : r.Candidates) expectPassesItsTargets(c, targets, options);
}

}  // namespace

namespace {

struct ExactCase {
    const char* Name;
    TFourBarDesign Design;
    int Count;
};

class ExactRecoveryTest : public testing::TestWithParam<ExactCase> {};

TEST_P(ExactRecoveryTest, PointsOnACouplerCurveAreMetExactly) {
    const ExactCase& k = GetParam();
    const std::vector<TFloatPoint> targets = targetsOf(k.Design, k.Count);
    TPathSynthesisOptions options = quickOptions();
    options.Count = 1;
    const TPathSynthesisResult r = SynthesizePath(targets, options);
    ASSERT_FALSE(r.Candidates.empty());
    const TPathCandidate& best = r.Candidates.front();
    EXPECT_LE(best.MaxDistance, 1e-9L * r.Extent) << static_cast<double>(best.MaxDistance / r.Extent);
    EXPECT_EQ(best.Error, best.MaxDistance);
    EXPECT_LE(best.SumOfSquares, k.Count * best.MaxDistance * best.MaxDistance * (1 + 1e-9L));
    // The motion's own positions are on the curve the check measured against.
    EXPECT_LE(*TracedPathError(best.Design, targets, true), best.MaxDistance * (1 + 1e-9L) + 1e-15L);
}

TEST(PathSynthesisTest, SixPointsOnAStraightSegmentAreMetExactly) {
    // A coupler curve meets a line in up to six points: some four-bar passes six of them exactly.
    const std::vector<TFloatPoint> targets{{0, 0}, {20, 0}, {40, 0}, {60, 0}, {80, 0}, {100, 0}};
    TPathSynthesisOptions options = quickOptions();
    options.Count = 1;
    const TPathSynthesisResult r = SynthesizePath(targets, options);
    ASSERT_FALSE(r.Candidates.empty());
    EXPECT_LE(r.Candidates.front().MaxDistance, 1e-9L * r.Extent);
    expectPassesItsTargets(r.Candidates.front(), targets, options);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ExactRecoveryTest,
    testing::Values(ExactCase{"SixOnACrankRocker", design({180, 260}, {280, 270}, 50, 90, 80, 70, -60), 6},
                    ExactCase{"SevenOnADoubleCrank", design({200, 250}, {230, 260}, 90, 80, 100, 40, 30), 7},
                    ExactCase{"NineOnACrankRocker", design({220, 220}, {300, 180}, 35, 100, 90, 50, 50, -1), 9}),
    [](const testing::TestParamInfo<ExactCase>& I) { return std::string(I.param.Name); });

}  // namespace

namespace {

TEST(PathSynthesisTest, PrescribedTimingIsMetByTheMotion) {
    // Six points the known crank-rocker's coupler point passes at whole-degree turns of its crank.
    const TFourBarDesign known = design({180, 260}, {280, 270}, 50, 90, 80, 70, -60);
    const std::vector<int> turns{0, 40, 85, 130, 200, 260};
    std::vector<TFloatPoint> targets;
    TPathSynthesisOptions options = quickOptions();
    for (const int t : turns) {
        targets.push_back(PoseAt(known, DegreesToRadians(23 + t))->CouplerPoint);
        options.TurnsDeg.push_back(t);
    }
    const TPathSynthesisResult r = SynthesizePath(targets, options);
    ASSERT_FALSE(r.Candidates.empty());
    for (const TPathCandidate& c : r.Candidates) {
        EXPECT_LE(c.MaxDistance, 1e-9L * r.Extent);
        // The linkage's own motion: after turning t degrees from its start the coupler point is at target t.
        std::unique_ptr<TLinkage> L = BuildFourBarLinkage(c.Design);
        ASSERT_TRUE(L);
        const TConnection* p = L->FindConnection(kCouplerPointName);
        TStepOptions step;
        int turned = 0;
        for (size_t i = 0; i < turns.size(); ++i) {
            for (; turned < turns[i]; ++turned) {
                const TStepResult s = StepLinkage(*L, step);
                ASSERT_EQ(s.Outcome, TStepResult::TOutcome::Moved) << "turn " << turned;
            }
            EXPECT_LT(PointDistance(p->Position, targets[i]), 1e-9L * r.Extent) << "target " << i;
        }
    }
    // Turns are one per target, from the first's, less than a turn on, and in order.
    auto refused = [&](std::vector<extended> Turns, bool Ordered = true) {
        TPathSynthesisOptions o = options;
        o.TurnsDeg = std::move(Turns);
        o.Ordered = Ordered;
        EXPECT_THROW(SynthesizePath(targets, o), TSynthesisError);
    };
    refused({0, 40, 85});
    refused({0, 40, 85, 130, 200, 360});
    refused({10, 5, 85, 130, 200, 260});
    refused({0, 40, 85, 130, 200, 260}, false);
}

}  // namespace
