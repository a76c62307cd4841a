#include "synthesis/CouplerCurve.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

/// cos and sin of every whole degree, rounded from extended: the crank angles the motion visits.
struct TDegreeTable {
    std::array<double, 360> Cos{}, Sin{};
    TDegreeTable() {
        for (int k = 0; k < 360; ++k) {
            const extended a = DegreesToRadians(k);
            Cos[k] = static_cast<double>(std::cos(a));
            Sin[k] = static_cast<double>(std::sin(a));
        }
    }
};
const TDegreeTable& degreeTable() {
    static const TDegreeTable table;
    return table;
}

/// The smallest step-to-step margin (in the search's units, where the targets span 1) by which the
/// motion's choice between two crossings must be clear, and the least height of a circle crossing
/// relative to the coupler.
constexpr double kMargin = 1e-6;
/// A coupler point this close to the coupler's line, relative to the coupler's length, is put on it.
constexpr double kOnLine = 1e-3;
/// The share of a rocking crank's swing kept clear at each end by the timed model's angles.
constexpr double kSwingEnd = 1e-3;
/// The smallest gap between targets along the swing, against the largest 1.
constexpr double kMinGap = 0.02;

constexpr double kTwoPi = 2 * std::numbers::pi;

int wrapDegrees(long K) { return static_cast<int>(((K % 360) + 360) % 360); }

TFourBarShape shapeOf(const double* X, int Branch, int Side) {
    TFourBarShape s;
    s.A0x = X[SearchDim::CrankPivotX], s.A0y = X[SearchDim::CrankPivotY];
    s.B0x = X[SearchDim::RockerPivotX], s.B0y = X[SearchDim::RockerPivotY];
    s.a = X[SearchDim::Crank], s.b = X[SearchDim::Coupler], s.c = X[SearchDim::Rocker];
    s.g = std::hypot(s.B0x - s.A0x, s.B0y - s.A0y);
    s.branch = X[Branch] < 0 ? -1 : 1;
    s.side = X[Side] < 0 ? -1 : 1;
    return s;
}

/// The crank angles (radians) where the loop closes: all of them when the crank turns fully (From the
/// ground line's direction, To a turn on), otherwise the open arc (From, To) between the two toggle
/// positions of the swing the side picks.
struct TSwing {
    bool Turns = false;
    double From = 0, To = 0;
};

