#include "analysis/Sweep.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <utility>

#include "dynamics/Kinetostatics.h"
#include "motion/Motion.h"

namespace {

TFloatPoint operator-(TFloatPoint A, TFloatPoint B) { return {A.X - B.X, A.Y - B.Y}; }
TFloatPoint operator*(extended S, TFloatPoint A) { return {S * A.X, S * A.Y}; }
extended dot(TFloatPoint A, TFloatPoint B) { return A.X * B.X + A.Y * B.Y; }
// Positive when the turn from A to B goes from +X towards +Y: cross((1, 0), (0, 1)) = 1. The sign
// tells on which side a dyad is assembled.
extended cross(TFloatPoint A, TFloatPoint B) { return A.X * B.Y - A.Y * B.X; }

constexpr extended kDegrees = 180 / Pi;

/// Checks for a cancel and hands on the fraction done, both at most every so many calls.
class TTicker {
public:
    TTicker(const TSweepControl& Control, double From, double To) : C_(Control), From_(From), To_(To) {}
    /// Done of Total units of this part done.
    void At(size_t Done, size_t Total) const {
        // The exception leaves the whole sweep from wherever the tick was made, so results under
        // construction are simply dropped. Relaxed order is enough because nothing but the flag
        // itself is read.
        if (C_.Cancel && C_.Cancel->load(std::memory_order_relaxed)) throw TSweepCancelled();
        // Maps a part's own fraction into its share of the whole: with From 0.5 and To 1, 90 of
        // 360 steps report 0.625.
        if (C_.Progress && Total > 0)
            C_.Progress(From_ + (To_ - From_) * static_cast<double>(Done) / static_cast<double>(Total));
    }

private:
    // A reference, so the TSweepControl has to outlive the ticker.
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
        return place(Model, Theta, Positions, [&](std::span<const TFloatPoint> Previous) {
            return Model.Place(Theta, Positions, TouchAt, Previous);
        });
    }
    /// The same, the velocities worked out as it places (TKinematicModel::PlaceWithVelocities).
    size_t PlaceWithVelocities(const TKinematicModel& Model, extended Theta, std::vector<TFloatPoint>& Positions,
                               std::span<TJointMotion> Motions, size_t TouchAt, std::optional<size_t> Singular) {
        return place(Model, Theta, Positions, [&](std::span<const TFloatPoint> Previous) {
            return Model.PlaceWithVelocities(Theta, Positions, Motions, TouchAt, Previous, Singular);
        });
    }
    /// The configuration the last placement started from.
    std::span<const TFloatPoint> Before() const { return Before_; }

private:
    template <class TPlaceAt>
    size_t place(const TKinematicModel& Model, extended Theta, std::vector<TFloatPoint>& Positions,
                 const TPlaceAt& PlaceAt) {
        const extended rate = HasBefore_ ? (Theta - Last_) / (Last_ - BeforeAngle_) : 0;
        const bool predict = HasBefore_ && rate > 0 && std::isfinite(rate) && Before_.size() == Positions.size();
        if (predict) {
            // The configuration one step of this size back along the line through the last two, at the joints
            // whose placement reads it.
            if (Scaled_.size() != Positions.size()) {
                Scaled_.resize(Positions.size());
                predicted_ = predictedJoints(Model, Positions.size());
            }
            for (const TJointIndex j : predicted_)
                Scaled_[j] = {Positions[j].X - rate * (Positions[j].X - Before_[j].X),
                              Positions[j].Y - rate * (Positions[j].Y - Before_[j].Y)};
        }
        Here_ = Positions;
        const size_t bound = PlaceAt(predict ? std::span<const TFloatPoint>(Scaled_) : std::span<const TFloatPoint>());
        Before_.swap(Here_);
        BeforeAngle_ = Last_;
        Last_ = Theta;
        HasBefore_ = true;
        return bound;
    }

    /// The joints whose placement reads the configuration before: the general motion's dyads, which choose
    /// a crossing by it, and its Newton groups, which start from it (the four-bar stages read none).
    static std::vector<TJointIndex> predictedJoints(const TKinematicModel& Model, size_t Count) {
        std::vector<TJointIndex> out;
        if (Model.MotionType() != TMotionType::General) return out;
        const TMotionPlan& plan = Model.Plan();
        for (const TPlacement& p : plan.Placements) {
            if (const auto* g = std::get_if<TGroupJoint>(&p)) {
                if (g->Member == 0 && g->Group < plan.Groups.size())
                    for (const TJointIndex j : plan.Groups[g->Group].Joints) out.push_back(j);
            } else if (std::holds_alternative<TRRRDyad>(p) || std::holds_alternative<TRRPDyad>(p)) {
                out.push_back(PlacedJoint(p));
            }
        }
        std::erase_if(out, [Count](TJointIndex J) { return J >= Count; });
        return out;
    }

    extended Last_ = 0, BeforeAngle_ = 0;
    bool HasBefore_ = false;
    std::vector<TFloatPoint> Before_, Here_, Scaled_;
    std::vector<TJointIndex> predicted_;
};

TJointIndex stepJoint(const TKinematicStep& S) {
    return std::visit([](const auto& W) { return W.Joint; }, S);
}

