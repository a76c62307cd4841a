#include "motion/Kinematics.h"

#include <cmath>
#include <cstring>
#include <string_view>

#include "linkage/model/Linkage.h"
#include "motion/GeneralMotion.h"
#include "motion/Motion.h"

namespace {

/// How far a dyad's joint may stand off the circles (or the line) its rods hold it to and still count as
/// held there: a fraction of the squared lengths involved. A joint the motion placed is off by rounding alone
/// (some 1e-18 of them); one that bound and stayed is off by what its rods moved since.
constexpr extended kHeld = 1e-12L;
/// Below this sine of the angle between its two rods (or between its rod and its guide's normal) a dyad is in
/// line, at a limit position: its system is singular. Rounding leaves a touch a few 1e-18 off.
constexpr extended kSingularSine = 1e-15L;

TFloatPoint operator+(TFloatPoint A, TFloatPoint B) { return {A.X + B.X, A.Y + B.Y}; }
TFloatPoint operator-(TFloatPoint A, TFloatPoint B) { return {A.X - B.X, A.Y - B.Y}; }
TFloatPoint operator*(extended S, TFloatPoint A) { return {S * A.X, S * A.Y}; }
extended dot(TFloatPoint A, TFloatPoint B) { return A.X * B.X + A.Y * B.Y; }
extended cross(TFloatPoint A, TFloatPoint B) { return A.X * B.Y - A.Y * B.X; }
/// A turned a quarter turn the way growing angles turn.
TFloatPoint perp(TFloatPoint A) { return {-A.Y, A.X}; }

/// The index of the joint Name resolves to, or kNoJoint.
TJointIndex jointIndex(const TLinkage& L, std::string_view Name) {
    int index = 0;
    return L.Connections.Find(Name, index) ? static_cast<TJointIndex>(index) : kNoJoint;
}

/// The joint at position Index of the rod's names (-1: the last), as the four-bar stages resolve it.
TJointIndex stageJoint(const TLinkage& L, const TRod& Rod, int Index) {
    const auto& names = Rod.Connections;
    if (names.empty()) return kNoJoint;
    const size_t i = Index < 0 ? names.size() - 1 : static_cast<size_t>(Index);
    if (i >= names.size()) return kNoJoint;
    return jointIndex(L, names[i].view());
}

/// The turning unit vector of D = B - A, with dD and ddD its derivatives: u, u' and u''. False when A and B
/// coincide.
bool turningUnit(TFloatPoint D, TFloatPoint dD, TFloatPoint ddD, TFloatPoint& U, TFloatPoint& dU, TFloatPoint& ddU) {
    const extended length = std::sqrt(dot(D, D));
    if (!(length > 0)) return false;
    const extended inverse = 1 / length;
    U = inverse * D;
    const TFloatPoint n = perp(U);
    const extended w = dot(n, dD) * inverse;  // the rod's angular rate
    dU = w * n;
    ddU = ((dot(n, ddD) - 2 * w * dot(U, dD)) * inverse) * n - (w * w) * U;
    return true;
}

/// Works out the derivatives of each step's joint from the points it is placed from: velocities and
/// accelerations, or (Accelerations false) the velocities alone, worked out by the same expressions, a joint
/// known as far as its velocity tells.
template <bool Accelerations>
class TDifferentiate {
public:
    TDifferentiate(const std::vector<TCrankDrive>& Cranks, std::span<const TFloatPoint> P, std::span<TJointMotion> M,
                   const std::vector<TNewtonGroup>* Groups = nullptr)
        : Cranks_(Cranks), Groups_(Groups), P_(P), M_(M) {}

    void operator()(const TCrankPoint& S) {
        const TCrankDrive& crank = Cranks_[S.Crank];
        const TJointMotion& pivot = M_[crank.Pivot];
        const TFloatPoint d = P_[S.Joint] - P_[crank.Pivot];
        const extended k = crank.Rate;
        set(S.Joint, pivot.Velocity + k * perp(d), pivot.Acceleration - (k * k) * d, pivot.Known);
    }

