/*
 * Fits a four-bar to its targets by damped least squares, and measures how near one target comes
 * to a short arc of the coupler curve. Both get their derivatives by running FourBarPose on TDual
 * numbers, so the slopes come from the same formulas as the positions. The polish linearises with
 * TDual, solves the normal equations with solveDense, and lets sumOfSquares in plain extended
 * decide whether a trial step is kept. Shape variables pass between struct and array in one fixed
 * order, which also numbers the derivative slots and matrix columns.
 */
#include "synthesis/ExactPolish.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

/// A number with its derivatives by K variables (forward mode): enough arithmetic for FourBarPose.
template <size_t K>
struct TDual {
    // Comparisons, fabs and max look at this value alone; the derivatives just follow the operand
    // chosen.
    extended V = 0;
    // Zeroed by default, so a number made from a plain value counts as a constant.
    std::array<extended, K> D{};

    TDual() = default;
    TDual(extended Value) : V(Value) {}  // NOLINT: a constant, as FourBarPose writes T(1)
    static TDual Variable(extended Value, size_t Index) {
        TDual x(Value);
        x.D[Index] = 1;
        return x;
    }

    friend TDual operator+(const TDual& A, const TDual& B) {
        TDual r(A.V + B.V);
        for (size_t k = 0; k < K; ++k) r.D[k] = A.D[k] + B.D[k];
        return r;
    }
    friend TDual operator-(const TDual& A, const TDual& B) {
        TDual r(A.V - B.V);
        for (size_t k = 0; k < K; ++k) r.D[k] = A.D[k] - B.D[k];
        return r;
    }
    friend TDual operator-(const TDual& A) {
        TDual r(-A.V);
        for (size_t k = 0; k < K; ++k) r.D[k] = -A.D[k];
        return r;
    }
    friend TDual operator*(const TDual& A, const TDual& B) {
        TDual r(A.V * B.V);
        for (size_t k = 0; k < K; ++k) r.D[k] = A.D[k] * B.V + A.V * B.D[k];
        return r;
    }
    // The quotient rule written with the quotient itself: (A/B)' = (A' - r B') / B. With A = 6, B
    // = 3 and both derivatives 1, r = 2 and the derivative is (1 - 2) / 3 = -1/3.
    friend TDual operator/(const TDual& A, const TDual& B) {
        const extended inv = 1 / B.V;
        TDual r(A.V * inv);
        for (size_t k = 0; k < K; ++k) r.D[k] = (A.D[k] - r.V * B.D[k]) * inv;
        return r;
    }
    friend bool operator<(const TDual& A, const TDual& B) { return A.V < B.V; }
    friend bool operator>(const TDual& A, const TDual& B) { return A.V > B.V; }
    // The true slope at 0 is infinite; 0 is used instead, so that a height FourBarPose has clamped
    // to 0 doesn't spread infinities or NaN through the derivatives. At V = 4 the factor is 0.5 /
    // 2 = 0.25.
    friend TDual sqrt(const TDual& A) {
        TDual r(std::sqrt(A.V));
        const extended half = r.V > 0 ? 0.5L / r.V : 0;
        for (size_t k = 0; k < K; ++k) r.D[k] = A.D[k] * half;
        return r;
    }
    friend TDual fabs(const TDual& A) { return A.V < 0 ? -A : A; }
    friend TDual max(const TDual& A, const TDual& B) { return A.V < B.V ? B : A; }
    friend TDual cos(const TDual& A) {
        TDual r(std::cos(A.V));
        const extended s = -std::sin(A.V);
        for (size_t k = 0; k < K; ++k) r.D[k] = A.D[k] * s;
        return r;
    }
    friend TDual sin(const TDual& A) {
        TDual r(std::sin(A.V));
        const extended c = std::cos(A.V);
        for (size_t k = 0; k < K; ++k) r.D[k] = A.D[k] * c;
        return r;
    }
};

/// The shape's variables as an array, and back.
std::array<extended, kShapeVariables> variablesOf(const TFourBarShapeOf<extended>& S) {
    // The order must match shapeOf and the field order of TFourBarShapeOf; PolishExactly relies on
    // Across being index 8.
    return {S.A0x, S.A0y, S.B0x, S.B0y, S.Crank, S.Coupler, S.Rocker, S.Along, S.Across};
}
TFourBarShapeOf<extended> shapeOf(const std::array<extended, kShapeVariables>& V, int Branch) {
    return {V[0], V[1], V[2], V[3], V[4], V[5], V[6], V[7], V[8], Branch};
}

