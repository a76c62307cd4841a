#include "analysis/Sweep.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <utility>

#include "dynamics/Kinetostatics.h"
#include "motion/Motion.h"

namespace {

TFloatPoint operator-(TFloatPoint A, TFloatPoint B) { return {A.X - B.X, A.Y - B.Y}; }
TFloatPoint operator*(extended S, TFloatPoint A) { return {S * A.X, S * A.Y}; }
extended dot(TFloatPoint A, TFloatPoint B) { return A.X * B.X + A.Y * B.Y; }
extended cross(TFloatPoint A, TFloatPoint B) { return A.X * B.Y - A.Y * B.X; }

constexpr extended kDegrees = 180 / Pi;

/// Checks for a cancel and hands on the fraction done, both at most every so many calls.
class TTicker {
public:
    TTicker(const TSweepControl& Control, double From, double To) : C_(Control), From_(From), To_(To) {}
    /// Done of Total units of this part done.
    void At(size_t Done, size_t Total) const {
        if (C_.Cancel && C_.Cancel->load(std::memory_order_relaxed)) throw TSweepCancelled();
        if (C_.Progress && Total > 0)
            C_.Progress(From_ + (To_ - From_) * static_cast<double>(Done) / static_cast<double>(Total));
    }

private:
    const TSweepControl& C_;
    double From_, To_;
};

/// A walk of the crank along increasing or decreasing angles that keeps its branch through folds: each
/// placement predicted from the two configurations before it, the prediction scaled to the step's size.
class TBranchWalk {
public:
    /// The walk stands at Theta.
    explicit TBranchWalk(extended Theta) : Last_(Theta) {}