/// The swing of D, or the violation (above 0) of the bounds that do not depend on the coupler point:
/// the link-length ratio, the full turn when it must, the transmission angle (over the whole turn, or
/// for a crank that rocks at the whole-degree steps the motion takes).
double swingOf(const TFourBarShape& D, const TCurveProblem& P, double CosMin, TSwing& S) {
    const double shortest = std::min({D.g, D.a, D.b, D.c}), longest = std::max({D.g, D.a, D.b, D.c});
    if (!(shortest > 0)) return 2;
    const double ratio = longest / shortest;
    if (ratio > P.MaxLengthRatio) return 1 + (ratio - P.MaxLengthRatio) / P.MaxLengthRatio;
    const double a = D.a, b = D.b, c = D.c, g = D.g;
    // Over a turn the crank pin's distance from B0 runs over [|g - a|, g + a]; the loop closes for
    // distances inside (|b - c|, b + c).
    const double turnLow = std::fabs(g - a), turnHigh = g + a;
    const double closeLow = std::fabs(b - c), closeHigh = b + c;
    const double ground = std::atan2(D.B0y - D.A0y, D.B0x - D.A0x);
    S.Turns = turnLow > closeLow + kMargin && turnHigh < closeHigh - kMargin;
    if (S.Turns) {
        // cos mu falls as the distance grows: its extremes are at the ends of the distance's range.
        const double low = (b * b + c * c - turnLow * turnLow) / (2 * b * c);
        const double high = (b * b + c * c - turnHigh * turnHigh) / (2 * b * c);
        const double violation = std::max(0.0, low - CosMin) + std::max(0.0, -CosMin - high);
        if (violation > 0) return violation;
        S.From = ground, S.To = ground + kTwoPi;
        return 0;
    }
    if (P.FullTurn) return std::max(0.0, closeLow + kMargin - turnLow) + std::max(0.0, turnHigh - closeHigh + kMargin);
    // The crank rocks: cos(alpha) must lie in (lo, hi), alpha the crank's angle from A0 -> B0; that is
    // an arc each side of the ground line, or one arc across it.
    const double lo = (g * g + a * a - closeHigh * closeHigh) / (2 * g * a);
    const double hi = (g * g + a * a - closeLow * closeLow) / (2 * g * a);
    const double alphaLow = hi >= 1 ? 0 : std::acos(std::max(hi, -1.0));
    const double alphaHigh = lo <= -1 ? std::numbers::pi : std::acos(std::min(lo, 1.0));
    if (!(alphaHigh > alphaLow)) return 1 + (alphaLow - alphaHigh);
    double from, to;
    if (alphaLow == 0) {
        from = -alphaHigh, to = alphaHigh;
    } else if (alphaHigh == std::numbers::pi) {
        from = alphaLow, to = kTwoPi - alphaLow;
    } else if (D.side >= 0) {
        from = alphaLow, to = alphaHigh;
    } else {
        from = -alphaHigh, to = -alphaLow;
    }
    S.From = ground + from, S.To = ground + to;
    // The transmission angle at the steps the motion takes: it depends on the crank pin's distance from
    // B0 alone, which changes monotonically with |alpha| between 0 and pi; its extremes are at the first
    // and last whole degree inside the swing, and at alpha = 0 or pi when the swing crosses them.
    const double toDegrees = 180 / std::numbers::pi;
    const double first = std::floor(S.From * toDegrees) + 1, last = std::ceil(S.To * toDegrees) - 1;
    if (last - first < 2) return 1;
    double worst = 0;
    auto at = [&](double CosAlpha) {
        const double d2 = g * g + a * a - 2 * g * a * CosAlpha;
        worst = std::max(worst, std::fabs((b * b + c * c - d2) / (2 * b * c)) - CosMin);
    };
    at(std::cos(first / toDegrees - ground));
    at(std::cos(last / toDegrees - ground));
    if (from < 0 && to > 0) at(1);
    if (from < std::numbers::pi && to > std::numbers::pi) at(-1);
    return worst;
}

/// The joints at each sample: crank pin A, rocker pin B (with h, the height of its circle crossing, and
/// (ex, ey) the unit vector from A to B0), the coupler's unit vector u and the coupler point P. One
/// loop the compiler can vectorise (where the loop does not close, h is 0), compiled for AVX2 too (the
/// same arithmetic per element, so the same results).
__attribute__((target_clones("avx2", "default"))) void placeSamples(
    const TFourBarShape& D, double Along, double Across, const double* __restrict Cos, const double* __restrict Sin,
    size_t N, double* __restrict Ax, double* __restrict Ay, double* __restrict Bx, double* __restrict By,
    double* __restrict H, double* __restrict Ex, double* __restrict Ey, double* __restrict Ux, double* __restrict Uy,
    double* __restrict Px, double* __restrict Py) {
    const TFourBarShapeOf<double> shape{D.A0x, D.A0y, D.B0x, D.B0y, D.a, D.b, D.c, Along, Across, D.branch};
    for (size_t i = 0; i < N; ++i) {
        const TFourBarPlace<double> p = FourBarPose(shape, Cos[i], Sin[i]);
        Ax[i] = p.Ax, Ay[i] = p.Ay, H[i] = p.H, Ex[i] = p.Ex, Ey[i] = p.Ey, Ux[i] = p.Ux, Uy[i] = p.Uy;
        Bx[i] = p.Bx, By[i] = p.By, Px[i] = p.Px, Py[i] = p.Py;
    }
}

}  // namespace

TCouplerCurve::TCouplerCurve(const TCurveProblem& Problem)
    : Problem_(Problem), CosMin_(std::cos(Problem.MinTransmission)) {
    degreeTable();
    Error_.Measure = Problem.Measure;
}

