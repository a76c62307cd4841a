// What the run loop's step does at a bind under each policy: one contract that both motion engines
// keep (the four-bar stages and the general motion, each running the dead-point sample), then what is
// the four-bar stages' own.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "motion/Motion.h"
#include "samples/FourBarSamples.h"
#include "tests/motion/StepState.h"

namespace {
using TOutcome = TStepResult::TOutcome;

TStepResult step(TLinkage& L, int Direction, std::vector<std::string>* Messages = nullptr) {
    TStepOptions o;
    o.Direction = Direction;
    if (Messages) o.ShowMessage = [Messages](const std::string& m) { Messages->push_back(m); };
    return StepLinkage(L, o);
}

double degrees(extended Radians) { return static_cast<double>(Radians * 180 / Pi); }

/// A crank angle in degrees within (-180, 180]: the general motion keeps its angles within one turn.
double signedDegrees(extended Radians) {
    const double d = static_cast<double>(CrankDegrees(Radians));
    return d > 180 ? d - 360 : d;
}

/// A motion engine as the contract sees it: the motion type that selects it, and how it turns a crank.
struct Engine {
    const char* Name;
    TMotionType Motion;
    extended (*Turn)(extended Angle, int Direction, int32_t StepDegrees);
};
const Engine kEngines[] = {
    {"FourBarStages", TMotionType::FourBarStages, StagesCrankAngle},
    {"General", TMotionType::General, GeneralCrankAngle},
};

class BindContract : public ::testing::TestWithParam<Engine> {
protected:
    /// The dead-point sample: a crank (A-B, 80 long) too long for its coupler (B-C, 120) and rocker
    /// (D-C, 70): beyond about +-68 degrees from its start the coupler cannot reach. B and C are traced.
    std::unique_ptr<TLinkage> deadPoint() const { return withEngine(MakeDeadPoint()); }
    std::unique_ptr<TLinkage> withEngine(std::unique_ptr<TLinkage> L) const {
        L->MotionType = GetParam().Motion;
        return L;
    }
    extended turned(extended Angle, int Direction, int32_t StepDegrees = 1) const {
        return GetParam().Turn(Angle, Direction, StepDegrees);
    }
};
INSTANTIATE_TEST_SUITE_P(BothEngines, BindContract, ::testing::ValuesIn(kEngines),
                         [](const ::testing::TestParamInfo<Engine>& I) { return std::string(I.param.Name); });
}  // namespace

// A linkage that never binds (the default one) moves under Halt and Reverse exactly as under Stretch.
TEST_P(BindContract, WithoutBindsEveryPolicyMovesAlike) {
    for (TBindPolicy policy : {TBindPolicy::Halt, TBindPolicy::Reverse}) {
        SCOPED_TRACE(static_cast<int>(policy));
        for (int direction : {+1, -1}) {
            auto stepped = withEngine(MakeDefaultLinkage());
            auto reference = withEngine(MakeDefaultLinkage());
            stepped->BindPolicy = policy;
            for (int i = 0; i < 362; ++i) {
                const TStepResult r = step(*stepped, direction);
                ASSERT_EQ(r.Outcome, TOutcome::Moved);
                ASSERT_EQ(r.Direction, direction);
                ASSERT_EQ(step(*reference, direction).Outcome, TOutcome::Moved);
            }
            EXPECT_EQ(StateOf(*stepped), StateOf(*reference));
        }
    }
}

// Stretch takes every step; past the dead points the coupler joint is left where it is.
TEST_P(BindContract, StretchStepsThroughTheDeadPoints) {
    auto L = deadPoint();
    const TConnection* c = L->FindConnection("C");
    TFloatPoint last = c->Position;
    int stuck = 0;
    for (int i = 0; i < 360; ++i) {
        const TStepResult r = step(*L, +1);
        ASSERT_EQ(r.Outcome, TOutcome::Moved);
        ASSERT_EQ(r.Direction, +1);
        if (c->Position == last) ++stuck;
        last = c->Position;
    }
    EXPECT_GT(stuck, 0);
    EXPECT_LT(stuck, 360);
}