    /// Places Positions, the configuration where the walk stands, at Theta; as TKinematicModel::Place.
    size_t Place(const TKinematicModel& Model, extended Theta, std::vector<TFloatPoint>& Positions,
                 size_t TouchAt = kNoBind) {
        const extended rate = HasBefore_ ? (Theta - Last_) / (Last_ - BeforeAngle_) : 0;
        const bool predict = HasBefore_ && rate > 0 && std::isfinite(rate) && Before_.size() == Positions.size();
        if (predict) {
            // The configuration one step of this size back along the line through the last two.
            Scaled_.resize(Positions.size());
            for (size_t j = 0; j < Positions.size(); ++j)
                Scaled_[j] = {Positions[j].X - rate * (Positions[j].X - Before_[j].X),
                              Positions[j].Y - rate * (Positions[j].Y - Before_[j].Y)};
        }
        Here_ = Positions;
        const size_t bound =
            Model.Place(Theta, Positions, TouchAt,
                        predict ? std::span<const TFloatPoint>(Scaled_) : std::span<const TFloatPoint>());
        Before_.swap(Here_);
        BeforeAngle_ = Last_;
        Last_ = Theta;
        HasBefore_ = true;
        return bound;
    }

private:
    extended Last_ = 0, BeforeAngle_ = 0;
    bool HasBefore_ = false;
    std::vector<TFloatPoint> Before_, Here_, Scaled_;
};

TJointIndex stepJoint(const TKinematicStep& S) {
    return std::visit([](const auto& W) { return W.Joint; }, S);
}

/// Bisects between an angle that places (Ok, its configuration OkPositions) and one that binds (Bad, at step
/// BadStep) down to kLimitTolerance. OkPositions ends as the configuration at the limit.
TLimitPosition bisectLimit(const TKinematicModel& Model, extended Ok, extended Bad, size_t BadStep,
                           std::vector<TFloatPoint>& OkPositions) {
    std::vector<TFloatPoint> trial;
    while (std::fabs(Bad - Ok) > kLimitTolerance) {
        const extended mid = (Ok + Bad) / 2;
        if (mid == Ok || mid == Bad) break;
        trial = OkPositions;
        const size_t bound = Model.Place(mid, trial);
        if (bound == kNoBind) {
            Ok = mid;
            OkPositions.swap(trial);
        } else {
            Bad = mid;
            BadStep = bound;
        }
    }
    // At the limit the dyad's circles touch: its joint lies in line, exactly.
    trial = OkPositions;
    if (Model.Place(Ok, trial, BadStep) == kNoBind) OkPositions.swap(trial);
    return {BadStep, stepJoint(Model.Steps()[BadStep]), Ok};
}

/// Walks from the present configuration Here in Direction, a step of Step radians at a time, for at most one
/// turn. True for a whole turn; otherwise Limit is where it bound. End gets the configuration at the end.
bool walkToLimit(const TKinematicModel& Model, const std::vector<TFloatPoint>& Here, int Direction, extended Step,
                 int Steps, const TTicker& Tick, std::optional<TLimitPosition>& Limit, std::vector<TFloatPoint>& End) {
    const extended theta0 = Model.Angle();
    std::vector<TFloatPoint> ok = Here, trial;
    extended okAngle = theta0;
    TBranchWalk walk(theta0);
    for (int i = 1; i <= Steps; ++i) {
        Tick.At(static_cast<size_t>(i), static_cast<size_t>(Steps));
        const extended angle = i == Steps ? theta0 + Direction * 2 * Pi : theta0 + Direction * i * Step;
        trial = ok;
        const size_t bound = walk.Place(Model, angle, trial);
        if (bound == kNoBind) {
            ok.swap(trial);
            okAngle = angle;
            continue;
        }
        Limit = bisectLimit(Model, okAngle, angle, bound, ok);
        End = std::move(ok);
        return false;
    }
    End = std::move(ok);
    return true;
}

/// The turning unit vector of D with its derivatives; false for a zero D.
bool turningUnit(TFloatPoint D, TFloatPoint dD, TFloatPoint ddD, TFloatPoint& U, TFloatPoint& dU, TFloatPoint& ddU) {
    const extended length = std::sqrt(dot(D, D));
    if (!(length > 0)) return false;
    U = (1 / length) * D;
    const TFloatPoint n{-U.Y, U.X};
    const extended w = dot(n, dD) / length;
    dU = w * n;
    ddU = ((dot(n, ddD) - 2 * w * dot(U, dD)) / length) * n - (w * w) * U;
    return true;
}

/// The angle between the vectors p and q, degrees 0..180, with its derivatives from theirs (Known false:
/// not available).
TQuantityValue angleBetween(TFloatPoint p, TFloatPoint dp, TFloatPoint ddp, TFloatPoint q, TFloatPoint dq,
                            TFloatPoint ddq, bool Known) {
    TQuantityValue v;
    const extended c = cross(p, q), d = dot(p, q);
    const extended phi = std::atan2(c, d);
    v.Known = true;
    v.Value = std::fabs(phi) * kDegrees;
    v.Side = c > 0 ? 1 : c < 0 ? -1 : 0;
    if (!Known || v.Side == 0) return v;
    // phi = atan2(c, d): phi' = (c' d - c d') / (c^2 + d^2), and once more.
    const extended dc = cross(dp, q) + cross(p, dq), dd = dot(dp, q) + dot(p, dq);
    const extended ddc = cross(ddp, q) + 2 * cross(dp, dq) + cross(p, ddq);
    const extended ddd = dot(ddp, q) + 2 * dot(dp, dq) + dot(p, ddq);
    const extended r2 = c * c + d * d;
    const extended num = dc * d - c * dd;
    const extended dphi = num / r2;
    const extended ddphi = ((ddc * d - c * ddd) * r2 - num * (2 * c * dc + 2 * d * dd)) / (r2 * r2);
    v.D1 = v.Side * dphi * kDegrees;
    v.D2 = v.Side * ddphi * kDegrees;
    v.Smooth = std::isfinite(v.D1) && std::isfinite(v.D2);
    return v;
}

TQuantityValue transmission(const TRRRDyad& S, const TSweepSample& Sample) {
    const auto& P = Sample.Positions;
    const TJointMotion &x = Sample.Joints[S.Joint], &a = Sample.Joints[S.A], &b = Sample.Joints[S.B];
    return angleBetween(P[S.A] - P[S.Joint], a.Velocity - x.Velocity, a.Acceleration - x.Acceleration,
                        P[S.B] - P[S.Joint], b.Velocity - x.Velocity, b.Acceleration - x.Acceleration,
                        x.Known && a.Known && b.Known);
}

/// An RRP dyad's transmission angle: between the guide's normal and its rod from the slider to the centre.
TQuantityValue transmission(const TRRPDyad& S, const TSweepSample& Sample) {
    const auto& P = Sample.Positions;
    const TJointMotion &x = Sample.Joints[S.Joint], &c = Sample.Joints[S.Centre], &g1 = Sample.Joints[S.GuideA],
                       &g2 = Sample.Joints[S.GuideB];
    TFloatPoint u, du, ddu;
    if (!turningUnit(P[S.GuideB] - P[S.GuideA], g2.Velocity - g1.Velocity, g2.Acceleration - g1.Acceleration, u, du,
                     ddu))
        return {};
    const auto perp = [](TFloatPoint A) { return TFloatPoint{-A.Y, A.X}; };
    return angleBetween(perp(u), perp(du), perp(ddu), P[S.Centre] - P[S.Joint], c.Velocity - x.Velocity,
                        c.Acceleration - x.Acceleration, x.Known && c.Known && g1.Known && g2.Known);
}

TQuantityValue sliderTravel(const TRRPDyad& S, const TSweepSample& Sample) {
    TQuantityValue v;
    const auto& P = Sample.Positions;
    const TJointMotion &x = Sample.Joints[S.Joint], &g1 = Sample.Joints[S.GuideA], &g2 = Sample.Joints[S.GuideB];
    TFloatPoint u, du, ddu;
    if (!turningUnit(P[S.GuideB] - P[S.GuideA], g2.Velocity - g1.Velocity, g2.Acceleration - g1.Acceleration, u, du,
                     ddu))
        return v;
    const TFloatPoint r = P[S.Joint] - P[S.GuideA];
    v.Known = true;
    v.Value = dot(r, u);
    if (!x.Known || !g1.Known || !g2.Known) return v;
    const TFloatPoint dr = x.Velocity - g1.Velocity, ddr = x.Acceleration - g1.Acceleration;
    v.D1 = dot(dr, u) + dot(r, du);
    v.D2 = dot(ddr, u) + 2 * dot(dr, du) + dot(r, ddu);
    v.Smooth = true;
    return v;
}

// ---- The quintic through an interval's ends, values and first two derivatives given at both.

/// A quantity at one end of an interval.
struct TEnd {
    extended Theta = 0, F = 0, D1 = 0, D2 = 0;
};

/// The quintic Hermite interpolant on [A.Theta, B.Theta], as coefficients in t = (theta - A.Theta) / h of the
/// values less A's.
struct TQuintic {
    TQuintic(const TEnd& A, const TEnd& B) : A_(A), H_(B.Theta - A.Theta) {
        const extended y = B.F - A.F, d0 = H_ * A.D1, d1 = H_ * B.D1, s0 = H_ * H_ * A.D2, s1 = H_ * H_ * B.D2;
        C_ = {0,
              d0,
              s0 / 2,
              10 * y - 6 * d0 - 4 * d1 - 1.5L * s0 + 0.5L * s1,
              -15 * y + 8 * d0 + 7 * d1 + 1.5L * s0 - s1,
              6 * y - 3 * d0 - 3 * d1 - 0.5L * s0 + 0.5L * s1};
    }
    extended At(extended T) const {
        extended v = C_[5];
        for (int i = 4; i >= 0; --i) v = v * T + C_[static_cast<size_t>(i)];
        return A_.F + v;
    }
    extended Slope(extended T) const {
        extended v = 5 * C_[5];
        for (int i = 4; i >= 1; --i) v = v * T + i * C_[static_cast<size_t>(i)];
        return v;
    }
    extended Theta(extended T) const { return A_.Theta + T * H_; }

