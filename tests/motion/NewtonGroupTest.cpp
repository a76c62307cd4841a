// Groups of joints no dyad places, solved by Newton-Raphson, and plates (rods through joints not on one
// line): against a closed form, over full turns of the samples that need them, and at their binds.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "motion/GeneralMotion.h"
#include "motion/Kinematics.h"
#include "samples/GeneralSamples.h"
#include "tests/motion/BuildLinkage.h"
#include "tests/motion/RigidPairs.h"

namespace {
using TOutcome = TStepResult::TOutcome;
using TMaker = std::unique_ptr<TLinkage> (*)();

TStepResult step(TLinkage& L, int Direction) {
    TStepOptions o;
    o.Direction = Direction;
    return StepLinkage(L, o);
}

/// A triad whose two links to the frame, G-Q and H-R, are equal and parallel and whose plate's side Q-R
/// equals G-H: a parallelogram, so that the plate P-Q-R only translates, and P runs on the circle of the
/// links' length about G + (P - Q). With the crank O-A and its coupler A-P that is a four-bar.
std::unique_ptr<TLinkage> translatingTriad() {
    TBuildLinkage b;
    const extended qx = 200 + 80 * std::cos(Pi / 3), qy = 150 + 80 * std::sin(Pi / 3);
    b.Joint("O", 100, 300, 0).Joint("G", 200, 150, 0).Joint("H", 300, 150, 0).Joint("A", 120, 300);
    b.Joint("P", qx - 30, qy + 60).Joint("Q", qx, qy).Joint("R", qx + 100, qy);
    b.Rod("Crk", {"O", "A"}, 1).Rod("Cpl", {"A", "P"}).Rod("Plt", {"P", "Q", "R"});
    b.Rod("GQ", {"G", "Q"}).Rod("HR", {"H", "R"});
    return std::move(b.L);
}

}  // namespace

TEST(NewtonGroup, ATranslatingTriadMovesAsItsFourBar) {
    auto L = translatingTriad();
    const TMotionPlan& plan = GeneralPlan(*L);
    ASSERT_EQ(plan.Groups.size(), 1u);
    EXPECT_EQ(plan.Groups[0].Joints.size(), 3u);
    TConnection &a = *L->FindConnection("A"), &p = *L->FindConnection("P"), &q = *L->FindConnection("Q"),
                &r = *L->FindConnection("R");
    const TFloatPoint offset{p.Position.X - q.Position.X, p.Position.Y - q.Position.Y};
    const TFloatCircle rocker = MakeFloatCircle(200 + offset.X, 150 + offset.Y, 80);
    const extended coupler = PointDistance(a.Position, p.Position);
    L->BindPolicy = TBindPolicy::Halt;
    for (int i = 0; i < 720; ++i) {
        SCOPED_TRACE(i);
        const TFloatPoint before = p.Position;
        ASSERT_EQ(step(*L, i < 360 ? 1 : -1).Outcome, TOutcome::Moved);
        TFloatPoint x, y;
        ASSERT_TRUE(IntersectCircles(MakeFloatCircle(a.Position.X, a.Position.Y, coupler), rocker, x, y));
        const TFloatPoint closed = PointDistance(x, before) < PointDistance(y, before) ? x : y;
        EXPECT_LT(PointDistance(p.Position, closed), 1e-12L);
        EXPECT_LT(PointDistance(q.Position, {closed.X - offset.X, closed.Y - offset.Y}), 1e-12L);
        EXPECT_LT(PointDistance(r.Position, {closed.X - offset.X + 100, closed.Y - offset.Y}), 1e-12L);
    }
}