TEST_P(BindContract, HaltRefusesTheBindingStepExactlyAndSaysWhere) {
    for (int direction : {+1, -1}) {
        SCOPED_TRACE(direction);
        auto L = deadPoint();
        L->BindPolicy = TBindPolicy::Halt;
        int moved = 0;
        TStepResult r;
        std::string before;
        extended angle = 0;
        while (moved < 400) {
            before = StateOf(*L);
            angle = L->Rods[0]->Angle;
            r = step(*L, direction);
            if (r.Outcome != TOutcome::Moved) break;
            ++moved;
        }
        ASSERT_EQ(r.Outcome, TOutcome::Halted);
        EXPECT_EQ(StateOf(*L), before);
        EXPECT_EQ(r.Direction, direction);
        EXPECT_EQ(r.BindJoint, "C");
        // The crank would have stood one step further than it does.
        EXPECT_EQ(r.BindAngle, turned(angle, direction));
        EXPECT_NEAR(signedDegrees(r.BindAngle), direction * (moved + 1), 1e-9);
        EXPECT_GT(moved, 30);
        // Asked again, it refuses again, and the other way it moves.
        EXPECT_EQ(step(*L, direction).Outcome, TOutcome::Halted);
        EXPECT_EQ(StateOf(*L), before);
        EXPECT_EQ(step(*L, -direction).Outcome, TOutcome::Moved);
    }
}