/// Gaussian elimination with partial pivoting of the N x N system M X = B (M row-major, overwritten);
/// false when a pivot vanishes.
bool solveDense(std::vector<extended>& M, std::vector<extended>& B, size_t N) {
    for (size_t col = 0; col < N; ++col) {
        size_t pivot = col;
        for (size_t r = col + 1; r < N; ++r)
            if (std::fabs(M[r * N + col]) > std::fabs(M[pivot * N + col])) pivot = r;
        // Written as a negation so that a NaN pivot is refused as well as a zero one.
        if (!(std::fabs(M[pivot * N + col]) > 0)) return false;
        if (pivot != col) {
            for (size_t k = 0; k < N; ++k) std::swap(M[col * N + k], M[pivot * N + k]);
            std::swap(B[col], B[pivot]);
        }
        for (size_t r = col + 1; r < N; ++r) {
            const extended f = M[r * N + col] / M[col * N + col];
            if (f == 0) continue;
            for (size_t k = col; k < N; ++k) M[r * N + k] -= f * M[col * N + k];
            B[r] -= f * B[col];
        }
    }
    // Back substitution from the last row up, leaving the solution in B; the test decrements r, so
    // the unsigned index stops after row 0.
    for (size_t r = N; r-- > 0;) {
        extended sum = B[r];
        for (size_t k = r + 1; k < N; ++k) sum -= M[r * N + k] * B[k];
        B[r] = sum / M[r * N + r];
    }
    // A tiny pivot can still overflow the result, so a solution that isn't finite counts as a
    // failure too.
    return std::all_of(B.begin(), B.end(), [](extended V) { return std::isfinite(V); });
}

/// The sum of squares at (V, Angles), or infinity where the loop opens at a target.
extended sumOfSquares(const std::array<extended, kShapeVariables>& V, int Branch, const std::vector<extended>& Angles,
                      std::span<const TPlanePoint<extended>> Targets) {
    const TFourBarShapeOf<extended> s = shapeOf(V, Branch);
    // Closes squares the sum and difference of the lengths, so a coupler and rocker of -2 and -3
    // would pass like 2 and 3; the signs must be tested here. The negation also refuses NaN.
    if (!(s.Crank > 0 && s.Coupler > 0 && s.Rocker > 0)) return std::numeric_limits<extended>::infinity();
    extended sum = 0;
    for (size_t i = 0; i < Targets.size(); ++i) {
        const TFourBarPlace<extended> p = FourBarPose<extended>(s, std::cos(Angles[i]), std::sin(Angles[i]));
        // FourBarPose gives a finite point even where the circles don't meet, so without this test
        // an open loop would look like an ordinary cost.
        if (!Closes(s, p)) return std::numeric_limits<extended>::infinity();
        const extended dx = p.Px - Targets[i].X, dy = p.Py - Targets[i].Y;
        sum += dx * dx + dy * dy;
    }
    return sum;
}

}  // namespace