    void operator()(const TRigidPoint& S) { rigid(S.Joint, S.A, S.B, S.A, S.Offset, S.Across); }

    void operator()(const TGroupJoint& S) {
        // The first of the group's joints works out the whole group's from its Jacobian.
        if (S.Member != 0) return;
        const TNewtonGroup& g = (*Groups_)[S.Group];
        if (!GroupDerivatives(g, P_, M_))
            for (const TJointIndex j : g.Joints) unknown(j);
    }

    void operator()(const TRockerTip& S) {
        // The tip lies the rounded remainder beyond the middle joint, as the stage puts it.
        const extended e = Round(S.Length - PointDistance(P_[S.Pivot], P_[S.Middle]));
        rigid(S.Joint, S.Pivot, S.Middle, S.Middle, e);
    }

    void operator()(const TRRRDyad& S) {
        const TJointMotion &a = M_[S.A], &b = M_[S.B];
        const TFloatPoint p = P_[S.Joint] - P_[S.A], q = P_[S.Joint] - P_[S.B];
        const extended pp = dot(p, p), qq = dot(q, q);
        const extended det = cross(p, q);
        if (!a.Known || !b.Known || !held(pp, S.RadiusA) || !held(qq, S.RadiusB) ||
            !(det * det > kSingularSine * kSingularSine * pp * qq))
            return unknown(S.Joint);
        // M X' = b, M's rows p and q: each rod's length stays.
        const extended inverse = 1 / det;
        const auto solve = [&](extended B1, extended B2) {
            return TFloatPoint{(B1 * q.Y - B2 * p.Y) * inverse, (p.X * B2 - q.X * B1) * inverse};
        };
        const TFloatPoint v = solve(dot(p, a.Velocity), dot(q, b.Velocity));
        if constexpr (Accelerations) {
            const TFloatPoint va = v - a.Velocity, vb = v - b.Velocity;
            const TFloatPoint acc = solve(dot(p, a.Acceleration) - dot(va, va), dot(q, b.Acceleration) - dot(vb, vb));
            set(S.Joint, v, acc, true);
        } else {
            set(S.Joint, v, {}, true);
        }
    }

    void operator()(const TRRPDyad& S) {
        const TJointMotion &g1 = M_[S.GuideA], &g2 = M_[S.GuideB], &c = M_[S.Centre];
        TFloatPoint u, du, ddu;
        if (!g1.Known || !g2.Known || !c.Known ||
            !turningUnit(P_[S.GuideB] - P_[S.GuideA], g2.Velocity - g1.Velocity, g2.Acceleration - g1.Acceleration, u,
                         du, ddu))
            return unknown(S.Joint);
        const TFloatPoint x = P_[S.Joint] - P_[S.GuideA];
        const TFloatPoint p = P_[S.Joint] - P_[S.Centre];
        const extended pp = dot(p, p), off = cross(x, u), along = dot(p, u);
        if (!held(pp, S.Radius) || !(off * off <= kHeld * (dot(x, x) + pp)) ||
            !(along * along > kSingularSine * kSingularSine * pp))
            return unknown(S.Joint);
        // X = G1 + t u with |X - C| fixed: p . (X' - C') = 0 gives t', once more t''.
        const extended t = dot(x, u), inverse = -1 / along;
        const extended dt = dot(p, g1.Velocity + t * du - c.Velocity) * inverse;
        const TFloatPoint v = g1.Velocity + dt * u + t * du;
        if constexpr (Accelerations) {
            const TFloatPoint vc = v - c.Velocity;
            const extended ddt =
                (dot(p, g1.Acceleration + (2 * dt) * du + t * ddu - c.Acceleration) + dot(vc, vc)) * inverse;
            set(S.Joint, v, g1.Acceleration + ddt * u + (2 * dt) * du + t * ddu, true);
        } else {
            set(S.Joint, v, {}, true);
        }
    }

