#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "motion/Motion.h"

namespace {
constexpr double kThreeDecimals = 0.0005;

struct JointAt {
    const char* name;
    double x, y;
};
struct After {
    int steps;
    std::vector<JointAt> joints;
};

// Runs the default linkage Steps times in Direction and returns it.
std::unique_ptr<TLinkage> runDefault(int Steps, int Direction, std::vector<std::string>* Messages = nullptr) {
    auto lk = MakeDefaultLinkage();
    for (int i = 0; i < Steps; ++i)
        StepMotion(*lk, Direction, [&](const std::string& m) {
            if (Messages) Messages->push_back(m);
        });
    return lk;
}

void expectJoints(const TLinkage& lk, const std::vector<JointAt>& joints) {
    for (const JointAt& j : joints) {
        SCOPED_TRACE(j.name);
        const TConnection* c = lk.FindConnection(j.name);
        ASSERT_NE(c, nullptr);
        EXPECT_NEAR(static_cast<double>(c->Position.X), j.x, kThreeDecimals);
        EXPECT_NEAR(static_cast<double>(c->Position.Y), j.y, kThreeDecimals);
    }
}

double angle(const TLinkage& lk) { return static_cast<double>(lk.Rods[0]->Angle); }
}  // namespace

TEST(SignOf, ZeroCountsAsForwards) {
    EXPECT_EQ(SignOf(-100), -1);
    EXPECT_EQ(SignOf(-1), -1);
    EXPECT_EQ(SignOf(0), 1);
    EXPECT_EQ(SignOf(80), 1);
}

TEST(StepMotion, DefaultLinkageForwards) {
    const After figures[] = {
        {1, {{"Sw2", 100.611, 315.005}, {"Sw3", 250.611, 300.004}, {"Sw5", 251.832, 200.011}}},
        {2, {{"Sw2", 101.221, 315.021}, {"Sw3", 251.221, 300.015}, {"Sw5", 253.663, 200.045}}},
        {90, {{"Sw2", 135, 350}, {"Sw3", 280.435, 310.330}, {"Sw5", 341.304, 230.989}}},
        {360, {{"Sw1", 100, 350}, {"Sw2", 100, 315}, {"Sw3", 250, 300}, {"Sw4", 250, 350}, {"Sw5", 250, 200}}},
    };
    for (const After& f : figures) {
        SCOPED_TRACE(f.steps);
        auto lk = runDefault(f.steps, +1);
        expectJoints(*lk, f.joints);
    }
    EXPECT_NEAR(angle(*runDefault(1, +1)), -1.553343, 1e-6);
    EXPECT_NEAR(angle(*runDefault(90, +1)), 0, 1e-6);
    // Past 2*pi the angle is reduced once: after 451 steps it is one degree.
    EXPECT_NEAR(angle(*runDefault(451, +1)), 0.017453, 1e-6);
}

TEST(StepMotion, DefaultLinkageBackwards) {
    auto lk = runDefault(1, -1);
    expectJoints(*lk, {{"Sw2", 99.389, 315.005}, {"Sw3", 249.389, 300.004}, {"Sw5", 248.167, 200.011}});
    // No reduction below zero: the angle keeps falling.
    EXPECT_NEAR(angle(*runDefault(360, -1)), -7.853982, 1e-6);
}

TEST(StepMotion, TraceOfTheCrankPinClosesDuringStep362) {
    for (int direction : {+1, -1}) {
        SCOPED_TRACE(direction);
        auto lk = MakeDefaultLinkage();
        const TConnection* sw2 = lk->FindConnection("Sw2");
        for (int i = 0; i < 361; ++i) StepMotion(*lk, direction);
        EXPECT_FALSE(sw2->TraceClosed);
        StepMotion(*lk, direction);
        EXPECT_TRUE(sw2->TraceClosed);
        ASSERT_EQ(sw2->Trace.size(), 361u);
        const TPoint first = direction > 0 ? TPoint{101, 315} : TPoint{99, 315};
        EXPECT_EQ(sw2->Trace[0], first);
        EXPECT_EQ(sw2->Trace[1], first);
        for (int i = 0; i < 10; ++i) StepMotion(*lk, direction);
        EXPECT_EQ(sw2->Trace.size(), 361u);  // closed: nothing more is recorded
    }
}

