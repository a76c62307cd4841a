// Going to a crank angle through the motion: the pose is the one the run's own steps reach, the crank's
// angle is the one asked for, a rocking crank is refused what it cannot reach, and the edit undoes exactly.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "analysis/CrankAngle.h"
#include "linkage/editing/LinkageUndo.h"
#include "motion/Motion.h"
#include "samples/FourBarSamples.h"
#include "samples/GeneralSamples.h"
#include "tests/linkage/LinkageSnapshot.h"

namespace {
// The walk as the window makes it: the traced joints recorded.
TCrankWalk goTo(TLinkage& L, extended Degrees, TLinkageEdit& Edit) {
    const TKinematicModel model(L);
    std::vector<TJointIndex> traced;
    for (int j = 0; j < L.Connections.Count(); ++j)
        if (L.Connections.Objects(j)->Kind == JointKind::Traced) traced.push_back(static_cast<TJointIndex>(j));
    TCrankWalk w = WalkToCrankAngle(model, L.BindPolicy, ModelPose(model), Degrees, {}, traced);
    if (w.Reached) ApplyCrankPose(L, model, w, Edit);
    Edit.Finish(L);
    return w;
}
}  // namespace

// The pose a walk reaches is the pose as many whole-degree steps reach, the shorter way round.
TEST(CrankAngle, ReachesThePoseTheStepsReach) {
    struct Case {
        const char* Name;
        std::unique_ptr<TLinkage> (*Make)();
        extended Degrees;
        int Steps;  ///< the steps by hand that reach the same angle (negative: backwards)
    };
    const Case cases[] = {
        {"wiper", MakeDefaultLinkage, 137, -133},  // from 270 back to 137
        {"wiper past 0", MakeDefaultLinkage, 10, 100},
        {"closing chain", MakeClosingChain, 100, 0},
        {"dead point, stretching through its binds", MakeDeadPoint, 180, 0},
        {"Jansen", MakeJansenLeg, 200, 0},
        {"crank and slider", MakeCrankSlider, 45, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto walked = c.Make();
        auto stepped = c.Make();
        int steps = c.Steps;
        if (steps == 0) {
            // As far as the steps take the crank: the general motion's crank from where it stands.
            extended d = c.Degrees - CrankDegrees(stepped->Rods[0]->Angle);
            while (d > 180) d -= 360;
            while (d <= -180) d += 360;
            steps = static_cast<int>(std::nearbyint(d));
        }
        for (int i = 0; i < std::abs(steps); ++i) StepLinkage(*stepped, {steps < 0 ? -1 : 1, {}});
        TLinkageEdit edit;
        const TCrankWalk w = goTo(*walked, c.Degrees, edit);
        ASSERT_TRUE(w.Reached) << w.Refusal;
        EXPECT_NEAR(static_cast<double>(CrankDegrees(walked->Rods[0]->Angle)), static_cast<double>(c.Degrees), 1e-12);
        for (int j = 0; j < walked->Connections.Count(); ++j) {
            const TFloatPoint a = walked->Connections.Objects(j)->Position;
            const TFloatPoint b = stepped->Connections.Objects(j)->Position;
            EXPECT_NEAR(static_cast<double>(a.X), static_cast<double>(b.X), 1e-6) << walked->Connections.Strings(j);
            EXPECT_NEAR(static_cast<double>(a.Y), static_cast<double>(b.Y), 1e-6) << walked->Connections.Strings(j);
            // A traced joint's path records the way, as the steps' do (to the pixel the rounding of their
            // angles, summed step by step or worked out from the degrees, leaves it).
            const std::vector<TPoint>& tw = walked->Connections.Objects(j)->Trace;
            const std::vector<TPoint>& ts = stepped->Connections.Objects(j)->Trace;
            ASSERT_EQ(tw.size(), ts.size()) << walked->Connections.Strings(j);
            for (size_t i = 0; i < tw.size(); ++i)
                ASSERT_TRUE(std::abs(tw[i].X - ts[i].X) <= 1 && std::abs(tw[i].Y - ts[i].Y) <= 1) << i;
        }
        for (size_t r = 0; r < walked->Rods.size(); ++r) {
            EXPECT_NEAR(static_cast<double>(walked->Rods[r]->P2.X), static_cast<double>(stepped->Rods[r]->P2.X), 1e-6);
            EXPECT_NEAR(static_cast<double>(walked->Rods[r]->P2.Y), static_cast<double>(stepped->Rods[r]->P2.Y), 1e-6);
            EXPECT_NEAR(static_cast<double>(walked->Rods[r]->P1.X), static_cast<double>(stepped->Rods[r]->P1.X), 1e-6);
            EXPECT_NEAR(static_cast<double>(walked->Rods[r]->P1.Y), static_cast<double>(stepped->Rods[r]->P1.Y), 1e-6);
        }
    }
}

// The crank's angle is exactly the one typed, reduced as the motion reduces it; undo gives back the
// linkage field for field, redo the pose.
TEST(CrankAngle, ExactAngleAndOneUndo) {
    auto L = MakeJansenLeg();
    const std::string before = LinkageSnapshot(*L);
    TLinkageEdit edit;
    ASSERT_TRUE(goTo(*L, 137.25L, edit).Reached);
    EXPECT_EQ(L->Rods[0]->Angle, DegreesToRadians(137.25L));
    const std::string after = LinkageSnapshot(*L);
    edit.Undo(*L);
    EXPECT_EQ(LinkageSnapshot(*L), before);
    edit.Redo(*L);
    EXPECT_EQ(LinkageSnapshot(*L), after);

    // A four-bar-stages crank that stepped back below 0 goes on from there: -223 reads as 137.
    auto W = MakeDefaultLinkage();
    TLinkageEdit wiper;
    ASSERT_TRUE(goTo(*W, 137, wiper).Reached);
    EXPECT_EQ(W->Rods[0]->Angle, DegreesToRadians(-223));
    // Where it stands already: reached, nothing changed.
    TLinkageEdit none;
    ASSERT_TRUE(goTo(*W, 497, none).Reached);
    EXPECT_TRUE(none.Empty());
}

// A crank that rocks reaches what lies between its limit positions, either way round, and is refused the
// rest with where it binds; without a crank there is nothing to turn.
TEST(CrankAngle, RockingCrankAndRefusals) {
    auto L = MakeRocking();
    L->BindPolicy = TBindPolicy::Reverse;
    const extended start = CrankDegrees(L->Rods[0]->Angle);
    TLinkageEdit edit;
    const TCrankWalk far = goTo(*L, 180, edit);
    EXPECT_FALSE(far.Reached);
    EXPECT_EQ(far.Refusal,
              "The crank cannot reach 180\u00b0 from where it stands: the linkage binds at crank angle 59\u00b0 one "
              "way and 301\u00b0 the other.");
    EXPECT_TRUE(edit.Empty());
    EXPECT_EQ(CrankDegrees(L->Rods[0]->Angle), start);
    for (const extended d : {50.0L, 310.0L, 0.0L}) {
        SCOPED_TRACE(static_cast<double>(d));
        TLinkageEdit e;
        ASSERT_TRUE(goTo(*L, d, e).Reached);
        EXPECT_NEAR(static_cast<double>(CrankDegrees(L->Rods[0]->Angle)), static_cast<double>(d), 1e-12);
    }

    TLinkage empty;
    TLinkageEdit e;
    EXPECT_EQ(goTo(empty, 10, e).Refusal, "There is no crank to turn.");
    auto W = MakeDefaultLinkage();
    EXPECT_EQ(goTo(*W, std::nan(""), e).Refusal, "The crank angle must be a finite number of degrees.");
}