    void unknown(TJointIndex J) { M_[J] = {{}, {}, false}; }

private:
    static bool held(extended Squared, extended Radius) {
        const extended rr = Radius * Radius;
        return std::fabs(Squared - rr) <= kHeld * (Squared + rr);
    }

    // X = Base + S u + T perp(u), u the unit vector from A to B.
    void rigid(TJointIndex X, TJointIndex A, TJointIndex B, TJointIndex Base, extended S, extended T = 0) {
        const TJointMotion &a = M_[A], &b = M_[B], &base = M_[Base];
        TFloatPoint u, du, ddu;
        if (!a.Known || !b.Known ||
            !turningUnit(P_[B] - P_[A], b.Velocity - a.Velocity, b.Acceleration - a.Acceleration, u, du, ddu))
            return unknown(X);
        if (T != 0)
            return set(X, base.Velocity + S * du + T * perp(du), base.Acceleration + S * ddu + T * perp(ddu),
                       base.Known);
        set(X, base.Velocity + S * du, base.Acceleration + S * ddu, base.Known);
    }

    void set(TJointIndex J, TFloatPoint V, TFloatPoint A, bool Known) {
        // An infinity or a NaN in any of them makes the sum one.
        if (!Known || !std::isfinite(Accelerations ? V.X + V.Y + A.X + A.Y : V.X + V.Y)) return unknown(J);
        M_[J] = {V, A, true};
    }

    const std::vector<TCrankDrive>& Cranks_;
    const std::vector<TNewtonGroup>* Groups_;
    std::span<const TFloatPoint> P_;
    std::span<TJointMotion> M_;
};

/// Which rods hold which joints, to name the rods of the general motion's placements: per joint, the rods it
/// is rigid on and the guides it slides along, in rod order.
class TRodsOfJoints {
public:
    explicit TRodsOfJoints(const TLinkage& L) : Begin_(static_cast<size_t>(L.Connections.Count()) + 1, 0) {
        std::vector<std::pair<TJointIndex, TUse>> uses;
        for (size_t r = 0; r < L.Rods.size(); ++r) {
            const TRod& rod = *L.Rods[r];
            const bool guide = rod.Force->Kind == DriveKind::Guide;
            size_t resolved = 0;
            for (const TShortName& name : rod.Connections) {
                const TJointIndex j = jointIndex(L, name.view());
                if (j == kNoJoint) continue;
                uses.push_back({j, {static_cast<uint32_t>(r), !guide || resolved < 2}});
                ++resolved;
            }
        }
        for (const auto& u : uses) ++Begin_[u.first + 1];
        for (size_t j = 1; j < Begin_.size(); ++j) Begin_[j] += Begin_[j - 1];
        Uses_.resize(uses.size());
        std::vector<size_t> fill(Begin_.begin(), Begin_.end() - 1);
        for (const auto& u : uses) Uses_[fill[u.first]++] = u.second;
    }

    /// The first rod other than Not that holds X and Y rigidly, or kNoRod.
    uint32_t Joining(TJointIndex X, TJointIndex Y, uint32_t Not = kNoRod) const {
        for (const TUse* u = begin(X); u != end(X); ++u)
            if (u->Rigid && u->Rod != Not && holds(Y, u->Rod, true)) return u->Rod;
        return kNoRod;
    }
    /// The guide through G1 and G2 (its first two) that X slides along, or kNoRod.
    uint32_t Guide(TJointIndex X, TJointIndex G1, TJointIndex G2) const {
        for (const TUse* u = begin(X); u != end(X); ++u)
            if (!u->Rigid && holds(G1, u->Rod, true) && holds(G2, u->Rod, true)) return u->Rod;
        return kNoRod;
    }

private:
    struct TUse {
        uint32_t Rod = 0;
        bool Rigid = true;
    };
    const TUse* begin(TJointIndex J) const { return J + 1 < Begin_.size() ? Uses_.data() + Begin_[J] : nullptr; }
    const TUse* end(TJointIndex J) const { return J + 1 < Begin_.size() ? Uses_.data() + Begin_[J + 1] : nullptr; }
    bool holds(TJointIndex J, uint32_t Rod, bool Rigid) const {
        for (const TUse* u = begin(J); u != end(J); ++u)
            if (u->Rod == Rod && u->Rigid == Rigid) return true;
        return false;
    }