double TCouplerCurve::sample(const TFourBarShape& D, double Along, double Across, bool& Turns) {
    Degrees_.clear();
    TSwing swing;
    const double violation = swingOf(D, Problem_, CosMin_, swing);
    if (violation > 0) return violation;
    Turns = swing.Turns;
    if (Turns) {
        for (int k = 0; k < 360; ++k) Degrees_.push_back(k);
    } else {
        // Every whole degree strictly inside the swing.
        const double toDegrees = 180 / std::numbers::pi;
        const long first = static_cast<long>(std::floor(swing.From * toDegrees)) + 1;
        const long last = static_cast<long>(std::ceil(swing.To * toDegrees)) - 1;
        for (long k = first; k <= last && k < first + 360; ++k) Degrees_.push_back(wrapDegrees(k));
    }
    const size_t n = Degrees_.size();
    if (n < 3) return 1;
    const TDegreeTable& table = degreeTable();
    Cos_.resize(n), Sin_.resize(n);
    for (size_t i = 0; i < n; ++i) Cos_[i] = table.Cos[Degrees_[i]], Sin_[i] = table.Sin[Degrees_[i]];
    for (std::vector<double>* v : {&Ax_, &Ay_, &Bx_, &By_, &H_, &Ex_, &Ey_, &Ux_, &Uy_, &Px_, &Py_}) v->resize(n);
    double* ax = Ax_.data();
    double* ay = Ay_.data();
    double* bx = Bx_.data();
    double* by = By_.data();
    double* hh = H_.data();
    double* ex = Ex_.data();
    double* ey = Ey_.data();
    double* ux = Ux_.data();
    double* uy = Uy_.data();
    double* px = Px_.data();
    double* py = Py_.data();
    placeSamples(D, Along, Across, Cos_.data(), Sin_.data(), n, ax, ay, bx, by, hh, ex, ey, ux, uy, px, py);
    // The motion visits every whole degree inside the swing; one too near its end has a crossing too
    // flat to place surely.
    const double flat = kMargin * D.b;
    for (size_t i = 0; i < n; ++i)
        if (!(hh[i] > flat)) return 1;

    // The motion places B by the crossing of two circles and, off the coupler's line, P too, taking
    // the crossing nearer the joint's last place: between neighbouring steps, either way, the right
    // one must be clearly nearer. For B, with X its move and n = (ey, -ex) at the new place, that is
    // sigma n.X < h; for P, mirrored across the line A B, sign(across) (u turned).X < |across|.
    const size_t pairs = Turns ? n : n - 1;
    const double sigma = D.branch, reach = std::fabs(Across), acrossSign = Across < 0 ? -1 : 1;
    size_t unclear = 0;
    for (size_t i = 0; i < pairs; ++i) {
        const size_t j = i + 1 == n ? 0 : i + 1;
        for (int way = 0; way < 2; ++way) {
            const size_t from = way == 0 ? i : j, to = way == 0 ? j : i;
            const double mx = bx[to] - bx[from], my = by[to] - by[from];
            if (sigma * (ey[to] * mx - ex[to] * my) >= hh[to] - kMargin) ++unclear;
            if (reach > 0) {
                const double qx = px[to] - px[from], qy = py[to] - py[from];
                if (acrossSign * (-uy[to] * qx + ux[to] * qy) >= reach - kMargin) ++unclear;
            }
        }
    }
    return static_cast<double>(unclear) / static_cast<double>(2 * pairs);
}

double TCouplerCurve::Evaluate(const double* X, double Cutoff) {
    const TFourBarShape d = shapeOf(X, SearchDim::Branch, SearchDim::Side);
    const double along = X[SearchDim::Along];
    const double across = std::fabs(X[SearchDim::Across]) < kOnLine * d.b ? 0 : X[SearchDim::Across];
    LastReversed_ = false;
    bool turns = false;
    const double violation = sample(d, along, across, turns);
    if (violation > 0) return kPenalty * (1 + violation);
    const TTargetOrder order = Problem_.Ordered ? TTargetOrder::EitherWay : TTargetOrder::Any;
    // The root mean square distance from the sum of squares, so that both measures are lengths.
    const double count =
        Problem_.Measure == TErrorMeasure::SumOfSquares ? static_cast<double>(Problem_.Targets.size()) : 1;
    const double cut = Cutoff < kPenalty ? Cutoff * Cutoff * count : std::numeric_limits<double>::infinity();
    const double squared =
        Error_.Squared(Px_.data(), Py_.data(), Degrees_.size(), turns, Problem_.Targets, order, cut, &LastReversed_);
    return std::sqrt(squared / count);
}