    /// The smallest (Max: largest) value at a point inside the interval where the slope is zero; false when
    /// the slope keeps its sign inside.
    bool Extreme(bool Max, extended& T, extended& Value) const {
        constexpr int kPieces = 32;
        bool found = false;
        extended lo = 0, slo = Slope(0);
        for (int i = 1; i <= kPieces; ++i) {
            const extended hi = static_cast<extended>(i) / kPieces, shi = Slope(hi);
            if ((slo < 0 && shi >= 0) || (slo > 0 && shi <= 0)) {
                // Bisection to the last bit: the slope's sign at lo is kept.
                extended a = lo, b = hi;
                const bool rising = slo < 0;
                for (int k = 0; k < 80 && a < b; ++k) {
                    const extended m = (a + b) / 2;
                    if (m <= a || m >= b) break;
                    ((Slope(m) < 0) == rising ? a : b) = m;
                }
                const extended t = (a + b) / 2, v = At(t);
                // A slope from - to + is a minimum, from + to - a maximum.
                if (rising != Max && (!found || (Max ? v > Value : v < Value))) {
                    found = true;
                    T = t;
                    Value = v;
                }
            }
            lo = hi;
            slo = shi;
        }
        return found;
    }

private:
    TEnd A_;
    extended H_;
    std::array<extended, 6> C_;
};

/// The best extreme so far of one kind (smallest or largest) for a quantity.
struct TCandidate {
    bool Found = false;
    extended Value = 0, Theta = 0;
    /// Read from an interval's quintic, which the refinement then checks: the interval and its ends.
    bool FromQuintic = false;
    size_t Interval = 0;
    TEnd A, B;