    std::vector<size_t> Begin_;
    std::vector<TUse> Uses_;
};

/// The rods of a general placement.
class TPlacementRods {
public:
    TPlacementRods(const TRodsOfJoints& Rods, const std::vector<TCrankDrive>& Cranks) : R_(Rods), Cranks_(Cranks) {}
    std::array<uint32_t, 2> operator()(const TCrankPoint& S) const { return {Cranks_[S.Crank].Rod, kNoRod}; }
    std::array<uint32_t, 2> operator()(const TRigidPoint& S) const {
        return {R_.Joining(S.Joint, S.A) != kNoRod ? R_.Joining(S.Joint, S.A) : R_.Joining(S.Joint, S.B), kNoRod};
    }
    std::array<uint32_t, 2> operator()(const TRRPDyad& S) const {
        const uint32_t guide = R_.Guide(S.Joint, S.GuideA, S.GuideB);
        return {guide, R_.Joining(S.Joint, S.Centre, guide)};
    }
    std::array<uint32_t, 2> operator()(const TRRRDyad& S) const {
        const uint32_t a = R_.Joining(S.Joint, S.A);
        return {a, R_.Joining(S.Joint, S.B, a)};
    }
    std::array<uint32_t, 2> operator()(const TRockerTip&) const { return {kNoRod, kNoRod}; }
    std::array<uint32_t, 2> operator()(const TGroupJoint&) const { return {kNoRod, kNoRod}; }

private:
    const TRodsOfJoints& R_;
    const std::vector<TCrankDrive>& Cranks_;
};

}  // namespace