TFourBarDesign TCouplerCurve::Design(const double* X) {
    Evaluate(X);
    TFourBarDesign design;
    design.CrankPivot = {X[SearchDim::CrankPivotX], X[SearchDim::CrankPivotY]};
    design.RockerPivot = {X[SearchDim::RockerPivotX], X[SearchDim::RockerPivotY]};
    design.Crank = X[SearchDim::Crank];
    design.Coupler = X[SearchDim::Coupler];
    design.Rocker = X[SearchDim::Rocker];
    design.Along = X[SearchDim::Along];
    design.Across = std::fabs(X[SearchDim::Across]) < kOnLine * X[SearchDim::Coupler] ? 0 : X[SearchDim::Across];
    design.Branch = X[SearchDim::Branch] < 0 ? -1 : 1;
    const bool turns = Degrees_.size() == 360;
    design.Direction = turns && Problem_.Ordered && LastReversed_ ? -1 : 1;
    // Start with the coupler point at its nearest to the first target.
    size_t nearest = 0;
    double best = std::numeric_limits<double>::infinity();
    const TPlanePoint<double> t = Problem_.Targets.front();
    for (size_t i = 0; i < Degrees_.size(); ++i) {
        const double d2 = (Px_[i] - t.X) * (Px_[i] - t.X) + (Py_[i] - t.Y) * (Py_[i] - t.Y);
        if (d2 < best) best = d2, nearest = i;
    }
    design.StartDegrees = Degrees_.empty() ? 0 : Degrees_[nearest];
    if (!Problem_.Turns.empty()) {
        // Prescribed timing: the crank starts at the first target's angle and turns its own way.
        const extended start = RadiansToDegrees(static_cast<extended>(X[SearchDim::Start]));
        design.StartDegrees = start - 360 * std::floor(start / 360);
        design.Direction = X[SearchDim::Turn] < 0 ? -1 : 1;
    }
    return design;
}

TTimedFit::TTimedFit(const TCurveProblem& Problem) : Problem_(Problem), CosMin_(std::cos(Problem.MinTransmission)) {
    const size_t n = Problem.Targets.size();
    const bool timed = !Problem.Turns.empty();
    Dims_ = TimedDim::Places + (timed ? 1 : Problem.Ordered ? n + 1 : n);
    Low_.assign(Dims_, 0);
    High_.assign(Dims_, 1);
    for (int j = 0; j <= SearchDim::Rocker; ++j) Low_[j] = Problem.Low[j], High_[j] = Problem.High[j];
    for (int j : {TimedDim::Branch, TimedDim::Side, TimedDim::Direction}) Low_[j] = -1, High_[j] = 1;
    if (Problem.FullTurn) Low_[TimedDim::Side] = High_[TimedDim::Side] = 0;
    if (!Problem.Ordered) Low_[TimedDim::Direction] = High_[TimedDim::Direction] = 0;
    if (Problem.Ordered && !timed)
        for (size_t j = TimedDim::Places; j < Dims_; ++j) Low_[j] = kMinGap;
    const size_t m = Problem.Targets.size();
    for (std::vector<double>* v : {&Theta_, &Ax_, &Ay_, &Ux_, &Uy_}) v->resize(m);
}

