// What cannot move says so, and what can keeps its branch: structures and redundant rods, joints nothing
// places, folds where two crossings meet, and touches in positions written in decimal.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "motion/AssemblyCheck.h"
#include "motion/GeneralMotion.h"
#include "tests/motion/BuildLinkage.h"
#include "tests/motion/RigidPairs.h"

namespace {
using TOutcome = TStepResult::TOutcome;

TStepResult step(TLinkage& L, int Direction) {
    TStepOptions o;
    o.Direction = Direction;
    return StepLinkage(L, o);
}

/// A crank-rocker (crank O-A, coupler A-B, rocker D-B), with Brace a rod from B to the base pivot E more.
std::unique_ptr<TLinkage> fourBar(bool Brace) {
    TBuildLinkage b;
    b.Joint("O", 100, 350, 0).Joint("D", 250, 350, 0).Joint("E", 330, 250, 0);
    b.Joint("A", 100, 315).Joint("B", 250, 300);
    b.Rod("Crk", {"O", "A"}, 1).Rod("Cpl", {"A", "B"}).Rod("Rkr", {"D", "B"});
    if (Brace) b.Rod("Brc", {"E", "B"});
    return std::move(b.L);
}

/// A parallelogram: ground O-D 100, crank O-A and rocker D-B 40, coupler A-B 100, the crank along the
/// ground: flat, at a fold, at the start and half a turn on.
std::unique_ptr<TLinkage> parallelogram() {
    TBuildLinkage b;
    b.Joint("O", 100, 200, 0).Joint("D", 200, 200, 0).Joint("A", 140, 200).Joint("B", 240, 200, 2);
    b.Rod("Crk", {"O", "A"}, 1).Rod("Cpl", {"A", "B"}).Rod("Rkr", {"D", "B"});
    return std::move(b.L);
}

/// V written with Digits significant digits and read back, as another program's file would give it.
extended decimal(extended V, int Digits) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*Lg", Digits, V);
    return std::strtold(text, nullptr);
}

}  // namespace

// A structure (a four-bar braced by a rod to the frame) binds at its first step under Halt and Reverse,
// named by the braced joint; under Stretch the brace stretches as the policy says. A rod that is
// redundant but holds (a thin rod along the coupler) never binds.
TEST(Mobility, AStructureBindsAtItsFirstStep) {
    auto L = fourBar(true);
    EXPECT_EQ(CheckAssembly(*L).FreedomText(), "0 degrees of freedom: a structure, it cannot move");
    const std::vector<TFloatPoint> start = JointPositions(*L);
    L->BindPolicy = TBindPolicy::Halt;
    TStepResult r = step(*L, 1);
    EXPECT_EQ(r.Outcome, TOutcome::Halted);
    EXPECT_EQ(r.BindJoint, "B");
    EXPECT_EQ(JointPositions(*L), start);
    L->BindPolicy = TBindPolicy::Reverse;
    EXPECT_EQ(step(*L, 1).Outcome, TOutcome::Locked);
    EXPECT_EQ(JointPositions(*L), start);
    L->BindPolicy = TBindPolicy::Stretch;
    EXPECT_EQ(step(*L, 1).Outcome, TOutcome::Moved);
    EXPECT_NE(PointDistance(L->FindConnection("E")->Position, L->FindConnection("B")->Position),
              PointDistance(start[2], start[4]));

    auto T = fourBar(false);
    // A thin rod from A to B along the coupler: redundant, and it holds.
    T->AddRod("Thn", T->FindConnection("A")->Position, T->FindConnection("B")->Position, {"A", "B"}, 0, 2);
    T->BindPolicy = TBindPolicy::Halt;
    for (int i = 0; i < 360; ++i) ASSERT_EQ(step(*T, 1).Outcome, TOutcome::Moved) << i;
}

// Joints nothing places are listed once, in list order; the rest moves.
TEST(Mobility, JointsNothingPlacesAreNamed) {
    auto L = fourBar(false);
    L->AddConnection("J7", {300, 100}, 1, 0);
    L->AddConnection("J8", {320, 120}, 1, 0);
    L->AddRod("Lse", {300, 100}, {320, 120}, {"J7", "J8"}, 0, 8);
    std::vector<std::string> names;
    for (const TJointIndex j : NeverPlacedJoints(GeneralPlan(*L), *L))
        names.push_back(L->Connections.Strings(static_cast<int>(j)));
    EXPECT_EQ(names, (std::vector<std::string>{"J7", "J8"}));
    const TFloatPoint b = L->FindConnection("B")->Position;
    EXPECT_EQ(step(*L, 1).Outcome, TOutcome::Moved);
    EXPECT_FALSE(L->FindConnection("B")->Position == b);
    EXPECT_EQ(CheckAssembly(*L).AssemblyText(),
              "J7 and J8 are never placed: each needs two rods to placed joints, or a rod to a placed joint and a "
              "guide");
}

