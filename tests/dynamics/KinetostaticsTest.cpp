// The forces of a pose against what is known without the multipliers: a hanging bar worked by hand, a
// crank and slider's load against the work it does (finite differences of the motion's own positions), a
// four-bar's torque against its energy balance and a textbook figure, every body's balance of forces and
// moments, and the poses that have no forces to give.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "dynamics/Kinetostatics.h"
#include "linkage/model/Linkage.h"
#include "motion/Kinematics.h"
#include "motion/Motion.h"
#include "samples/FourBarSamples.h"
#include "samples/GeneralSamples.h"

namespace {
TFloatPoint operator-(TFloatPoint A, TFloatPoint B) { return {A.X - B.X, A.Y - B.Y}; }
TFloatPoint operator+(TFloatPoint A, TFloatPoint B) { return {A.X + B.X, A.Y + B.Y}; }
TFloatPoint operator*(extended K, TFloatPoint A) { return {K * A.X, K * A.Y}; }
extended dot(TFloatPoint A, TFloatPoint B) { return A.X * B.X + A.Y * B.Y; }
extended cross(TFloatPoint A, TFloatPoint B) { return A.X * B.Y - A.Y * B.X; }

/// A general linkage built joint by joint and rod by rod.
struct Build {
    std::unique_ptr<TLinkage> L = std::make_unique<TLinkage>();
    Build() { L->MotionType = TMotionType::General; }
    Build& Joint(const char* Name, extended X, extended Y, bool Fixed = false) {
        L->AddConnection(Name, {X, Y}, Fixed ? JointKind::Fixed : JointKind::Moving, 0);
        return *this;
    }
    /// A rod through Names; Kind a DriveKind (a crank turns one degree a step).
    TRod& Rod(const char* Name, std::vector<TShortName> Names, uint8_t Kind = DriveKind::None) {
        TRod& r = L->AddRod(Name, L->FindConnection(Names.front().view())->Position,
                            L->FindConnection((Kind == DriveKind::Guide ? Names[1] : Names.back()).view())->Position,
                            Names, 0);
        r.Force->Kind = Kind;
        if (Kind == DriveKind::Crank) {
            r.Force->StepDegrees = 1;
            r.Force->Magnitude = 1;
        }
        L->ShapeChanged();
        return r;
    }
};

/// One pose's motion from a model: positions, joint and rod derivatives.
struct Pose {
    std::vector<TFloatPoint> P;
    std::vector<TJointMotion> M;
    std::vector<TRodMotion> R;
    extended Theta = 0;
    Pose(const TKinematicModel& Model, extended T, const std::vector<TFloatPoint>& Near) : P(Near), Theta(T) {
        Model.Place(T, P);
        M.resize(Model.PointCount());
        Model.Differentiate(P, M);
        R.resize(Model.RodCount());
        Model.RodMotions(T, P, M, R);
    }
};

TPoseForces solve(TKinetostatics& F, const Pose& X) { return F.Solve(X.Theta, X.P, X.M); }

/// The five-point central difference of f at Theta, step H: error of order H^4.
template <class F>
extended derivative(F&& f, extended Theta, extended H) {
    return (f(Theta - 2 * H) - 8 * f(Theta - H) + 8 * f(Theta + H) - f(Theta + 2 * H)) / (12 * H);
}

constexpr extended kG = 9.81L;

TEST(Kinetostatics, HangingBarByHand) {
    // A bar of 1 m and 2 kg on a fixed pivot, turned to angle A (model axes, y down), gravity down the
    // screen: the motor holds the weight's moment m g (L/2) cos A, the pivot carries the weight and, turning
    // at w, the centripetal force m w^2 L/2 towards the pivot; a torque load adds to the motor's.
    struct Case {
        extended AngleDeg, Rpm, LoadTorque;
    };
    const Case cases[] = {{90, 0, 0}, {0, 0, 0}, {30, 0, 0}, {-120, 0, 0}, {30, 60, 0}, {0, 0, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.AngleDeg);
        const extended a = DegreesToRadians(c.AngleDeg), m = 2, l = 1;
        Build b;
        b.Joint("A", 0, 0, true).Joint("B", 1000 * std::cos(a), 1000 * std::sin(a));
        b.Rod("Bar", {"A", "B"}, DriveKind::Crank).Mechanics.Mass = m;
        b.L->Mechanics.Gravity = {0, kG};
        b.L->Mechanics.Rpm = c.Rpm;
        if (c.LoadTorque != 0) b.L->Mechanics.Loads.push_back({TLoadKind::Torque, "bar", {}, c.LoadTorque});
        const TPoseForces f = LinkageForces(*b.L);
        ASSERT_TRUE(f.Available) << f.Reason;
        const extended w = c.Rpm * 2 * Pi / 60;
        EXPECT_NEAR(f.Torque, -m * kG * l / 2 * std::cos(a) - c.LoadTorque, 1e-15);
        ASSERT_EQ(f.PinForces.size(), 1u);  // the pivot; B joins nothing but the bar
        EXPECT_NEAR(f.PinForces[0].X, -m * w * w * l / 2 * std::cos(a), 1e-14);
        EXPECT_NEAR(f.PinForces[0].Y, -m * kG - m * w * w * l / 2 * std::sin(a), 1e-14);
        EXPECT_NEAR(f.Power, f.Torque * w, 1e-15);
        EXPECT_LT(f.Disagreement, 1e-15L);
    }
}

/// Turns P about C by angle T (model axes).
TFloatPoint turned(TFloatPoint P, TFloatPoint C, extended T) {
    const TFloatPoint d = P - C;
    return C + TFloatPoint{d.X * std::cos(T) - d.Y * std::sin(T), d.X * std::sin(T) + d.Y * std::cos(T)};
}

TEST(Kinetostatics, PlatesByHand) {
    // Plates, rods through three joints not on one line (mm), with a mass at a given centre and a force on one
    // corner, turned by D from where they are drawn; moments in metres.
    // The crank plate O, A, B turns about a fixed pivot, so at constant speed the centripetal force passes
    // through it and the motor holds the moments about O at any speed: tau = -((c - O) x m g + (X - O) x F).
    // The rocker plate Q, B, C of a four-bar O-A-B-Q, at rest, is held by the coupler A-B alone, a bar with
    // no load, whose force P = f u along u = (B - A) / |B - A| balances the rocker's moments about Q,
    // (B - Q) x P + (c - Q) x m g + (X - Q) x F = 0, and on the crank gives tau = (A - O) x P.
    struct Case {
        const char* Name;
        bool Rocker;  // else the crank plate
        TFloatPoint Centre;
        const char* Loaded;
        TFloatPoint Force;
        extended Rpm;
    };
    const Case cases[] = {{"crank plate, centre off the line", false, {40, 60}, "A", {0, 0}, 0},
                          {"crank plate, centre beyond B", false, {-20, 120}, "A", {0, 0}, 90},
                          {"crank plate, load on the corner off the line", false, {50, 0}, "B", {-30, 25}, 0},
                          {"crank plate, both, turning", false, {10, 70}, "B", {12, -40}, 120},
                          {"rocker plate, centre off the line", true, {290, 40}, "B", {0, 0}, 0},
                          {"rocker plate, load on the corner off the line", true, {240, 70}, "C", {-30, 25}, 0},
                          {"rocker plate, load on the corner on the line", true, {240, 70}, "B", {-30, 25}, 0},
                          {"rocker plate, both", true, {310, 100}, "C", {12, -40}, 0}};
    const extended m = 3;
    const TFloatPoint weight{0, m * kG};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Build b;
        const extended a = DegreesToRadians(60.0L);
        b.Joint("O", 0, 0, true).Joint("A", 100 * std::cos(a), 100 * std::sin(a));
        TRod* plate = nullptr;
        if (c.Rocker) {
            b.Joint("Q", 250, 0, true).Joint("B", 230, 140).Joint("C", 300, 90);
            b.Rod("Crk", {"O", "A"}, DriveKind::Crank);
            b.Rod("Cpl", {"A", "B"});
            plate = &b.Rod("Rkr", {"Q", "B", "C"});
        } else {
            b.Joint("B", 30, 80);
            plate = &b.Rod("Crk", {"O", "A", "B"}, DriveKind::Crank);
        }
        plate->Mechanics.Mass = m;
        plate->Mechanics.SetCentre(c.Centre, plate->P1, plate->P2);
        b.L->Mechanics.Gravity = {0, kG};
        b.L->Mechanics.Rpm = c.Rpm;
        b.L->Mechanics.Loads = {{TLoadKind::Force, c.Loaded, c.Force, 0}};
        const TKinematicModel model(*b.L);
        TKinetostatics forces(*b.L, model);
        auto at = [&](const Pose& X, const char* Name) {
            int i = 0;
            b.L->Connections.Find(Name, i);
            return X.P[static_cast<size_t>(i)];
        };
        const TFloatPoint B0 = at(Pose(model, model.Angle(), model.Positions()), "B");
        for (const extended d : {0.0L, 35.0L, -40.0L, 60.0L}) {
            SCOPED_TRACE(d);
            const Pose pose(model, model.Angle() + DegreesToRadians(d), model.Positions());
            const TPoseForces f = solve(forces, pose);
            ASSERT_TRUE(f.Available) << f.Reason;
            const TFloatPoint X = at(pose, c.Loaded), A = at(pose, "A"), B = at(pose, "B");
            extended expected = 0;
            if (c.Rocker) {
                const TFloatPoint Q{250, 0}, u = (1 / std::hypot(B.X - A.X, B.Y - A.Y)) * (B - A);
                const extended turn = std::atan2(cross(B0 - Q, B - Q), dot(B0 - Q, B - Q));
                const TFloatPoint centre = turned(c.Centre, Q, turn);
                const extended f = -(cross(centre - Q, weight) + cross(X - Q, c.Force)) / cross(B - Q, u);
                expected = 0.001L * f * cross(A, u);
            } else {
                const TFloatPoint centre = turned(c.Centre, {0, 0}, DegreesToRadians(d));
                expected = -0.001L * (cross(centre, weight) + cross(X, c.Force));
            }
            EXPECT_NEAR(f.Torque, expected, 1e-14 * std::max<extended>(1, std::fabs(expected)));
            EXPECT_LT(f.Disagreement, 1e-14L);
        }
    }
}