TEST(StepMotion, TracesEveryPlacedJoint) {
    auto lk = MakeDefaultLinkage();
    for (const char* name : {"Sw1", "Sw3", "Sw4", "Sw5"}) lk->FindConnection(name)->Kind = 2;
    StepMotion(*lk, +1);
    // The crank pin, the coupler's far joint and the rocker's tip are placed and recorded; the pivots are not.
    EXPECT_EQ(lk->FindConnection("Sw2")->Trace.size(), 1u);
    EXPECT_EQ(lk->FindConnection("Sw3")->Trace.size(), 1u);
    EXPECT_EQ(lk->FindConnection("Sw5")->Trace.size(), 1u);
    EXPECT_TRUE(lk->FindConnection("Sw1")->Trace.empty());
    EXPECT_TRUE(lk->FindConnection("Sw4")->Trace.empty());
}

TEST(StepMotion, RockerEndLiesTheRoundedRemainderBeyondItsMiddleJoint) {
    auto lk = runDefault(90, +1);
    const TRod& rocker = *lk->Rods[2];
    const TFloatPoint sw3 = lk->FindConnection("Sw3")->Position;
    const extended beyond = PointDistance(sw3, rocker.P2);
    EXPECT_NEAR(static_cast<double>(beyond), 100.0, 1e-9);  // Round(150 - 50) = 100 exactly
    EXPECT_EQ(lk->Rods[2]->Length, 150);                    // lengths are not changed by motion
    EXPECT_EQ(rocker.P2, lk->FindConnection("Sw5")->Position);
}

TEST(StepMotion, RockerRemainderIsRoundedHalvesToEven) {
    // The coupler is too long to meet the rocker's circle, so the middle joint Sw3 stays at (250, 300),
    // exactly 50 above the pivot Sw4: the rocker's tip lies Round(Length - 50) above Sw3.
    struct Case {
        extended rockerLength;
        double tipY;
    };
    const Case cases[] = {{150.3L, 200}, {150.7L, 199}, {152.5L, 198}, {153.5L, 196}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<double>(c.rockerLength));
        auto lk = MakeDefaultLinkage();
        lk->Rods[1]->Length = 1000;
        lk->Rods[2]->Length = c.rockerLength;
        StepMotion(*lk, +1);
        ASSERT_EQ(lk->FindConnection("Sw3")->Position, (TFloatPoint{250, 300}));
        expectJoints(*lk, {{"Sw5", 250, c.tipY}});
    }
}

TEST(StepMotion, StoredEndsThatLieOffTheirJoints) {
    // The crank turns about its stored P1 (10, 0), not its first joint A; the coupler's far joint keeps its
    // distance from the rocker's stored P1 (8, 0), not from the rocker's first joint D, which the rocker
    // takes as its pivot only after.
    TLinkage lk;
    lk.AddConnection("A", {0, 0}, 0, 0);
    lk.AddConnection("B", {10, 10}, 1, 0);
    lk.AddConnection("C", {8, 5}, 1, 0);
    lk.AddConnection("D", {4, 1}, 0, 0);
    lk.AddConnection("E", {8, 6}, 1, 0);
    lk.AddRod("R0", {10, 0}, {10, 10}, {"A", "B"}, 0, 8, CrankDrive(90));  // angle pi/2, length 10
    lk.AddRod("R1", {8, 0}, {8, 5}, {"B", "C"}, 0);                        // length 5
    lk.AddRod("R2", {8, 0}, {8, 6}, {"D", "C", "E"}, 0);                   // length 6
    StepMotion(lk, +1);
    // Stage 0: angle pi, B = (10, 0) + 10 (cos pi, sin pi) = (0, 0).
    // Stage 1: circles about B of radius 5 and about (8, 0) of radius |(8, 0) - (8, 5)| = 5 meet at (4, -3).
    // Stage 2: from D (4, 1) through C (4, -3), 4 away, the tip lies Round(6 - 4) = 2 further: (4, -5).
    expectJoints(lk, {{"A", 0, 0}, {"B", 0, 0}, {"C", 4, -3}, {"D", 4, 1}, {"E", 4, -5}});
    EXPECT_EQ(lk.Rods[0]->P1, (TFloatPoint{10, 0}));
    EXPECT_EQ(lk.Rods[2]->P1, (TFloatPoint{4, 1}));
}

namespace {
// The default linkage with a closing chain: rod 3 from the wiper tip, rod 4 from a new pivot, closing at "C".
std::unique_ptr<TLinkage> withChain() {
    auto lk = MakeDefaultLinkage();
    lk->AddConnection("P", {330, 250}, 0, 0);
    lk->AddConnection("C", {300, 200}, 2, 0);
    lk->AddRod("R3", {250, 200}, {300, 200}, {"Sw5", "C"}, 0);
    lk->AddRod("R4", {330, 250}, {300, 200}, {"P", "C"}, 0);
    return lk;
}
}  // namespace