/// Bisects between an angle that places (Ok, its configuration OkPositions) and one that binds (Bad, at step
/// BadStep) down to kLimitTolerance. OkPositions ends as the configuration at the limit.
TLimitPosition bisectLimit(const TKinematicModel& Model, extended Ok, extended Bad, size_t BadStep,
                           std::vector<TFloatPoint>& OkPositions) {
    std::vector<TFloatPoint> trial;
    // Ok places and Bad binds throughout the loop. The distance is taken without sign because Bad
    // lies below Ok when the walk goes backwards.
    while (std::fabs(Bad - Ok) > kLimitTolerance) {
        const extended mid = (Ok + Bad) / 2;
        // The middle has rounded onto an end: no number lies between them, and without this stop
        // the loop might not finish.
        if (mid == Ok || mid == Bad) break;
        // A copy is tried, so that OkPositions stays the last configuration that placed, whatever
        // Place does to the trial.
        trial = OkPositions;
        const size_t bound = Model.Place(mid, trial);
        if (bound == kNoBind) {
            Ok = mid;
            OkPositions.swap(trial);
        } else {
            Bad = mid;
            // The step that binds may differ nearer the limit, so the one closest to it is kept.
            BadStep = bound;
        }
    }
    // At the limit the dyad's circles touch: its joint lies in line, exactly.
    trial = OkPositions;
    // Ok can still be short of the true limit by up to the tolerance. Place is therefore told
    // which step to treat as in line; if it binds even so, the bisection's configuration stands.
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
    // Written as a negation so that a NaN length is refused along with zero.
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

// The distance from GuideA to the joint along the guide, negative on the far side of GuideA. The
// guide may itself be turning, so its direction's derivatives enter as well as the joint's.
TQuantityValue sliderTravel(const TRRPDyad& S, const TSweepSample& Sample) {
    TQuantityValue v;
    const auto& P = Sample.Positions;
    const TJointMotion &x = Sample.Joints[S.Joint], &g1 = Sample.Joints[S.GuideA], &g2 = Sample.Joints[S.GuideB];
    TFloatPoint u, du, ddu;
    // Guide points that coincide give no direction, and the travel stays unknown.
    if (!turningUnit(P[S.GuideB] - P[S.GuideA], g2.Velocity - g1.Velocity, g2.Acceleration - g1.Acceleration, u, du,
                     ddu))
        return v;
    const TFloatPoint r = P[S.Joint] - P[S.GuideA];
    v.Known = true;
    v.Value = dot(r, u);
    if (!x.Known || !g1.Known || !g2.Known) return v;
    const TFloatPoint dr = x.Velocity - g1.Velocity, ddr = x.Acceleration - g1.Acceleration;
    // Derivatives of the product dot(r, u): the joint's motion along the guide plus the effect of
    // the guide's own turning.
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
        for (size_t i = 1; i < C_.size(); ++i) D_[i] = static_cast<extended>(i) * C_[i];
    }
    extended At(extended T) const {
        extended v = C_[5];
        for (int i = 4; i >= 0; --i) v = v * T + C_[static_cast<size_t>(i)];
        return A_.F + v;
    }
    extended Slope(extended T) const {
        extended v = D_[5];
        for (size_t i = 4; i >= 1; --i) v = v * T + D_[i];
        return v;
    }
    extended Theta(extended T) const { return A_.Theta + T * H_; }

    /// The smallest (Max: largest) value at a point inside the interval where the slope is zero; false when
    /// the slope keeps its sign inside.
    bool Extreme(bool Max, extended& T, extended& Value) const {
        constexpr int kPieces = 32;
        bool found = false;
        // Only the slope's signs at the pieces' ends decide. The slope worked out at t lies within E of the
        // polynomial's (Horner's rounding, twice over, and room for subnormals), and the polynomial's slope is
        // at most L on [0, 1]: where the slope worked out at t0 is s, every end within (|s| - 2E) / L after
        // t0 would work out to a slope of s's sign, which stands in for it there.
        extended sum = 0, lipschitz = 0;
        for (size_t i = 1; i < D_.size(); ++i) {
            sum += std::fabs(D_[i]);
            lipschitz += static_cast<extended>(i - 1) * std::fabs(D_[i]);
        }
        const bool bounded = std::isfinite(sum) && std::isfinite(lipschitz);
        const extended e = 16 * 0x1p-64L * sum + 1e-4930L;
        // The slope in doubles, at a point a double holds exactly, lies within Ed of the long double one's
        // polynomial (the coefficients' rounding and Horner's, twice over, and room for subnormals): beyond
        // Ed + E its sign is the long double slope's.
        const bool doubles = bounded && sum < 1e300L;
        std::array<double, 6> slopeD{};
        if (doubles)
            for (size_t i = 1; i < D_.size(); ++i) slopeD[i] = static_cast<double>(D_[i]);
        const double ed = doubles ? static_cast<double>(32 * 0x1p-53L * sum + 2 * e) + 1e-300 : 0;
        extended signedTo = -1, sign = 0;
        const auto slopeSign = [&](extended At) {
            if (At <= signedTo) return sign;
            const extended s = Slope(At);
            if (bounded && std::fabs(s) > 2 * e) {
                signedTo = lipschitz > 0 ? At + (std::fabs(s) - 2 * e) / lipschitz * (1 - 0x1p-40L) : 2;
                sign = s > 0 ? 1 : -1;
            }
            return s;
        };
        extended lo = 0, slo = slopeSign(0);
        for (int i = 1; i <= kPieces; ++i) {
            const extended hi = static_cast<extended>(i) / kPieces, shi = slopeSign(hi);
            // A slope from - to + is a minimum, from + to - a maximum: only the kind asked for is looked at.
            if (Max ? slo > 0 && shi <= 0 : slo < 0 && shi >= 0) {
                // Bisection to the last bit: the slope's sign at lo is kept. Each round works out the slope at
                // the middle and at both middles the next halving may take, which do not wait for one
                // another, and then takes two halvings: the same halvings as one at a time.
                extended a = lo, b = hi;
                const bool rising = slo < 0;
                int k = 0;
                if (doubles) {
                    // First in doubles, as long as the middles are exact in them (then they are the long
                    // double middles too, strictly inside) and the slope's sign is certain.
                    double ad = static_cast<double>(a), bd = static_cast<double>(b);
                    if (static_cast<extended>(ad) == a && static_cast<extended>(bd) == b) {
                        for (; k < 80 && ad < bd; ++k) {
                            const double sum2 = ad + bd;
                            if (ad - (sum2 - bd) != 0) break;
                            const double m = sum2 / 2;
                            if (m * 2 != sum2) break;
                            double v = slopeD[5];
                            for (size_t j = 4; j >= 1; --j) v = v * m + slopeD[j];
                            if (!(std::fabs(v) > ed)) break;
                            ((v < 0) == rising ? ad : bd) = m;
                        }
                        a = ad;
                        b = bd;
                    }
                }
                while (k < 80 && a < b) {
                    const extended m = (a + b) / 2;
                    if (m <= a || m >= b) break;
                    const extended left = (a + m) / 2, right = (m + b) / 2;
                    const extended sm = Slope(m), sleft = Slope(left), sright = Slope(right);
                    const bool up = (sm < 0) == rising;
                    (up ? a : b) = m;
                    if (++k >= 80 || !(a < b)) break;
                    const extended next = up ? right : left;
                    if (next <= a || next >= b) break;
                    (((up ? sright : sleft) < 0) == rising ? a : b) = next;
                    ++k;
                }
                const extended t = (a + b) / 2, v = At(t);
                if (!found || (Max ? v > Value : v < Value)) {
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
    std::array<extended, 6> D_{};  ///< the slope's coefficients, i C_[i] at i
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
        // Equal values do not replace the earlier one, so of several equal extremes the first met
        // in the sweep keeps its angle.
        if (Found && !(Max ? V > Value : V < Value)) return;
        *this = {true, V, Theta_, false, 0, {}, {}};
    }
    // Replaces the candidate by an estimate between two samples, provided it beats what is there.
    // The ends are stored with it so that the second pass can rebuild the same quintic.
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
        // Takes the difference to the last raw angle the short way round: after 179, a raw -179
        // differs by -358, which becomes 2, and the value goes on to 181. It holds as long as a
        // rod turns less than half a turn between known samples.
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
    // Points into the first pass's tracks, which must keep their size and place while refinements
    // are open.
    TCandidate* Candidate = nullptr;
    int Depth = 0;
};

// Ends a refinement whose quintic does not come within the tolerance; forty halvings shrink an
// interval by a factor of about 10^12.
constexpr int kMaxHalvings = 40;

// ---- The first pass for the report's kinds, working out each value only where it decides something.
//
// A transmission angle and a rod's angle cost a long double arctangent each; over a large linkage's sweep
// those are most of the work, yet a value decides something only where it could be a new smallest or largest
// value, or where an interval's quintic or a flip of the dyad needs it. Two angles are compared through the
// vectors they are the angles of, by the sign of a cross product, which settles the order wherever the angles
// lie more than 1e-15 rad apart (far above what the arctangent's rounding can turn round); only a comparison
// that it cannot settle works out the exact values. Velocities are worked out at every sample (the slopes'
// signs pick the intervals) and accelerations only at the ends of the intervals whose slope may change sign.
// The extremes found are those of the pass that works everything out at every sample, bit for bit.

/// What an angle is read from: for a transmission angle the sine and cosine parts (cross and dot) of the
/// angle at the dyad's joint, for a rod's angle the rod's direction (y, x).
struct TRecipe {
    extended Y = 0, X = 0;
};

extended exactAngle(TQuantityKind Kind, const TRecipe& R) {
    if (Kind == TQuantityKind::Transmission) return std::fabs(std::atan2(R.Y, R.X)) * kDegrees;
    // SegmentAngle's rule: a rod straight up or down the screen is a right angle either way.
    return (R.X != 0 ? std::atan2(R.Y, R.X) : R.Y >= 0 ? Pi / 2 : -Pi / 2) * kDegrees;
}

/// A vector whose angle orders as the value: for a transmission angle (cos, |sin|) in the upper half plane, for
/// a rod's angle its direction. Valid false: none that compares safely (a rod along an axis, an angle taken
/// on past a half turn, or within a degree of one).
struct TKey {
    extended X = 0, Y = 0;
    bool Valid = false;
};

TKey keyOf(TQuantityKind Kind, const TRecipe& R) {
    if (Kind == TQuantityKind::Transmission) return {R.X, std::fabs(R.Y), std::isfinite(R.X) && std::isfinite(R.Y)};
    return {R.X, R.Y, R.X != 0 && R.Y != 0 && std::isfinite(R.X) && std::isfinite(R.Y)};
}

/// The key of an exact value V, degrees.
TKey keyOfValue(TQuantityKind Kind, extended V) {
    if (Kind == TQuantityKind::Transmission) {
        if (!(V >= 0 && V <= 180)) return {};
        const extended a = V / kDegrees;
        return {std::cos(a), std::max(extended{0}, std::sin(a)), true};
    }
    if (!(std::fabs(V) > 1 && std::fabs(V) < 179)) return {};
    const extended a = V / kDegrees;
    return {std::cos(a), std::sin(a), true};
}

/// The sign of angle(B) - angle(A) where the keys settle it, else 0.
int compareKeys(TQuantityKind Kind, const TKey& A, const TKey& B) {
    if (!A.Valid || !B.Valid) return 0;
    if (Kind != TQuantityKind::Transmission && (A.Y > 0) != (B.Y > 0)) return B.Y > 0 ? 1 : -1;
    const extended cross = A.X * B.Y - A.Y * B.X;
    const extended tolerance = 1e-15L * (std::fabs(A.X) + std::fabs(A.Y)) * (std::fabs(B.X) + std::fabs(B.Y));
    return cross > tolerance ? 1 : cross < -tolerance ? -1 : 0;
}

/// Whether V converts to a double without leaving its range (NaN never).
bool fitsDouble(extended V) { return std::fabs(V) < 1e300L; }

/// A rough angle of a rod's direction, degrees, within 0.09 degrees: enough to tell that two angles keep to one
/// side of 0 within a factor of 2 of each other. NaN for parts a double cannot hold.
/// The same of a direction (X, Y) in doubles.
double roughAngle(double X, double Y) {
    const double x = std::fabs(X), y = std::fabs(Y);
    const double z = std::min(x, y) / std::max(x, y);
    // atan z for z in [0, 1], within 0.0015 rad.
    double a = z * (0.7853981633974483 - (z - 1) * (0.2447 + 0.0663 * z));
    if (y > x) a = 1.5707963267948966 - a;
    if (X < 0) a = 3.141592653589793 - a;
    return (Y < 0 ? -a : a) * 57.29577951308232;
}

double roughAngle(const TRecipe& R) {
    if (!fitsDouble(R.X) || !fitsDouble(R.Y)) return std::numeric_limits<double>::quiet_NaN();
    return roughAngle(static_cast<double>(R.X), static_cast<double>(R.Y));
}

/// Where a candidate read from an interval's quintic came from: the interval and its ends.
struct TQuinticFrom {
    size_t Interval = 0;
    TEnd A, B;
};

/// A smallest or largest value so far whose value may not be worked out yet: TCandidate's offers, made with
/// the same outcome. Kept small, since a large linkage has many: the recipe of a value not worked out shares
/// its room with the key of one that is, and where a quintic's came from is kept beside (TQuinticFrom).
struct TLazyCandidate {
    bool Found = false;
    bool Known = true;         ///< Value is worked out
    bool FromQuintic = false;  ///< read from an interval's quintic, which the refinement then checks
    bool KeyValid = false;     ///< Known: S holds the value's key
    extended Value = 0, Theta = 0;
    extended S1 = 0, S2 = 0;  ///< not Known: the recipe (Y, X); Known: the key (X, Y)

    TKey Key(TQuantityKind Kind) const {
        if (Known) return {S1, S2, KeyValid};
        return keyOf(Kind, {S1, S2});
    }
    extended Exact(TQuantityKind Kind) {
        if (!Known) set(Kind, exactAngle(Kind, {S1, S2}), Theta);
        return Value;
    }

    /// Offer of the angle read from R (its key K) at Theta; true when it replaced a value found before.
    bool OfferLazy(TQuantityKind Kind, bool Max, const TRecipe& R, const TKey& K, extended Theta_) {
        const bool found = Found;
        if (Found) {
            const int order = compareKeys(Kind, Key(Kind), K);
            if (order == 0) {
                // Too near to tell: both exactly.
                const extended v = exactAngle(Kind, R);
                if (!(Max ? v > Exact(Kind) : v < Exact(Kind))) return false;
                set(Kind, v, Theta_);
                return true;
            }
            if (Max ? order < 0 : order > 0) return false;
        }
        Defer(R, Theta_);
        return found;
    }
    /// Takes the angle read from R at Theta, known to be better, without working it out.
    void Defer(const TRecipe& R, extended Theta_) {
        Found = true;
        Known = false;
        FromQuintic = false;
        Theta = Theta_;
        S1 = R.Y;
        S2 = R.X;
    }
    /// Offer of the exact value V at Theta.
    void OfferExact(TQuantityKind Kind, bool Max, extended V, extended Theta_) {
        if (Found) {
            const int order = Known ? 0 : compareKeys(Kind, Key(Kind), keyOfValue(Kind, V));
            if (order == 0 ? !(Max ? V > Exact(Kind) : V < Exact(Kind)) : Max ? order < 0 : order > 0) return;
        }
        set(Kind, V, Theta_);
    }
    /// TCandidate::OfferQuintic.
    void OfferQuintic(TQuantityKind Kind, bool Max, size_t Interval, const TEnd& A, const TEnd& B, TQuinticFrom& From) {
        extended t = 0, v = 0;
        const TQuintic quintic(A, B);
        if (!quintic.Extreme(Max, t, v)) return;
        if (Found && !(Max ? v > Exact(Kind) : v < Exact(Kind))) return;
        set(Kind, v, quintic.Theta(t));
        FromQuintic = true;
        From = {Interval, A, B};
    }
    // Offer's replacement.
    void set(TQuantityKind Kind, extended V, extended Theta_) {
        Found = true;
        Known = true;
        FromQuintic = false;
        Value = V;
        Theta = Theta_;
        const TKey key = keyOfValue(Kind, V);
        S1 = key.X;
        S2 = key.Y;
        KeyValid = key.Valid;
    }
    TCandidate Candidate(TQuantityKind Kind, const TQuinticFrom& From) {
        TCandidate c;
        c.Found = Found;
        c.Value = Exact(Kind);
        c.Theta = Theta;
        c.FromQuintic = FromQuintic;
        if (FromQuintic) c.Interval = From.Interval, c.A = From.A, c.B = From.B;
        return c;
    }
};

/// What the offers in double precision read and write of a candidate, kept with the rest of the track that
/// every sample reads: the candidate itself, TLazyCandidate, is touched only where the long double way
/// decides. A key of its value as doubles, each part within E of the exact key's: valid when the key is and
/// a double holds its parts; Up: the key's Y above 0. Pending: the value taken at sample PendingAt, whose
/// recipe is read from that sample's positions only if it is still kept when the pass moves on
/// (TLazyFirstPass::settle); the candidate is as before until then.
struct TFastKey {
    bool Found = false, Valid = false, Up = false, Pending = false;
    size_t PendingAt = 0;
    double X = 0, Y = 0, E = 0;
};

/// One quantity of the report's kinds through the first pass, with the points it is read from: what every
/// sample reads.
struct TLazyTrack {
    TQuantityKind Kind{};
    TJointIndex J = 0, A = 0, B = 0;  ///< a transmission: the dyad's joint and ends; a rod's angle: A to B
    bool Crank = false;               ///< a rod's angle: the rod is a crank's
    bool HasLast = false;             ///< the sample before was known
    int LastSide = 0;
    /// The slope's sign at the sample before, from the velocities: 0 for zero, or too small to tell.
    int LastSign = 0;
    bool LastSmooth = false;  ///< the velocities there let it be smooth
    /// A rod's angle is taken on from the value before. As long as each sample's angle and the one before lie
    /// on one side of 0 within a factor of 2 of each other, the difference is exact and the angle taken on is
    /// the angle itself; otherwise (Chained) it is worked out at every sample as the first pass does.
    bool Unwrapping = false, Chained = false;
    double LastRough = 0;  ///< not Chained: the rough angle at the sample before (identityAngle)
    TFastKey MinKey, MaxKey;
};

/// The rest of a track: what the long double way reads.
struct TLazyCold {
    extended LastRaw = 0, LastValue = 0;  ///< Chained (and a crank's angle): at the last sample known
    TLazyCandidate Min, Max;
};

/// The rough angle of a rod's direction that can keep the identity (off both axes), else NaN.
double identityAngle(const TRecipe& R) {
    return R.X != 0 && R.Y != 0 ? roughAngle(R) : std::numeric_limits<double>::quiet_NaN();
}

/// Whether rod angles roughly A and then B keep the identity: both on one side of 0, within a factor of 2
/// (NaN never).
bool keepsIdentity(double A, double B) {
    const double a = std::fabs(A), b = std::fabs(B);
    return (A > 0) == (B > 0) && a > 2 && b > 2 && b >= a / 2 + 1 && b <= 2 * a - 1;
}

bool lazyKinds(std::span<const TQuantity> Quantities, const TKinematicModel& Model) {
    for (const TQuantity& q : Quantities) {
        if (q.Kind == TQuantityKind::Transmission) {
            if (q.Index >= Model.Steps().size() || !std::holds_alternative<TRRRDyad>(Model.Steps()[q.Index]))
                return false;
        } else if (q.Kind == TQuantityKind::RodAngle) {
            if (q.Index >= Model.RodCount()) return false;
        } else if (q.Kind != TQuantityKind::SliderTravel) {
            return false;
        }
    }
    return true;
}

/// Positions at the samples that intervals holding an extreme start at, kept by the first pass so that the
/// refinement starts there instead of walking the sweep again; at most kKeptBytes of them.
struct TKeptPositions {
    static constexpr size_t kKeptBytes = size_t{64} << 20;
    std::map<size_t, std::vector<TFloatPoint>> At;
    size_t Bytes = 0;
    void Keep(size_t Sample, std::span<const TFloatPoint> Positions) {
        if (At.count(Sample) || Bytes + Positions.size_bytes() > kKeptBytes) return;
        At.emplace(Sample, std::vector<TFloatPoint>(Positions.begin(), Positions.end()));
        Bytes += Positions.size_bytes();
    }
};

/// The first pass of SweepExtremes for Transmission, RodAngle and SliderTravel quantities.
class TLazyFirstPass {
public:
    TLazyFirstPass(const TKinematicModel& Model, const TSweepRange& Range, std::span<const extended> Angles,
                   std::span<const TQuantity> Quantities, TKeptPositions& Kept)
        : M_(Model),
          R_(Range),
          A_(Angles),
          Q_(Quantities),
          Kept_(Kept),
          T_(Quantities.size()),
          C_(Quantities.size()),
          from_(2 * Quantities.size()) {
        for (size_t q = 0; q < Q_.size(); ++q) {
            TLazyTrack& t = T_[q];
            t.Kind = Q_[q].Kind;
            if (t.Kind == TQuantityKind::Transmission) {
                const auto& d = std::get<TRRRDyad>(M_.Steps()[Q_[q].Index]);
                t.J = d.Joint, t.A = d.A, t.B = d.B;
                transmissions_.push_back(q);
            } else if (t.Kind == TQuantityKind::RodAngle) {
                const TRodEndPoints& e = M_.RodEnds()[Q_[q].Index];
                t.A = e.First, t.B = e.Last, t.Crank = e.Crank >= 0;
                (t.Crank ? others_ : rods_).push_back(q);
            } else {
                others_.push_back(q);
            }
        }
    }

    /// False when StopAtBind and a sample bound: the tracks are then left as they were.
    bool Run(const TSweepControl& Control, std::vector<TTrack>& Tracks, bool StopAtBind = false) {
        if (!R_.Swept || A_.empty()) return true;
        const TTicker tick(Control, 0, 1);
        const size_t n = M_.PointCount();
        cur_ = R_.Start;
        velocities_.resize(n);
        posD_.resize(n);
        velD_.resize(n);
        known_.resize(n);
        full_.resize(n);
        fullPrev_.resize(n);
        // The walk the sweep's samples are placed by, predicting each from the two before it.
        TBranchWalk walk(A_.front());
        for (size_t i = 0; i < A_.size(); ++i) {
            tick.At(i, A_.size());
            i_ = i;
            if (i > 0) {
                prevPlaced_ = curPlaced_;
                curPlaced_ = walk.PlaceWithVelocities(M_, A_[i], cur_, velocities_,
                                                      i + 1 == A_.size() && R_.Upper ? R_.Upper->Step : kNoBind,
                                                      singular(i)) == kNoBind;
                // The sample before, as the walk keeps it.
                prev_ = walk.Before();
                if (!curPlaced_ && StopAtBind) return false;
                // The derivatives worked out at the sample before serve as the ones there.
                if (haveFull_) full_.swap(fullPrev_);
                haveFullPrev_ = haveFull_;
            }
            haveFull_ = false;
            fast_ = false;
            if (i == 0) M_.Velocities(cur_, velocities_, singular(i));
            if (curPlaced_) roundSample();
            for (const size_t q : transmissions_) visitTransmission(q);
            for (const size_t q : rods_) visitRod(q);
            for (const size_t q : others_) visitOther(q);
        }
        tick.At(A_.size(), A_.size());
        for (size_t q = 0; q < Q_.size(); ++q) {
            settle(q);
            TLazyCold& c = C_[q];
            Tracks[q].Min = c.Min.Candidate(T_[q].Kind, from_[2 * q]);
            Tracks[q].Max = c.Max.Candidate(T_[q].Kind, from_[2 * q + 1]);
        }
        return true;
    }

private:
    std::optional<size_t> singular(size_t I) const {
        if (I == 0 && R_.Lower) return R_.Lower->Step;
        if (I + 1 == A_.size() && R_.Upper) return R_.Upper->Step;
        return std::nullopt;
    }

    // The full derivatives at this sample and the one before, worked out once each.
    std::span<const TJointMotion> fullHere() {
        if (!haveFull_) M_.Differentiate(cur_, full_, singular(i_));
        haveFull_ = true;
        return full_;
    }
    std::span<const TJointMotion> fullBefore() {
        if (!haveFullPrev_) M_.Differentiate(prev_, fullPrev_, singular(i_ - 1));
        haveFullPrev_ = true;
        return fullPrev_;
    }

    TSweepSample sample(bool Before) {
        TSweepSample s;
        s.Index = Before ? i_ - 1 : i_;
        s.Theta = A_[s.Index];
        s.Placed = Before ? prevPlaced_ : curPlaced_;
        s.Positions = Before ? prev_ : std::span<const TFloatPoint>(cur_);
        s.Joints = Before ? fullBefore() : fullHere();
        return s;
    }

    static TRecipe recipe(const TLazyTrack& T, std::span<const TFloatPoint> P) {
        if (T.Kind == TQuantityKind::Transmission) {
            const TFloatPoint p = P[T.A] - P[T.J], q = P[T.B] - P[T.J];
            return {cross(p, q), dot(p, q)};
        }
        return {P[T.B].Y - P[T.A].Y, P[T.B].X - P[T.A].X};
    }

    // The exact value, derivatives and side of quantity Q at this sample or the one before, as the first pass
    // reads them; a rod's angle is the one taken on (Value given).
    TQuantityValue exact(size_t Q, bool Before, const extended* Value = nullptr) {
        const TQuantity& q = Q_[Q];
        TSweepSample s = sample(Before);
        if (q.Kind != TQuantityKind::RodAngle) return QuantityAt(M_, q, s);
        const TRodMotion rod = M_.RodMotion(q.Index, s.Theta, s.Positions, s.Joints);
        TQuantityValue v;
        v.Known = true;
        v.Value = Value ? *Value : rod.Angle * kDegrees;
        if (rod.Known) {
            v.Smooth = true;
            v.D1 = rod.AngularVelocity * kDegrees;
            v.D2 = rod.AngularAcceleration * kDegrees;
        }
        return v;
    }

    // The sign of Num / Den (Den > 0), 0 where the quotient may round to zero.
    static int signOf(extended Num, extended Den) {
        if (!(std::fabs(Num) > Den * 1e-4900L)) return 0;
        return Num > 0 ? 1 : -1;
    }

    void visitTransmission(size_t Q) {
        TLazyTrack& t = T_[Q];
        if (!curPlaced_) {
            settle(Q);
            t.HasLast = false;
            return;
        }
        if (fast_ && fastTransmission(Q, t)) return;
        settle(Q);
        TLazyCold& cold = C_[Q];
        const std::span<const TFloatPoint> P = cur_;
        const TFloatPoint p = P[t.A] - P[t.J], q = P[t.B] - P[t.J];
        const TRecipe here{cross(p, q), dot(p, q)};
        const int side = here.Y > 0 ? 1 : here.Y < 0 ? -1 : 0;
        int sign = 0;
        bool smooth = false;
        const TJointMotion &x = velocities_[t.J], &a = velocities_[t.A], &b = velocities_[t.B];
        if (x.Known && a.Known && b.Known && side != 0) {
            const TFloatPoint dp = a.Velocity - x.Velocity, dq = b.Velocity - x.Velocity;
            const extended dc = cross(dp, q) + cross(p, dq), dd = dot(dp, q) + dot(p, dq);
            const extended r2 = here.Y * here.Y + here.X * here.X, num = dc * here.X - here.Y * dd;
            smooth = r2 > 0 && std::isfinite(num);
            sign = side * signOf(num, r2);
        }
        const TKey key = keyOf(t.Kind, here);
        offer(Q, here, key, sign);
        if (t.HasLast && t.LastSide != side) {
            // The dyad went through in line between the samples (a change point folding flat): the angle
            // reached 0 or 180 there.
            const extended lastF = exactAngle(t.Kind, recipe(t, prev_)), hereF = exactAngle(t.Kind, here);
            const bool flat = lastF + hereF < 180;
            const extended theta0 = A_[i_ - 1];
            const extended theta =
                theta0 + (A_[i_] - theta0) * (flat ? lastF / (lastF + hereF) : (180 - lastF) / (360 - lastF - hereF));
            if (flat)
                cold.Min.OfferExact(t.Kind, false, 0, theta);
            else
                cold.Max.OfferExact(t.Kind, true, 180, theta);
        } else if (mayTurn(t, smooth, sign)) {
            interval(Q, nullptr, 0);
        }
        sync(Q);
        t.HasLast = true;
        t.LastSmooth = smooth;
        t.LastSide = side;
        t.LastSign = sign;
    }

    void visitRod(size_t Q) {
        TLazyTrack& t = T_[Q];
        if (!curPlaced_) {
            settle(Q);
            // An angle taken on through the identity goes on from its exact value at the last sample known.
            if (t.Unwrapping && !t.Chained && t.HasLast) chain(Q);
            t.HasLast = false;
            return;
        }
        if (fast_ && !t.Chained && fastRod(Q, t)) return;
        settle(Q);
        TLazyCold& cold = C_[Q];
        const std::span<const TFloatPoint> P = cur_;
        const TRecipe here{P[t.B].Y - P[t.A].Y, P[t.B].X - P[t.A].X};
        int sign = 0;
        bool smooth = false;
        const TJointMotion &a = velocities_[t.A], &b = velocities_[t.B];
        const TFloatPoint d{here.X, here.Y};
        const extended ll = dot(d, d);
        if (a.Known && b.Known && ll > 0) {
            const extended c = cross(d, b.Velocity - a.Velocity);
            smooth = std::isfinite(c) && std::isfinite(ll);
            sign = signOf(c, ll);
        }
        if (!t.Chained) {
            const double rough = identityAngle(here);
            if (t.Unwrapping && !(t.HasLast && keepsIdentity(t.LastRough, rough))) chain(Q);
            t.LastRough = rough;
        }
        t.Unwrapping = true;
        if (t.Chained) {
            const extended before = cold.LastValue, raw = exactAngle(t.Kind, here);
            const extended value = cold.LastValue + std::remainder(raw - cold.LastRaw, 360.0L);
            cold.LastRaw = raw;
            cold.LastValue = value;
            cold.Min.OfferExact(t.Kind, false, value, A_[i_]);
            cold.Max.OfferExact(t.Kind, true, value, A_[i_]);
            if (mayTurn(t, smooth, sign)) interval(Q, &value, before);
        } else {
            const TKey key = keyOf(t.Kind, here);
            offer(Q, here, key, sign);
            if (mayTurn(t, smooth, sign)) interval(Q, nullptr, exactAngle(t.Kind, recipe(t, prev_)));
        }
        sync(Q);
        t.HasLast = true;
        t.LastSmooth = smooth;
        t.LastSign = sign;
    }

    // Slider travels and cranks' angles, worked out exactly at every sample: they cost no arctangent.
    void visitOther(size_t Q) {
        const TQuantity& q = Q_[Q];
        TLazyTrack& t = T_[Q];
        TLazyCold& cold = C_[Q];
        if (!curPlaced_) {
            t.HasLast = false;
            return;
        }
        extended value = 0, before = 0;
        int sign = 0;
        bool smooth = false;
        if (q.Kind == TQuantityKind::SliderTravel) {
            TSweepSample s;
            s.Index = i_;
            s.Theta = A_[i_];
            s.Positions = cur_;
            s.Joints = velocities_;
            // The value and slope need no accelerations; the accelerations given are zero.
            const TQuantityValue v = QuantityAt(M_, q, s);
            if (!v.Known) {
                t.HasLast = false;
                return;
            }
            value = v.Value;
            // A slope that is not a number gives no interval.
            smooth = v.Smooth && !std::isnan(v.D1);
            sign = v.D1 > 0 ? 1 : v.D1 < 0 ? -1 : 0;
        } else {
            const TRodMotion rod = M_.RodMotion(q.Index, A_[i_], cur_, velocities_);
            const extended raw = rod.Angle * kDegrees;
            before = cold.LastValue;
            value = t.Unwrapping ? cold.LastValue + std::remainder(raw - cold.LastRaw, 360.0L) : raw;
            t.Unwrapping = true;
            cold.LastRaw = raw;
            cold.LastValue = value;
            sign = rod.AngularVelocity > 0 ? 1 : rod.AngularVelocity < 0 ? -1 : 0;
            smooth = true;
        }
        cold.Min.OfferExact(t.Kind, false, value, A_[i_]);
        cold.Max.OfferExact(t.Kind, true, value, A_[i_]);
        if (mayTurn(t, smooth, sign)) interval(Q, &value, before);
        t.HasLast = true;
        t.LastSmooth = smooth;
        t.LastSign = sign;
    }

    // The angle read from R offered as a smallest and a largest value. A new smallest value is no new largest
    // (the smallest never exceeds the largest) and the other way round: the one the slope heads for is asked
    // first.
    void offer(size_t Q, const TRecipe& R, const TKey& K, int Sign) {
        const TQuantityKind kind = T_[Q].Kind;
        TLazyCold& c = C_[Q];
        if (Sign > 0) {
            if (!c.Max.OfferLazy(kind, true, R, K, A_[i_])) c.Min.OfferLazy(kind, false, R, K, A_[i_]);
        } else {
            if (!c.Min.OfferLazy(kind, false, R, K, A_[i_])) c.Max.OfferLazy(kind, true, R, K, A_[i_]);
        }
    }

    // Whether the slope may change sign between the sample before and this one, both smooth.
    static bool mayTurn(const TLazyTrack& T, bool Smooth, int Sign) {
        return T.HasLast && T.LastSmooth && Smooth &&
               ((T.LastSign <= 0 && Sign >= 0) || (T.LastSign >= 0 && Sign <= 0));
    }

    // The interval from the sample before to this one, its ends worked out exactly as the first pass has them:
    // its quintic's extremes offered. Value: this sample's value when known exactly; Before: a rod's angle at
    // the sample before.
    void interval(size_t Q, const extended* Value, extended Before) {
        TLazyTrack& t = T_[Q];
        TLazyCold& cold = C_[Q];
        settle(Q);
        const bool rod = t.Kind == TQuantityKind::RodAngle;
        const TQuantityValue last = exact(Q, true, rod ? &Before : nullptr);
        const TQuantityValue now = exact(Q, false, Value);
        if (!last.Smooth || !now.Smooth) return;
        const TEnd a{A_[i_ - 1], last.Value, last.D1, last.D2}, b{A_[i_], now.Value, now.D1, now.D2};
        if (a.D1 <= 0 && b.D1 >= 0) cold.Min.OfferQuintic(t.Kind, false, i_ - 1, a, b, from_[2 * Q]);
        if (a.D1 >= 0 && b.D1 <= 0) cold.Max.OfferQuintic(t.Kind, true, i_ - 1, a, b, from_[2 * Q + 1]);
        sync(Q);
        // The refinement will start from this interval's first sample.
        if ((cold.Min.FromQuintic && from_[2 * Q].Interval == i_ - 1) ||
            (cold.Max.FromQuintic && from_[2 * Q + 1].Interval == i_ - 1))
            Kept_.Keep(i_ - 1, prev_);
    }

    // ---- The same in double precision where that can tell. The sample's positions and velocities are rounded
    // to doubles once; each quantity's parts then carry an error bound, kU (the double's unit roundoff) times
    // the sizes involved (F_ the largest coordinate, V_ the largest velocity, S and W the sizes of the vectors
    // read), with room to spare; a sign or an order is taken from them only beyond that bound, and an angle
    // kept is read from the long double parts. Where the bound leaves the answer open, the quantity goes the
    // long double way above, for this sample, before anything of it has changed.
    struct TPointD {
        double X = 0, Y = 0;
    };
    static constexpr double kU = 0x1p-53;

    void roundSample() {
        // Every part is rounded first and checked as a double: one below 1e299 was below 1e300 (fitsDouble)
        // before, and one that is not (or NaN) leaves this sample to the long double way.
        double f = 0, v = 0;
        bool fits = true;
        for (size_t j = 0; j < cur_.size(); ++j) {
            const TJointMotion& m = velocities_[j];
            const TPointD p{static_cast<double>(cur_[j].X), static_cast<double>(cur_[j].Y)};
            const TPointD w{static_cast<double>(m.Velocity.X), static_cast<double>(m.Velocity.Y)};
            posD_[j] = p;
            velD_[j] = w;
            known_[j] = m.Known;
            const double pm = std::max(std::fabs(p.X), std::fabs(p.Y)), wm = std::max(std::fabs(w.X), std::fabs(w.Y));
            // NaN fails both comparisons.
            fits = fits & (std::fabs(p.X) < 1e299) & (std::fabs(p.Y) < 1e299) & (std::fabs(w.X) < 1e299) &
                   (std::fabs(w.Y) < 1e299);
            f = std::max(f, pm);
            if (m.Known) v = std::max(v, wm);
        }
        if (!fits) return;
        F_ = f;
        V_ = v;
        // Sizes far from 1 could leave the doubles' rounding outside the bounds (overflow, subnormals).
        fast_ = f > 1e-100 && f < 1e50 && (v == 0 || (v > 1e-100 && v < 1e50));
    }

    // Sign (of angle(sample) - angle(candidate)) where the double parts settle it, else 0. The sample's key is
    // K, each part within E, its size N = |K.X| + |K.Y|.
    static int fastOrder(const TLazyTrack& T, const TFastKey& C, TPointD K, double E, double N) {
        const bool rod = T.Kind == TQuantityKind::RodAngle;
        if (!C.Valid) return 0;
        const double kx = C.X, ky = C.Y;
        if (rod && C.Up != (K.Y > 0)) return K.Y > 0 ? 1 : -1;
        const double n = std::fabs(kx) + std::fabs(ky), cross = kx * K.Y - ky * K.X;
        // A pending candidate's key adds its own error (twice over).
        const double tolerance = 4e-15 * n * N + n * E + 2 * (N + 4 * E) * C.E;
        if (!std::isfinite(cross) || !std::isfinite(tolerance)) return 0;
        return cross > tolerance ? 1 : cross < -tolerance ? -1 : 0;
    }

    // One offer; true when it replaced a value found before. Exact gives the long double parts. The key comes
    // as its two parts: passed as one struct it is stored in halves and read back whole, a load the
    // processor cannot serve from those stores, on every offer.
    template <class TExact>
    bool fastOffer(size_t Q, bool Max, double KX, double KY, double E, double N, const TExact& Exact) {
        const TPointD K{KX, KY};
        TLazyTrack& t = T_[Q];
        TFastKey& f = Max ? t.MaxKey : t.MinKey;
        // A value taken waits for its recipe: most are replaced at the next sample.
        if (!f.Found) {
            pend(f, K, E);
            return false;
        }
        const int order = fastOrder(t, f, K, E, N);
        if (order == 0) {
            TLazyCandidate& c = Max ? C_[Q].Max : C_[Q].Min;
            settle(t, f, c);
            const TRecipe r = Exact();
            const bool replaced = c.OfferLazy(t.Kind, Max, r, keyOf(t.Kind, r), A_[i_]);
            sync(t, f, c);
            return replaced;
        }
        if (Max ? order < 0 : order > 0) return false;
        pend(f, K, E);
        return true;
    }
    template <class TExact>
    void fastOffers(size_t Q, TPointD K, double E, double N, int Sign, const TExact& Exact) {
        if (Sign > 0) {
            if (!fastOffer(Q, true, K.X, K.Y, E, N, Exact)) fastOffer(Q, false, K.X, K.Y, E, N, Exact);
        } else {
            if (!fastOffer(Q, false, K.X, K.Y, E, N, Exact)) fastOffer(Q, true, K.X, K.Y, E, N, Exact);
        }
    }
    // Takes this sample's value (its key K, each part within E) as pending.
    void pend(TFastKey& F, TPointD K, double E) const {
        F.Found = true;
        F.Valid = true;
        F.Up = K.Y > 0;
        F.Pending = true;
        F.PendingAt = i_;
        F.X = K.X;
        F.Y = K.Y;
        F.E = E;
    }
    // The key as doubles of candidate C, as it is now.
    static void sync(const TLazyTrack& T, TFastKey& F, const TLazyCandidate& C) {
        F.Found = C.Found;
        F.Pending = false;
        F.E = 0;
        const TKey key = C.Found ? C.Key(T.Kind) : TKey{};
        F.Valid = key.Valid && fitsDouble(key.X) && fitsDouble(key.Y);
        F.Up = key.Y > 0;
        F.X = F.Valid ? static_cast<double>(key.X) : 0;
        F.Y = F.Valid ? static_cast<double>(key.Y) : 0;
    }
    void sync(size_t Q) {
        sync(T_[Q], T_[Q].MinKey, C_[Q].Min);
        sync(T_[Q], T_[Q].MaxKey, C_[Q].Max);
    }
    // A pending value's recipe, read from the positions of the sample it was taken at: this one's or the one
    // before's, which the walk still holds.
    void settle(const TLazyTrack& T, TFastKey& F, TLazyCandidate& C) const {
        if (!F.Pending) return;
        C.Defer(recipe(T, F.PendingAt == i_ ? std::span<const TFloatPoint>(cur_) : prev_), A_[F.PendingAt]);
        sync(T, F, C);
    }
    void settle(size_t Q) {
        settle(T_[Q], T_[Q].MinKey, C_[Q].Min);
        settle(T_[Q], T_[Q].MaxKey, C_[Q].Max);
    }
    // Those taken at the sample before, which the walk forgets after this one.
    void settleBefore(size_t Q) {
        TLazyTrack& t = T_[Q];
        if (t.MinKey.Pending && t.MinKey.PendingAt != i_) settle(t, t.MinKey, C_[Q].Min);
        if (t.MaxKey.Pending && t.MaxKey.PendingAt != i_) settle(t, t.MaxKey, C_[Q].Max);
    }

    bool fastTransmission(size_t Q, TLazyTrack& t) {
        const TPointD x = posD_[t.J], a = posD_[t.A], b = posD_[t.B];
        const double px = a.X - x.X, py = a.Y - x.Y, qx = b.X - x.X, qy = b.Y - x.Y;
        const double c = px * qy - py * qx, d = px * qx + py * qy;
        const double S = std::fabs(px) + std::fabs(py) + std::fabs(qx) + std::fabs(qy);
        if (!(S > 1e-50)) return false;
        // c and d each within E of their exact values.
        const double E = 16 * kU * (F_ * S + S * S);
        if (!(std::fabs(c) > E)) return false;
        const int side = c > 0 ? 1 : -1;
        int sign = 0;
        bool smooth = false;
        if (known_[t.J] && known_[t.A] && known_[t.B]) {
            const TPointD vx = velD_[t.J], va = velD_[t.A], vb = velD_[t.B];
            const double dpx = va.X - vx.X, dpy = va.Y - vx.Y, dqx = vb.X - vx.X, dqy = vb.Y - vx.Y;
            const double W = std::fabs(dpx) + std::fabs(dpy) + std::fabs(dqx) + std::fabs(dqy);
            if (!(W == 0 || W > 1e-50)) return false;
            const double dc = (dpx * qy - dpy * qx) + (px * dqy - py * dqx);
            const double dd = (dpx * qx + dpy * qy) + (px * dqx + py * dqy);
            const double num = dc * d - c * dd;
            const double tolerance = 64 * kU * (S * S * (V_ * S + F_ * W + W * S) + W * S * (F_ * S + S * S));
            if (!(std::fabs(num) > tolerance)) return false;
            sign = num > 0 ? side : -side;
            smooth = true;
        }
        TRecipe here;
        bool worked = false;
        const auto exactHere = [&] {
            if (!worked) {
                const std::span<const TFloatPoint> P = cur_;
                const TFloatPoint p = P[t.A] - P[t.J], q = P[t.B] - P[t.J];
                here = {cross(p, q), dot(p, q)};
                worked = true;
            }
            return here;
        };
        fastOffers(Q, {d, std::fabs(c)}, E, std::fabs(d) + std::fabs(c), sign, exactHere);
        if (t.HasLast && t.LastSide != side) {
            settle(Q);
            const extended lastF = exactAngle(t.Kind, recipe(t, prev_)), hereF = exactAngle(t.Kind, exactHere());
            const bool flat = lastF + hereF < 180;
            const extended theta0 = A_[i_ - 1];
            const extended theta =
                theta0 + (A_[i_] - theta0) * (flat ? lastF / (lastF + hereF) : (180 - lastF) / (360 - lastF - hereF));
            if (flat)
                C_[Q].Min.OfferExact(t.Kind, false, 0, theta);
            else
                C_[Q].Max.OfferExact(t.Kind, true, 180, theta);
            sync(Q);
        } else if (mayTurn(t, smooth, sign)) {
            interval(Q, nullptr, 0);
        }
        settleBefore(Q);
        t.HasLast = true;
        t.LastSmooth = smooth;
        t.LastSide = side;
        t.LastSign = sign;
        return true;
    }

    bool fastRod(size_t Q, TLazyTrack& t) {
        const TPointD a = posD_[t.A], b = posD_[t.B];
        const double dx = b.X - a.X, dy = b.Y - a.Y;
        // Each part within E; off both axes for certain.
        const double E = 4 * kU * F_;
        if (!(std::fabs(dx) > E && std::fabs(dy) > E)) return false;
        const double S = std::fabs(dx) + std::fabs(dy);
        int sign = 0;
        bool smooth = false;
        if (known_[t.A] && known_[t.B]) {
            const double dvx = velD_[t.B].X - velD_[t.A].X, dvy = velD_[t.B].Y - velD_[t.A].Y;
            const double W = std::fabs(dvx) + std::fabs(dvy);
            if (!(W == 0 || W > 1e-50)) return false;
            const double c = dx * dvy - dy * dvx;
            if (!(std::fabs(c) > 16 * kU * (F_ * W + V_ * S + S * W))) return false;
            sign = c > 0 ? 1 : -1;
            smooth = true;
        }
        const double rough = roughAngle(dx, dy);
        if (t.Unwrapping && !(t.HasLast && keepsIdentity(t.LastRough, rough))) return false;
        t.LastRough = rough;
        t.Unwrapping = true;
        const auto exactHere = [&] {
            const std::span<const TFloatPoint> P = cur_;
            return TRecipe{P[t.B].Y - P[t.A].Y, P[t.B].X - P[t.A].X};
        };
        fastOffers(Q, {dx, dy}, E, S, sign, exactHere);
        if (mayTurn(t, smooth, sign)) interval(Q, nullptr, exactAngle(t.Kind, recipe(t, prev_)));
        settleBefore(Q);
        t.HasLast = true;
        t.LastSmooth = smooth;
        t.LastSign = sign;
        return true;
    }

    // The angle at the sample before, exactly, taken on: from now on worked out at every sample.
    void chain(size_t Q) {
        TLazyTrack& t = T_[Q];
        TLazyCold& c = C_[Q];
        c.LastRaw = exactAngle(t.Kind, recipe(t, prev_));
        c.LastValue = c.LastRaw;
        t.Chained = true;
    }

    const TKinematicModel& M_;
    const TSweepRange& R_;
    std::span<const extended> A_;
    std::span<const TQuantity> Q_;
    TKeptPositions& Kept_;
    std::vector<TLazyTrack> T_;
    std::vector<TLazyCold> C_;
    std::vector<TQuinticFrom> from_;  ///< per quantity, its smallest's and its largest's
    std::vector<size_t> transmissions_, rods_, others_;
    std::vector<TFloatPoint> cur_;
    std::span<const TFloatPoint> prev_;  ///< the sample before's positions, in the walk
    std::vector<TJointMotion> velocities_, full_, fullPrev_;
    std::vector<TPointD> posD_, velD_;
    std::vector<uint8_t> known_;
    double F_ = 0, V_ = 0;
    bool fast_ = false;
    bool haveFull_ = false, haveFullPrev_ = false;
    bool curPlaced_ = true, prevPlaced_ = true;
    size_t i_ = 0;
};

}  // namespace

namespace {
/// Where a sweep starts: false when there is nothing to sweep (no driven crank, a crank angle beyond any
/// kept turn, or the linkage binds where it stands); otherwise Here gets every point's position at the present angle.
bool sweepStart(const TKinematicModel& Model, std::vector<TFloatPoint>& Here) {
    if (!Model.Driven() || Model.Cranks().empty()) return false;
    // Files and edits keep angles within kMaxKeptAngle; a crank beyond it (or not a number) has no turn of
    // whole degrees to sample.
    if (!(std::fabs(Model.Angle()) <= kMaxKeptAngle)) return false;
    Here = Model.Positions();
    return Model.Place(Model.Angle(), Here) == kNoBind;
}
}  // namespace

TSweepRange FindSweepRange(const TKinematicModel& Model, extended StepDegrees, const TSweepControl& Control) {
    TSweepRange range;
    std::vector<TFloatPoint> here;
    if (!sweepStart(Model, here)) return range;
    const extended theta0 = Model.Angle();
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
    // A range FindSweepRange gives lies within a turn of kMaxKeptAngle: its whole multiples of the spacing fit
    // in 64 bits, and one more than the last is a different number.
    const extended from = Range.From * kDegrees / SpacingDegrees;
    if (!(std::fabs(from) < 0x1p62L) || !(std::fabs(Range.To * kDegrees / SpacingDegrees) < 0x1p62L)) {
        if (Range.To > Range.From) grid.push_back(Range.To);
        return grid;
    }
    const auto first = static_cast<long long>(std::floor(from)) - 1;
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

namespace {
/// WalkSweep, the rods' motions worked out only for the rods Quantities read (all of them without Quantities):
/// the others' entries in the sample are left as they are.
void walkSweep(const TKinematicModel& Model, const TSweepRange& Range, std::span<const extended> Angles,
               const std::function<void(const TSweepSample&)>& Visit, const TSweepControl& Control,
               const std::span<const TQuantity>* Quantities) {
    if (!Range.Swept || Angles.empty()) return;
    const TTicker tick(Control, 0, 1);
    std::vector<TFloatPoint> positions = Range.Start;
    std::vector<TJointMotion> joints(Model.PointCount());
    std::vector<TRodMotion> rods(Model.RodCount());
    std::vector<uint32_t> needed;
    if (Quantities) {
        std::vector<uint8_t> reads(Model.RodCount(), 0);
        for (const TQuantity& q : *Quantities)
            if ((q.Kind == TQuantityKind::RodAngle || q.Kind == TQuantityKind::RodAngularVelocity ||
                 q.Kind == TQuantityKind::RodAngularAcceleration) &&
                q.Index < reads.size())
                reads[q.Index] = 1;
        for (uint32_t r = 0; r < reads.size(); ++r)
            if (reads[r]) needed.push_back(r);
    }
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
        if (Quantities)
            for (const uint32_t r : needed) rods[r] = Model.RodMotion(r, s.Theta, positions, joints);
        else
            Model.RodMotions(s.Theta, positions, joints, rods);
        s.Positions = positions;
        s.Joints = joints;
        s.Rods = rods;
        Visit(s);
    }
    tick.At(Angles.size(), Angles.size());
}
}  // namespace

void WalkSweep(const TKinematicModel& Model, const TSweepRange& Range, std::span<const extended> Angles,
               const std::function<void(const TSweepSample&)>& Visit, const TSweepControl& Control) {
    walkSweep(Model, Range, Angles, Visit, Control, nullptr);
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

// The same angle as transmission() gives as its Value, for callers that have positions but no
// motions. Rods of zero length give 0, as atan2(0, 0) does.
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
    // Differentiate fills Joints_, which RodMotions then reads, so the two calls cannot change
    // places.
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

namespace {
/// Thrown from a walk's visit to stop it at a sample that bound.
struct TBoundAtSample {};

/// SweepExtremes; with StopAtBind nothing once a sample binds.
std::optional<std::vector<TQuantityExtremes>> sweepExtremes(const TKinematicModel& Model, const TSweepRange& Range,
                                                            std::span<const extended> Angles,
                                                            std::span<const TQuantity> Quantities,
                                                            const TSweepControl& Control, bool StopAtBind) {
    std::vector<TTrack> tracks(Quantities.size());
    // First pass: every sample's values, every interval whose slope changes sign read from its quintic.
    TSweepControl first = Control;
    if (Control.Progress) first.Progress = [&Control](double F) { Control.Progress(0.8 * F); };
    TKeptPositions kept;
    if (lazyKinds(Quantities, Model)) {
        if (!TLazyFirstPass(Model, Range, Angles, Quantities, kept).Run(first, tracks, StopAtBind)) return std::nullopt;
    } else {
        try {
            walkSweep(
                Model, Range, Angles,
                [&](const TSweepSample& Sample) {
                    if (StopAtBind && !Sample.Placed) throw TBoundAtSample();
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
                            const extended theta =
                                t.Last.Theta +
                                (Sample.Theta - t.Last.Theta) * (flat ? t.Last.F / (t.Last.F + v.Value)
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
                first, &Quantities);
        } catch (const TBoundAtSample&) {
            return std::nullopt;
        }
    }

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
        // The first pass kept the positions at every interval's first sample, or the sweep is walked again
        // up to each as the first pass walked it, so that the samples are the same configurations.
        bool allKept = true;
        for (const auto& [i, refinements] : byInterval) allKept = allKept && kept.At.count(i);
        size_t next = 0;
        TBranchWalk walk(Angles.front());
        for (size_t i = 0; i < Angles.size() && next < byInterval.size(); ++i) {
            if (allKept) {
                // Straight to the next interval.
                i = std::next(byInterval.begin(), static_cast<std::ptrdiff_t>(next))->first;
                positions = kept.At.at(i);
            } else {
                tick.At(i, Angles.size());
                if (i > 0)
                    walk.Place(Model, Angles[i], positions,
                               i + 1 == Angles.size() && Range.Upper ? Range.Upper->Step : kNoBind);
            }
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
                // Only the rods whose angles are refined here.
                for (const TRefinement& r : work)
                    if (const TQuantity& q = Quantities[r.Quantity]; q.Kind == TQuantityKind::RodAngle ||
                                                                     q.Kind == TQuantityKind::RodAngularVelocity ||
                                                                     q.Kind == TQuantityKind::RodAngularAcceleration)
                        if (q.Index < rods.size()) rods[q.Index] = Model.RodMotion(q.Index, m, trial, joints);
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
}  // namespace

std::vector<TQuantityExtremes> SweepExtremes(const TKinematicModel& Model, const TSweepRange& Range,
                                             std::span<const extended> Angles, std::span<const TQuantity> Quantities,
                                             const TSweepControl& Control) {
    return *sweepExtremes(Model, Range, Angles, Quantities, Control, false);
}

std::optional<std::vector<TQuantityExtremes>> FullTurnExtremes(const TKinematicModel& Model,
                                                               std::span<const TQuantity> Quantities,
                                                               TSweepRange& Range, const TSweepControl& Control) {
    // The range FindSweepRange gives a linkage that turns round; its samples are placed by the same walk from
    // the same start, so the extremes are those of the sweep found first, bit for bit.
    Range = {};
    std::vector<TFloatPoint> here;
    if (!sweepStart(Model, here)) return std::vector<TQuantityExtremes>{};
    Range.Swept = true;
    Range.FullTurn = true;
    Range.From = Model.Angle();
    Range.To = Range.From + 2 * Pi;
    Range.Start = std::move(here);
    const std::vector<extended> angles = SweepAngles(Range, 1, true);
    std::optional<std::vector<TQuantityExtremes>> out = sweepExtremes(Model, Range, angles, Quantities, Control, true);
    if (!out) Range = {};
    return out;
}

namespace {
/// The X of Theta on a rocking range's axis, which starts at FromX.
extended rockingX(const TSweepRange& Range, extended FromX, extended Theta) {
    return FromX + (Theta - Range.From) * kDegrees;
}

// Chooses where a rocking range starts on the axis so that it does not run past 360: from 350 over
// 40 degrees it would reach 390, so it starts at -10 and ends at 30.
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
    walkSweep(
        Model, range, angles,
        [&](const TSweepSample& Sample) {
            TPoseForces f;
            if (forces && Sample.Placed) f = Forces->Solve(Sample.Theta, Sample.Positions, Sample.Joints);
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
        walkControl, &Quantities);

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

// Finds where a crank angle falls on the curves' axis, for a Theta of any number of turns; nothing
// if a rocking crank cannot reach it.
std::optional<extended> CurveX(const TSweepCurves& Curves, extended Theta) {
    const TSweepRange& range = Curves.Range;
    if (!range.Swept) return std::nullopt;
    if (range.FullTurn) return CrankDegrees(Theta);
    // The angle brought within a turn of the range's start.
    extended t = range.From + std::fmod(Theta - range.From, 2 * Pi);
    // fmod keeps the sign of its first argument, so an angle below From needs one more turn. For a
    // range of 350 to 390, Theta 10 gives -340, then 10, then 370, which lands at X = 10 on an
    // axis starting at -10.
    if (t < range.From) t += 2 * Pi;
    // A crank standing at its limit may lie past To by a rounding, so the limit's tolerance is
    // allowed and the result is then held to To.
    if (t > range.To + kLimitTolerance) return std::nullopt;
    return rockingX(range, rockingFromX(range), std::min(t, range.To));
}