TEST(Kinetostatics, UnitsScaleLengthsToMetres) {
    // The same bar drawn 100 model units long: in centimetres with 1 unit = 1 cm, or in inches at 0.5 in.
    struct Case {
        TLengthUnit Unit;
        extended ModelUnit, Metres;
    };
    for (const Case& c : {Case{TLengthUnit::Centimetre, 1, 1}, Case{TLengthUnit::Inch, 0.5L, 1.27L},
                          Case{TLengthUnit::Metre, 0.01L, 1}}) {
        Build b;
        b.Joint("A", 0, 0, true).Joint("B", 100, 0);
        b.Rod("Bar", {"A", "B"}, DriveKind::Crank).Mechanics.Mass = 1;
        b.L->Mechanics = {c.Unit, c.ModelUnit, {0, kG}, 0, {}};
        const TPoseForces f = LinkageForces(*b.L);
        ASSERT_TRUE(f.Available) << f.Reason;
        EXPECT_NEAR(f.Torque, -kG * c.Metres / 2, 1e-15);
    }
}

/// A crank O-B (radius 100 mm) and connecting rod B-S (300 mm), S sliding on the fixed guide G1-G2 along x,
/// a force on S, and masses on crank and rod.
/// Reversed: the guide drawn from G2 to G1, its normal (0, -1) in place of (0, 1).
Build crankSlider(bool Reversed = false) {
    Build b;
    const extended a = DegreesToRadians(20.0L);
    const TFloatPoint B{100 * std::cos(a), 100 * std::sin(a)};
    b.Joint("O", 0, 0, true).Joint("G1", 150, 0, true).Joint("G2", 450, 0, true);
    b.Joint("B", B.X, B.Y).Joint("S", B.X + std::sqrt(300 * 300 - B.Y * B.Y), 0);
    b.Rod("Crk", {"O", "B"}, DriveKind::Crank).Mechanics.Mass = 0.5L;
    b.Rod("Con", {"B", "S"}).Mechanics.Mass = 1.5L;
    b.Rod("Gde", {Reversed ? "G2" : "G1", Reversed ? "G1" : "G2", "S"}, DriveKind::Guide);
    b.L->Mechanics.Loads.push_back({TLoadKind::Force, "S", {-200, 30}, 0});
    return b;
}