    void Offer(bool Max, extended V, extended Theta_) {
        if (Found && !(Max ? V > Value : V < Value)) return;
        *this = {true, V, Theta_, false, 0, {}, {}};
    }
    void OfferQuintic(bool Max, size_t Interval_, const TEnd& A_, const TEnd& B_) {
        extended t = 0, v = 0;
        if (!TQuintic(A_, B_).Extreme(Max, t, v)) return;
        if (Found && !(Max ? v > Value : v < Value)) return;
        *this = {true, v, TQuintic(A_, B_).Theta(t), true, Interval_, A_, B_};
    }
};

/// What the first pass keeps per quantity.
struct TTrack {
    bool HasLast = false;  ///< the sample before was known
    bool LastSmooth = false;
    int LastSide = 0;
    TEnd Last;
    bool Unwrapping = false;  ///< RodAngle: a value seen, to take the next on from
    extended LastRaw = 0, LastValue = 0;
    TCandidate Min, Max;
};

/// The value of Q at Sample as the extremes take it: RodAngle taken on from the value before.
bool trackValue(const TKinematicModel& Model, const TQuantity& Q, const TSweepSample& Sample, bool& Unwrapping,
                extended& LastRaw, extended& LastValue, TQuantityValue& V) {
    V = QuantityAt(Model, Q, Sample);
    if (!V.Known) return false;
    if (Q.Kind == TQuantityKind::RodAngle) {
        const extended raw = V.Value;
        if (Unwrapping) V.Value = LastValue + std::remainder(raw - LastRaw, 360.0L);
        Unwrapping = true;
        LastRaw = raw;
        LastValue = V.Value;
    }
    return true;
}

/// A refinement in progress: one quantity's extreme of one kind, with the interval it lies in now.
struct TRefinement {
    size_t Quantity = 0;
    bool Max = false;
    TCandidate* Candidate = nullptr;
    int Depth = 0;
};

constexpr int kMaxHalvings = 40;

}  // namespace

TSweepRange FindSweepRange(const TKinematicModel& Model, extended StepDegrees, const TSweepControl& Control) {
    TSweepRange range;
    if (!Model.Driven() || Model.Cranks().empty()) return range;
    const extended theta0 = Model.Angle();
    std::vector<TFloatPoint> here = Model.Positions();
    if (Model.Place(theta0, here) != kNoBind) return range;
    const int steps = std::max(1, static_cast<int>(std::ceil(360 / StepDegrees)));
    const extended step = DegreesToRadians(StepDegrees);
    range.Swept = true;
    std::vector<TFloatPoint> end;
    if (walkToLimit(Model, here, +1, step, steps, TTicker(Control, 0, 0.5), range.Upper, end)) {
        range.FullTurn = true;
        range.From = theta0;
        range.To = theta0 + 2 * Pi;
        range.Start = std::move(here);
        return range;
    }
    range.To = range.Upper->Angle;
    // Backwards as far: a linkage that binds one way binds the other way round too.
    if (walkToLimit(Model, here, -1, step, steps, TTicker(Control, 0.5, 1), range.Lower, end))
        range.From = theta0 - 2 * Pi;
    else
        range.From = range.Lower->Angle;
    range.Start = std::move(end);
    return range;
}

std::vector<extended> SweepAngles(const TSweepRange& Range, extended SpacingDegrees, bool TowardsLimits) {
    std::vector<extended> grid;
    if (!Range.Swept) return grid;
    grid.push_back(Range.From);
    const auto first = static_cast<long long>(std::floor(Range.From * kDegrees / SpacingDegrees)) - 1;
    for (long long k = first;; ++k) {
        const extended a = DegreesToRadians(static_cast<extended>(k) * SpacingDegrees);
        if (a >= Range.To) break;
        if (a > Range.From) grid.push_back(a);
    }
    if (Range.To > Range.From) grid.push_back(Range.To);
    if (!TowardsLimits || grid.size() < 2) return grid;
    constexpr int kTowards = 12;
    std::vector<extended> angles;
    const auto add = [&angles](extended A) {
        if (angles.empty() || A > angles.back()) angles.push_back(A);
    };
    for (size_t i = 0; i < grid.size(); ++i) {
        add(grid[i]);
        if (i == 0 && Range.Lower)
            for (int k = kTowards; k >= 1; --k) add(grid[0] + std::ldexp(grid[1] - grid[0], -2 * k));
        if (i + 2 == grid.size() && Range.Upper)
            for (int k = 1; k <= kTowards; ++k) add(grid.back() - std::ldexp(grid.back() - grid[i], -2 * k));
    }
    return angles;
}

