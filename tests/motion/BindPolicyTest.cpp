// What the run loop's step does at a bind under each policy, and the bound that keeps traces finite.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "motion/Motion.h"
#include "samples/FourBarSamples.h"

namespace {
using TOutcome = TStepResult::TOutcome;

/// The dead-point sample: a crank (A-B, 80 long) too long for its coupler (B-C, 120) and rocker (D-C, 70):
/// beyond about +-68 degrees from its start the coupler cannot reach. B and C are traced.
std::unique_ptr<TLinkage> deadPoint() { return MakeDeadPoint(); }

/// Every value a step can change, as bytes: rods' ends, angles and lengths; joints' positions and traces.
std::string stateOf(const TLinkage& L) {
    std::string s;
    // The x87 format's padding bytes carry no value.
    const size_t realBytes = LDBL_MANT_DIG == 64 ? 10 : sizeof(extended);
    auto real = [&](extended v) { s.append(reinterpret_cast<const char*>(&v), realBytes); };
    auto point = [&](TFloatPoint p) { real(p.X), real(p.Y); };
    auto pixel = [&](TPoint p) { s += std::to_string(p.X) + "," + std::to_string(p.Y) + ";"; };
    for (const auto& r : L.Rods) point(r->P1), point(r->P2), real(r->Angle), real(r->Length);
    for (int i = 0; i < L.Connections.Count(); ++i) {
        const TConnection& c = *L.Connections.Objects(i);
        point(c.Position);
        pixel(c.LastPixel), pixel(c.PrevPixel);
        s += c.TraceClosed ? "closed" : "open";
        for (const TPoint& p : c.Trace) pixel(p);
        s += "|";
    }
    return s;
}

TStepResult step(TLinkage& L, int Direction, std::vector<std::string>* Messages = nullptr) {
    TStepOptions o;
    o.Direction = Direction;
    if (Messages) o.ShowMessage = [Messages](const std::string& m) { Messages->push_back(m); };
    return StepLinkage(L, o);
}

double degrees(extended Radians) { return static_cast<double>(Radians * 180 / Pi); }
}  // namespace

// The default linkage never binds: every policy gives the stretching step's figures exactly.
TEST(BindPolicy, DefaultLinkageMovesAlikeUnderEveryPolicy) {
    for (TBindPolicy policy : {TBindPolicy::Stretch, TBindPolicy::Halt, TBindPolicy::Reverse}) {
        SCOPED_TRACE(static_cast<int>(policy));
        for (int direction : {+1, -1}) {
            auto stepped = MakeDefaultLinkage();
            auto reference = MakeDefaultLinkage();
            stepped->BindPolicy = policy;
            for (int i = 0; i < 362; ++i) {
                const TStepResult r = step(*stepped, direction);
                ASSERT_EQ(r.Outcome, TOutcome::Moved);
                ASSERT_EQ(r.Direction, direction);
                StepMotion(*reference, direction);
            }
            EXPECT_EQ(stateOf(*stepped), stateOf(*reference));
            const TConnection* sw2 = stepped->FindConnection("Sw2");
            EXPECT_TRUE(sw2->TraceClosed);
            EXPECT_EQ(sw2->Trace.size(), 361u);
        }
    }
}

TEST(BindPolicy, StretchIsTheStepMotionThroughTheDeadPoints) {
    auto stepped = deadPoint();
    auto reference = deadPoint();
    for (int i = 0; i < 400; ++i) {
        ASSERT_EQ(step(*stepped, +1).Outcome, TOutcome::Moved);
        StepMotion(*reference, +1);
    }
    EXPECT_EQ(stateOf(*stepped), stateOf(*reference));
}