TEST(Kinetostatics, CrankSliderLoadAgainstVirtualWorkOverATurn) {
    // Without gravity or speed only the load works: tau = -F . dS/dtheta, the derivative taken from the
    // motion's own positions a hair either way. The guide's normal force on S is the pin's y in the frame:
    // S is held by the load, the connecting rod and the guide alone.
    for (const bool reversed : {false, true}) {
        SCOPED_TRACE(reversed);
        Build b = crankSlider(reversed);
        b.L->Mechanics.Rpm = 0;
        const TKinematicModel model(*b.L);
        TKinetostatics forces(*b.L, model);
        int s = 0;
        b.L->Connections.Find("S", s);
        ASSERT_EQ(forces.Sliders().size(), 1u);
        EXPECT_EQ(forces.Sliders()[0].Joint, static_cast<TJointIndex>(s));
        EXPECT_EQ(forces.Sliders()[0].Guide, 2u);
        size_t pin = 0;
        while (pin < forces.Pins().size() && forces.Pins()[pin].Joint != static_cast<TJointIndex>(s)) ++pin;
        ASSERT_LT(pin, forces.Pins().size());
        ASSERT_EQ(forces.Pins()[pin].Rod, 1u);  // the force on Con at S
        const extended normalY = reversed ? -1 : 1;
        std::vector<TFloatPoint> near = model.Positions();
        for (int deg = 0; deg < 360; deg += 5) {
            SCOPED_TRACE(deg);
            const extended theta = model.Angle() + DegreesToRadians(static_cast<extended>(deg));
            const Pose pose(model, theta, near);
            near = pose.P;
            const TPoseForces f = solve(forces, pose);
            ASSERT_TRUE(f.Available) << f.Reason;
            auto x = [&](extended T) { return Pose(model, T, near).P[static_cast<size_t>(s)].X; };
            auto y = [&](extended T) { return Pose(model, T, near).P[static_cast<size_t>(s)].Y; };
            const extended work = -0.001L * (-200 * derivative(x, theta, 1e-3L) + 30 * derivative(y, theta, 1e-3L));
            EXPECT_NEAR(f.Torque, work, 1e-9 * std::max<extended>(1, std::fabs(work)));
            EXPECT_LT(f.Disagreement, 1e-12L);
            // On S: the load (-200, 30), minus the force on Con at S, and the guide's normal force (0, normalY) N.
            const TFloatPoint onCon = f.PinForces[pin];
            EXPECT_NEAR(-200 - onCon.X, 0, 1e-9L);
            ASSERT_EQ(f.SliderNormals.size(), 1u);
            EXPECT_NEAR(30 - onCon.Y + normalY * f.SliderNormals[0], 0, 1e-9L);
        }
    }
}

