/*
 * Fits a four-bar to wanted crank and rocker angles, then measures how closely it follows them. A
 * target function is sampled at chosen x values, each x becomes a pair of angles, and the pairs
 * become a linear system in three constants from which the link lengths follow. Solving that
 * system is not enough, so the synthesis then checks that one assembly branch meets the pairs and
 * that the loop closes over the whole input range, throwing when either fails. The finished design
 * is the only thing passed on: output angles and errors are recomputed from its pose, not from the
 * fitted equation.
 */
#include "synthesis/FunctionSynthesis.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "motion/Motion.h"
#include "synthesis/FourBarDesign.h"

namespace {

using TMatrix3 = std::array<std::array<extended, 3>, 3>;
using TVector3 = std::array<extended, 3>;

/// Gaussian elimination with partial pivoting; false when a pivot is negligible against the matrix.
bool solve(TMatrix3 M, TVector3 B, TVector3& X) {
    // The largest entry sets the yardstick for the pivots, so multiplying the whole matrix by a
    // constant does not change which systems are refused.
    extended scale = 0;
    for (const auto& row : M)
        for (const extended v : row) scale = std::max(scale, std::fabs(v));
    if (!(scale > 0)) return false;
    for (int col = 0; col < 3; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 3; ++r)
            if (std::fabs(M[r][col]) > std::fabs(M[pivot][col])) pivot = r;
        // Written as a negated "greater than" so that a NaN pivot is refused too.
        if (!(std::fabs(M[pivot][col]) > 1e-12L * scale)) return false;
        std::swap(M[col], M[pivot]);
        std::swap(B[col], B[pivot]);
        for (int r = col + 1; r < 3; ++r) {
            const extended f = M[r][col] / M[col][col];
            for (int k = col; k < 3; ++k) M[r][k] -= f * M[col][k];
            B[r] -= f * B[col];
        }
    }
    // Back substitution from the last row up: each row needs the X values below it. X is written
    // only here, so a refused system leaves it untouched.
    for (int r = 2; r >= 0; --r) {
        extended sum = B[r];
        for (int k = r + 1; k < 3; ++k) sum -= M[r][k] * X[k];
        X[r] = sum / M[r][r];
    }
    return true;
}

/// An angle difference in degrees brought into (-180, 180].
extended wrapDifference(extended D) {
    // fmod keeps the sign of D and leaves less than a full turn, so one correction is enough: 350
    // becomes -10, and -180 becomes 180.
    extended w = std::fmod(D, 360.0L);
    if (w <= -180) w += 360;
    if (w > 180) w -= 360;
    return w;
}

}  // namespace

