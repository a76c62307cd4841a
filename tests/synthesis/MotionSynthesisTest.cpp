/*
 * Checks that SynthesizeMotion finds four-bars carrying their coupler through given poses, each a
 * point and a direction. The accepted poses are computed from one known four-bar, so a solution is
 * sure to exist before the search starts. Results for five, four and three poses go through one
 * shared check of pose errors, crank turns, ranking and the built linkage's start. The last test
 * lists inputs that must throw TSynthesisError.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "synthesis/MotionSynthesis.h"

namespace {

// The ground is about 100.5 long, and shortest plus longest, 50 + 100.5, is less than 90 + 80, so
// the crank turns fully. That is why posesOf may dereference PoseAt at whatever crank angle a test
// picks.
TFourBarDesign knownFourBar() {
    TFourBarDesign d;
    d.CrankPivot = {180, 260}, d.RockerPivot = {280, 270};
    d.Crank = 50, d.Coupler = 90, d.Rocker = 80, d.Along = 70, d.Across = -60;
    return d;
}

/// The known four-bar's coupler poses at the crank angles given (degrees): the coupler point and the
/// coupler's direction from its crank pin to its rocker pin.
std::vector<TCouplerPose> posesOf(const TFourBarDesign& D, const std::vector<extended>& CrankDeg) {
    std::vector<TCouplerPose> poses;
    for (const extended k : CrankDeg) {
        const TFourBarPose p = *PoseAt(D, DegreesToRadians(k));
        poses.push_back(
            {p.CouplerPoint, RadiansToDegrees(std::atan2(p.RockerPin.Y - p.CrankPin.Y, p.RockerPin.X - p.CrankPin.X))});
    }
    return poses;
}

/// Each candidate meets its poses exactly, in order, and the motion runs them without a dead point.
void expectMeetsItsPoses(const TMotionSynthesisResult& R, const std::vector<TCouplerPose>& Poses) {
    ASSERT_FALSE(R.Candidates.empty());
    for (size_t i = 0; i < R.Candidates.size(); ++i) {
        SCOPED_TRACE("candidate " + std::to_string(i));
        const TMotionCandidate& c = R.Candidates[i];
        EXPECT_LT(c.MaxPointError, 1e-9L);
        EXPECT_LT(c.MaxAngleErrorDeg, 1e-9L);
        ASSERT_EQ(c.TurnsDeg.size(), Poses.size());
        EXPECT_EQ(c.TurnsDeg[0], 0);
        for (size_t j = 1; j < Poses.size(); ++j) EXPECT_GT(c.TurnsDeg[j], c.TurnsDeg[j - 1]);
        EXPECT_EQ(c.Grashof, GrashofClass(LengthsOf(c.Design)));
        // Candidates come with the best transmission angle first; the first has no predecessor to
        // compare with.
        if (i > 0) {
            EXPECT_LE(c.MinTransmissionDeg, R.Candidates[i - 1].MinTransmissionDeg);
        }
        // Its own linkage starts at the first pose.
        const std::unique_ptr<TLinkage> L = BuildFourBarLinkage(c.Design);
        ASSERT_TRUE(L);
        EXPECT_LT(PointDistance(L->FindConnection(kCouplerPointName)->Position, Poses[0].Point), 1e-9L);
    }
}

TEST(MotionSynthesisTest, FivePosesOfAFourBarGiveItBack) {
    const TFourBarDesign known = knownFourBar();
    const std::vector<TCouplerPose> poses = posesOf(known, {10, 55, 110, 170, 235});
    TMotionSynthesisOptions options;
    options.Count = 12;
    const TMotionSynthesisResult r = SynthesizeMotion(poses, options);
    // Both moving pins of the known four-bar keep their distance from a fixed pivot through all
    // five poses, so at least two such points exist. Five poses allow at most four.
    EXPECT_GE(r.BurmesterPoints, 2);
    EXPECT_LE(r.BurmesterPoints, 4);
    expectMeetsItsPoses(r, poses);
    // The list is ranked by transmission angle, so the known four-bar may stand at any place in
    // it.
    bool back = false;
    for (const TMotionCandidate& c : r.Candidates)
        back =
            back ||
            (PointDistance(c.Design.CrankPivot, known.CrankPivot) < 1e-6L &&
             PointDistance(c.Design.RockerPivot, known.RockerPivot) < 1e-6L &&
             std::fabs(c.Design.Crank - known.Crank) < 1e-6L && std::fabs(c.Design.Coupler - known.Coupler) < 1e-6L &&
             std::fabs(c.Design.Along - known.Along) < 1e-6L && std::fabs(c.Design.Across - known.Across) < 1e-6L);
    EXPECT_TRUE(back);
}

TEST(MotionSynthesisTest, FourPosesAlongTheCentrePointCurve) {
    const std::vector<TCouplerPose> poses = posesOf(knownFourBar(), {10, 60, 120, 190});
    const TMotionSynthesisResult r = SynthesizeMotion(poses);
    EXPECT_GT(r.CurvePoints, 10);
    expectMeetsItsPoses(r, poses);
}

TEST(MotionSynthesisTest, ThreePosesWithPivotsFreeOrGiven) {
    const std::vector<TCouplerPose> poses = posesOf(knownFourBar(), {10, 70, 140});
    expectMeetsItsPoses(SynthesizeMotion(poses), poses);
    // The known pivots give back the known four-bar.
    TMotionSynthesisOptions options;
    // With three poses, a given pivot fixes its moving pin, so two pivots leave a single design.
    options.Pivots = {{180, 260}, {280, 270}};
    const TMotionSynthesisResult r = SynthesizeMotion(poses, options);
    expectMeetsItsPoses(r, poses);
    // An ASSERT in the helper returns from the helper only, so the size is asserted here before
    // index 0 is read.
    ASSERT_EQ(r.Candidates.size(), 1u);
    EXPECT_NEAR(static_cast<double>(r.Candidates[0].Design.Crank), 50, 1e-9);
    EXPECT_NEAR(static_cast<double>(r.Candidates[0].Design.Rocker), 80, 1e-9);
}

TEST(MotionSynthesisTest, RefusesPosesItCannotUse) {
    const std::vector<TCouplerPose> three = posesOf(knownFourBar(), {10, 70, 140});
    auto refused = [](const std::vector<TCouplerPose>& Poses, TMotionSynthesisOptions O = {}) {
        EXPECT_THROW(SynthesizeMotion(Poses, O), TSynthesisError);
    };
    refused({three[0], three[1]});
    refused(posesOf(knownFourBar(), {10, 40, 70, 100, 130, 160}));
    // The third pose repeats the first.
    refused({three[0], three[1], three[0]});
    // The point stays put while the direction turns, a pure rotation about (1, 1).
    refused({{{1, 1}, 0}, {{1, 1}, 30}, {{1, 1}, 60}});
    refused({three[0], three[1], {{5e9L, 0}, 0}});
    refused({three[0], three[1], {{0, 0}, std::numeric_limits<extended>::quiet_NaN()}});
    TMotionSynthesisOptions o;
    o.Pivots = {{0, 0}, {1, 1}};
    // Given pivots work with three poses above, but four poses with pivots are refused.
    refused(posesOf(knownFourBar(), {10, 40, 70, 100}), o);
}

}  // namespace