/// The textbook four-bar in metres (ground 4, crank 1, coupler 3, rocker 2; masses 2, 3, 2 kg at the
/// middles), drawn with y down: its coupler's far pin above the ground line on the screen. With ground 4 it
/// is a change point, folding flat with the crank at 180 degrees; shorter, a crank-rocker.
Build fourBar(extended CrankDeg, extended Ground = 4) {
    Build b;
    const extended a = DegreesToRadians(-CrankDeg);  // angles grow clockwise on the screen
    const TFloatPoint A0{0, 0}, B0{Ground, 0}, A{std::cos(a), std::sin(a)};
    // B: 3 from A, 2 from B0, above the ground line (y < 0 on the screen).
    const TFloatPoint d = B0 - A;
    const extended l = std::hypot(d.X, d.Y), along = (9 - 4 + l * l) / (2 * l), h = std::sqrt(9 - along * along);
    const TFloatPoint u = (1 / l) * d, n{u.Y, -u.X};
    TFloatPoint B = A + along * u + h * n;
    if (B.Y > 0) B = A + along * u - h * n;
    b.Joint("A0", A0.X, A0.Y, true).Joint("B0", B0.X, B0.Y, true).Joint("A", A.X, A.Y).Joint("B", B.X, B.Y);
    b.Rod("Crank", {"A0", "A"}, DriveKind::Crank).Mechanics.Mass = 2;
    b.Rod("Coupler", {"A", "B"}).Mechanics.Mass = 3;
    b.Rod("Rocker", {"B0", "B"}).Mechanics.Mass = 2;
    b.L->Mechanics.LengthUnit = TLengthUnit::Metre;
    b.L->Mechanics.Gravity = {0, kG};
    return b;
}

TEST(Kinetostatics, FourBarUnderGravityTextbookFigure) {
    // 21.0855970764 N m counter-clockwise in axes with y up: with y down the screen that is the other way.
    Build b = fourBar(30);
    const TPoseForces f = LinkageForces(*b.L);
    ASSERT_TRUE(f.Available) << f.Reason;
    EXPECT_NEAR(f.Torque, -21.0855970764L, 1e-10);
}

