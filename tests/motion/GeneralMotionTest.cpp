// The general motion: its plan (the placements and what they are made of), the steps it makes, and the
// edges where circles and lines just touch. What it does at a bind is the contract in BindPolicyTest.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "motion/GeneralMotion.h"
#include "motion/Motion.h"
#include "samples/FourBarSamples.h"
#include "tests/motion/RigidPairs.h"

namespace {
using TOutcome = TStepResult::TOutcome;

TStepResult step(TLinkage& L, int Direction) {
    TStepOptions o;
    o.Direction = Direction;
    return StepLinkage(L, o);
}

double distance(TFloatPoint A, TFloatPoint B) { return static_cast<double>(PointDistance(A, B)); }

std::string jointName(const TLinkage& L, const TPlacement& P) {
    return L.Connections.Strings(static_cast<int>(PlacedJoint(P)));
}

}  // namespace

TEST(GeneralMotion, WiperMovesAsTheFourBarStagesDoAndComesBack) {
    auto stages = MakeDefaultLinkage();
    auto general = MakeDefaultLinkage();
    general->MotionType = TMotionType::General;
    const std::vector<TFloatPoint> start = JointPositions(*general);
    std::vector<TFloatPoint> stagesPin;
    for (int i = 1; i <= 360; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(step(*stages, 1).Outcome, TOutcome::Moved);
        stagesPin.push_back(stages->FindConnection("Sw2")->Position);
        ASSERT_EQ(step(*general, 1).Outcome, TOutcome::Moved);
        for (int j = 0; j < general->Connections.Count(); ++j) {
            SCOPED_TRACE(general->Connections.Strings(j));
            // The stages round the rocker's remainder to the pixel; the general rods are exact.
            EXPECT_LT(distance(general->Connections.Objects(j)->Position, stages->Connections.Objects(j)->Position),
                      0.5);
        }
    }
    for (int j = 0; j < general->Connections.Count(); ++j)
        EXPECT_LT(distance(general->Connections.Objects(j)->Position, start[j]), 1e-9);
    // Rods are drawn where their joints are.
    for (const auto& r : general->Rods) {
        EXPECT_TRUE(r->P1 == general->FindConnection(r->Connections.front().view())->Position);
        EXPECT_TRUE(r->P2 == general->FindConnection(r->Connections.back().view())->Position);
    }
    // The traced crank pin closed its path after one turn, as under the stages, through the same pixels:
    // where the pin lies on the edge between two pixels (35 cos a at a half pixel), the general crank's
    // angle, kept within one turn, and the stages' round to either side.
    const TConnection* pin = general->FindConnection("Sw2");
    const std::vector<TPoint>& stagesTrace = stages->FindConnection("Sw2")->Trace;
    ASSERT_EQ(pin->Trace.size(), 360u);
    ASSERT_EQ(stagesTrace.size(), 360u);
    const auto onEdge = [](extended V) { return std::fabs(V - std::floor(V) - 0.5L) < 1e-9L; };
    for (size_t i = 0; i < 360; ++i) {
        SCOPED_TRACE(i);
        const TPoint g = pin->Trace[i], s = stagesTrace[i];
        EXPECT_TRUE(g.X == s.X || (onEdge(stagesPin[i].X) && std::abs(g.X - s.X) == 1));
        EXPECT_TRUE(g.Y == s.Y || (onEdge(stagesPin[i].Y) && std::abs(g.Y - s.Y) == 1));
    }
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

// The wiper's plan in the field's words: the crank R0 about Sw1 carries Sw2 35 out; Sw3 is the RRR dyad
// of the coupler from Sw2 and the rocker from Sw4; Sw5 is rigid on the rocker, 150 from Sw4 towards Sw3.
TEST(GeneralMotion, PlanNamesEachPlacementWithItsInputs) {
    auto L = MakeDefaultLinkage();
    const TMotionPlan plan = MakeMotionPlan(*L);
    const auto index = [&](const char* Name) {
        int i = 0;
        EXPECT_TRUE(L->Connections.Find(Name, i)) << Name;
        return static_cast<TJointIndex>(i);
    };
    EXPECT_EQ(plan.ShapeVersion, L->ShapeVersion());
    EXPECT_EQ(plan.JointCount, 5u);
    EXPECT_EQ(plan.RodCount, 3u);
    ASSERT_EQ(plan.Cranks.size(), 1u);
    EXPECT_EQ(plan.Cranks[0].Rod, 0u);
    EXPECT_EQ(plan.Cranks[0].Pivot, index("Sw1"));
    EXPECT_EQ(plan.Cranks[0].StepDegrees, 1);
    EXPECT_EQ(plan.Cranks[0].Rate, 1);
    ASSERT_EQ(plan.Placements.size(), 3u);
    const auto& pin = std::get<TCrankPoint>(plan.Placements[0]);
    EXPECT_EQ(pin.Joint, index("Sw2"));
    EXPECT_EQ(pin.Crank, 0u);
    EXPECT_EQ(pin.Radius, 35);
    const auto& middle = std::get<TRRRDyad>(plan.Placements[1]);
    EXPECT_EQ(middle.Joint, index("Sw3"));
    EXPECT_EQ(middle.A, index("Sw2"));
    EXPECT_EQ(middle.B, index("Sw4"));
    EXPECT_NEAR(static_cast<double>(middle.RadiusA), std::sqrt(22725.0), 1e-12);
    EXPECT_EQ(middle.RadiusB, 50);
    const auto& tip = std::get<TRigidPoint>(plan.Placements[2]);
    EXPECT_EQ(tip.Joint, index("Sw5"));
    EXPECT_EQ(tip.A, index("Sw4"));
    EXPECT_EQ(tip.B, index("Sw3"));
    EXPECT_EQ(tip.Offset, 150);
    ASSERT_EQ(plan.Ends.size(), 3u);
    EXPECT_EQ(plan.Ends[2].Rod, 2u);
    EXPECT_EQ(plan.Ends[2].First, index("Sw4"));
    EXPECT_EQ(plan.Ends[2].Last, index("Sw5"));

    // Evaluating the plan at the crank's next angle gives what a step gives.
    std::vector<TFloatPoint> at;
    ReadPositions(*L, at);
    const std::vector<extended> angles{GeneralCrankAngle(L->Rods[0]->Angle, 1, 1)};
    std::vector<uint8_t> placed(plan.Placements.size());
    EXPECT_EQ(EvaluatePlan(plan, angles, at, placed), kNoBind);
    EXPECT_EQ(placed, (std::vector<uint8_t>{1, 1, 1}));
    L->MotionType = TMotionType::General;
    ASSERT_EQ(step(*L, 1).Outcome, TOutcome::Moved);
    EXPECT_EQ(at, JointPositions(*L));
    EXPECT_EQ(L->Rods[0]->Angle, angles[0]);
}

// Rods find their joints as the joint list does: letter case ignored (ASCII and Latin-1), a name that
// is no joint's left out, a joint whose name is longer than a rod's three bytes never found.
TEST(GeneralMotion, PlanFindsJointsAsTheJointListDoes) {
    TLinkage L;
    for (const char* name : {"a", "AB", "ab1", "\xC9t\xE9", "b\xE0", "Long", "x"})
        L.AddConnection(name, {static_cast<extended>(L.Connections.Count() * 10), 0}, JointKind::Moving, clRed);
    const std::vector<std::vector<TShortName>> rods = {{"A", "ab"},   {"AB1", "\xE9T\xC9"}, {"B\xC0", "lon"},
                                                       {"Long", "x"}, {"zz", "A"},          {"", "Ab"}};
    for (const auto& names : rods) L.AddRod("R", {0, 0}, {1, 0}, names, clRed);
    const TMotionPlan plan = MakeMotionPlan(L);
    ASSERT_EQ(plan.Ends.size(), rods.size());
    const auto expected = [&](const TShortName& Name) {
        int i = 0;
        return L.Connections.Find(Name.view(), i) ? static_cast<TJointIndex>(i) : kNoJoint;
    };
    for (size_t r = 0; r < rods.size(); ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(plan.Ends[r].First, expected(rods[r].front()));
        EXPECT_EQ(plan.Ends[r].Last, expected(rods[r].back()));
    }
    // A few by hand: "\xE9T\xC9" is the joint "\xC9t\xE9"; a rod keeps "Long" as "Lon", no joint's name.
    EXPECT_EQ(plan.Ends[0].Last, expected("AB"));
    EXPECT_NE(plan.Ends[1].Last, kNoJoint);
    EXPECT_EQ(plan.Ends[2].Last, kNoJoint);
    EXPECT_EQ(plan.Ends[3].First, kNoJoint);
    EXPECT_EQ(plan.Ends[5].First, kNoJoint);
}

TEST(GeneralMotion, GuidedSliderStaysOnItsLine) {
    // Crank A-B, connecting rod B-S, S sliding on the guide through G1 and G2 (drive kind 3), above
    // the crank's pivot; the rod's middle joint M is placed from its two ends.
    TLinkage L;
    L.AddConnection("A", {100, 250}, JointKind::Fixed, clRed);
    L.AddConnection("B", {140, 250}, JointKind::Moving, clRed);
    L.AddConnection("G1", {150, 230}, JointKind::Fixed, clRed);
    L.AddConnection("G2", {350, 230}, JointKind::Fixed, clRed);
    const TFloatPoint s{140 + std::sqrt(120.0L * 120 - 20 * 20), 230};
    L.AddConnection("S", s, JointKind::Traced, clRed);
    L.AddConnection("M", {(140 + s.X) / 2, 240}, JointKind::Traced, clRed);
    L.AddRod("Crk", {100, 250}, {140, 250}, {"A", "B"}, clRed, 8, CrankDrive(1));
    L.AddRod("Con", {140, 250}, s, {"B", "M", "S"}, clBlue);
    L.AddRod("Gde", {150, 230}, {350, 230}, {"G1", "G2", "S"}, clGreen, 8, GuideDrive());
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
    L.AddConnection("A", {100, 100}, JointKind::Fixed, clRed);
    L.AddConnection("M", {110, 100}, JointKind::Moving, clRed);
    L.AddConnection("B", {120, 100}, JointKind::Moving, clRed);
    L.AddConnection("C", {170, 100}, JointKind::Moving, clRed);
    L.AddConnection("D", {220, 100}, JointKind::Fixed, clRed);
    L.AddConnection("E", {170, 150}, JointKind::Fixed, clRed);
    L.AddConnection("F", {170, 50}, JointKind::Moving, clRed);
    L.AddRod("Crk", {100, 100}, {120, 100}, {"A", "M", "B"}, clRed, 8, CrankDrive(90));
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

namespace {
// A four-bar of the given lengths: crank A-B about A (100, 200), the ground A-D along x, coupler B-C
// and rocker D-C; the crank at Degrees with one step a degree. General motion, Halt.
struct FourBar {
    extended Ground, Crank, Coupler, Rocker;
};
std::unique_ptr<TLinkage> fourBar(const FourBar& F, extended Degrees) {
    auto L = std::make_unique<TLinkage>();
    const TFloatPoint a{100, 200}, d{100 + F.Ground, 200};
    const extended t = DegreesToRadians(Degrees);
    const TFloatPoint b{a.X + F.Crank * std::cos(t), a.Y + F.Crank * std::sin(t)};
    TFloatPoint c, other;
    EXPECT_TRUE(IntersectCircles({b.X, b.Y, F.Coupler}, {d.X, d.Y, F.Rocker}, c, other));
    L->AddConnection("A", a, JointKind::Fixed, clRed);
    L->AddConnection("B", b, JointKind::Moving, clRed);
    L->AddConnection("C", c, JointKind::Traced, clRed);
    L->AddConnection("D", d, JointKind::Fixed, clRed);
    L->AddRod("Crk", a, b, {"A", "B"}, clRed, 8, CrankDrive(1));
    L->AddRod("Cpl", b, c, {"B", "C"}, clBlue);
    L->AddRod("Rck", d, c, {"D", "C"}, clGreen);
    L->MotionType = TMotionType::General;
    L->BindPolicy = TBindPolicy::Halt;
    return L;
}

// s + l = p + q: the change-point four-bar (ground 4, crank 1, coupler 3, rocker 2) and a parallelogram,
// 40 px a unit. At crank 180 degrees both fold flat: coupler and rocker in line.
const FourBar kChangePoint{160, 40, 120, 80};
const FourBar kParallelogram{120, 40, 120, 40};

// A crank (A, 40 long) and a coupler 160 long to a slider S on a level guide 120 below the crank's
// pivot: at crank 270 degrees (straight up the screen) the coupler stands square to the guide and just
// reaches it.
std::unique_ptr<TLinkage> offsetSlider(extended Degrees) {
    auto L = std::make_unique<TLinkage>();
    const TFloatPoint a{100, 200}, g1{0, 320}, g2{400, 320};
    const extended t = DegreesToRadians(Degrees);
    const TFloatPoint b{a.X + 40 * std::cos(t), a.Y + 40 * std::sin(t)};
    const TFloatPoint s{b.X + std::sqrt(160 * 160 - (320 - b.Y) * (320 - b.Y)), 320};
    L->AddConnection("A", a, JointKind::Fixed, clRed);
    L->AddConnection("B", b, JointKind::Moving, clRed);
    L->AddConnection("S", s, JointKind::Traced, clRed);
    L->AddConnection("G1", g1, JointKind::Fixed, clRed);
    L->AddConnection("G2", g2, JointKind::Fixed, clRed);
    L->AddRod("Crk", a, b, {"A", "B"}, clRed, 8, CrankDrive(1));
    L->AddRod("Con", b, s, {"B", "S"}, clBlue);
    L->AddRod("Gde", g1, g2, {"G1", "G2", "S"}, clGreen, 8, GuideDrive());
    L->MotionType = TMotionType::General;
    L->BindPolicy = TBindPolicy::Halt;
    return L;
}

// A joint X at P held by rods to the fixed joints P1 and P2, beside a crank of its own so that the
// linkage steps. General motion, Halt.
std::unique_ptr<TLinkage> heldBetween(TFloatPoint P1, TFloatPoint P2, TFloatPoint P) {
    auto L = std::make_unique<TLinkage>();
    L->AddConnection("P1", P1, JointKind::Fixed, clRed);
    L->AddConnection("P2", P2, JointKind::Fixed, clRed);
    L->AddConnection("X", P, JointKind::Moving, clRed);
    L->AddConnection("E", {300, 300}, JointKind::Fixed, clRed);
    L->AddConnection("F", {310, 300}, JointKind::Moving, clRed);
    L->AddRod("R1", P1, P, {"P1", "X"}, clRed);
    L->AddRod("R2", P2, P, {"P2", "X"}, clRed);
    L->AddRod("Crk", {300, 300}, {310, 300}, {"E", "F"}, clRed, 8, CrankDrive(1));
    L->MotionType = TMotionType::General;
    L->BindPolicy = TBindPolicy::Halt;
    return L;
}

}  // namespace

// Circles that touch, and a guide's line that touches its circle, meet at the touching point: the step
// that reaches a toggle position is taken.
TEST(GeneralMotion, TouchingCirclesAndLinesMeet) {
    struct Case {
        const char* Name;
        std::unique_ptr<TLinkage> (*Make)();
        const char* Joint;
        TFloatPoint At;
    };
    const Case cases[] = {
        {"change point at 180", [] { return fourBar(kChangePoint, 179); }, "C", {180, 200}},
        {"parallelogram at 180", [] { return fourBar(kParallelogram, 179); }, "C", {180, 200}},
        {"offset slider square to its guide", [] { return offsetSlider(269); }, "S", {100, 320}},
        {"circles touching outside",
         [] {
             return heldBetween({-30, 0}, {30, 0}, {0, 0});
         },
         "X",
         {0, 0}},
        {"circles touching inside",
         [] {
             return heldBetween({0, 0}, {60, 0}, {90, 0});
         },
         "X",
         {90, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto L = c.Make();
        const TStepResult r = step(*L, 1);
        EXPECT_EQ(r.Outcome, TOutcome::Moved) << r.BindJoint;
        EXPECT_LT(distance(L->FindConnection(c.Joint)->Position, c.At), 1e-9);
    }
}

// Through their toggle positions and on round, both ways, every rod keeping its length.
TEST(GeneralMotion, ChangePointLinkagesTurnFullyBothWays) {
    struct Case {
        const char* Name;
        std::unique_ptr<TLinkage> L;
    };
    Case cases[] = {{"change point", fourBar(kChangePoint, 30)},
                    {"parallelogram", fourBar(kParallelogram, 30)},
                    {"offset slider", offsetSlider(30)}};
    for (Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::vector<TRigidPair> pairs = RigidPairs(*c.L);
        for (int i = 0; i < 720; ++i) {
            const TStepResult r = step(*c.L, i < 360 ? 1 : -1);
            ASSERT_EQ(r.Outcome, TOutcome::Moved) << "step " << i << ", " << r.BindJoint;
            for (const TRigidPair& p : pairs)
                ASSERT_NEAR(static_cast<double>(PointDistance(p.A->Position, p.B->Position)),
                            static_cast<double>(p.Distance), 1e-9)
                    << "step " << i << ", " << p.A->Name << "-" << p.B->Name;
        }
    }
    // The slider stays on its guide.
    auto slider = offsetSlider(30);
    for (int i = 0; i < 360; ++i) {
        ASSERT_EQ(step(*slider, 1).Outcome, TOutcome::Moved);
        ASSERT_NEAR(static_cast<double>(slider->FindConnection("S")->Position.Y), 320, 1e-12);
    }
}

// A crank too long for its coupler still binds where it did: 85 steps out from its start either way,
// under every policy (Stretch leaves the coupler joint there).
TEST(GeneralMotion, AGenuineMissStillBinds) {
    for (TBindPolicy policy : {TBindPolicy::Stretch, TBindPolicy::Halt, TBindPolicy::Reverse}) {
        for (int direction : {+1, -1}) {
            SCOPED_TRACE(testing::Message() << static_cast<int>(policy) << " " << direction);
            auto L = MakeDeadPoint();
            L->MotionType = TMotionType::General;
            L->BindPolicy = policy;
            const TConnection* c = L->FindConnection("C");
            int bound = 0;
            for (int i = 1; i <= 360 && !bound; ++i) {
                const TFloatPoint before = c->Position;
                const TStepResult r = step(*L, direction);
                if (r.Outcome != TOutcome::Moved || c->Position == before) bound = i;
            }
            EXPECT_EQ(bound, 85);
        }
    }
}

// The crank's angle stays within one turn both ways, so that a run stores the same angle for the same
// position whichever way it came.
TEST(GeneralMotion, CrankAngleStaysWithinOneTurn) {
    auto backwards = MakeDefaultLinkage();
    backwards->MotionType = TMotionType::General;
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(step(*backwards, -1).Outcome, TOutcome::Moved);
        ASSERT_GE(backwards->Rods[0]->Angle, 0);
        ASSERT_LT(backwards->Rods[0]->Angle, 2 * Pi);
    }
    for (int forward : {100, 270}) {
        SCOPED_TRACE(forward);
        auto ahead = MakeDefaultLinkage();
        auto behind = MakeDefaultLinkage();
        ahead->MotionType = behind->MotionType = TMotionType::General;
        for (int i = 0; i < forward; ++i) ASSERT_EQ(step(*ahead, 1).Outcome, TOutcome::Moved);
        for (int i = 0; i < 360 - forward; ++i) ASSERT_EQ(step(*behind, -1).Outcome, TOutcome::Moved);
        const std::vector<TFloatPoint> a = JointPositions(*ahead), b = JointPositions(*behind);
        for (size_t j = 0; j < a.size(); ++j) EXPECT_LT(distance(a[j], b[j]), 1e-9);
        EXPECT_NEAR(static_cast<double>(ahead->Rods[0]->Angle), static_cast<double>(behind->Rods[0]->Angle), 1e-12);
    }
}

TEST(GeneralCrankAngle, ReducesIntoOneTurnEitherWay) {
    const extended degree = DegreesToRadians(1);
    EXPECT_EQ(GeneralCrankAngle(0, 1, 1), degree);
    EXPECT_EQ(GeneralCrankAngle(degree, -1, 1), 0);
    EXPECT_NEAR(static_cast<double>(GeneralCrankAngle(0, -1, 1)), static_cast<double>(2 * Pi - degree), 1e-18);
    EXPECT_NEAR(static_cast<double>(GeneralCrankAngle(2 * Pi - degree, 1, 1)), 0, 1e-18);
    EXPECT_NEAR(static_cast<double>(GeneralCrankAngle(0, 1, 725)), static_cast<double>(5 * degree), 1e-15);
    EXPECT_NEAR(static_cast<double>(GeneralCrankAngle(-Pi / 2, -1, 720)), static_cast<double>(3 * Pi / 2), 1e-15);
    const extended tiny = GeneralCrankAngle(-1e-30L, 1, 0);
    EXPECT_GE(tiny, 0);
    EXPECT_LT(tiny, 2 * Pi);
    // The four-bar stages reduce only upwards.
    EXPECT_LT(StagesCrankAngle(0, -1, 1), 0);
    EXPECT_NEAR(static_cast<double>(StagesCrankAngle(2 * Pi, 1, 1)), static_cast<double>(degree), 1e-18);
}