bool TTimedFit::fit(const double* X, double& Violation, double& Along, double& Across) {
    const TFourBarShape d = shapeOf(X, TimedDim::Branch, TimedDim::Side);
    TSwing swing;
    Violation = swingOf(d, Problem_, CosMin_, swing);
    if (Violation > 0) return false;
    const size_t m = Problem_.Targets.size();
    const double* places = X + TimedDim::Places;
    const double span = swing.To - swing.From;
    const double end = swing.Turns ? 0 : kSwingEnd;
    if (!Problem_.Turns.empty()) {
        // Prescribed timing: the first target's place, the others their turns on, the way the crank turns.
        const double way = X[TimedDim::Direction] < 0 ? -1 : 1;
        const double first = swing.From + span * (end + (1 - 2 * end) * places[0]);
        double beyond = 0;
        for (size_t i = 0; i < m; ++i) {
            Theta_[i] = first + way * Problem_.Turns[i];
            if (!swing.Turns) beyond = std::max({beyond, Theta_[i] - swing.To, swing.From - Theta_[i]});
        }
        if (beyond > 0) {
            Violation = 1 + beyond;
            return false;
        }
    } else if (Problem_.Ordered) {
        double total = 0;
        for (size_t i = 0; i <= m; ++i) total += places[i];
        double run = 0;
        for (size_t i = 0; i < m; ++i) run += places[i], Theta_[i] = run / total;
    } else {
        for (size_t i = 0; i < m; ++i) Theta_[i] = places[i];
    }
    const bool back = Problem_.Ordered && X[TimedDim::Direction] < 0;
    for (size_t i = 0; i < m && Problem_.Turns.empty(); ++i) {
        const double share = end + (1 - 2 * end) * Theta_[i];
        Theta_[i] = back ? swing.To - span * share : swing.From + span * share;
    }
    // The poses at those angles, and the coupler point that brings P nearest the targets on average:
    // P_i = A_i + along u_i + across n_i with u_i, n_i orthonormal, so each is the mean projection.
    const TFourBarShapeOf<double> shape{d.A0x, d.A0y, d.B0x, d.B0y, d.a, d.b, d.c, 0, 0, d.branch};
    double sumAlong = 0, sumAcross = 0;
    for (size_t i = 0; i < m; ++i) {
        const TFourBarPlace<double> p = FourBarPose(shape, std::cos(Theta_[i]), std::sin(Theta_[i]));
        const double u = p.Ux, v = p.Uy;
        Ax_[i] = p.Ax, Ay_[i] = p.Ay, Ux_[i] = u, Uy_[i] = v;
        const double tx = Problem_.Targets[i].X - p.Ax, ty = Problem_.Targets[i].Y - p.Ay;
        sumAlong += tx * u + ty * v;
        sumAcross += -tx * v + ty * u;
    }
    Along = sumAlong / static_cast<double>(m);
    Across = sumAcross / static_cast<double>(m);
    const double reach = Problem_.High[SearchDim::Along];
    Violation = std::max(0.0, std::fabs(Along) - reach) + std::max(0.0, std::fabs(Across) - reach);
    return Violation == 0;
}

double TTimedFit::Evaluate(const double* X) {
    double violation = 0, along = 0, across = 0;
    if (!fit(X, violation, along, across)) return kPenalty * (1 + violation);
    const size_t m = Problem_.Targets.size();
    double sum = 0;
    for (size_t i = 0; i < m; ++i) {
        const double px = Ax_[i] + along * Ux_[i] - across * Uy_[i] - Problem_.Targets[i].X;
        const double py = Ay_[i] + along * Uy_[i] + across * Ux_[i] - Problem_.Targets[i].Y;
        sum += px * px + py * py;
    }
    return std::sqrt(sum / static_cast<double>(m));
}

void TTimedFit::ToDesignSpace(const double* X, double* Design) {
    double violation = 0, along = 0, across = 0;
    fit(X, violation, along, across);
    for (int j = 0; j <= SearchDim::Rocker; ++j) Design[j] = X[j];
    Design[SearchDim::Along] = std::clamp(along, Problem_.Low[SearchDim::Along], Problem_.High[SearchDim::Along]);
    Design[SearchDim::Across] = std::clamp(across, Problem_.Low[SearchDim::Across], Problem_.High[SearchDim::Across]);
    Design[SearchDim::Branch] = X[TimedDim::Branch] < 0 ? -1 : 1;
    Design[SearchDim::Side] = X[TimedDim::Side] < 0 ? -1 : 1;
    Design[SearchDim::Start] = Theta_.empty() ? 0 : Theta_[0];
    Design[SearchDim::Turn] = X[TimedDim::Direction] < 0 ? -1 : 1;
}
