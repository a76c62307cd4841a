// The famous mechanisms among the samples, run in memory under the general motion: each moves a full
// turn both ways without binding inside the view, and shows the property it is known for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "motion/GeneralMotion.h"
#include "samples/GeneralSamples.h"
#include "samples/Samples.h"
#include "tests/motion/RigidPairs.h"

namespace {
using TOutcome = TStepResult::TOutcome;
using TMaker = std::unique_ptr<TLinkage> (*)();

const std::span<const TSample> kSamples = GeneralSampleLinkages();

TOutcome step(TLinkage& L, int Direction) {
    TStepOptions o;
    o.Direction = Direction;
    return StepLinkage(L, o).Outcome;
}

}  // namespace

TEST(GeneralSamples, EachRunsAFullTurnBothWaysInsideTheView) {
    for (const TSample& s : kSamples) {
        SCOPED_TRACE(s.Name);
        auto L = s.Make();
        ASSERT_EQ(L->MotionType, TMotionType::General);
        L->BindPolicy = TBindPolicy::Halt;
        const std::vector<TFloatPoint> start = JointPositions(*L);
        for (int i = 0; i < 720; ++i) {
            ASSERT_EQ(step(*L, i < 360 ? 1 : -1), TOutcome::Moved) << "step " << i;
            for (const TFloatPoint& p : JointPositions(*L)) {
                EXPECT_GE(p.X, 0);
                EXPECT_LE(p.X, 457);
                EXPECT_GE(p.Y, 0);
                EXPECT_LE(p.Y, 457);
            }
        }
        const std::vector<TFloatPoint> end = JointPositions(*L);
        for (size_t j = 0; j < start.size(); ++j) EXPECT_LT(PointDistance(start[j], end[j]), 1e-9);
        // Every traced joint has drawn its path.
        int traced = 0;
        for (int j = 0; j < L->Connections.Count(); ++j) {
            const TConnection& c = *L->Connections.Objects(j);
            if (c.Kind == 2) {
                ++traced;
                EXPECT_GT(c.Trace.size(), 100u) << c.Name;
            }
        }
        EXPECT_GT(traced, 0);
    }
}

TEST(GeneralSamples, LegsKeepTheirRodsAndNeverJump) {
    for (const TSample& s : {kSamples[0], kSamples[1]}) {
        SCOPED_TRACE(s.Name);
        auto L = s.Make();
        const std::vector<TRigidPair> pairs = RigidPairs(*L);
        // A branch flip would throw a joint across to its mirror image, tens of pixels away; the crank
        // pin moves less than a pixel a step, and no joint moves more than several times that.
        const TConnection* pin = L->FindConnection(L->Rods[0]->Connections.back().view());
        const double pinStep = static_cast<double>(PointDistance(L->Rods[0]->P1, pin->Position) * Pi / 180);
        std::vector<TFloatPoint> before = JointPositions(*L);
        double worstStretch = 0, worstMove = 0;
        for (int i = 0; i < 7200; ++i) {
            ASSERT_EQ(step(*L, i < 3600 ? 1 : -1), TOutcome::Moved);
            for (const TRigidPair& p : pairs)
                worstStretch =
                    std::max(worstStretch,
                             std::fabs(static_cast<double>(PointDistance(p.A->Position, p.B->Position) - p.Distance)));
            const std::vector<TFloatPoint> now = JointPositions(*L);
            for (size_t j = 0; j < now.size(); ++j)
                worstMove = std::max(worstMove, static_cast<double>(PointDistance(before[j], now[j])));
            before = now;
        }
        EXPECT_LT(worstStretch, 1e-9);
        EXPECT_LT(worstMove, 10 * pinStep);
    }
}

TEST(GeneralSamples, PeaucellierDrawsAStraightLine) {
    auto L = MakePeaucellier();
    const TConnection* p = L->FindConnection("P");
    ASSERT_EQ(p->Kind, 2);
    const TFloatPoint start = p->Position;
    // The line is vertical in the view; the point travels along it.
    extended lo = start.Y, hi = start.Y;
    for (int i = 0; i < 360; ++i) {
        ASSERT_EQ(step(*L, 1), TOutcome::Moved);
        EXPECT_NEAR(static_cast<double>(p->Position.X), static_cast<double>(start.X), 1e-9);
        lo = std::min(lo, p->Position.Y);
        hi = std::max(hi, p->Position.Y);
    }
    EXPECT_GT(hi - lo, 80);
}