TFunctionSynthesisResult SynthesizeFunction(const std::vector<TAnglePair>& Pairs,
                                            const TFunctionSynthesisOptions& Options) {
    if (Pairs.size() < kMinFunctionPairs || Pairs.size() > kMaxFunctionPairs)
        throw TSynthesisError("function generation takes 3 to 1000 pairs of angles, not " +
                              std::to_string(Pairs.size()));
    for (size_t i = 0; i < Pairs.size(); ++i) {
        if (!std::isfinite(Pairs[i].InputDeg) || !std::isfinite(Pairs[i].OutputDeg))
            throw TSynthesisError("pair " + std::to_string(i + 1) + " is not a pair of finite angles");
        if (!(std::fabs(Pairs[i].InputDeg) <= kMaxFunctionAngleDeg) ||
            !(std::fabs(Pairs[i].OutputDeg) <= kMaxFunctionAngleDeg))
            throw TSynthesisError("pair " + std::to_string(i + 1) +
                                  ": the angles of a pair lie from -1000000 to 1000000 degrees");
    }
    if (!(Options.Ground > 0) || !std::isfinite(Options.Ground))
        throw TSynthesisError("the ground length must be a positive number");

    // K1 cos(in) - K2 cos(out) + K3 = cos(in - out) for each pair: exactly for three, else the normal
    // equations of the least-squares fit.
    TMatrix3 m{};
    TVector3 rhs{};
    for (const TAnglePair& p : Pairs) {
        const extended phi = DegreesToRadians(p.InputDeg), psi = DegreesToRadians(p.OutputDeg);
        const TVector3 row{std::cos(phi), -std::cos(psi), 1};
        const extended value = std::cos(phi - psi);
        if (Pairs.size() == kMinFunctionPairs) {
            // The row number comes from the element's address, which works only while p is a
            // reference into Pairs; a loop by value would break it.
            const size_t r = static_cast<size_t>(&p - Pairs.data());
            m[r] = row;
            rhs[r] = value;
            continue;
        }
        // Adds this pair's share of A^T A and A^T b. Three pairs skip this because forming the
        // products squares the condition number, which would cost digits in an exact solve.
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) m[i][j] += row[i] * row[j];
            rhs[i] += row[i] * value;
        }
    }
    TVector3 k{};
    if (!solve(m, rhs, k)) throw TSynthesisError("these pairs do not determine a four-bar (are two of them alike?)");

    TFunctionSynthesisResult result;
    TFunctionDesign& design = result.Design;
    design.K1 = k[0], design.K2 = k[1], design.K3 = k[2];
    // K1 and K2 divide the ground to give the rocker and the crank, so they must be nonzero and
    // share a sign for both lengths to come out positive.
    if (!(k[0] * k[1] > 0))
        throw TSynthesisError(
            "these pairs need a crank and a rocker that point opposite ways: "
            "turn the output angles by 180 degrees");
    // The ground's sign follows the K's: both negative put A0 on the other side of B0.
    const extended ground = k[1] > 0 ? Options.Ground : -Options.Ground;
    // With a ground of 100, K1 = 0.5 and K2 = 2 give a crank of 50 and a rocker of 200; with both
    // K's negated the ground is -100 and the lengths stay the same.
    design.Crank = ground / k[1];
    design.Rocker = ground / k[0];
    const extended a = design.Crank, c = design.Rocker;
    // K3's definition solved for b^2. For a = 50, c = 200, d = 100 and K3 = 1.5 it gives 52500 -
    // 30000 = 22500, a coupler of 150.
    const extended coupler2 = a * a + c * c + ground * ground - 2 * a * c * k[2];
    if (!(coupler2 > 0) || !std::isfinite(coupler2))
        throw TSynthesisError("these pairs give a coupler of no real length: no four-bar meets them");
    design.Coupler = std::sqrt(coupler2);
    design.RockerPivot = Options.RockerPivot;
    design.CrankPivot = {Options.RockerPivot.X + ground, Options.RockerPivot.Y};

    // The branch: on which side of the line from A to B0 the rocker pin lies at each pair.
    int branch = 0;
    // The equation fixes only the distance between the two pins, which both assemblies satisfy, so
    // the side has to be checked separately.
    for (const TAnglePair& p : Pairs) {
        const extended phi = DegreesToRadians(p.InputDeg), psi = DegreesToRadians(p.OutputDeg);
        const TFloatPoint pin{design.CrankPivot.X + a * std::cos(phi), design.CrankPivot.Y + a * std::sin(phi)};
        const TFloatPoint rocker{design.RockerPivot.X + c * std::cos(psi), design.RockerPivot.Y + c * std::sin(psi)};
        const extended ex = design.RockerPivot.X - pin.X, ey = design.RockerPivot.Y - pin.Y;
        // A cross product whose sign tells the side; zero, with the three joints in line, counts
        // as +1.
        const extended side = (rocker.X - pin.X) * ey - (rocker.Y - pin.Y) * ex;
        const int here = side >= 0 ? 1 : -1;
        if (branch != 0 && here != branch)
            throw TSynthesisError(
                "these pairs lie on both assembly branches of the four-bar: no motion meets them all");
        branch = here;
    }
    design.Branch = branch;

    // No bind between the smallest and the largest input: the crank pin's distance from B0 stays inside
    // (|b - c|, b + c); its extremes lie at the ends or where the crank points along the ground.
    extended low = Pairs[0].InputDeg, high = low;
    for (const TAnglePair& p : Pairs) low = std::min(low, p.InputDeg), high = std::max(high, p.InputDeg);
    design.StartDegrees = low;
    // The squared distance from B0 to the crank pin. The signed ground belongs here, since it
    // decides which crank direction stretches the distance.
    auto distance2 = [&](extended Deg) {
        return ground * ground + a * a + 2 * ground * a * std::cos(DegreesToRadians(Deg));
    };
    extended dMin = std::min(distance2(low), distance2(high)), dMax = std::max(distance2(low), distance2(high));
    // The crank along the ground, at each multiple of 180 degrees inside: the first two are all there are
    // (far out, adding 180 to an angle may not change it).
    const extended along = std::ceil(low / 180) * 180;
    for (const extended turn : {along, along + 180})
        if (turn < high) {
            dMin = std::min(dMin, distance2(turn));
            dMax = std::max(dMax, distance2(turn));
        }
    const extended b = design.Coupler;
    // Equality is refused as well, because coupler and rocker then lie in one line. With a = 50, b
    // = 150, c = 200 and d = 100 the distance must exceed 50, so a range with 180 degrees inside
    // it fails.
    if (!(dMin > (b - c) * (b - c) && dMax < (b + c) * (b + c)))
        throw TSynthesisError("the four-bar through these pairs binds between the smallest and the largest input");

    // Lengths far below the pivots' coordinates round away: such a design has no pose to build.
    if (!PoseAt(design, DegreesToRadians(low)))
        throw TSynthesisError(
            "the four-bar through these pairs does not close at the smallest input: "
            "its lengths are lost in the rounding of its pivots' places");

    // The ground may be negative up to here, but the classification compares lengths.
    result.Grashof = GrashofClass({std::fabs(ground), a, b, c});
    for (const TAnglePair& p : Pairs) {
        const std::optional<extended> out = FunctionOutputDeg(design, p.InputDeg);
        // Wrapping is needed because the output comes from atan2 while the wanted angle may be
        // turns away: 179 against -179 is an error of -2, not 358. For more than three pairs the
        // fit minimises the equation's residual, so these errors need not be the smallest possible
        // in degrees.
        const extended error = out ? wrapDifference(*out - p.OutputDeg) : std::numeric_limits<extended>::infinity();
        result.PairErrorsDeg.push_back(error);
        result.MaxPairErrorDeg = std::max(result.MaxPairErrorDeg, std::fabs(error));
    }
    return result;
}

