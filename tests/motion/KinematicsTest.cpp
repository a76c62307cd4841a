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
#include "samples/Samples.h"

namespace {
using TOutcome = TStepResult::TOutcome;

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
    Turned t{CopyLinkage(L), 0};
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
    for (const TSample& s : SampleLinkages()) {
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

namespace {
/// Places Model at driving angle Theta (from its own configuration) and differentiates it there.
struct At {
    std::vector<TFloatPoint> P;
    std::vector<TJointMotion> M;
    std::vector<TRodMotion> R;
    At(const TKinematicModel& Model, extended Theta)
        : P(Model.Positions()), M(Model.PointCount()), R(Model.RodCount()) {
        EXPECT_EQ(Model.Place(Theta, P), kNoBind);
        Model.Differentiate(P, M);
        Model.RodMotions(Theta, P, M, R);
    }
};

TJointIndex indexOf(const TLinkage& L, const char* Name) {
    int i = 0;
    EXPECT_TRUE(L.Connections.Find(Name, i)) << Name;
    return static_cast<TJointIndex>(i);
}
}  // namespace

// The in-line slider-crank: with D = sqrt(l^2 - r^2 sin^2 t), the slider's place x = r cos t + D along the
// line through the crank's pivot, x' = -r sin t - r^2 sin t cos t / D and
// x'' = -r cos t - r^2 (cos^2 t - sin^2 t) / D - r^4 sin^2 t cos^2 t / D^3.
TEST(Kinematics, InLineSliderCrankClosedForm) {
    auto L = MakeCrankSlider();
    const TKinematicModel model(*L);
    const TJointIndex o = indexOf(*L, "O"), b = indexOf(*L, "B"), s = indexOf(*L, "S");
    const extended r = PointDistance(model.Positions()[o], model.Positions()[b]);
    const extended l = PointDistance(model.Positions()[b], model.Positions()[s]);
    for (int degrees = 0; degrees < 360; degrees += 7) {
        SCOPED_TRACE(degrees);
        const extended t = DegreesToRadians(degrees);
        const At at(model, t);
        const extended sn = std::sin(t), cs = std::cos(t), dd = std::sqrt(l * l - r * r * sn * sn);
        const TJointMotion& m = at.M[s];
        ASSERT_TRUE(m.Known);
        EXPECT_NEAR(static_cast<double>(at.P[s].X - at.P[o].X), static_cast<double>(r * cs + dd), 1e-12);
        EXPECT_NEAR(static_cast<double>(m.Velocity.X), static_cast<double>(-r * sn - r * r * sn * cs / dd), 1e-11);
        EXPECT_NEAR(static_cast<double>(m.Acceleration.X),
                    static_cast<double>(-r * cs - r * r * (cs * cs - sn * sn) / dd -
                                        r * r * r * r * sn * sn * cs * cs / (dd * dd * dd)),
                    1e-11);
        EXPECT_EQ(m.Velocity.Y, 0);
        EXPECT_EQ(m.Acceleration.Y, 0);
    }
}

// A four-bar's output turns at omega4 / omega2 = (I24 - A0) / (I24 - B0) along the ground line, I24 where the
// coupler's line crosses it (Kennedy's instant centre), for the four-bar stages' wiper and a general one.
TEST(Kinematics, FourBarOutputFromTheInstantCentre) {
    for (const bool general : {false, true}) {
        SCOPED_TRACE(general ? "general" : "four-bar stages");
        auto L = MakeDefaultLinkage();
        if (general) L->SetMotionType(TMotionType::General);
        const TKinematicModel model(*L);
        const TJointIndex a0 = indexOf(*L, "Sw1"), a = indexOf(*L, "Sw2"), b = indexOf(*L, "Sw3"),
                          b0 = indexOf(*L, "Sw4");
        int checked = 0;
        for (int degrees = 0; degrees < 360; degrees += 5) {
            SCOPED_TRACE(degrees);
            const At at(model, DegreesToRadians(degrees));
            const TFloatPoint pa0 = at.P[a0], pa = at.P[a], pb = at.P[b], pb0 = at.P[b0];
            // The coupler's line A + s (B - A) meets the ground line y = A0.y.
            if (std::fabs(pb.Y - pa.Y) < 1) continue;
            const extended s = (pa0.Y - pa.Y) / (pb.Y - pa.Y);
            const extended i24 = pa.X + s * (pb.X - pa.X);
            const extended ratio = (i24 - pa0.X) / (i24 - pb0.X);
            ASSERT_TRUE(at.R[2].Known);
            EXPECT_NEAR(static_cast<double>(at.R[2].AngularVelocity), static_cast<double>(ratio), 1e-12);
            EXPECT_EQ(at.R[0].AngularVelocity, 1);
            ++checked;
        }
        EXPECT_GT(checked, 60);
    }
}

// At a limit position (the dyad's circles touching) and at a bind (a joint left behind by a stretching step)
// the values are not available, for that joint and what is placed from it; never a NaN or an infinity.
TEST(Kinematics, NotAvailableAtALimitOrABind) {
    // Rocking at the crank angle where coupler and rocker lie in line: C placed there, E from C.
    auto rocking = MakeRocking();
    const TKinematicModel model(*rocking);
    const TJointIndex c = indexOf(*rocking, "C"), e = indexOf(*rocking, "E"), b = indexOf(*rocking, "B");
    const extended limit = std::acos((210.0L * 210 + 90.0L * 90 - 180.0L * 180) / (2 * 210.0L * 90));
    std::vector<TFloatPoint> p = model.Positions();
    ASSERT_EQ(model.Place(limit, p, model.StepOf(c)), kNoBind);
    std::vector<TJointMotion> m(model.PointCount());
    model.Differentiate(p, m);
    EXPECT_TRUE(m[b].Known);
    EXPECT_FALSE(m[c].Known);
    EXPECT_FALSE(m[e].Known);
    for (const TJointMotion& j : m)
        for (const extended v : {j.Velocity.X, j.Velocity.Y, j.Acceleration.X, j.Acceleration.Y})
            EXPECT_TRUE(std::isfinite(v));
    std::vector<TRodMotion> rods(model.RodCount());
    model.RodMotions(limit, p, m, rods);
    EXPECT_TRUE(rods[0].Known);
    EXPECT_FALSE(rods[1].Known);
    EXPECT_FALSE(rods[2].Known);

    // The dead-point linkage stretching past its dead point (Stretch): its coupler joint stays behind.
    auto dead = MakeDeadPoint();
    TStepOptions forwards;
    for (int i = 0; i < 120; ++i) StepLinkage(*dead, forwards);
    const TLinkageKinematics k = LinkageKinematics(*dead);
    EXPECT_TRUE(k.Joints[indexOf(*dead, "B")].Known);
    EXPECT_FALSE(k.Joints[indexOf(*dead, "C")].Known);
    EXPECT_FALSE(k.Joints[indexOf(*dead, "E")].Known);

    // A slider whose rod stands square to its guide: the crank as long as the rod, at 90 degrees.
    auto slider = std::make_unique<TLinkage>();
    slider->MotionType = TMotionType::General;
    slider->AddConnection("O", {100, 200}, JointKind::Fixed, clMaroon);
    slider->AddConnection("B", {100, 150}, JointKind::Moving, clLime);
    slider->AddConnection("G1", {50, 200}, JointKind::Fixed, clMaroon);
    slider->AddConnection("G2", {250, 200}, JointKind::Fixed, clMaroon);
    slider->AddConnection("S", {100, 200}, JointKind::Moving, clBlue);
    TRod& crank = slider->AddRod("Crk", {100, 200}, {100, 150}, {"O", "B"}, clRed, 8, CrankDrive(1));
    crank.Angle = -Pi / 2;
    slider->AddRod("Con", {}, {}, {"B", "S"}, clBlue);
    slider->AddRod("Gde", {}, {}, {"G1", "G2", "S"}, clGray, 8, GuideDrive());
    const TLinkageKinematics ks = LinkageKinematics(*slider);
    EXPECT_TRUE(ks.Joints[indexOf(*slider, "B")].Known);
    EXPECT_FALSE(ks.Joints[indexOf(*slider, "S")].Known);
}