// Each round builds the normal equations once, then tries steps with growing damping until one
// lowers the cost. The shape, angles and cost change only together on such a step, so the result
// is never worse than the start. A start that doesn't close has infinite cost and comes back after
// 0 iterations.
TExactPolishResult PolishExactly(const TFourBarShapeOf<extended>& Start, std::vector<extended> Angles,
                                 std::span<const TPlanePoint<extended>> Targets, std::span<const extended> Turns,
                                 const TExactPolishOptions& Options) {
    const size_t n = Targets.size();
    const bool tied = !Turns.empty();
    const int branch = Start.Branch;
    // The dense variables: the shape's nine, and with tied angles the first angle.
    const size_t dense = kShapeVariables + (tied ? 1 : 0);
    using TD = TDual<kShapeVariables + 1>;
    std::array<extended, kShapeVariables> v = variablesOf(Start);
    auto tie = [&](std::vector<extended>& A) {
        // Turns[0] isn't read: the first target defines the start. With A[0] = 0.5 and turns 0,
        // 0.2, 0.7 the angles become 0.5, 0.7, 1.2.
        for (size_t i = 1; i < n && tied; ++i) A[i] = A[0] + Turns[i];
    };
    // Done before the first cost, which must belong to angles that obey the turns; given angles
    // after the first are overwritten.
    tie(Angles);
    TExactPolishResult result;
    extended cost = sumOfSquares(v, branch, Angles, Targets);
    extended lambda = 1e-3L;
    // U is the block of the dense variables. W (a row per target), V and e hold each free angle's
    // coupling to them, its own curvature and its gradient; they stay unused when the angles are
    // tied.
    std::vector<extended> U(dense * dense), rhs(dense), W(n * dense), V(n), e(n), trialAngles(n);
    int iteration = 0;
    bool stalled = false;
    for (; iteration < Options.MaxIterations && !stalled && std::isfinite(cost) && cost > Options.Done; ++iteration) {
        // The residuals' derivatives: by the shape's variables (0..8) and by the target's angle (9).
        std::array<TD, kShapeVariables> x;
        for (size_t j = 0; j < kShapeVariables; ++j) x[j] = TD::Variable(v[j], j);
        const TFourBarShapeOf<TD> s{x[0], x[1], x[2], x[3], x[4], x[5], x[6], x[7], x[8], branch};
        std::fill(U.begin(), U.end(), 0);
        std::fill(rhs.begin(), rhs.end(), 0);
        for (size_t i = 0; i < n; ++i) {
            // Every target uses the same slot for its own angle, since no other target's residual
            // depends on it; the derivative count stays at ten however many targets there are.
            const TD angle = TD::Variable(Angles[i], kShapeVariables);
            const TFourBarPlace<TD> p = FourBarPose<TD>(s, cos(angle), sin(angle));
            const TD rx = p.Px - TD(Targets[i].X), ry = p.Py - TD(Targets[i].Y);
            // Jacobian rows of this target: Jx, Jy over the dense variables; gx, gy by its own angle.
            std::array<extended, kShapeVariables + 1> jx{}, jy{};
            for (size_t j = 0; j < kShapeVariables; ++j) jx[j] = rx.D[j], jy[j] = ry.D[j];
            const extended gx = rx.D[kShapeVariables], gy = ry.D[kShapeVariables];
            // Every tied angle moves one for one with Angles[0], so its derivative serves directly
            // as the tenth dense column.
            if (tied) jx[kShapeVariables] = gx, jy[kShapeVariables] = gy;
            // A coupler point on the coupler's line stays on it (the linkage makes it the coupler's third joint).
            if (Start.Across == 0) jx[8] = jy[8] = 0;
            for (size_t a = 0; a < dense; ++a) {
                for (size_t b = 0; b < dense; ++b) U[a * dense + b] += jx[a] * jx[b] + jy[a] * jy[b];
                rhs[a] -= jx[a] * rx.V + jy[a] * ry.V;
            }
            if (!tied) {
                for (size_t a = 0; a < dense; ++a) W[i * dense + a] = jx[a] * gx + jy[a] * gy;
                V[i] = gx * gx + gy * gy;
                e[i] = gx * rx.V + gy * ry.V;
            }
        }
        // Damped steps until one lowers the cost (or the damping gives up).
        bool improved = false;
        for (int attempt = 0; attempt < 12 && !improved; ++attempt) {
            // solveDense overwrites its arguments, while U and rhs are needed again if this
            // attempt fails.
            std::vector<extended> S = U, b = rhs;
            extended largest = 0;
            for (size_t a = 0; a < dense; ++a) largest = std::max(largest, U[a * dense + a]);
            // The small share of the largest diagonal keeps a pivot above zero for a column of
            // zeros, such as a pinned Across; its right side is 0 as well, so its step comes out
            // 0.
            for (size_t a = 0; a < dense; ++a) S[a * dense + a] += lambda * (U[a * dense + a] + 1e-12L * largest);
            std::vector<extended> damped(n);
            if (!tied) {
                // The angles' blocks eliminated: S -= W V^-1 W^T, b += W V^-1 e.
                for (size_t i = 0; i < n; ++i) {
                    // The last term keeps the divisor from being 0 where turning the crank doesn't
                    // move the coupler point.
                    damped[i] = V[i] * (1 + lambda) + 1e-12L * largest * lambda + 1e-300L;
                    const extended* w = &W[i * dense];
                    for (size_t a = 0; a < dense; ++a) {
                        for (size_t c = 0; c < dense; ++c) S[a * dense + c] -= w[a] * w[c] / damped[i];
                        b[a] += w[a] * e[i] / damped[i];
                    }
                }
            }
            if (!solveDense(S, b, dense)) {
                lambda *= 4;
                continue;
            }
            std::array<extended, kShapeVariables> trial = v;
            for (size_t j = 0; j < kShapeVariables; ++j) trial[j] += b[j];
            trialAngles = Angles;
            if (tied) {
                trialAngles[0] += b[kShapeVariables];
                tie(trialAngles);
            } else {
                for (size_t i = 0; i < n; ++i) {
                    extended wd = 0;
                    for (size_t a = 0; a < dense; ++a) wd += W[i * dense + a] * b[a];
                    // The target's own equation solved for its angle once the dense step b is
                    // known. It must use the same damped value as the elimination, or the two
                    // parts wouldn't solve one system.
                    trialAngles[i] -= (e[i] + wd) / damped[i];
                }
            }
            const extended trialCost = sumOfSquares(trial, branch, trialAngles, Targets);
            // An open loop costs infinity and fails this test, as NaN does, so such a step only
            // raises the damping.
            if (trialCost < cost) {
                v = trial;
                Angles = trialAngles;
                // A step that gains almost nothing ends the polish: it has converged.
                stalled = trialCost > cost * (1 - 1e-12L);
                cost = trialCost;
                lambda = std::max(lambda / 3, 1e-12L);
                improved = true;
            } else {
                lambda *= 4;
            }
        }
        // Leaves before the loop's increment, so Iterations counts only the rounds that lowered
        // the cost.
        if (!improved) break;
    }
    result.Shape = shapeOf(v, branch);
    result.Angles = std::move(Angles);
    result.SumOfSquares = cost;
    result.Iterations = iteration;
    return result;
}