TEST(StepMotion, ClosingChainMovesTheSecondJointOfRod4) {
    auto lk = withChain();
    const TFloatPoint c0 = lk->FindConnection("C")->Position;
    StepMotion(*lk, +1);
    const TConnection* c = lk->FindConnection("C");
    EXPECT_NE(c->Position, c0);
    EXPECT_EQ(c->Trace.size(), 1u);
    const TRod& r3 = *lk->Rods[3];
    const TRod& r4 = *lk->Rods[4];
    EXPECT_EQ(r3.P1, lk->FindConnection("Sw5")->Position);
    EXPECT_EQ(r3.P2, c->Position);
    EXPECT_EQ(r4.P2, c->Position);
    EXPECT_NEAR(static_cast<double>(PointDistance(r3.P1, c->Position)), static_cast<double>(r3.Length), 1e-9);
    EXPECT_NEAR(static_cast<double>(PointDistance(r4.P1, c->Position)), static_cast<double>(r4.Length), 1e-9);
}

TEST(StepMotion, ClosingChainMovesOnlyRod4sJoint) {
    // Rod 3 ends at "D", rod 4 at "C": only "C" is placed, "D" stays.
    auto lk = MakeDefaultLinkage();
    lk->AddConnection("P", {330, 250}, 0, 0);
    lk->AddConnection("C", {300, 200}, 1, 0);
    lk->AddConnection("D", {300, 200}, 1, 0);
    lk->AddRod("R3", {250, 200}, {300, 200}, {"Sw5", "D"}, 0);
    lk->AddRod("R4", {330, 250}, {300, 200}, {"P", "C"}, 0);
    StepMotion(*lk, +1);
    EXPECT_EQ(lk->FindConnection("D")->Position, (TFloatPoint{300, 200}));
    EXPECT_NE(lk->FindConnection("C")->Position, (TFloatPoint{300, 200}));
    EXPECT_EQ(lk->Rods[3]->P2, lk->FindConnection("C")->Position);
}