// The samples that need a group or plates turn fully both ways under Halt, every rod keeping every
// distance it holds, and come back to where they started.
TEST(NewtonGroup, SamplesKeepTheirRodsOverFullTurnsBothWays) {
    struct Case {
        const char* Name;
        TMaker Make;
        std::vector<size_t> Groups;  ///< the joints of each group, in the plan's order
    };
    const Case cases[] = {
        {"Triad", MakeTriad, {3}},
        {"Stephenson", MakeStephensonSixBar, {}},
        {"DoubleButterfly", MakeDoubleButterfly, {5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto L = c.Make();
        const TMotionPlan& plan = GeneralPlan(*L);
        std::vector<size_t> groups;
        for (const TNewtonGroup& g : plan.Groups) groups.push_back(g.Joints.size());
        EXPECT_EQ(groups, c.Groups);
        EXPECT_TRUE(NeverPlacedJoints(plan, *L).empty());
        const std::vector<TRigidPair> pairs = RigidPairs(*L);
        const std::vector<TFloatPoint> start = JointPositions(*L);
        L->BindPolicy = TBindPolicy::Halt;
        extended worst = 0;
        for (int i = 0; i < 1440; ++i) {
            ASSERT_EQ(step(*L, i < 720 ? 1 : -1).Outcome, TOutcome::Moved) << "step " << i;
            for (const TRigidPair& p : pairs)
                worst = std::max(worst, std::fabs(PointDistance(p.A->Position, p.B->Position) - p.Distance));
        }
        EXPECT_LT(worst, 1e-9L);
        const std::vector<TFloatPoint> end = JointPositions(*L);
        for (size_t j = 0; j < start.size(); ++j) EXPECT_LT(PointDistance(start[j], end[j]), 1e-9L);
    }
}

// A point of a plate keeps its place across the rod's line: its distances to the rod's ends hold, where
// it used to be moved onto the line.
TEST(NewtonGroup, APlatePointOffTheLineKeepsItsPlace) {
    TBuildLinkage b;
    b.Joint("O", 100, 200, 0).Joint("D", 220, 200, 0).Joint("A", 130, 200).Joint("B", 240, 110);
    b.Joint("T", 200, 190, 2);
    b.Rod("Crk", {"O", "A"}, 1).Rod("Cpl", {"A", "T", "B"}).Rod("Rkr", {"D", "B"});
    auto& L = *b.L;
    const TMotionPlan& plan = GeneralPlan(L);
    ASSERT_EQ(plan.Placements.size(), 3u);
    const auto* t = std::get_if<TRigidPoint>(&plan.Placements[2]);
    ASSERT_TRUE(t);
    EXPECT_NE(t->Across, 0);
    const TConnection &a = *L.FindConnection("A"), &bj = *L.FindConnection("B"), &tj = *L.FindConnection("T");
    const extended ta = PointDistance(tj.Position, a.Position), tb = PointDistance(tj.Position, bj.Position);
    for (int i = 0; i < 360; ++i) {
        ASSERT_EQ(step(L, 1).Outcome, TOutcome::Moved);
        EXPECT_NEAR(static_cast<double>(PointDistance(tj.Position, a.Position)), static_cast<double>(ta), 1e-9);
        EXPECT_NEAR(static_cast<double>(PointDistance(tj.Position, bj.Position)), static_cast<double>(tb), 1e-9);
    }
}

// Past its dead point a triad has no pose: the group binds, named by its first joint, Halt refuses the
// step and leaves every joint where it was, Reverse turns back; Stretch leaves the group where it was.
TEST(NewtonGroup, ATriadBindsAtItsDeadPointUnderEachPolicy) {
    const auto make = [] {
        // The crank is too long for the plate's links: the triad locks within a turn.
        TBuildLinkage b;
        b.Joint("O", 100, 300, 0).Joint("G", 160, 120, 0).Joint("H", 330, 260, 0).Joint("A", 160, 300);
        b.Joint("P", 200, 240).Joint("Q", 200, 170).Joint("R", 280, 230);
        b.Rod("Crk", {"O", "A"}, 1).Rod("Cpl", {"A", "P"}).Rod("Plt", {"P", "Q", "R"});
        b.Rod("GQ", {"G", "Q"}).Rod("HR", {"H", "R"});
        return std::move(b.L);
    };
    auto L = make();
    ASSERT_EQ(GeneralPlan(*L).Groups.size(), 1u);
    L->BindPolicy = TBindPolicy::Halt;
    int steps = 0;
    TStepResult r;
    while (steps < 360 && (r = step(*L, 1)).Outcome == TOutcome::Moved) ++steps;
    ASSERT_EQ(r.Outcome, TOutcome::Halted);
    ASSERT_LT(steps, 360);
    EXPECT_EQ(r.BindJoint, "P");
    const std::vector<TFloatPoint> halted = JointPositions(*L);
    EXPECT_EQ(step(*L, 1).Outcome, TOutcome::Halted);
    EXPECT_EQ(JointPositions(*L), halted);

    L->BindPolicy = TBindPolicy::Reverse;
    r = step(*L, 1);
    EXPECT_EQ(r.Outcome, TOutcome::Reversed);
    EXPECT_EQ(r.Direction, -1);

    auto S = make();
    for (int i = 0; i < steps; ++i) step(*S, 1);
    const TFloatPoint p = S->FindConnection("P")->Position;
    EXPECT_EQ(step(*S, 1).Outcome, TOutcome::Moved);
    EXPECT_TRUE(S->FindConnection("P")->Position == p);
}

// Velocities and accelerations of a group's joints come from its Jacobian; where it is singular, or the
// group bound and stayed, they are not available.
TEST(NewtonGroup, DerivativesOfABoundGroupAreNotAvailable) {
    auto L = translatingTriad();
    TKinematicModel model(*L);
    std::vector<TJointMotion> motions(model.PointCount());
    model.Differentiate(model.Positions(), motions);
    for (const char* name : {"P", "Q", "R"}) {
        int index = 0;
        ASSERT_TRUE(L->Connections.Find(name, index));
        EXPECT_TRUE(motions[static_cast<size_t>(index)].Known) << name;
    }
    // The plate moved off where its links hold it: not a pose of the group.
    std::vector<TFloatPoint> off = model.Positions();
    int p = 0;
    ASSERT_TRUE(L->Connections.Find("P", p));
    off[static_cast<size_t>(p)].X += 1;
    model.Differentiate(off, motions);
    EXPECT_FALSE(motions[static_cast<size_t>(p)].Known);
}