TEST(Kinetostatics, FourBarInverseDynamicsAgainstEnergyBalance) {
    // tau = dV/dtheta + w^2 dK1/dtheta at constant crank speed, K1 the kinetic energy at unit crank speed;
    // V and K1 from the joints' positions and velocities alone (default centres: the rods' middles;
    // slender-bar inertias), their derivatives by finite differences.
    Build b = fourBar(30, 3.8L);
    b.L->Mechanics.Rpm = 90;
    b.L->Rods[1]->Mechanics.HasInertia = true;
    b.L->Rods[1]->Mechanics.Inertia = 4;
    const TKinematicModel model(*b.L);
    TKinetostatics forces(*b.L, model);
    const extended w = 90 * 2 * Pi / 60;
    const std::vector<TFloatPoint> start = model.Positions();
    auto energy = [&](extended T, bool Kinetic) {
        const Pose p(model, T, start);
        extended v = 0, k = 0;
        for (size_t r = 0; r < 3; ++r) {
            const TRodEndPoints& e = model.RodEnds()[r];
            const extended m = b.L->Rods[r]->Mechanics.Mass;
            const TFloatPoint c = 0.5L * (p.P[e.First] + p.P[e.Last]);
            const TFloatPoint cv = 0.5L * (p.M[e.First].Velocity + p.M[e.Last].Velocity);
            const TFloatPoint d = p.P[e.Last] - p.P[e.First];
            const extended inertia = r == 1 ? 4 : m * dot(d, d) / 12;
            v -= m * dot(b.L->Mechanics.Gravity, c);
            k += 0.5L * m * dot(cv, cv) + 0.5L * inertia * p.R[r].AngularVelocity * p.R[r].AngularVelocity;
        }
        return Kinetic ? k : v;
    };
    std::vector<TFloatPoint> near = start;
    for (int deg = 0; deg < 360; deg += 15) {
        SCOPED_TRACE(deg);
        const extended theta = model.Angle() + DegreesToRadians(static_cast<extended>(deg));
        const Pose pose(model, theta, near);
        near = pose.P;
        const TPoseForces f = solve(forces, pose);
        ASSERT_TRUE(f.Available) << f.Reason;
        const extended dv = derivative([&](extended T) { return energy(T, false); }, theta, 1e-3L);
        const extended dk = derivative([&](extended T) { return energy(T, true); }, theta, 1e-3L);
        const extended expected = dv + w * w * dk;
        EXPECT_NEAR(f.Torque, expected, 1e-9 * std::fabs(expected));
        EXPECT_LT(f.Disagreement, 1e-12L);
    }
}