// Through both folds of a full turn, forwards and backwards, a parallelogram stays a parallelogram: the
// coupler stays parallel to the ground, where the crossing nearer the last place would fold it into a kite.
TEST(Mobility, AParallelogramKeepsItsBranchThroughItsFolds) {
    for (const TBindPolicy policy : {TBindPolicy::Stretch, TBindPolicy::Halt}) {
        auto L = parallelogram();
        L->BindPolicy = policy;
        const TConnection &a = *L->FindConnection("A"), &b = *L->FindConnection("B");
        for (int i = 0; i < 1440; ++i) {
            SCOPED_TRACE(i);
            ASSERT_EQ(step(*L, i < 720 ? 1 : -1).Outcome, TOutcome::Moved);
            EXPECT_NEAR(static_cast<double>(b.Position.X - a.Position.X), 100, 1e-9);
            EXPECT_NEAR(static_cast<double>(b.Position.Y - a.Position.Y), 0, 1e-9);
        }
    }
}

// A change-point four-bar (crank 30 + ground 100 = coupler 90 + rocker 40) whose positions were written
// with 15 significant digits reaches its toggle half a turn on, its coupler and rocker in line, missing the
// touch by rounding: it runs a full turn under Halt through the toggle, every rod keeping its length.
TEST(Mobility, AChangePointWrittenIn15DigitsRunsThroughItsToggle) {
    const extended ox = 100, oy = 200, d = 100, a = 30, b = 90, c = 40;
    // The crank at 60 degrees; B by the circles about A (b) and D (c), above the ground.
    const extended ax = ox + a * std::cos(Pi / 3), ay = oy - a * std::sin(Pi / 3);
    const extended dx = ox + d, dy = oy;
    const extended ex = dx - ax, ey = dy - ay, l = std::hypot(ex, ey);
    const extended m = (l * l - c * c + b * b) / (2 * l), h = std::sqrt(b * b - m * m);
    const extended bx = ax + m * ex / l + h * ey / l, by = ay + m * ey / l - h * ex / l;
    TBuildLinkage s;
    s.Joint("O", ox, oy, 0).Joint("D", decimal(dx, 15), dy, 0);
    s.Joint("A", decimal(ax, 15), decimal(ay, 15)).Joint("B", decimal(bx, 15), decimal(by, 15));
    s.Rod("Crk", {"O", "A"}, 1).Rod("Cpl", {"A", "B"}).Rod("Rkr", {"D", "B"});
    auto& L = *s.L;
    L.BindPolicy = TBindPolicy::Halt;
    const std::vector<TRigidPair> pairs = RigidPairs(L);
    bool toggled = false;
    for (int i = 0; i < 360; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(step(L, 1).Outcome, TOutcome::Moved);
        for (const TRigidPair& p : pairs)
            EXPECT_NEAR(static_cast<double>(PointDistance(p.A->Position, p.B->Position)),
                        static_cast<double>(p.Distance), 1e-9);
        toggled =
            toggled || PointDistance(L.FindConnection("A")->Position, L.FindConnection("D")->Position) > b + c - 1e-6L;
    }
    EXPECT_TRUE(toggled);
}

// A miss of 1e-12 of the drawing's size is a touch; a rod a ten-thousandth of a pixel short of reaching
// binds. Crank O-A 30, coupler A-B 90 and rocker D-B 70 less Miss, the pivots 130 apart: half a turn from
// the start the coupler and rocker would lie in line.
TEST(Mobility, TouchSlackCoversDecimalDataOnly) {
    for (const auto& [miss, outcome] :
         {std::pair{extended{2e-10L}, TOutcome::Moved}, std::pair{extended{1e-4L}, TOutcome::Halted}}) {
        SCOPED_TRACE(static_cast<double>(miss));
        const extended ox = 100, oy = 200, b = 90, c = 70 - miss;
        const extended ax = ox + 30 * std::cos(Pi / 3), ay = oy - 30 * std::sin(Pi / 3), dx = 230, dy = 200;
        TFloatPoint p, q;
        ASSERT_TRUE(IntersectCircles(MakeFloatCircle(ax, ay, b), MakeFloatCircle(dx, dy, c), p, q));
        TBuildLinkage s;
        s.Joint("O", ox, oy, 0).Joint("D", dx, dy, 0).Joint("A", ax, ay).Joint("B", p.X, p.Y);
        s.Rod("Crk", {"O", "A"}, 1).Rod("Cpl", {"A", "B"}).Rod("Rkr", {"D", "B"});
        s.L->BindPolicy = TBindPolicy::Halt;
        for (int i = 0; i < 119; ++i) ASSERT_EQ(step(*s.L, -1).Outcome, TOutcome::Moved) << i;
        EXPECT_EQ(step(*s.L, -1).Outcome, outcome);
    }
}