void WalkSweep(const TKinematicModel& Model, const TSweepRange& Range, std::span<const extended> Angles,
               const std::function<void(const TSweepSample&)>& Visit, const TSweepControl& Control) {
    if (!Range.Swept || Angles.empty()) return;
    const TTicker tick(Control, 0, 1);
    std::vector<TFloatPoint> positions = Range.Start;
    std::vector<TJointMotion> joints(Model.PointCount());
    std::vector<TRodMotion> rods(Model.RodCount());
    TBranchWalk walk(Angles.front());
    for (size_t i = 0; i < Angles.size(); ++i) {
        tick.At(i, Angles.size());
        TSweepSample s;
        s.Index = i;
        s.Theta = Angles[i];
        if (i > 0)
            s.Placed = walk.Place(Model, s.Theta, positions,
                                  i + 1 == Angles.size() && Range.Upper ? Range.Upper->Step : kNoBind) == kNoBind;
        std::optional<size_t> singular;
        if (i == 0 && Range.Lower) singular = Range.Lower->Step;
        if (i + 1 == Angles.size() && Range.Upper) singular = Range.Upper->Step;
        Model.Differentiate(positions, joints, singular);
        Model.RodMotions(s.Theta, positions, joints, rods);
        s.Positions = positions;
        s.Joints = joints;
        s.Rods = rods;
        Visit(s);
    }
    tick.At(Angles.size(), Angles.size());
}

TQuantityValue QuantityAt(const TKinematicModel& Model, const TQuantity& Q, const TSweepSample& Sample) {
    TQuantityValue v;
    if (!Sample.Placed) return v;
    const bool ofRod = Q.Kind == TQuantityKind::RodAngle || Q.Kind == TQuantityKind::RodAngularVelocity ||
                       Q.Kind == TQuantityKind::RodAngularAcceleration;
    const bool ofJoint = Q.Kind == TQuantityKind::JointX || Q.Kind == TQuantityKind::JointY ||
                         Q.Kind == TQuantityKind::JointSpeed || Q.Kind == TQuantityKind::JointAcceleration;
    if ((ofRod && Q.Index >= Sample.Rods.size()) || (ofJoint && Q.Index >= Sample.Joints.size())) return v;
    const auto joint = [&]() -> const TJointMotion& { return Sample.Joints[Q.Index]; };
    const auto rod = [&]() -> const TRodMotion& { return Sample.Rods[Q.Index]; };
    switch (Q.Kind) {
        case TQuantityKind::JointX:
        case TQuantityKind::JointY: {
            const bool x = Q.Kind == TQuantityKind::JointX;
            const TFloatPoint p = Sample.Positions[Q.Index];
            v.Known = true;
            v.Value = x ? p.X : p.Y;
            if (joint().Known) {
                v.Smooth = true;
                v.D1 = x ? joint().Velocity.X : joint().Velocity.Y;
                v.D2 = x ? joint().Acceleration.X : joint().Acceleration.Y;
            }
            return v;
        }
        case TQuantityKind::JointSpeed:
            v.Known = joint().Known;
            if (v.Known) v.Value = std::hypot(joint().Velocity.X, joint().Velocity.Y);
            return v;
        case TQuantityKind::JointAcceleration:
            v.Known = joint().Known;
            if (v.Known) v.Value = std::hypot(joint().Acceleration.X, joint().Acceleration.Y);
            return v;
        case TQuantityKind::RodAngle:
            v.Known = true;
            v.Value = rod().Angle * kDegrees;
            if (rod().Known) {
                v.Smooth = true;
                v.D1 = rod().AngularVelocity * kDegrees;
                v.D2 = rod().AngularAcceleration * kDegrees;
            }
            return v;
        case TQuantityKind::RodAngularVelocity:
            v.Known = rod().Known;
            if (v.Known) v.Value = rod().AngularVelocity;
            return v;
        case TQuantityKind::RodAngularAcceleration:
            v.Known = rod().Known;
            if (v.Known) v.Value = rod().AngularAcceleration;
            return v;
        case TQuantityKind::Transmission:
            if (Q.Index >= Model.Steps().size()) return v;
            if (const auto* s = std::get_if<TRRRDyad>(&Model.Steps()[Q.Index])) return transmission(*s, Sample);
            if (const auto* s = std::get_if<TRRPDyad>(&Model.Steps()[Q.Index])) return transmission(*s, Sample);
            return v;
        case TQuantityKind::SliderTravel:
            if (Q.Index >= Model.Steps().size()) return v;
            if (const auto* s = std::get_if<TRRPDyad>(&Model.Steps()[Q.Index])) return sliderTravel(*s, Sample);
            return v;
        case TQuantityKind::DriverTorque:
        case TQuantityKind::InputPower:
        case TQuantityKind::PinForce:
        case TQuantityKind::PinForceX:
        case TQuantityKind::PinForceY:
            return v;
    }
    return v;
}