TKinematicModel::TKinematicModel(TLinkage& Linkage) : Type_(Linkage.MotionType) {
    JointCount_ = static_cast<size_t>(Linkage.Connections.Count());
    ReadPositions(Linkage, Initial_);
    const auto addPoint = [this](TFloatPoint P) {
        Initial_.push_back(P);
        return static_cast<TJointIndex>(Initial_.size() - 1);
    };
    const size_t rods = Linkage.Rods.size();
    Rods_.resize(rods);

    if (Type_ == TMotionType::General) {
        Plan_ = GeneralPlan(Linkage);
        Cranks_ = Plan_.Cranks;
        if (!Cranks_.empty()) Cranks_.front().Rate = 1;  // the first crank's angle is the driving angle
        for (const TCrankDrive& c : Cranks_) CrankAngles0_.push_back(Linkage.Rods[c.Rod]->Angle);
        const TRodsOfJoints rodsOf(Linkage);
        const TPlacementRods placementRods(rodsOf, Cranks_);
        for (const TPlacement& p : Plan_.Placements) StepRods_.push_back(std::visit(placementRods, p));
        std::vector<const TRodEnds*> ends(rods, nullptr);
        for (const TRodEnds& e : Plan_.Ends) ends[e.Rod] = &e;
        for (size_t r = 0; r < rods; ++r) {
            const TRod& rod = *Linkage.Rods[r];
            const TRodEnds* e = ends[r];
            Rods_[r].First = e && e->First != kNoJoint ? e->First : addPoint(rod.P1);
            Rods_[r].Last = e && e->Last != kNoJoint ? e->Last : addPoint(rod.P2);
        }
        Driven_ = !Cranks_.empty();
    } else if (rods > 0) {
        // The stages as StepMotion runs them; a point of a rod that no joint names stays where it is stored.
        const auto point = [&](size_t Rod, int Index, TFloatPoint Stored) {
            const TJointIndex j = stageJoint(Linkage, *Linkage.Rods[Rod], Index);
            return j != kNoJoint ? j : addPoint(Stored);
        };
        std::vector<TPlacement>& steps = Plan_.Placements;
        const TRod& crank = *Linkage.Rods[0];
        // The crank turns about its stored first end, never refreshed from its first joint.
        Cranks_.push_back({0, addPoint(crank.P1), crank.Force->StepDegrees, 1});
        CrankAngles0_.push_back(crank.Angle);
        Rods_[0] = {Cranks_[0].Pivot, kNoJoint, 0};
        if (const TJointIndex pin = stageJoint(Linkage, crank, -1); pin != kNoJoint) {
            steps.push_back(TCrankPoint{pin, 0, PointDistance(crank.P1, crank.P2)});
            StepRods_.push_back({0, kNoRod});
            Rods_[0].Last = pin;
        } else {
            Rods_[0].Last = addPoint(crank.P2);
        }
        if (rods > 1) {
            const TRod& coupler = *Linkage.Rods[1];
            const TJointIndex start = point(1, 0, coupler.P1);
            const TJointIndex far = stageJoint(Linkage, coupler, -1);
            Rods_[1] = {start, kNoJoint, -1};
            if (far != kNoJoint && rods > 2) {
                // Held to the rocker's pivot at the distance it has now.
                const TJointIndex pivot = point(2, 0, Linkage.Rods[2]->P1);
                steps.push_back(
                    TRRRDyad{far, start, pivot, coupler.Length, PointDistance(Initial_[pivot], Initial_[far]), true});
                StepRods_.push_back({1, 2});
                Rods_[1].Last = far;
            } else {
                Rods_[1].Last = addPoint(coupler.P2);
            }
        }
        if (rods > 2) {
            const TRod& rocker = *Linkage.Rods[2];
            const TJointIndex pivot = point(2, 0, rocker.P1);
            const TJointIndex middle = rocker.Connections.size() >= 3 ? stageJoint(Linkage, rocker, 1) : kNoJoint;
            Rods_[2] = {pivot, middle, -1};
            if (middle != kNoJoint) {
                if (const TJointIndex tip = stageJoint(Linkage, rocker, -1); tip != kNoJoint) {
                    steps.push_back(TRockerTip{tip, pivot, middle, rocker.Length});
                    StepRods_.push_back({2, kNoRod});
                }
            } else {
                Rods_[2].Last = addPoint(rocker.P2);
            }
        }
        if (rods > 3) {
            const TRod& first = *Linkage.Rods[3];
            const TJointIndex start = point(3, 0, first.P1);
            Rods_[3] = {start, kNoJoint, -1};
            TJointIndex closing = kNoJoint;
            if (first.Connections.size() == 2 && rods > 4) {
                const TRod& second = *Linkage.Rods[4];
                const TJointIndex other = point(4, 0, second.P1);
                closing = stageJoint(Linkage, second, 1);
                Rods_[4] = {other, closing, -1};
                if (closing != kNoJoint) {
                    steps.push_back(TRRRDyad{closing, start, other, first.Length, second.Length, true});
                    StepRods_.push_back({3, 4});
                } else {
                    Rods_[4].Last = addPoint(second.P2);
                }
            } else if (rods > 4) {
                Rods_[4] = {addPoint(Linkage.Rods[4]->P1), addPoint(Linkage.Rods[4]->P2), -1};
            }
            Rods_[3].Last = closing != kNoJoint ? closing : addPoint(first.P2);
        }
        for (size_t r = 5; r < rods; ++r) Rods_[r] = {addPoint(Linkage.Rods[r]->P1), addPoint(Linkage.Rods[r]->P2), -1};
        Plan_.Cranks = Cranks_;
        Plan_.JointCount = JointCount_;
        Plan_.RodCount = rods;
        Driven_ = CrankDriven(Linkage);
    }
    for (size_t k = 0; k < Cranks_.size(); ++k) Rods_[Cranks_[k].Rod].Crank = static_cast<int32_t>(k);
    if (!CrankAngles0_.empty()) Angle0_ = CrankAngles0_.front();

    Moves_.assign(Initial_.size(), 0);
    StepOf_.assign(Initial_.size(), UINT32_MAX);
    const std::vector<TPlacement>& steps = Plan_.Placements;
    for (size_t i = 0; i < steps.size(); ++i) {
        const TJointIndex j = PlacedJoint(steps[i]);
        Moves_[j] = 1;
        // The four-bar stages may place a joint twice; its motion is the last placement's.
        StepOf_[j] = static_cast<uint32_t>(i);
    }
    for (size_t j = 0; j < Moves_.size(); ++j)
        if (!Moves_[j]) Still_.push_back(static_cast<TJointIndex>(j));
}