std::optional<extended> FunctionOutputDeg(const TFunctionDesign& D, extended InputDeg) {
    const std::optional<TFourBarPose> pose = PoseAt(D, DegreesToRadians(InputDeg));
    if (!pose) return std::nullopt;
    // The angle is relative to B0 and jumps by a full turn at 180 degrees, so callers must wrap
    // differences before comparing.
    return RadiansToDegrees(std::atan2(pose->RockerPin.Y - D.RockerPivot.Y, pose->RockerPin.X - D.RockerPivot.X));
}

std::vector<extended> ChebyshevPoints(extended X0, extended X1, int Count) {
    std::vector<extended> xs;
    // The points ascend when X0 < X1 and leave out both ends: three on [0, 1] are about 0.067, 0.5
    // and 0.933. A Count below 1 gives an empty list.
    for (int j = 1; j <= Count; ++j)
        xs.push_back((X0 + X1) / 2 - (X1 - X0) / 2 * std::cos((2 * j - 1) * Pi / (2 * Count)));
    return xs;
}

// Needs X0 and X1 to differ; an X outside them extrapolates along the same line.
extended TTargetFunction::InputDeg(extended X) const { return InputStartDeg + InputSwingDeg * (X - X0) / (X1 - X0); }

extended TTargetFunction::OutputDeg(extended X) const {
    // F(X0) and F(X1) must differ, since their difference divides. For F = x^2 on [1, 3] and a
    // swing of 80, x = 2 lies 3/8 of the way, 30 degrees past the start.
    const extended y0 = F(X0), y1 = F(X1);
    return OutputStartDeg + OutputSwingDeg * (F(X) - y0) / (y1 - y0);
}

std::vector<TAnglePair> PrecisionPairs(const TTargetFunction& Function, const std::vector<extended>& Xs) {
    std::vector<TAnglePair> pairs;
    for (const extended x : Xs) pairs.push_back({Function.InputDeg(x), Function.OutputDeg(x)});
    return pairs;
}

extended FunctionErrorDeg(const TFunctionDesign& Design, const TTargetFunction& Function, int Samples) {
    extended worst = 0;
    // Both ends are sampled, and Samples must be at least 1 because it divides.
    for (int i = 0; i <= Samples; ++i) {
        const extended x = Function.X0 + (Function.X1 - Function.X0) * i / Samples;
        const std::optional<extended> out = FunctionOutputDeg(Design, Function.InputDeg(x));
        // One unreachable sample settles the result, whatever the errors before it.
        if (!out) return std::numeric_limits<extended>::infinity();
        worst = std::max(worst, std::fabs(wrapDifference(*out - Function.OutputDeg(x))));
    }
    return worst;
}