TEST_P(BindContract, ReverseRocksBetweenTheTwoBindAngles) {
    auto L = deadPoint();
    L->BindPolicy = TBindPolicy::Reverse;
    int direction = +1;
    std::vector<double> bindAngles;
    const TConnection* B = L->FindConnection("B");
    const TConnection* C = L->FindConnection("C");
    size_t closedAfter = 0;
    int steps = 0;
    while (bindAngles.size() < 20) {
        const extended before = L->Rods[0]->Angle;
        const TStepResult r = step(*L, direction);
        ++steps;
        ASSERT_NE(r.Outcome, TOutcome::Locked);
        if (r.Outcome == TOutcome::Reversed) {
            EXPECT_EQ(r.Direction, -direction);
            EXPECT_EQ(r.BindJoint, "C");
            // The step was taken the other way.
            EXPECT_EQ(r.BindAngle, turned(before, direction));
            EXPECT_EQ(L->Rods[0]->Angle, turned(before, -direction));
            bindAngles.push_back(signedDegrees(r.BindAngle));
        } else {
            EXPECT_EQ(r.Direction, direction);
        }
        direction = r.Direction;
        if (bindAngles.size() >= 2) {
            // Strictly between the two angles at which it binds.
            EXPECT_LT(signedDegrees(L->Rods[0]->Angle), bindAngles[0]);
            EXPECT_GT(signedDegrees(L->Rods[0]->Angle), bindAngles[1]);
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

// 170 degrees either way takes the crank pin out of the coupler's reach.
TEST_P(BindContract, ALinkageThatBindsBothWaysIsLocked) {
    for (TBindPolicy policy : {TBindPolicy::Halt, TBindPolicy::Reverse}) {
        for (int direction : {+1, -1}) {
            SCOPED_TRACE(testing::Message() << static_cast<int>(policy) << " " << direction);
            auto L = deadPoint();
            L->BindPolicy = policy;
            L->Rods[0]->Force->StepDegrees = 170;
            const std::string before = StateOf(*L);
            const TStepResult r = step(*L, direction);
            EXPECT_EQ(r.Outcome, policy == TBindPolicy::Halt ? TOutcome::Halted : TOutcome::Locked);
            EXPECT_EQ(r.Direction, direction);
            EXPECT_EQ(r.BindJoint, "C");
            EXPECT_EQ(r.BindAngle, turned(0, direction, 170));
            EXPECT_EQ(StateOf(*L), before);
        }
    }
}

TEST_P(BindContract, NothingToDriveStandsStill) {
    for (TBindPolicy policy : {TBindPolicy::Stretch, TBindPolicy::Reverse}) {
        auto L = deadPoint();
        L->BindPolicy = policy;
        L->Rods[0]->Force->Kind = DriveKind::None;
        const std::string before = StateOf(*L);
        const TStepResult r = step(*L, -1);
        EXPECT_EQ(r.Outcome, TOutcome::Still);
        EXPECT_EQ(r.Direction, -1);
        EXPECT_EQ(StateOf(*L), before);
    }
}

// The four-bar stages' own: through binds they are StepMotion exactly.
TEST(FourBarBinds, DefaultLinkageMovesAsStepMotionUnderEveryPolicy) {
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
            EXPECT_EQ(StateOf(*stepped), StateOf(*reference));
            const TConnection* sw2 = stepped->FindConnection("Sw2");
            EXPECT_TRUE(sw2->TraceClosed);
            EXPECT_EQ(sw2->Trace.size(), 361u);
        }
    }
}

TEST(FourBarBinds, StretchIsTheStepMotionThroughTheDeadPoints) {
    auto stepped = MakeDeadPoint();
    auto reference = MakeDeadPoint();
    for (int i = 0; i < 400; ++i) {
        ASSERT_EQ(step(*stepped, +1).Outcome, TOutcome::Moved);
        StepMotion(*reference, +1);
    }
    EXPECT_EQ(StateOf(*stepped), StateOf(*reference));
}

// The stages reach with the coupler's stored length.
TEST(FourBarBinds, ACouplerThatReachesNowhereIsLocked) {
    for (TBindPolicy policy : {TBindPolicy::Halt, TBindPolicy::Reverse}) {
        auto L = MakeDeadPoint();
        L->BindPolicy = policy;
        L->Rods[1]->Length = 10;
        const std::string before = StateOf(*L);
        const TStepResult r = step(*L, -1);
        EXPECT_EQ(r.Outcome, policy == TBindPolicy::Halt ? TOutcome::Halted : TOutcome::Locked);
        EXPECT_EQ(r.Direction, -1);
        EXPECT_EQ(r.BindJoint, "C");
        EXPECT_NEAR(degrees(r.BindAngle), -1, 1e-9);
        EXPECT_EQ(StateOf(*L), before);
    }
}

// Only the step that is kept sends its "???": a refused step sends nothing, a reversed step once.
TEST(FourBarBinds, MessagesOfARefusedStepAreNotSent) {
    for (TBindPolicy policy : {TBindPolicy::Halt, TBindPolicy::Reverse}) {
        SCOPED_TRACE(static_cast<int>(policy));
        auto L = MakeDeadPoint();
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

TEST(FourBarBinds, ClosingChainThatCannotCloseIsABind) {
    auto L = MakeDefaultLinkage();
    const TFloatPoint tip = L->FindConnection("Sw5")->Position;
    const TFloatPoint pivot{250, 110};
    TFloatPoint closing, other;
    ASSERT_TRUE(
        IntersectCircles(MakeFloatCircle(tip.X, tip.Y, 95), MakeFloatCircle(pivot.X, pivot.Y, 10), closing, other));
    L->AddConnection("Sw6", closing, JointKind::Traced, clBlue);
    L->AddConnection("Sw7", pivot, JointKind::Fixed, clMaroon);
    L->AddRod("R3", tip, closing, {"Sw5", "Sw6"}, clBlue);
    L->AddRod("R4", pivot, closing, {"Sw7", "Sw6"}, clBlue);
    L->BindPolicy = TBindPolicy::Halt;
    TStepResult r;
    std::string before;
    for (int i = 0; i < 360 && r.Outcome != TOutcome::Halted; ++i) {
        before = StateOf(*L);
        r = step(*L, +1);
    }
    ASSERT_EQ(r.Outcome, TOutcome::Halted);
    EXPECT_EQ(r.BindJoint, "Sw6");
    EXPECT_EQ(StateOf(*L), before);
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