size_t TKinematicModel::StepOf(TJointIndex I) const {
    return I < StepOf_.size() && StepOf_[I] != UINT32_MAX ? StepOf_[I] : SIZE_MAX;
}

extended TKinematicModel::CrankAngle(size_t K, extended Theta) const {
    if (K == 0) return Theta;
    return CrankAngles0_[K] + Cranks_[K].Rate * (Theta - Angle0_);
}

size_t TKinematicModel::Place(extended Theta, std::span<TFloatPoint> Positions, size_t TouchAt,
                              std::span<const TFloatPoint> Previous) const {
    if (Type_ == TMotionType::General) {
        // The general motion's own placement, as its step makes it.
        std::vector<extended> angles(Cranks_.size());
        for (size_t k = 0; k < angles.size(); ++k) angles[k] = CrankAngle(k, Theta);
        return EvaluatePlan(Plan_, angles, Positions.first(JointCount_), {}, TouchAt,
                            Previous.size() >= JointCount_ ? Previous.first(JointCount_) : Previous.first(0));
    }
    // The four-bar stages, compiled into placements over the model's points.
    const std::array<extended, 1> at{Theta};
    return EvaluatePlan(Plan_, at, Positions, {}, TouchAt);
}

template <class TDerivatives>
void TKinematicModel::unknownAt(TDerivatives& Derivatives, size_t I) const {
    // A group's first joint stands for the whole group, which it solves.
    const TPlacement& step = Plan_.Placements[I];
    if (const auto* g = std::get_if<TGroupJoint>(&step); g && g->Group < Plan_.Groups.size())
        for (const TJointIndex j : Plan_.Groups[g->Group].Joints) Derivatives.unknown(j);
    else
        Derivatives.unknown(PlacedJoint(step));
}

template <bool Accelerations>
void TKinematicModel::derive(std::span<const TFloatPoint> Positions, std::span<TJointMotion> Motions,
                             std::optional<size_t> Singular) const {
    // The points nothing places stand still. In the general motion every placement writes its joint whole and
    // reads only what was placed before it; the four-bar stages may read a joint a later stage places, which
    // stands still until then.
    static const TJointMotion still{};
    if (Type_ == TMotionType::General) {
        for (const TJointIndex j : Still_) std::memcpy(&Motions[j], &still, sizeof still);
    } else {
        for (TJointMotion& m : Motions) std::memcpy(&m, &still, sizeof still);
    }
    TDifferentiate<Accelerations> differentiate(Cranks_, Positions, Motions, &Plan_.Groups);
    const std::vector<TPlacement>& steps = Plan_.Placements;
    for (size_t i = 0; i < steps.size(); ++i) {
        if (Singular && *Singular == i) {
            unknownAt(differentiate, i);
            continue;
        }
        std::visit(differentiate, steps[i]);
    }
}

