#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "motion/GeneralMotion.h"
#include "motion/Motion.h"

namespace {
using TOutcome = TStepResult::TOutcome;

// Everything a step may change, to compare a linkage before and after a step that was not taken.
struct Snapshot {
    struct Joint {
        TFloatPoint Position;
        std::vector<TPoint> Trace;
        TPoint LastPixel, PrevPixel;
        bool TraceClosed;
        friend bool operator==(const Joint&, const Joint&) = default;
    };
    struct Rod {
        TFloatPoint P1, P2;
        extended Angle, Length;
        friend bool operator==(const Rod&, const Rod&) = default;
    };
    std::vector<Joint> Joints;
    std::vector<Rod> Rods;
    friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

Snapshot snapshot(const TLinkage& L) {
    Snapshot s;
    for (int i = 0; i < L.Connections.Count(); ++i) {
        const TConnection& c = *L.Connections.Objects(i);
        s.Joints.push_back({c.Position, c.Trace, c.LastPixel, c.PrevPixel, c.TraceClosed});
    }
    for (const auto& r : L.Rods) s.Rods.push_back({r->P1, r->P2, r->Angle, r->Length});
    return s;
}

TStepResult step(TLinkage& L, int Direction) {
    TStepOptions o;
    o.Direction = Direction;
    return StepLinkage(L, o);
}

double distance(TFloatPoint A, TFloatPoint B) { return static_cast<double>(PointDistance(A, B)); }

std::string jointName(const TLinkage& L, const TPlacement& P) {
    return L.Connections.Strings(static_cast<int>(PlacedJoint(P)));
}

// A crank too long for its coupler and rocker: turning forwards from pointing at the rocker's pivot,
// the coupler can no longer reach once the crank pin is about 100 degrees round.
std::unique_ptr<TLinkage> deadPoint(int StepDegrees) {
    auto L = std::make_unique<TLinkage>();
    const TFloatPoint A{130, 260}, B{210, 260}, D{310, 260};
    TFloatPoint C, Other;
    EXPECT_TRUE(IntersectCircles({B.X, B.Y, 120}, {D.X, D.Y, 70}, C, Other));
    L->AddConnection("A", A, 0, clRed);
    L->AddConnection("B", B, 2, clRed);
    L->AddConnection("C", C, 2, clRed);
    L->AddConnection("D", D, 0, clRed);
    TRod& crank = L->AddRod("Crk", A, B, {"A", "B"}, clRed);
    crank.Force->Kind = 1;
    crank.Force->StepDegrees = StepDegrees;
    L->AddRod("Cpl", B, C, {"B", "C"}, clBlue);
    L->AddRod("Rck", D, C, {"D", "C"}, clGreen);
    L->MotionType = TMotionType::General;
    return L;
}
}  // namespace

TEST(GeneralMotion, WiperMovesAsTheFourBarStagesDoAndComesBack) {
    auto stages = MakeDefaultLinkage();
    auto general = MakeDefaultLinkage();
    general->MotionType = TMotionType::General;
    const Snapshot start = snapshot(*general);
    for (int i = 1; i <= 360; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(step(*stages, 1).Outcome, TOutcome::Moved);
        ASSERT_EQ(step(*general, 1).Outcome, TOutcome::Moved);
        for (int j = 0; j < general->Connections.Count(); ++j) {
            SCOPED_TRACE(general->Connections.Strings(j));
            // The stages round the rocker's remainder to the pixel; the general rods are exact.
            EXPECT_LT(distance(general->Connections.Objects(j)->Position, stages->Connections.Objects(j)->Position),
                      0.5);
        }
    }
    for (int j = 0; j < general->Connections.Count(); ++j)
        EXPECT_LT(distance(general->Connections.Objects(j)->Position, start.Joints[j].Position), 1e-9);
    // Rods are drawn where their joints are.
    for (const auto& r : general->Rods) {
        EXPECT_TRUE(r->P1 == general->FindConnection(r->Connections.front().view())->Position);
        EXPECT_TRUE(r->P2 == general->FindConnection(r->Connections.back().view())->Position);
    }
    // The traced crank pin closed its path after one turn, as under the stages.
    const TConnection* pin = general->FindConnection("Sw2");
    EXPECT_EQ(pin->Trace.size(), 360u);
    EXPECT_EQ(pin->Trace, stages->FindConnection("Sw2")->Trace);
}

TEST(GeneralMotion, AssemblyPlacesEachMovingJointOnce) {
    auto L = MakeDefaultLinkage();
    const TMotionPlan a = MakeMotionPlan(*L);
    ASSERT_EQ(a.Cranks.size(), 1u);
    ASSERT_EQ(a.Placements.size(), 3u);
    EXPECT_EQ(jointName(*L, a.Placements[0]), "Sw2");
    EXPECT_TRUE(std::holds_alternative<TCrankPoint>(a.Placements[0]));
    EXPECT_EQ(jointName(*L, a.Placements[1]), "Sw3");
    EXPECT_TRUE(std::holds_alternative<TRRRDyad>(a.Placements[1]));
    EXPECT_EQ(jointName(*L, a.Placements[2]), "Sw5");
    EXPECT_TRUE(std::holds_alternative<TRigidPoint>(a.Placements[2]));
}

TEST(GeneralMotion, NothingToDriveStaysStill) {
    auto L = MakeDefaultLinkage();
    L->MotionType = TMotionType::General;
    L->Rods[0]->Force->Kind = 2;
    const Snapshot before = snapshot(*L);
    EXPECT_EQ(step(*L, 1).Outcome, TOutcome::Still);
    EXPECT_TRUE(snapshot(*L) == before);
}

TEST(GeneralMotion, StretchLeavesTheUnreachableJointWhereItIs) {
    auto L = deadPoint(1);
    TConnection* c = L->FindConnection("C");
    TFloatPoint last = c->Position;
    int stuck = 0;
    for (int i = 0; i < 360; ++i) {
        ASSERT_EQ(step(*L, 1).Outcome, TOutcome::Moved);
        if (c->Position == last) ++stuck;
        last = c->Position;
    }
    EXPECT_GT(stuck, 0);
    EXPECT_LT(stuck, 360);
}

TEST(GeneralMotion, HaltRefusesTheStepThatBinds) {
    auto L = deadPoint(1);
    L->BindPolicy = TBindPolicy::Halt;
    TStepResult r;
    int steps = 0;
    while ((r = step(*L, 1)).Outcome == TOutcome::Moved) ASSERT_LT(++steps, 360);
    EXPECT_GT(steps, 10);
    const Snapshot before = snapshot(*L);
    const extended angle = L->Rods[0]->Angle;
    r = step(*L, 1);
    EXPECT_EQ(r.Outcome, TOutcome::Halted);
    EXPECT_EQ(r.Direction, 1);
    EXPECT_EQ(r.BindJoint, "C");
    EXPECT_EQ(r.BindAngle, angle + DegreesToRadians(1));
    EXPECT_TRUE(snapshot(*L) == before);
    // The other way is free.
    EXPECT_EQ(step(*L, -1).Outcome, TOutcome::Moved);
}

TEST(GeneralMotion, ReverseTurnsBackAtTheBind) {
    auto L = deadPoint(1);
    L->BindPolicy = TBindPolicy::Reverse;
    int direction = 1;
    TStepResult r;
    int steps = 0;
    while ((r = step(*L, direction)).Outcome == TOutcome::Moved) ASSERT_LT(++steps, 360);
    const extended before = L->Rods[0]->Angle;
    EXPECT_EQ(r.Outcome, TOutcome::Reversed);
    EXPECT_EQ(r.Direction, -1);
    EXPECT_EQ(r.BindJoint, "C");
    // The step was taken the other way: the crank is one degree back from where the bind stopped it.
    const extended bindAngle = r.BindAngle;
    EXPECT_NEAR(static_cast<double>(bindAngle - 2 * DegreesToRadians(1)), static_cast<double>(before), 1e-15);
    // It then swings back to the dead point on the other side and reverses again.
    direction = r.Direction;
    steps = 0;
    while ((r = step(*L, direction)).Outcome == TOutcome::Moved) ASSERT_LT(++steps, 720);
    EXPECT_EQ(r.Outcome, TOutcome::Reversed);
    EXPECT_EQ(r.Direction, 1);
    EXPECT_GT(steps, 10);
}

TEST(GeneralMotion, ReverseLocksWhenBothWaysBind) {
    // 170 degrees either way takes the crank pin out of the coupler's reach.
    for (TBindPolicy policy : {TBindPolicy::Reverse, TBindPolicy::Halt}) {
        auto L = deadPoint(170);
        L->BindPolicy = policy;
        const Snapshot before = snapshot(*L);
        const TStepResult r = step(*L, 1);
        EXPECT_EQ(r.Outcome, policy == TBindPolicy::Reverse ? TOutcome::Locked : TOutcome::Halted);
        EXPECT_EQ(r.Direction, 1);
        EXPECT_EQ(r.BindJoint, "C");
        EXPECT_TRUE(snapshot(*L) == before);
    }
}

TEST(GeneralMotion, GuidedSliderStaysOnItsLine) {
    // Crank A-B, connecting rod B-S, S sliding on the guide through G1 and G2 (drive kind 3), above
    // the crank's pivot; the rod's middle joint M is placed from its two ends.
    TLinkage L;
    L.AddConnection("A", {100, 250}, 0, clRed);
    L.AddConnection("B", {140, 250}, 1, clRed);
    L.AddConnection("G1", {150, 230}, 0, clRed);
    L.AddConnection("G2", {350, 230}, 0, clRed);
    const TFloatPoint s{140 + std::sqrt(120.0L * 120 - 20 * 20), 230};
    L.AddConnection("S", s, 2, clRed);
    L.AddConnection("M", {(140 + s.X) / 2, 240}, 2, clRed);
    L.AddRod("Crk", {100, 250}, {140, 250}, {"A", "B"}, clRed).Force->Kind = 1;
    L.Rods[0]->Force->StepDegrees = 1;
    L.AddRod("Con", {140, 250}, s, {"B", "M", "S"}, clBlue);
    L.AddRod("Gde", {150, 230}, {350, 230}, {"G1", "G2", "S"}, clGreen).Force->Kind = 3;
    L.MotionType = TMotionType::General;
    const TConnection* slider = L.FindConnection("S");
    const TConnection* middle = L.FindConnection("M");
    double minX = 1e9, maxX = -1e9;
    for (int i = 0; i < 720; ++i) {
        ASSERT_EQ(step(L, i < 360 ? 1 : -1).Outcome, TOutcome::Moved);
        EXPECT_NEAR(static_cast<double>(slider->Position.Y), 230, 1e-12);
        EXPECT_NEAR(distance(slider->Position, L.FindConnection("B")->Position), 120, 1e-12);
        EXPECT_NEAR(distance(middle->Position, slider->Position), 60, 1e-12);
        minX = std::min(minX, static_cast<double>(slider->Position.X));
        maxX = std::max(maxX, static_cast<double>(slider->Position.X));
    }
    // The stroke of a slider whose guide passes 20 beside the crank's pivot.
    EXPECT_NEAR(maxX - minX, std::sqrt(25200.0) - std::sqrt(6000.0), 0.02);
    // The guide is drawn between its first two joints.
    EXPECT_TRUE(L.Rods[2]->P2 == L.FindConnection("G2")->Position);
}

TEST(GeneralMotion, PlacementTakesTheFirstWayThatFits) {
    // Crank A-B. C is on the three-joint rod B-C-D with D fixed, and also joined to the fixed E: the
    // rod's offset wins over the two circles and the rod C-E stretches. F dangles on a rod from C alone
    // and stays where it is. The crank's middle joint M turns at its offset.
    TLinkage L;
    L.AddConnection("A", {100, 100}, 0, clRed);
    L.AddConnection("M", {110, 100}, 1, clRed);
    L.AddConnection("B", {120, 100}, 1, clRed);
    L.AddConnection("C", {170, 100}, 1, clRed);
    L.AddConnection("D", {220, 100}, 0, clRed);
    L.AddConnection("E", {170, 150}, 0, clRed);
    L.AddConnection("F", {170, 50}, 1, clRed);
    TRod& crank = L.AddRod("Crk", {100, 100}, {120, 100}, {"A", "M", "B"}, clRed);
    crank.Force->Kind = 1;
    crank.Force->StepDegrees = 90;
    L.AddRod("CE", {170, 100}, {170, 150}, {"C", "E"}, clRed);
    L.AddRod("BCD", {120, 100}, {220, 100}, {"B", "C", "D"}, clRed);
    L.AddRod("CF", {170, 100}, {170, 50}, {"C", "F"}, clRed);
    L.MotionType = TMotionType::General;
    const TMotionPlan a = MakeMotionPlan(L);
    ASSERT_EQ(a.Placements.size(), 3u);
    EXPECT_EQ(jointName(L, a.Placements[2]), "C");
    EXPECT_TRUE(std::holds_alternative<TRigidPoint>(a.Placements[2]));

    ASSERT_EQ(step(L, 1).Outcome, TOutcome::Moved);  // the crank now points down the screen
    EXPECT_NEAR(distance(L.FindConnection("M")->Position, {100, 110}), 0, 1e-15);
    EXPECT_NEAR(distance(L.FindConnection("B")->Position, {100, 120}), 0, 1e-15);
    // C lies on the line from B to D, 50 from B.
    const TFloatPoint b = L.FindConnection("B")->Position, c = L.FindConnection("C")->Position;
    EXPECT_NEAR(distance(b, c), 50, 1e-12);
    EXPECT_NEAR(distance(c, {220, 100}), distance(b, {220, 100}) - 50, 1e-12);
    EXPECT_TRUE(L.FindConnection("F")->Position == (TFloatPoint{170, 50}));
}

TEST(GeneralMotion, DragEndReassemblesFromTheNewShape) {
    auto L = MakeDefaultLinkage();
    L->MotionType = TMotionType::General;
    ASSERT_EQ(step(*L, 1).Outcome, TOutcome::Moved);
    const uint64_t planned = GeneralPlan(*L).ShapeVersion;
    ASSERT_EQ(planned, L->ShapeVersion());
    // Drag the rocker's middle joint 10 pixels nearer the crank and let go.
    const TFloatPoint c = L->FindConnection("Sw3")->Position;
    L->LinkageMouseDown({true, false}, static_cast<int>(std::lrint(c.X)), static_cast<int>(std::lrint(c.Y)));
    L->LinkageMouseMove({true, false}, static_cast<int>(std::lrint(c.X)) - 10, static_cast<int>(std::lrint(c.Y)));
    L->LinkageMouseUp({true, false}, 0, 0);
    EXPECT_NE(L->ShapeVersion(), planned);
    const double coupler = distance(L->FindConnection("Sw2")->Position, L->FindConnection("Sw3")->Position);
    for (int i = 0; i < 360; ++i) ASSERT_EQ(step(*L, 1).Outcome, TOutcome::Moved);
    EXPECT_NEAR(distance(L->FindConnection("Sw2")->Position, L->FindConnection("Sw3")->Position), coupler, 1e-9);
}