TEST(BindPolicy, HaltRefusesTheBindingStepExactlyAndSaysWhere) {
    for (int direction : {+1, -1}) {
        SCOPED_TRACE(direction);
        auto L = deadPoint();
        L->BindPolicy = TBindPolicy::Halt;
        int moved = 0;
        TStepResult r;
        std::string before;
        while (moved < 400) {
            before = stateOf(*L);
            r = step(*L, direction);
            if (r.Outcome != TOutcome::Moved) break;
            ++moved;
        }
        ASSERT_EQ(r.Outcome, TOutcome::Halted);
        EXPECT_EQ(stateOf(*L), before);
        EXPECT_EQ(r.Direction, direction);
        EXPECT_EQ(r.BindJoint, "C");
        // The crank would have stood one step further than it does.
        EXPECT_NEAR(degrees(r.BindAngle), direction * (moved + 1), 1e-9);
        EXPECT_GT(moved, 30);
        // Asked again, it refuses again, and the other way it moves.
        EXPECT_EQ(step(*L, direction).Outcome, TOutcome::Halted);
        EXPECT_EQ(stateOf(*L), before);
        EXPECT_EQ(step(*L, -direction).Outcome, TOutcome::Moved);
    }
}

TEST(BindPolicy, ReverseRocksBetweenTheTwoBindAngles) {
    auto L = deadPoint();
    L->BindPolicy = TBindPolicy::Reverse;
    int direction = +1;
    std::vector<double> bindAngles;
    const TConnection* B = L->FindConnection("B");
    const TConnection* C = L->FindConnection("C");
    size_t closedAfter = 0;
    int steps = 0;
    while (bindAngles.size() < 20) {
        const TStepResult r = step(*L, direction);
        ++steps;
        ASSERT_NE(r.Outcome, TOutcome::Locked);
        if (r.Outcome == TOutcome::Reversed) {
            EXPECT_EQ(r.Direction, -direction);
            EXPECT_EQ(r.BindJoint, "C");
            bindAngles.push_back(degrees(r.BindAngle));
        } else {
            EXPECT_EQ(r.Direction, direction);
        }
        direction = r.Direction;
        if (bindAngles.size() >= 2) {
            // Strictly between the two angles at which it binds.
            EXPECT_LT(degrees(L->Rods[0]->Angle), bindAngles[0]);
            EXPECT_GT(degrees(L->Rods[0]->Angle), bindAngles[1]);
        }
        // The coupler never stretches.
        ASSERT_NEAR(static_cast<double>(PointDistance(B->Position, C->Position)), 120, 1e-6);
        if (!closedAfter && C->TraceClosed) closedAfter = static_cast<size_t>(steps);
    }
    // Ten whole cycles, every bind at one of the same two angles.
    for (size_t i = 0; i < bindAngles.size(); ++i) EXPECT_NEAR(bindAngles[i], bindAngles[i % 2], 1e-9) << i;
    EXPECT_GT(bindAngles[0], 0);
    EXPECT_LT(bindAngles[1], 0);
    // One cycle: from the start out to the forward bind, back to the other and forth to the start again.
    // The traces close by the return to their first two samples, each having recorded the cycle once.
    const int cycle = 2 * static_cast<int>(std::lrint(bindAngles[0] - bindAngles[1] - 2));
    for (const TConnection* J : {B, C}) {
        EXPECT_TRUE(J->TraceClosed) << J->Name;
        EXPECT_EQ(J->Trace.size(), static_cast<size_t>(cycle) + 1) << J->Name;
    }
    EXPECT_EQ(closedAfter, C->Trace.size() + 1);
}

TEST(BindPolicy, ALinkageThatBindsBothWaysIsLocked) {
    for (TBindPolicy policy : {TBindPolicy::Halt, TBindPolicy::Reverse}) {
        auto L = deadPoint();
        L->BindPolicy = policy;
        L->Rods[1]->Length = 10;  // a coupler that reaches nowhere
        const std::string before = stateOf(*L);
        const TStepResult r = step(*L, -1);
        EXPECT_EQ(r.Outcome, policy == TBindPolicy::Halt ? TOutcome::Halted : TOutcome::Locked);
        EXPECT_EQ(r.Direction, -1);
        EXPECT_EQ(r.BindJoint, "C");
        EXPECT_NEAR(degrees(r.BindAngle), -1, 1e-9);
        EXPECT_EQ(stateOf(*L), before);
    }
}