size_t TKinematicModel::PlaceWithVelocities(extended Theta, std::span<TFloatPoint> Positions,
                                            std::span<TJointMotion> Motions, size_t TouchAt,
                                            std::span<const TFloatPoint> Previous,
                                            std::optional<size_t> Singular) const {
    // The four-bar stages may read a joint a later stage places: their velocities wait for every position.
    if (Type_ != TMotionType::General) {
        const size_t bound = Place(Theta, Positions, TouchAt, Previous);
        Velocities(Positions, Motions, Singular);
        return bound;
    }
    std::vector<extended> angles(Cranks_.size());
    for (size_t k = 0; k < angles.size(); ++k) angles[k] = CrankAngle(k, Theta);
    // Each placement of the general motion reads only joints placed before it and writes its own (a Newton
    // group's first joint: the group's) once, so its velocity follows as soon as it stands: the two chains of
    // arithmetic overlap.
    static const TJointMotion still{};
    for (const TJointIndex j : Still_) std::memcpy(&Motions[j], &still, sizeof still);
    TPlanPlacer placer(Plan_, angles, Positions.first(JointCount_),
                       Previous.size() >= JointCount_ ? Previous.first(JointCount_) : Previous.first(0));
    TDifferentiate<false> differentiate(Cranks_, Positions, Motions, &Plan_.Groups);
    const std::vector<TPlacement>& steps = Plan_.Placements;
    size_t bound = kNoBind;
    for (size_t i = 0; i < steps.size(); ++i) {
        if (!placer.Place(i, i == TouchAt) && bound == kNoBind) bound = i;
        if (Singular && *Singular == i)
            unknownAt(differentiate, i);
        else
            std::visit(differentiate, steps[i]);
    }
    return bound;
}

void TKinematicModel::Differentiate(std::span<const TFloatPoint> Positions, std::span<TJointMotion> Motions,
                                    std::optional<size_t> Singular) const {
    derive<true>(Positions, Motions, Singular);
}

void TKinematicModel::Velocities(std::span<const TFloatPoint> Positions, std::span<TJointMotion> Motions,
                                 std::optional<size_t> Singular) const {
    derive<false>(Positions, Motions, Singular);
}

TRodMotion TKinematicModel::RodMotion(size_t R, extended Theta, std::span<const TFloatPoint> Positions,
                                      std::span<const TJointMotion> Motions) const {
    const TRodEndPoints& e = Rods_[R];
    if (e.Crank >= 0) {
        const auto k = static_cast<size_t>(e.Crank);
        return {CrankAngle(k, Theta), Cranks_[k].Rate, 0, true};
    }
    const TFloatPoint d = Positions[e.Last] - Positions[e.First];
    const TJointMotion &a = Motions[e.First], &b = Motions[e.Last];
    const TFloatPoint dd = b.Velocity - a.Velocity, ddd = b.Acceleration - a.Acceleration;
    const extended ll = dot(d, d);
    TRodMotion m;
    m.Angle = SegmentAngle(Positions[e.First], Positions[e.Last]);
    m.Known = a.Known && b.Known && ll > 0;
    if (m.Known) {
        const extended c = cross(d, dd);
        m.AngularVelocity = c / ll;
        m.AngularAcceleration = (cross(d, ddd) * ll - 2 * c * dot(d, dd)) / (ll * ll);
        m.Known = std::isfinite(m.AngularVelocity) && std::isfinite(m.AngularAcceleration);
    }
    if (!m.Known) m.AngularVelocity = m.AngularAcceleration = 0;
    return m;
}

void TKinematicModel::RodMotions(extended Theta, std::span<const TFloatPoint> Positions,
                                 std::span<const TJointMotion> Motions, std::span<TRodMotion> Rods) const {
    for (size_t r = 0; r < Rods_.size(); ++r) Rods[r] = RodMotion(r, Theta, Positions, Motions);
}

TLinkageKinematics LinkageKinematics(TLinkage& Linkage) {
    const TKinematicModel model(Linkage);
    TLinkageKinematics k;
    k.Angle = model.Angle();
    k.Joints.resize(model.PointCount());
    model.Differentiate(model.Positions(), k.Joints);
    k.Rods.resize(model.RodCount());
    model.RodMotions(model.Angle(), model.Positions(), k.Joints, k.Rods);
    k.Joints.resize(model.JointCount());
    return k;
}
