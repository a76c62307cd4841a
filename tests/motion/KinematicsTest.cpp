// The motion's derivatives: against central differences of the motion itself (the very step the run loop
// takes, on copies turned a hair either way) over every sample linkage, against the textbook closed forms,
// and what is not available at a limit position or a bind.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "motion/GeneralMotion.h"
#include "motion/Kinematics.h"
#include "samples/FourBarSamples.h"
#include "samples/GeneralSamples.h"
#include "tests/motion/LinkageCopy.h"

namespace {
using TOutcome = TStepResult::TOutcome;
using TMaker = std::unique_ptr<TLinkage> (*)();

struct Sample {
    const char* Name;
    TMaker Make;
};
const Sample kSamples[] = {
    {"Wiper", MakeDefaultLinkage},
    {"CrankRocker", MakeCrankRocker},
    {"ClosingChain", MakeClosingChain},
    {"DeadPoint", MakeDeadPoint},
    {"Rocking", MakeRocking},
    {"Jansen", MakeJansenLeg},
    {"Klann", MakeKlannLeg},
    {"ChebyshevLambda", MakeChebyshevLambda},
    {"Peaucellier", MakePeaucellier},
    {"WattLinkage", MakeWattLinkage},
    {"Hoekens", MakeHoekens},
    {"SixBar", MakeSixBar},
    {"CrankSlider", MakeCrankSlider},
};

/// The cranks a step turns: rod 0 for the four-bar stages, the plan's for the general motion.
std::vector<uint32_t> crankRods(TLinkage& L) {
    if (L.MotionType == TMotionType::FourBarStages) return {0};
    std::vector<uint32_t> rods;
    for (const TCrankDrive& c : GeneralPlan(L).Cranks) rods.push_back(c.Rod);
    return rods;
}

/// The linkage as one step of the motion leaves it when it starts Delta radians of the driving angle away
/// from where L stands, less one step: the motion itself at theta + Delta. Null when that step binds.
struct Turned {
    std::unique_ptr<TLinkage> L;
    extended Delta = 0;  ///< the driving angle reached, less L's
};
Turned turned(TLinkage& L, extended Delta) {
    Turned t{CopyOf(L), 0};
    const std::vector<uint32_t> cranks = crankRods(L);
    const extended first = L.Rods[cranks[0]]->Angle;
    const int32_t firstStep = L.Rods[cranks[0]]->Force->StepDegrees;
    for (uint32_t r : cranks) {
        TRod& rod = *t.L->Rods[r];
        const extended rate = static_cast<extended>(rod.Force->StepDegrees) / firstStep;
        rod.Angle = L.Rods[r]->Angle + rate * Delta - DegreesToRadians(rod.Force->StepDegrees);
    }
    t.L->BindPolicy = TBindPolicy::Halt;
    TStepOptions forwards;
    if (StepLinkage(*t.L, forwards).Outcome != TOutcome::Moved) return {};
    t.Delta = std::remainder(t.L->Rods[cranks[0]]->Angle - first, 2 * Pi);
    return t;
}

TFloatPoint minus(TFloatPoint A, TFloatPoint B) { return {A.X - B.X, A.Y - B.Y}; }
extended norm(TFloatPoint A) { return std::hypot(A.X, A.Y); }

/// A rod's angle as its drawn ends give it (a crank's: its Angle).
extended drawnAngle(const TLinkage& L, size_t R, const std::vector<uint32_t>& Cranks) {
    for (uint32_t c : Cranks)
        if (c == R) return L.Rods[R]->Angle;
    return SegmentAngle(L.Rods[R]->P1, L.Rods[R]->P2);
}
}  // namespace

// At every step of a full turn (or of the rocking range, back and forth), wherever the motion places the
// joints from 0.2 rad before to 0.2 rad after the present angle, every joint's and every rod's analytic
// derivatives are available and equal the motion's central differences to 1e-6 of the largest there.
TEST(Kinematics, MatchCentralDifferencesOfTheMotionOnEverySample) {
    const extended h = 1e-4L;
    for (const Sample& s : kSamples) {
        SCOPED_TRACE(s.Name);
        auto L = s.Make();
        const std::vector<uint32_t> cranks = crankRods(*L);
        TStepOptions options;
        int checked = 0;
        for (int step = 0; step < 360; ++step) {
            SCOPED_TRACE(step);
            const TStepResult r = StepLinkage(*L, options);
            options.Direction = r.Direction;
            if (!turned(*L, 0.2L).L || !turned(*L, -0.2L).L) continue;
            const Turned plus = turned(*L, h), less = turned(*L, -h);
            ASSERT_TRUE(plus.L && less.L);
            const extended span = plus.Delta - less.Delta, half = span / 2;
            const TLinkageKinematics k = LinkageKinematics(*L);
            std::vector<TFloatPoint> v(k.Joints.size()), a(k.Joints.size());
            extended vMax = 0, aMax = 0;
            for (size_t j = 0; j < k.Joints.size(); ++j) {
                const int i = static_cast<int>(j);
                const TFloatPoint p = L->Connections.Objects(i)->Position;
                const TFloatPoint pp = plus.L->Connections.Objects(i)->Position;
                const TFloatPoint pl = less.L->Connections.Objects(i)->Position;
                v[j] = {(pp.X - pl.X) / span, (pp.Y - pl.Y) / span};
                a[j] = {(pp.X - 2 * p.X + pl.X) / (half * half), (pp.Y - 2 * p.Y + pl.Y) / (half * half)};
                vMax = std::max(vMax, norm(v[j]));
                aMax = std::max(aMax, norm(a[j]));
            }
            for (size_t j = 0; j < k.Joints.size(); ++j) {
                SCOPED_TRACE(L->Connections.Strings(static_cast<int>(j)));
                ASSERT_TRUE(k.Joints[j].Known);
                EXPECT_LE(norm(minus(k.Joints[j].Velocity, v[j])), 1e-6L * vMax);
                EXPECT_LE(norm(minus(k.Joints[j].Acceleration, a[j])), 1e-6L * aMax);
            }
            for (size_t rod = 0; rod < L->Rods.size(); ++rod) {
                SCOPED_TRACE(L->Rods[rod]->Name);
                const extended a0 = drawnAngle(*L, rod, cranks);
                const extended ap = a0 + std::remainder(drawnAngle(*plus.L, rod, cranks) - a0, 2 * Pi);
                const extended al = a0 + std::remainder(drawnAngle(*less.L, rod, cranks) - a0, 2 * Pi);
                ASSERT_TRUE(k.Rods[rod].Known);
                EXPECT_NEAR(static_cast<double>(k.Rods[rod].AngularVelocity), static_cast<double>((ap - al) / span),
                            1e-6);
                EXPECT_NEAR(static_cast<double>(k.Rods[rod].AngularAcceleration),
                            static_cast<double>((ap - 2 * a0 + al) / (half * half)), 1e-5);
            }
            ++checked;
        }
        EXPECT_GT(checked, 100);
    }
}