TEST(Kinetostatics, PinForcesBalanceEveryBody) {
    // Every moving body: the forces at its pins and slides, gravity and the inertia forces add up to nothing,
    // and so do their moments (the driver's torque on the crank, the loads' torques), to 1e-9 of the largest.
    Build cases[] = {fourBar(75, 3.8L), crankSlider()};
    cases[0].L->Mechanics.Rpm = 120;
    cases[0].L->Mechanics.Loads = {{TLoadKind::Force, "B", {10, -40}, 0}, {TLoadKind::Torque, "Rocker", {}, 7}};
    cases[0].L->Rods[1]->Mechanics.SetCentre({1, -1}, cases[0].L->Rods[1]->P1, cases[0].L->Rods[1]->P2);
    cases[1].L->Mechanics.Rpm = 300;
    cases[1].L->Mechanics.Gravity = {2, kG};
    std::vector<std::unique_ptr<TLinkage>> linkages;
    for (Build& b : cases) linkages.push_back(std::move(b.L));
    // The samples with plates, rods whose joints are not on one line: a mass on every rod, the plates' centres
    // off their lines, a torque on a plate and a force on every moving joint.
    for (auto make : {MakeStephensonSixBar, MakeTriad, MakeDoubleButterfly}) {
        std::unique_ptr<TLinkage> L = make();
        for (size_t r = 0; r < L->Rods.size(); ++r) {
            TRod& rod = *L->Rods[r];
            rod.Mechanics.Mass = 0.5L + 0.25L * static_cast<extended>(r);
            if (rod.Connections.size() > 2) rod.Mechanics.SetCentre({rod.P1.X + 13, rod.P1.Y + 29}, rod.P1, rod.P2);
        }
        L->Mechanics.Gravity = {1, kG};
        L->Mechanics.Rpm = 75;
        L->Mechanics.Loads = {{TLoadKind::Torque, L->Rods[2]->Name, {}, -3}};
        for (int i = 0; i < L->Connections.Count(); ++i)
            if (L->Connections.Objects(i)->Kind != JointKind::Fixed)
                L->Mechanics.Loads.push_back({TLoadKind::Force, L->Connections.Strings(i), {4, -7}, 0});
        linkages.push_back(std::move(L));
    }
    for (const std::unique_ptr<TLinkage>& linkage : linkages) {
        TLinkage* const L = linkage.get();
        SCOPED_TRACE(L->Rods[0]->Name + "/" + L->Rods.back()->Name);
        const TKinematicModel model(*L);
        TKinetostatics forces(*L, model);
        const extended s = forces.Mechanics().MetresPerModelUnit(), w2 = forces.Omega() * forces.Omega();
        const Pose pose(model, model.Angle(), model.Positions());
        const TPoseForces f = solve(forces, pose);
        ASSERT_TRUE(f.Available) << f.Reason;
        struct Sum {
            TFloatPoint F;
            extended M = 0, Size = 0;
        };
        std::vector<Sum> sums(L->Rods.size());
        const TFloatPoint origin{0, 0};
        auto add = [&](uint32_t Body, TFloatPoint At, TFloatPoint F, extended M) {
            Sum& sum = sums[Body];
            sum.F = sum.F + F;
            sum.M += cross(s * (At - origin), F) + M;
            sum.Size = std::max({sum.Size, std::hypot(F.X, F.Y), std::fabs(M)});
        };
        for (const TBodyForce& bf : forces.BodyForces()) add(bf.Body, pose.P[bf.Joint], bf.Force, 0);
        for (size_t r = 0; r < L->Rods.size(); ++r) {
            const uint32_t body = forces.BodyOf(static_cast<uint32_t>(r));
            if (body == UINT32_MAX) continue;
            const TRodMechanics& m = L->Rods[r]->Mechanics;
            const TRodEndPoints& e = model.RodEnds()[r];
            const TFloatPoint a = pose.P[e.First], d = pose.P[e.Last] - a;
            const TFloatPoint local = m.LocalCentre(L->Rods[r]->P1, L->Rods[r]->P2);
            const extended l = std::hypot(d.X, d.Y);
            const TFloatPoint u = (1 / l) * d, n{-u.Y, u.X}, rc = local.X * u + local.Y * n;
            const TRodMotion& rm = pose.R[r];
            const TFloatPoint acc = pose.M[e.First].Acceleration + rm.AngularAcceleration * TFloatPoint{-rc.Y, rc.X} -
                                    (rm.AngularVelocity * rm.AngularVelocity) * rc;
            const TFloatPoint inertiaForce = (-m.Mass * w2 * s) * acc;
            add(body, a + rc, m.Mass * forces.Mechanics().Gravity + inertiaForce,
                -m.InertiaFor(l * s) * w2 * rm.AngularAcceleration);
            for (const TLoad& load : forces.Mechanics().Loads)
                if (load.Kind == TLoadKind::Torque && CompareText(load.Target, L->Rods[r]->Name) == 0)
                    add(body, a, {}, load.Torque);
            if (r == 0) add(body, a, {}, f.Torque);
        }
        for (size_t r = 0; r < sums.size(); ++r) {
            SCOPED_TRACE(r);
            const Sum& sum = sums[r];
            EXPECT_NEAR(sum.F.X, 0, 1e-9 * sum.Size);
            EXPECT_NEAR(sum.F.Y, 0, 1e-9 * sum.Size);
            EXPECT_NEAR(sum.M, 0, 1e-9 * sum.Size);
        }
    }
}

TEST(Kinetostatics, PinsReportedAndTheirFirstRod) {
    // Every joint of two or more links, each with its first rod that moves: O (ground and crank) on the
    // crank, B on the crank, S (connecting rod and slider) on the connecting rod; G1 and G2 join the ground
    // alone.
    Build b = crankSlider();
    const TKinematicModel model(*b.L);
    TKinetostatics forces(*b.L, model);
    std::vector<std::string> pins;
    for (const TForcePin& p : forces.Pins())
        pins.push_back(b.L->Connections.Strings(static_cast<int>(p.Joint)) + "@" + b.L->Rods[p.Rod]->Name);
    EXPECT_EQ(pins, (std::vector<std::string>{"B@Crk", "O@Crk", "S@Con"}));
}

TEST(Kinetostatics, NotAvailableSaysWhy) {
    struct Case {
        const char* Name;
        Build B;
        const char* Reason;
    };
    // A parallelogram with a third link beside its two: one constraint too many.
    Build redundant;
    redundant.Joint("A0", 0, 0, true).Joint("B0", 100, 0, true).Joint("C0", 200, 0, true);
    redundant.Joint("A", 0, -50).Joint("B", 100, -50).Joint("C", 200, -50);
    redundant.Rod("R0", {"A0", "A"}, DriveKind::Crank).Mechanics.Mass = 1;
    redundant.Rod("R1", {"B0", "B"});
    redundant.Rod("R2", {"C0", "C"});
    redundant.Rod("Cpl", {"A", "B", "C"});
    redundant.L->Mechanics.Gravity = {0, kG};
    // Two rods hanging from a crank: the second one swings freely.
    Build loose;
    loose.Joint("A", 0, 0, true).Joint("B", 100, 0).Joint("C", 200, 0);
    loose.Rod("R0", {"A", "B"}, DriveKind::Crank);
    loose.Rod("R1", {"B", "C"}).Mechanics.Mass = 1;
    // No crank.
    Build still;
    still.Joint("A", 0, 0, true).Joint("B", 100, 0);
    still.Rod("R0", {"A", "B"}).Mechanics.Mass = 1;
    // The change-point four-bar folded flat: its dyad has no derivatives.
    Build flat = fourBar(180);
    Case cases[] = {{"redundant", std::move(redundant), "the supports are redundant"},
                    {"loose", std::move(loose), "the linkage can move without its cranks"},
                    {"still", std::move(still), "no crank drives the linkage"},
                    {"folded flat", std::move(flat), "a limit position"}};
    for (Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const TPoseForces f = LinkageForces(*c.B.L);
        EXPECT_FALSE(f.Available);
        EXPECT_NE(f.Reason.find(c.Reason), std::string::npos) << f.Reason;
        EXPECT_TRUE(std::isfinite(f.Torque) && f.PinForces.empty());
    }
}
}  // namespace