extended DyadAngle(const TRRRDyad& Dyad, std::span<const TFloatPoint> Positions) {
    const TFloatPoint p = Positions[Dyad.A] - Positions[Dyad.Joint], q = Positions[Dyad.B] - Positions[Dyad.Joint];
    return std::fabs(std::atan2(cross(p, q), dot(p, q))) * kDegrees;
}

std::optional<extended> TransmissionAngle(const TKinematicStep& Step, std::span<const TFloatPoint> Positions) {
    if (const auto* s = std::get_if<TRRRDyad>(&Step)) return DyadAngle(*s, Positions);
    const auto* s = std::get_if<TRRPDyad>(&Step);
    if (!s) return std::nullopt;
    const TFloatPoint g = Positions[s->GuideB] - Positions[s->GuideA];
    const TFloatPoint n{-g.Y, g.X}, q = Positions[s->Centre] - Positions[s->Joint];
    if (!(dot(g, g) > 0)) return std::nullopt;
    return std::fabs(std::atan2(cross(n, q), dot(n, q))) * kDegrees;
}

TPresentSample::TPresentSample(const TKinematicModel& Model)
    : Theta_(Model.Angle()), Positions_(Model.Positions()), Joints_(Model.PointCount()), Rods_(Model.RodCount()) {
    Model.Differentiate(Positions_, Joints_);
    Model.RodMotions(Theta_, Positions_, Joints_, Rods_);
}

TSweepSample TPresentSample::Sample() const {
    TSweepSample s;
    s.Theta = Theta_;
    s.Positions = Positions_;
    s.Joints = Joints_;
    s.Rods = Rods_;
    return s;
}