// Only the step that is kept sends its "???": a refused step sends nothing, a reversed step once.
TEST(BindPolicy, MessagesOfARefusedStepAreNotSent) {
    for (TBindPolicy policy : {TBindPolicy::Halt, TBindPolicy::Reverse}) {
        SCOPED_TRACE(static_cast<int>(policy));
        auto L = deadPoint();
        L->BindPolicy = policy;
        L->Rods[2]->Connections = {"D", "C"};  // a rocker with two names says "???" in every step
        std::vector<std::string> messages;
        int kept = 0, refused = 0, reversed = 0;
        for (int i = 0; i < 300; ++i) {
            const TStepResult r = step(*L, +1, &messages);
            if (r.Outcome == TOutcome::Halted)
                ++refused;
            else
                ++kept;
            if (r.Outcome == TOutcome::Reversed) ++reversed;
            ASSERT_NE(r.Outcome, TOutcome::Locked);
        }
        EXPECT_EQ(messages.size(), static_cast<size_t>(kept));
        EXPECT_GT(policy == TBindPolicy::Halt ? refused : reversed, 0);
    }
}

TEST(BindPolicy, ClosingChainThatCannotCloseIsABind) {
    auto L = MakeDefaultLinkage();
    const TFloatPoint tip = L->FindConnection("Sw5")->Position;
    const TFloatPoint pivot{250, 110};
    TFloatPoint closing, other;
    ASSERT_TRUE(
        IntersectCircles(MakeFloatCircle(tip.X, tip.Y, 95), MakeFloatCircle(pivot.X, pivot.Y, 10), closing, other));
    L->AddConnection("Sw6", closing, 2, clBlue);
    L->AddConnection("Sw7", pivot, 0, clMaroon);
    L->AddRod("R3", tip, closing, {"Sw5", "Sw6"}, clBlue);
    L->AddRod("R4", pivot, closing, {"Sw7", "Sw6"}, clBlue);
    L->BindPolicy = TBindPolicy::Halt;
    TStepResult r;
    std::string before;
    for (int i = 0; i < 360 && r.Outcome != TOutcome::Halted; ++i) {
        before = stateOf(*L);
        r = step(*L, +1);
    }
    ASSERT_EQ(r.Outcome, TOutcome::Halted);
    EXPECT_EQ(r.BindJoint, "Sw6");
    EXPECT_EQ(stateOf(*L), before);
}

TEST(BindPolicy, NothingToDriveStandsStill) {
    auto L = deadPoint();
    L->BindPolicy = TBindPolicy::Reverse;
    L->Rods[0]->Force->Kind = 2;
    const std::string before = stateOf(*L);
    const TStepResult r = step(*L, -1);
    EXPECT_EQ(r.Outcome, TOutcome::Still);
    EXPECT_EQ(r.Direction, -1);
    EXPECT_EQ(stateOf(*L), before);
}

TEST(CrankDegrees, ReducesToAWholeTurn) {
    EXPECT_DOUBLE_EQ(static_cast<double>(CrankDegrees(0)), 0);
    EXPECT_NEAR(static_cast<double>(CrankDegrees(-Pi / 2)), 270, 1e-12);
    EXPECT_NEAR(static_cast<double>(CrankDegrees(-5 * Pi / 2)), 270, 1e-12);
    EXPECT_NEAR(static_cast<double>(CrankDegrees(2 * Pi + Pi / 180)), 1, 1e-12);
    const extended tinyBelowZero = -1e-30L;
    EXPECT_LT(CrankDegrees(tinyBelowZero), 360);
    EXPECT_GE(CrankDegrees(tinyBelowZero), 0);
}