TEST(GeneralSamples, LambdaAndHoekensRunStraightForMuchOfTheTurn) {
    for (TMaker make : {MakeChebyshevLambda, MakeHoekens}) {
        auto L = make();
        const TConnection* p = L->FindConnection("P");
        std::vector<TFloatPoint> path;
        for (int i = 0; i < 360; ++i) {
            ASSERT_EQ(step(*L, 1), TOutcome::Moved);
            path.push_back(p->Position);
        }
        // The straight stretch is the lowest on the screen: the largest y.
        extended bottom = 0;
        for (const TFloatPoint& q : path) bottom = std::max(bottom, q.Y);
        int straight = 0;
        for (const TFloatPoint& q : path) straight += bottom - q.Y < 0.5L;
        EXPECT_GT(straight, 120);
    }
}

TEST(GeneralSamples, WattsMiddleDrawsAStraightStrokeInAColourOfItsOwn) {
    auto L = MakeWattLinkage();
    const TConnection* m = L->FindConnection("M");
    std::vector<TFloatPoint> path;
    for (int i = 0; i < 360; ++i) {
        ASSERT_EQ(step(*L, 1), TOutcome::Moved);
        path.push_back(m->Position);
    }
    // The stroke is vertical in the view: the x most samples share, held within half a pixel over a long
    // stretch of y; at its foot the path hooks far aside.
    std::vector<extended> xs;
    for (const TFloatPoint& p : path) xs.push_back(p.X);
    std::nth_element(xs.begin(), xs.begin() + xs.size() / 2, xs.end());
    const extended x = xs[xs.size() / 2];
    extended top = 1e9L, bottom = -1e9L, aside = 0;
    for (const TFloatPoint& p : path) {
        aside = std::max(aside, std::fabs(p.X - x));
        if (std::fabs(p.X - x) > 0.5L) continue;
        top = std::min(top, p.Y);
        bottom = std::max(bottom, p.Y);
    }
    EXPECT_GT(bottom - top, 60);
    EXPECT_GT(aside, 40);
    // The trace is drawn last by a rod whose colour is neither the coupler's nor the background's.
    const TRod *last = nullptr, *coupler = nullptr;
    for (const auto& r : L->Rods) {
        if (r->Name == "Cpl") coupler = r.get();
        for (const TShortName& n : r->Connections)
            if (n.view() == "M") last = r.get();
    }
    ASSERT_TRUE(last && coupler);
    EXPECT_NE(last->Color, coupler->Color) << last->Name;
    EXPECT_NE(last->Color, clWhite);
}

TEST(GeneralSamples, CrankSliderKeepsItsSliderOnTheGuide) {
    auto L = MakeCrankSlider();
    const TConnection* slider = L->FindConnection("S");
    const extended y = L->FindConnection("G1")->Position.Y;
    for (int i = 0; i < 720; ++i) {
        ASSERT_EQ(step(*L, i < 360 ? 1 : -1), TOutcome::Moved);
        EXPECT_NEAR(static_cast<double>(slider->Position.Y), static_cast<double>(y), 1e-9);
    }
}

TEST(GeneralSamples, FilesHoldWhatTheBuildersMake) {
    for (const TSample& s : kSamples) {
        SCOPED_TRACE(s.Name);
        TLinkage file;
        ASSERT_TRUE(file.LoadFromFile(std::string(MORVANE_SAMPLES_DIR) + "/" + s.Name + ".stm"));
        auto made = s.Make();
        ASSERT_EQ(file.Connections.Count(), made->Connections.Count());
        for (int i = 0; i < made->Connections.Count(); ++i) {
            EXPECT_EQ(file.Connections.Strings(i), made->Connections.Strings(i));
            EXPECT_TRUE(file.Connections.Objects(i)->Position == made->Connections.Objects(i)->Position);
            EXPECT_EQ(file.Connections.Objects(i)->Kind, made->Connections.Objects(i)->Kind);
        }
        ASSERT_EQ(file.Rods.size(), made->Rods.size());
        for (size_t r = 0; r < made->Rods.size(); ++r) {
            EXPECT_EQ(file.Rods[r]->Connections, made->Rods[r]->Connections);
            EXPECT_EQ(file.Rods[r]->Force->Kind, made->Rods[r]->Force->Kind);
        }
    }
}