std::vector<TQuantityExtremes> SweepExtremes(const TKinematicModel& Model, const TSweepRange& Range,
                                             std::span<const extended> Angles, std::span<const TQuantity> Quantities,
                                             const TSweepControl& Control) {
    std::vector<TTrack> tracks(Quantities.size());
    // First pass: every sample's values, every interval whose slope changes sign read from its quintic.
    TSweepControl first = Control;
    if (Control.Progress) first.Progress = [&Control](double F) { Control.Progress(0.8 * F); };
    WalkSweep(
        Model, Range, Angles,
        [&](const TSweepSample& Sample) {
            for (size_t q = 0; q < Quantities.size(); ++q) {
                TTrack& t = tracks[q];
                TQuantityValue v;
                if (!trackValue(Model, Quantities[q], Sample, t.Unwrapping, t.LastRaw, t.LastValue, v)) {
                    t.HasLast = false;
                    continue;
                }
                const TEnd here{Sample.Theta, v.Value, v.D1, v.D2};
                t.Min.Offer(false, v.Value, Sample.Theta);
                t.Max.Offer(true, v.Value, Sample.Theta);
                if (t.HasLast && t.LastSide != v.Side && Quantities[q].Kind == TQuantityKind::Transmission) {
                    // The dyad went through in line between the samples (a change point folding flat): the
                    // angle reached 0 or 180 there.
                    const bool flat = t.Last.F + v.Value < 180;
                    const extended theta = t.Last.Theta + (Sample.Theta - t.Last.Theta) *
                                                              (flat ? t.Last.F / (t.Last.F + v.Value)
                                                                    : (180 - t.Last.F) / (360 - t.Last.F - v.Value));
                    if (flat)
                        t.Min.Offer(false, 0, theta);
                    else
                        t.Max.Offer(true, 180, theta);
                } else if (t.HasLast && t.LastSmooth && v.Smooth) {
                    if (t.Last.D1 <= 0 && v.D1 >= 0) t.Min.OfferQuintic(false, Sample.Index - 1, t.Last, here);
                    if (t.Last.D1 >= 0 && v.D1 <= 0) t.Max.OfferQuintic(true, Sample.Index - 1, t.Last, here);
                }
                t.HasLast = true;
                t.LastSmooth = v.Smooth;
                t.LastSide = v.Side;
                t.Last = here;
            }
        },
        first);

    // Second pass: each interval an extreme was read from is halved, its middle placed and differentiated,
    // until the quintic meets the middle's value within the tolerance. Intervals are shared: one middle
    // serves every quantity whose extreme lies in the same interval.
    std::map<size_t, std::vector<TRefinement>> byInterval;
    for (size_t q = 0; q < tracks.size(); ++q)
        for (const bool max : {false, true}) {
            TCandidate& c = max ? tracks[q].Max : tracks[q].Min;
            if (c.Found && c.FromQuintic) byInterval[c.Interval].push_back({q, max, &c, 0});
        }
    if (!byInterval.empty()) {
        const TTicker tick(Control, 0.8, 1);
        std::vector<TFloatPoint> positions = Range.Start, trial;
        std::vector<TJointMotion> joints(Model.PointCount());
        std::vector<TRodMotion> rods(Model.RodCount());
        size_t next = 0;
        // The same walk as the first pass's, so that the samples are the same configurations.
        TBranchWalk walk(Angles.front());
        for (size_t i = 0; i < Angles.size() && next < byInterval.size(); ++i) {
            tick.At(i, Angles.size());
            if (i > 0)
                walk.Place(Model, Angles[i], positions,
                           i + 1 == Angles.size() && Range.Upper ? Range.Upper->Step : kNoBind);
            const auto found = byInterval.find(i);
            if (found == byInterval.end()) continue;
            ++next;
            // The halves still to look at, each with the refinements whose extreme lies in it.
            std::map<std::pair<extended, extended>, std::vector<TRefinement>> open;
            for (TRefinement& r : found->second) open[{r.Candidate->A.Theta, r.Candidate->B.Theta}].push_back(r);
            while (!open.empty()) {
                tick.At(i, Angles.size());
                auto node = open.begin();
                const extended a = node->first.first, b = node->first.second, m = (a + b) / 2;
                std::vector<TRefinement> work = std::move(node->second);
                open.erase(node);
                trial = positions;
                if (Model.Place(m, trial) != kNoBind) continue;
                Model.Differentiate(trial, joints);
                Model.RodMotions(m, trial, joints, rods);
                TSweepSample s;
                s.Theta = m;
                s.Positions = trial;
                s.Joints = joints;
                s.Rods = rods;
                for (TRefinement& r : work) {
                    TCandidate& c = *r.Candidate;
                    const TQuantity& q = Quantities[r.Quantity];
                    TQuantityValue v = QuantityAt(Model, q, s);
                    if (!v.Smooth) continue;
                    if (q.Kind == TQuantityKind::RodAngle) v.Value = c.A.F + std::remainder(v.Value - c.A.F, 360.0L);
                    const TEnd mid{m, v.Value, v.D1, v.D2};
                    const extended error = std::fabs(TQuintic(c.A, c.B).At(0.5L) - v.Value);
                    const TEnd left = c.A, right = c.B;
                    // The extreme is read again from the two halves' quintics and the middle's value.
                    TCandidate best;
                    best.Offer(r.Max, v.Value, m);
                    best.OfferQuintic(r.Max, c.Interval, left, mid);
                    best.OfferQuintic(r.Max, c.Interval, mid, right);
                    if (!best.FromQuintic) {
                        c = best;
                        continue;
                    }
                    c = best;
                    if (error <= kExtremeTolerance || ++r.Depth >= kMaxHalvings) {
                        c.FromQuintic = false;
                        continue;
                    }
                    open[{c.A.Theta, c.B.Theta}].push_back(r);
                }
            }
        }
    }

    std::vector<TQuantityExtremes> out(Quantities.size());
    for (size_t q = 0; q < tracks.size(); ++q) {
        out[q].Min = {tracks[q].Min.Found, tracks[q].Min.Value, tracks[q].Min.Theta};
        out[q].Max = {tracks[q].Max.Found, tracks[q].Max.Value, tracks[q].Max.Theta};
    }
    return out;
}

namespace {
/// The X of Theta on a rocking range's axis, which starts at FromX.
extended rockingX(const TSweepRange& Range, extended FromX, extended Theta) {
    return FromX + (Theta - Range.From) * kDegrees;
}

extended rockingFromX(const TSweepRange& Range) {
    const extended from = CrankDegrees(Range.From);
    return from + (Range.To - Range.From) * kDegrees > 360 ? from - 360 : from;
}
}  // namespace