namespace {
TEST(Kinetostatics, SamplesAgreeWithVirtualWork) {
    // Every sample, a kilogram on every rod, gravity, a speed and a load on every moving joint: wherever the
    // motion has derivatives over a turn the multipliers give the torque virtual work does.
    struct Sample {
        const char* Name;
        std::unique_ptr<TLinkage> (*Make)();
    };
    // The four-bar stages and the general motion; rods drawn along others (Watt's) are one body with them;
    // plates, their corners off their rods' lines placed as rigid points (Stephenson's) or by Newton groups.
    const Sample samples[] = {
        {"Wiper", MakeDefaultLinkage},
        {"CrankRocker", MakeCrankRocker},
        {"ClosingChain", MakeClosingChain},
        {"Jansen", MakeJansenLeg},
        {"Klann", MakeKlannLeg},
        {"ChebyshevLambda", MakeChebyshevLambda},
        {"Peaucellier", MakePeaucellier},
        {"WattLinkage", MakeWattLinkage},
        {"Hoekens", MakeHoekens},
        {"SixBar", MakeSixBar},
        {"CrankSlider", MakeCrankSlider},
        {"Stephenson", MakeStephensonSixBar},
        {"Triad", MakeTriad},
        {"DoubleButterfly", MakeDoubleButterfly},
    };
    for (const Sample& s : samples) {
        SCOPED_TRACE(s.Name);
        const std::unique_ptr<TLinkage> L = s.Make();
        for (auto& rod : L->Rods) rod->Mechanics.Mass = 1;
        L->Mechanics.Gravity = {0, kG};
        L->Mechanics.Rpm = 100;
        for (int i = 0; i < L->Connections.Count(); ++i)
            if (L->Connections.Objects(i)->Kind != JointKind::Fixed)
                L->Mechanics.Loads.push_back({TLoadKind::Force, L->Connections.Strings(i), {1, 2}, 0});
        const TKinematicModel model(*L);
        TKinetostatics forces(*L, model);
        EXPECT_EQ(forces.StructuralReason(), "");
        std::vector<TFloatPoint> near = model.Positions();
        int available = 0;
        for (int deg = 0; deg < 360; deg += 10) {
            const Pose pose(model, model.Angle() + DegreesToRadians(static_cast<extended>(deg)), near);
            near = pose.P;
            const TPoseForces f = solve(forces, pose);
            if (!f.Available) continue;
            ++available;
            EXPECT_LT(f.Disagreement, 1e-9L) << deg;
        }
        EXPECT_GT(available, 18);
    }
}
}  // namespace