TEST(StepMotion, UnknownArrangementsSayWhatTheyCannotDo) {
    struct Case {
        const char* what;
        int rodToCut;
        size_t keepNames;
        int messages;
    };
    const Case cases[] = {
        {"rocker with two names", 2, 2, 1},
        {"rocker without names", 2, 0, 1},
        {"chain rod with three names", 3, 3, 1},
        {"chain rod with one name", 3, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto lk = withChain();
        if (c.rodToCut == 3) lk->Rods[3]->Connections = {"Sw5", "C", "P"};
        auto& names = lk->Rods[c.rodToCut]->Connections;
        names.resize(std::min(names.size(), c.keepNames));
        std::vector<std::string> messages;
        StepMotion(*lk, +1, [&](const std::string& m) { messages.push_back(m); });
        ASSERT_EQ(messages.size(), static_cast<size_t>(c.messages));
        EXPECT_EQ(messages[0], "???");
    }
}

TEST(StepMotion, CouplerStaysWhenTheCirclesDoNotMeet) {
    auto lk = MakeDefaultLinkage();
    lk->Rods[1]->Length = 1000;  // far too long to meet the rocker's circle
    const TFloatPoint sw3 = lk->FindConnection("Sw3")->Position;
    StepMotion(*lk, +1);
    EXPECT_EQ(lk->FindConnection("Sw3")->Position, sw3);
    EXPECT_EQ(lk->Rods[1]->P2, sw3);
    EXPECT_EQ(lk->Rods[1]->P1, lk->FindConnection("Sw2")->Position);  // stretched from the new crank pin
}

TEST(StepMotion, IncompleteLinkagesNeverFail) {
    // Each arrangement must step without failure; what can be placed is placed, the rest is skipped.
    struct Case {
        const char* what;
        void (*edit)(TLinkage&);
    };
    const Case cases[] = {
        {"no rods", [](TLinkage& lk) { lk.Rods.clear(); }},
        {"one rod", [](TLinkage& lk) { lk.Rods.resize(1); }},
        {"two rods", [](TLinkage& lk) { lk.Rods.resize(2); }},
        {"four rods",
         [](TLinkage& lk) {
             lk.AddRod("R3", {250, 200}, {100, 350}, {"Sw5", "Sw1"}, 0);
         }},
        {"rod 4 with one name",
         [](TLinkage& lk) {
             lk.AddRod("R3", {250, 200}, {100, 350}, {"Sw5", "Sw1"}, 0);
             lk.AddRod("R4", {250, 350}, {100, 350}, {"Sw4"}, 0);
         }},
        {"rod 4 without names",
         [](TLinkage& lk) {
             lk.AddRod("R3", {250, 200}, {100, 350}, {"Sw5", "Sw1"}, 0);
             lk.AddRod("R4", {250, 350}, {100, 350}, {}, 0);
         }},
        {"crank without names", [](TLinkage& lk) { lk.Rods[0]->Connections.clear(); }},
        {"coupler without names", [](TLinkage& lk) { lk.Rods[1]->Connections.clear(); }},
        {"names that do not resolve",
         [](TLinkage& lk) {
             for (auto& rod : lk.Rods)
                 for (auto& n : rod->Connections) n = TShortName("zz" + n.str().substr(2));
         }},
        {"no joints at all", [](TLinkage& lk) { lk.Connections.Clear(); }},
        {"rocker's middle joint missing", [](TLinkage& lk) { lk.Rods[2]->Connections[1] = "Qx"; }},
        {"zero step", [](TLinkage& lk) { lk.Rods[0]->Force->StepDegrees = 0; }},
        {"more than five rods",
         [](TLinkage& lk) {
             for (int i = 0; i < 3; ++i) lk.AddRod("R3", {250, 200}, {100, 350}, {"Sw5", "Sw1"}, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto lk = MakeDefaultLinkage();
        c.edit(*lk);
        std::vector<std::string> messages;
        for (int i = 0; i < 400; ++i)
            StepMotion(*lk, i < 200 ? 1 : -1, [&](const std::string& m) { messages.push_back(m); });
        for (int i = 0; i < lk->Connections.Count(); ++i) {
            const TConnection* j = lk->Connections.Objects(i);
            EXPECT_TRUE(std::isfinite(j->Position.X) && std::isfinite(j->Position.Y)) << j->Name;
        }
    }
}

TEST(StepMotion, RodsAfterTheFifthNeverMove) {
    auto lk = withChain();
    TRod& extra = lk->AddRod("R5", {1, 2}, {3, 4}, {"Sw1", "Sw5"}, 0);
    for (int i = 0; i < 30; ++i) StepMotion(*lk, +1);
    EXPECT_EQ(extra.P1, (TFloatPoint{1, 2}));
    EXPECT_EQ(extra.P2, (TFloatPoint{3, 4}));
}

TEST(CrankDriven, OnlyWithADriveOfKindOne) {
    auto lk = MakeDefaultLinkage();
    EXPECT_TRUE(CrankDriven(*lk));
    for (uint8_t kind : {0, 2, 255}) {
        lk->Rods[0]->Force->Kind = kind;
        EXPECT_FALSE(CrankDriven(*lk)) << int(kind);
    }
    lk->Rods.clear();
    EXPECT_FALSE(CrankDriven(*lk));
}

#include "samples/FourBarSamples.h"
#include "samples/GeneralSamples.h"

// The four-bar stages take the arrangements they move (the default linkage and every four-bar sample) and
// refuse the others, saying which rod breaks the arrangement.
TEST(FourBarStagesRefusal, TakesTheirArrangementsAndNamesTheRodThatBreaksOne) {
    for (const auto& Make : {MakeDefaultLinkage, MakeCrankRocker, MakeClosingChain, MakeDeadPoint, MakeRocking})
        EXPECT_EQ(FourBarStagesRefusal(*Make()), "");
    // A crank and rocker built by hand: the rocker names two joints, so the stages would say "???".
    auto byHand = MakeCrankRocker();
    byHand->Rods[2]->Connections.pop_back();
    struct Case {
        const char* What;
        std::unique_ptr<TLinkage> Linkage;
        const char* Reason;
    };
    auto noCrank = MakeDefaultLinkage();
    noCrank->Rods[0]->Force->Kind = DriveKind::None;
    auto loose = MakeDefaultLinkage();
    std::swap(loose->Rods[1]->Connections.front(), loose->Rods[1]->Connections.back());
    Case cases[] = {
        {"no rods", std::make_unique<TLinkage>(), "it has no rods"},
        {"no crank", std::move(noCrank), "rod 0 (R0) is no crank"},
        {"a two-joint rocker", std::move(byHand), "rod 2 (Rck), the rocker, needs three joints"},
        {"a coupler off the crank pin", std::move(loose), "rod 1 (R1), the coupler, must start at the crank's last"},
        {"Jansen's leg", MakeJansenLeg(), "they move rods 0 to 4 only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const std::string why = FourBarStagesRefusal(*c.Linkage);
        EXPECT_EQ(why.rfind("The four-bar stages cannot move this linkage: ", 0), 0u) << why;
        EXPECT_NE(why.find(c.Reason), std::string::npos) << why;
    }
}