TSweepCurves SweepCurves(const TKinematicModel& Model, std::span<const TQuantity> Quantities, extended SpacingDegrees,
                         const TSweepControl& Control, TKinetostatics* Forces) {
    TSweepCurves curves;
    TSweepControl rangeControl = Control, walkControl = Control;
    if (Control.Progress) {
        rangeControl.Progress = [&Control](double F) { Control.Progress(0.4 * F); };
        walkControl.Progress = [&Control](double F) { Control.Progress(0.4 + 0.6 * F); };
    }
    curves.Range = FindSweepRange(Model, SpacingDegrees, rangeControl);
    const TSweepRange& range = curves.Range;
    curves.Values.resize(Quantities.size());
    if (!range.Swept) return curves;
    const std::vector<extended> angles = SweepAngles(range, SpacingDegrees);
    std::vector<std::vector<std::optional<extended>>> raw(Quantities.size(),
                                                          std::vector<std::optional<extended>>(angles.size()));
    const bool forces =
        Forces && std::any_of(Quantities.begin(), Quantities.end(), [](const TQuantity& Q) { return IsForce(Q.Kind); });
    WalkSweep(
        Model, range, angles,
        [&](const TSweepSample& Sample) {
            TPoseForces f;
            if (forces && Sample.Placed) f = Forces->Solve(Sample.Theta, Sample.Positions, Sample.Joints, Sample.Rods);
            for (size_t q = 0; q < Quantities.size(); ++q) {
                const TQuantity& Q = Quantities[q];
                if (IsForce(Q.Kind)) {
                    if (!f.Available) continue;
                    if (Q.Kind == TQuantityKind::DriverTorque) {
                        raw[q][Sample.Index] = f.Torque;
                    } else if (Q.Kind == TQuantityKind::InputPower) {
                        raw[q][Sample.Index] = f.Power;
                    } else if (Q.Index < f.PinForces.size()) {
                        const TFloatPoint p = f.PinForces[Q.Index];
                        raw[q][Sample.Index] = Q.Kind == TQuantityKind::PinForce    ? std::hypot(p.X, p.Y)
                                               : Q.Kind == TQuantityKind::PinForceX ? p.X
                                                                                    : p.Y;
                    }
                    continue;
                }
                const TQuantityValue v = QuantityAt(Model, Q, Sample);
                if (v.Known) raw[q][Sample.Index] = v.Value;
            }
        },
        walkControl);

    // The points in the order of X: a full turn starts again at 0, and its two ends are the same position.
    std::vector<size_t> order(angles.size());
    std::vector<extended> x(angles.size());
    for (size_t i = 0; i < angles.size(); ++i) order[i] = i;
    // A sample at a whole multiple of the spacing shows there exactly, not a rounding away.
    const auto onGrid = [SpacingDegrees](extended X) {
        const extended k = std::nearbyint(X / SpacingDegrees);
        return std::fabs(X - k * SpacingDegrees) < 1e-12L * (1 + std::fabs(X)) ? k * SpacingDegrees : X;
    };
    if (range.FullTurn) {
        for (size_t i = 0; i < angles.size(); ++i) x[i] = onGrid(CrankDegrees(angles[i]));
        order.pop_back();
        std::stable_sort(order.begin(), order.end(), [&x](size_t A, size_t B) { return x[A] < x[B]; });
    } else {
        const extended fromX = rockingFromX(range);
        for (size_t i = 0; i < angles.size(); ++i)
            x[i] = i == 0 || i + 1 == angles.size() ? rockingX(range, fromX, angles[i])
                                                    : onGrid(rockingX(range, fromX, angles[i]));
    }
    for (const size_t i : order) {
        curves.X.push_back(x[i]);
        curves.Theta.push_back(angles[i]);
    }
    const bool closing = range.FullTurn && !order.empty();
    if (closing) {
        curves.X.push_back(360);
        curves.Theta.push_back(angles[order.front()] + 2 * Pi);
    }
    for (size_t q = 0; q < Quantities.size(); ++q) {
        std::vector<std::optional<extended>>& out = curves.Values[q];
        for (const size_t i : order) out.push_back(raw[q][i]);
        if (closing) out.push_back(raw[q][order.front()]);
        if (Quantities[q].Kind != TQuantityKind::RodAngle) continue;
        // Taken on from the point before, so that a turning rod's angle climbs instead of jumping at 180.
        std::optional<extended> last;
        for (std::optional<extended>& v : out) {
            if (!v) continue;
            if (last) v = *last + std::remainder(*v - *last, 360.0L);
            last = v;
        }
    }
    return curves;
}

std::optional<extended> CurveX(const TSweepCurves& Curves, extended Theta) {
    const TSweepRange& range = Curves.Range;
    if (!range.Swept) return std::nullopt;
    if (range.FullTurn) return CrankDegrees(Theta);
    // The angle brought within a turn of the range's start.
    extended t = range.From + std::fmod(Theta - range.From, 2 * Pi);
    if (t < range.From) t += 2 * Pi;
    if (t > range.To + kLimitTolerance) return std::nullopt;
    return rockingX(range, rockingFromX(range), std::min(t, range.To));
}