namespace {
TEST(Kinetostatics, PlacementOrderSolveIsTheSparseSolve) {
    // A general linkage is solved backwards along its placements, the four-bar stages and a small linkage with a
    // Newton group by elimination on a dense array; the sparse solve of every multiplier at once gives the same
    // torque and forces, to rounding, on every body at every joint.
    for (auto make : {MakeJansenLeg, MakeKlannLeg, MakePeaucellier, MakeWattLinkage, MakeSixBar, MakeCrankSlider,
                      MakeStephensonSixBar, MakeDefaultLinkage, MakeCrankRocker, MakeClosingChain, MakeTriad,
                      MakeDoubleButterfly}) {
        const std::unique_ptr<TLinkage> L = make();
        SCOPED_TRACE(L->Rods[0]->Name);
        for (size_t r = 0; r < L->Rods.size(); ++r) L->Rods[r]->Mechanics.Mass = 0.25L * static_cast<extended>(r + 1);
        L->Rods.back()->Mechanics.SetCentre({0, 0}, L->Rods.back()->P1, L->Rods.back()->P2);
        L->Mechanics.Gravity = {1, kG};
        L->Mechanics.Rpm = 45;
        L->Mechanics.Loads = {{TLoadKind::Torque, L->Rods[1]->Name, {}, 2}};
        const TKinematicModel model(*L);
        TKinetostatics placed(*L, model), sparse(*L, model, {std::nullopt, std::nullopt, true});
        std::vector<TFloatPoint> near = model.Positions();
        for (int deg = 0; deg < 360; deg += 40) {
            SCOPED_TRACE(deg);
            const Pose pose(model, model.Angle() + DegreesToRadians(static_cast<extended>(deg)), near);
            near = pose.P;
            const TPoseForces a = solve(placed, pose), b = solve(sparse, pose);
            ASSERT_EQ(a.Available, b.Available) << a.Reason << " / " << b.Reason;
            if (!a.Available) continue;
            extended scale = std::fabs(b.Torque);
            for (const TFloatPoint& f : b.PinForces) scale = std::max({scale, std::fabs(f.X), std::fabs(f.Y)});
            EXPECT_NEAR(a.Torque, b.Torque, 1e-12 * scale);
            ASSERT_EQ(a.SliderNormals.size(), b.SliderNormals.size());
            for (size_t i = 0; i < a.SliderNormals.size(); ++i)
                EXPECT_NEAR(a.SliderNormals[i], b.SliderNormals[i], 1e-12 * scale);
            const std::vector<TBodyForce> fa = placed.BodyForces(), fb = sparse.BodyForces();
            ASSERT_EQ(fa.size(), fb.size());
            for (size_t i = 0; i < fa.size(); ++i) {
                EXPECT_EQ(fa[i].Body, fb[i].Body);
                EXPECT_NEAR(fa[i].Force.X, fb[i].Force.X, 1e-12 * scale);
                EXPECT_NEAR(fa[i].Force.Y, fb[i].Force.Y, 1e-12 * scale);
            }
        }
    }
}
}  // namespace

namespace {
TEST(Kinetostatics, AResultReusedFromPoseToPoseHoldsWhatAFreshOneDoes) {
    // A run of poses solves into one result whose vectors it reuses: in the placements' solve and in the
    // sparse one, each pose's forces are bit for bit those of a fresh result.
    for (auto make : {MakeDefaultLinkage, MakeJansenLeg, MakeCrankSlider, MakeHoekens}) {
        for (const bool sparse : {false, true}) {
            const std::unique_ptr<TLinkage> L = make();
            SCOPED_TRACE(L->Rods[0]->Name + (sparse ? " sparse" : ""));
            for (size_t r = 0; r < L->Rods.size(); ++r)
                L->Rods[r]->Mechanics.Mass = 0.25L * static_cast<extended>(r + 1);
            L->Mechanics.Gravity = {1, kG};
            L->Mechanics.Rpm = 45;
            L->Mechanics.Loads = {{TLoadKind::Torque, L->Rods.back()->Name, {}, 2}};
            const TKinematicModel model(*L);
            TKinetostatics forces(*L, model, {std::nullopt, std::nullopt, sparse});
            std::vector<TFloatPoint> near = model.Positions();
            TPoseForces reused;
            int available = 0;
            for (int deg = 0; deg < 360; deg += 30) {
                SCOPED_TRACE(deg);
                const Pose pose(model, model.Angle() + DegreesToRadians(static_cast<extended>(deg)), near);
                near = pose.P;
                const TPoseForces a = solve(forces, pose);
                forces.Solve(pose.Theta, pose.P, pose.M, reused);
                ASSERT_EQ(a.Available, reused.Available) << a.Reason << " / " << reused.Reason;
                EXPECT_EQ(a.Reason, reused.Reason);
                if (!a.Available) continue;
                ++available;
                EXPECT_EQ(a.Torque, reused.Torque);
                EXPECT_EQ(a.VirtualWorkTorque, reused.VirtualWorkTorque);
                EXPECT_EQ(a.Disagreement, reused.Disagreement);
                ASSERT_EQ(a.PinForces.size(), reused.PinForces.size());
                for (size_t i = 0; i < a.PinForces.size(); ++i) {
                    EXPECT_EQ(a.PinForces[i].X, reused.PinForces[i].X);
                    EXPECT_EQ(a.PinForces[i].Y, reused.PinForces[i].Y);
                }
                EXPECT_EQ(a.SliderNormals, reused.SliderNormals);
            }
            EXPECT_GT(available, 6);
        }
    }
}
}  // namespace