extended CurveDistance2(const TFourBarShapeOf<extended>& Shape, TPlanePoint<extended> Target, extended From,
                        extended To, extended* Angle) {
    auto at = [&](extended Theta) {
        const TFourBarPlace<extended> p = FourBarPose<extended>(Shape, std::cos(Theta), std::sin(Theta));
        const extended dx = p.Px - Target.X, dy = p.Py - Target.Y;
        return dx * dx + dy * dy;
    };
    // Golden-section search brackets the nearest place (the distance has one minimum over so short an
    // arc), then Gauss-Newton steps on the residual P(theta) - Target finish it: quadratically where the
    // curve passes through the target. The ends count too.
    const extended ratio = (std::sqrt(5.0L) - 1) / 2;
    extended lo = std::min(From, To), hi = std::max(From, To);
    // The ratio is about 0.618, so an arc from 0 to 1 is probed at 0.382 and 0.618. Whichever end
    // is dropped, one probe is reused and only one new evaluation is needed; 24 rounds narrow the
    // arc to about 1e-5 of its length.
    extended c = hi - ratio * (hi - lo), d = lo + ratio * (hi - lo);
    extended fc = at(c), fd = at(d);
    for (int k = 0; k < 24; ++k) {
        if (fc < fd) {
            hi = d, d = c, fd = fc;
            c = hi - ratio * (hi - lo), fc = at(c);
        } else {
            lo = c, c = d, fc = fd;
            d = lo + ratio * (hi - lo), fd = at(d);
        }
    }
    extended where = fc < fd ? c : d, best = std::min(fc, fd);
    const extended low = std::min(From, To), high = std::max(From, To);
    using TD = TDual<1>;
    // The shape enters as constants; the crank angle is the one variable.
    const TFourBarShapeOf<TD> shape{Shape.A0x,     Shape.A0y,    Shape.B0x,   Shape.B0y,    Shape.Crank,
                                    Shape.Coupler, Shape.Rocker, Shape.Along, Shape.Across, Shape.Branch};
    for (int k = 0; k < 12; ++k) {
        const TD theta = TD::Variable(where, 0);
        const TFourBarPlace<TD> p = FourBarPose<TD>(shape, cos(theta), sin(theta));
        const extended rx = p.Px.V - Target.X, ry = p.Py.V - Target.Y, gx = p.Px.D[0], gy = p.Py.D[0];
        const extended g2 = gx * gx + gy * gy;
        // The coupler point is momentarily at rest here, so the step would divide by 0; the best
        // angle so far stands.
        if (!(g2 > 0)) break;
        const extended next = std::clamp(where - (rx * gx + ry * gy) / g2, low, high);
        const extended f = at(next);
        // Only a strict gain is kept, so an overshooting step can't spoil the bracketed result.
        if (!(f < best)) break;
        best = f, where = next;
    }
    // The golden-section probes lie inside the arc and only approach an end, so a minimum exactly
    // at one is found here.
    for (const extended end : {From, To}) {
        const extended f = at(end);
        if (f < best) best = f, where = end;
    }
    if (Angle) *Angle = where;
    return best;
}
