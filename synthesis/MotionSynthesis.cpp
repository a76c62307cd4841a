#include "synthesis/MotionSynthesis.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "motion/Motion.h"

namespace {

struct TVec {
    extended X = 0, Y = 0;
};
TVec operator+(TVec A, TVec B) { return {A.X + B.X, A.Y + B.Y}; }
TVec operator-(TVec A, TVec B) { return {A.X - B.X, A.Y - B.Y}; }
TVec operator*(extended K, TVec A) { return {K * A.X, K * A.Y}; }
extended dot(TVec A, TVec B) { return A.X * B.X + A.Y * B.Y; }
extended norm(TVec A) { return std::hypot(A.X, A.Y); }

/// A 2 x 2 matrix, rows first.
struct TMat {
    extended A = 0, B = 0, C = 0, D = 0;
};
TVec operator*(const TMat& M, TVec V) { return {M.A * V.X + M.B * V.Y, M.C * V.X + M.D * V.Y}; }
TVec transposed(const TMat& M, TVec V) { return {M.A * V.X + M.C * V.Y, M.B * V.X + M.D * V.Y}; }

/// The poses in the search's coordinates (their points' box centred on the origin, its larger side 1)
/// and, for each pose j after the first, the terms of its equation
///     E_j(z, c) = a_j + 2 b_j.z - 2 c.(d_j + M_j z) = 0.
struct TPoses {
    std::vector<TVec> Q;
    std::vector<TMat> R;
    std::vector<extended> Angle;  ///< radians
    std::vector<extended> a;
    std::vector<TVec> b, d;
    std::vector<TMat> M;
    size_t Equations() const { return a.size(); }
};

TMat rotation(extended Angle) {
    const extended c = std::cos(Angle), s = std::sin(Angle);
    return {c, -s, s, c};
}

TPoses posesOf(const std::vector<TCouplerPose>& Poses, TFloatPoint Centre, extended Extent) {
    TPoses p;
    for (const TCouplerPose& pose : Poses) {
        p.Q.push_back({(pose.Point.X - Centre.X) / Extent, (pose.Point.Y - Centre.Y) / Extent});
        p.Angle.push_back(DegreesToRadians(pose.AngleDeg));
        p.R.push_back(rotation(p.Angle.back()));
    }
    for (size_t j = 1; j < Poses.size(); ++j) {
        p.a.push_back(dot(p.Q[j], p.Q[j]) - dot(p.Q[0], p.Q[0]));
        p.b.push_back(transposed(p.R[j], p.Q[j]) - transposed(p.R[0], p.Q[0]));
        p.d.push_back(p.Q[j] - p.Q[0]);
        const TMat &r = p.R[j], &r0 = p.R[0];
        p.M.push_back({r.A - r0.A, r.B - r0.B, r.C - r0.C, r.D - r0.D});
    }
    return p;
}

extended residual(const TPoses& P, size_t J, TVec Z, TVec C) {
    return P.a[J] + 2 * dot(P.b[J], Z) - 2 * dot(C, P.d[J] + P.M[J] * Z);
}

/// The least-squares solution of the rows (Gx, Gy) . X = H; nothing when they do not fix X.
std::optional<TVec> leastSquares(const std::vector<TVec>& G, const std::vector<extended>& H) {
    extended sxx = 0, sxy = 0, syy = 0, hx = 0, hy = 0, scale = 0;
    for (size_t i = 0; i < G.size(); ++i) {
        sxx += G[i].X * G[i].X, sxy += G[i].X * G[i].Y, syy += G[i].Y * G[i].Y;
        hx += G[i].X * H[i], hy += G[i].Y * H[i];
        scale = std::max(scale, dot(G[i], G[i]));
    }
    const extended det = sxx * syy - sxy * sxy;
    if (!(std::fabs(det) > 1e-18L * scale * scale)) return std::nullopt;
    return TVec{(syy * hx - sxy * hy) / det, (sxx * hy - sxy * hx) / det};
}

/// The centre point of the circle point Z (the equations linear in c), best in least squares.
std::optional<TVec> centreOf(const TPoses& P, TVec Z) {
    std::vector<TVec> g;
    std::vector<extended> h;
    for (size_t j = 0; j < P.Equations(); ++j) {
        g.push_back(2 * (P.d[j] + P.M[j] * Z));
        h.push_back(P.a[j] + 2 * dot(P.b[j], Z));
    }
    return leastSquares(g, h);
}

/// The circle point of the centre point C (the equations linear in z), best in least squares.
std::optional<TVec> circlePointOf(const TPoses& P, TVec C) {
    std::vector<TVec> g;
    std::vector<extended> h;
    for (size_t j = 0; j < P.Equations(); ++j) {
        g.push_back(2 * P.b[j] - 2 * transposed(P.M[j], C));
        h.push_back(2 * dot(C, P.d[j]) - P.a[j]);
    }
    return leastSquares(g, h);
}

/// A circle point and its centre point.
struct TDyad {
    TVec Z, C;
};

/// Five poses: Newton on the four equations in (z, c) from a grid of circle points; the distinct roots.
std::vector<TDyad> burmesterPoints(const TPoses& P) {
    std::vector<TDyad> found;
    for (int gx = -6; gx <= 6; ++gx)
        for (int gy = -6; gy <= 6; ++gy) {
            TVec z{gx * 0.4L, gy * 0.4L};
            const std::optional<TVec> c0 = centreOf(P, z);
            if (!c0) continue;
            TVec c = *c0;
            bool converged = false;
            for (int iteration = 0; iteration < 60 && !converged; ++iteration) {
                // The 4 x 4 Jacobian by (zx, zy, cx, cy), and a Gaussian elimination.
                std::array<std::array<extended, 5>, 4> m{};
                extended worst = 0;
                for (size_t j = 0; j < 4; ++j) {
                    const TVec dz = 2 * P.b[j] - 2 * transposed(P.M[j], c), dc = -2 * (P.d[j] + P.M[j] * z);
                    const extended e = residual(P, j, z, c);
                    m[j] = {dz.X, dz.Y, dc.X, dc.Y, -e};
                    worst = std::max(worst, std::fabs(e));
                }
                if (worst < 1e-17L) {
                    converged = true;
                    break;
                }
                bool singular = false;
                for (int col = 0; col < 4 && !singular; ++col) {
                    int pivot = col;
                    for (int r = col + 1; r < 4; ++r)
                        if (std::fabs(m[r][col]) > std::fabs(m[pivot][col])) pivot = r;
                    if (!(std::fabs(m[pivot][col]) > 1e-30L)) singular = true;
                    std::swap(m[col], m[pivot]);
                    for (int r = col + 1; r < 4 && !singular; ++r) {
                        const extended f = m[r][col] / m[col][col];
                        for (int k = col; k < 5; ++k) m[r][k] -= f * m[col][k];
                    }
                }
                if (singular) break;
                std::array<extended, 4> x{};
                for (int r = 3; r >= 0; --r) {
                    extended sum = m[r][4];
                    for (int k = r + 1; k < 4; ++k) sum -= m[r][k] * x[k];
                    x[r] = sum / m[r][r];
                }
                z = z + TVec{x[0], x[1]}, c = c + TVec{x[2], x[3]};
                if (!(norm(z) < 1e6L && norm(c) < 1e6L)) break;
            }
            if (!converged) continue;
            const bool known = std::any_of(found.begin(), found.end(), [&](const TDyad& D) {
                return norm(D.Z - z) < 1e-7L * (1 + norm(z)) && norm(D.C - c) < 1e-7L * (1 + norm(c));
            });
            if (!known) found.push_back({z, c});
        }
    return found;
}

/// Four poses: the centre-point curve (the centre points whose circle point fits all three equations)
/// where it crosses the rows and columns of a grid over the box, each crossing found by bisection.
std::vector<TDyad> centrePointCurve(const TPoses& P, TVec Low, TVec High) {
    // The curve is where the three equations in z, linear for a given c, have a common solution: the
    // determinant of their augmented 3 x 3 matrix vanishes.
    auto f = [&](TVec C) {
        std::array<std::array<extended, 3>, 3> m{};
        for (size_t j = 0; j < 3; ++j) {
            const TVec g = 2 * P.b[j] - 2 * transposed(P.M[j], C);
            m[j] = {g.X, g.Y, P.a[j] - 2 * dot(C, P.d[j])};
        }
        return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    };
    std::vector<TDyad> points;
    constexpr int kLines = 40, kSteps = 160;
    for (int way = 0; way < 2; ++way)
        for (int line = 0; line <= kLines; ++line) {
            auto at = [&](extended T) {
                const extended s = static_cast<extended>(line) / kLines;
                return way == 0 ? TVec{Low.X + (High.X - Low.X) * T, Low.Y + (High.Y - Low.Y) * s}
                                : TVec{Low.X + (High.X - Low.X) * s, Low.Y + (High.Y - Low.Y) * T};
            };
            extended t0 = 0, f0 = f(at(0));
            for (int k = 1; k <= kSteps; ++k) {
                const extended t1 = static_cast<extended>(k) / kSteps, f1 = f(at(t1));
                if ((f0 < 0) != (f1 < 0)) {
                    extended lo = t0, hi = t1, flo = f0;
                    for (int i = 0; i < 64; ++i) {
                        const extended mid = (lo + hi) / 2, fm = f(at(mid));
                        if ((fm < 0) == (flo < 0))
                            lo = mid, flo = fm;
                        else
                            hi = mid;
                    }
                    const TVec c = at((lo + hi) / 2);
                    const std::optional<TVec> z = circlePointOf(P, c);
                    if (z) {
                        extended worst = 0;
                        for (size_t j = 0; j < 3; ++j) worst = std::max(worst, std::fabs(residual(P, j, *z, c)));
                        if (worst < 1e-9L) points.push_back({*z, c});
                    }
                }
                t0 = t1, f0 = f1;
            }
        }
    return points;
}

extended wrapTurn(extended A) {
    const extended turn = 2 * std::numbers::pi_v<extended>;
    return A - turn * std::floor(A / turn);
}

/// The side of the line from the crank pin A towards the rocker pivot B0 on which the rocker pin B lies,
/// as TFourBarDesign's Branch counts it.
int branchOf(TVec A, TVec B, TVec B0) {
    const TVec e = B0 - A, u = B - A;
    return u.X * e.Y - u.Y * e.X >= 0 ? 1 : -1;
}

/// The transmission angle at B (between B -> A and B -> B0), folded into 0..90 degrees.
extended transmissionDeg(TFloatPoint A, TFloatPoint B, TFloatPoint B0) {
    const extended ux = A.X - B.X, uy = A.Y - B.Y, vx = B0.X - B.X, vy = B0.Y - B.Y;
    const extended mu = RadiansToDegrees(std::atan2(std::fabs(ux * vy - uy * vx), ux * vx + uy * vy));
    return std::min(mu, 180 - mu);
}

/// The four-bar of a crank dyad and a rocker dyad, in the search's coordinates, if it meets the poses in
/// order on one branch without a dead point between.
std::optional<TMotionCandidate> fourBarOf(const TPoses& P, const TDyad& Crank, const TDyad& Rocker, extended MaxRatio) {
    const size_t n = P.Q.size();
    std::vector<TVec> a(n), b(n);
    for (size_t j = 0; j < n; ++j) a[j] = P.Q[j] + P.R[j] * Crank.Z, b[j] = P.Q[j] + P.R[j] * Rocker.Z;
    TMotionCandidate m;
    TFourBarDesign& d = m.Design;
    d.CrankPivot = {Crank.C.X, Crank.C.Y};
    d.RockerPivot = {Rocker.C.X, Rocker.C.Y};
    d.Crank = norm(a[0] - Crank.C);
    d.Rocker = norm(b[0] - Rocker.C);
    d.Coupler = norm(Rocker.Z - Crank.Z);
    const extended ratio = LinkRatio(LengthsOf(d));
    if (!(ratio <= MaxRatio)) return std::nullopt;
    // The pose's point (the moving frame's origin) in the coupler's frame from A towards B.
    const TVec u = (1 / d.Coupler) * (Rocker.Z - Crank.Z), p = TVec{0, 0} - Crank.Z;
    d.Along = dot(p, u);
    d.Across = -p.X * u.Y + p.Y * u.X;
    d.Branch = branchOf(a[0], b[0], Rocker.C);
    for (size_t j = 1; j < n; ++j)
        if (branchOf(a[j], b[j], Rocker.C) != d.Branch) return std::nullopt;
    // The crank's angles at the poses must follow one another one way round, within a turn.
    std::vector<extended> theta(n);
    for (size_t j = 0; j < n; ++j) theta[j] = std::atan2(a[j].Y - Crank.C.Y, a[j].X - Crank.C.X);
    for (const int way : {1, -1}) {
        std::vector<extended> turns(n, 0);
        bool increasing = true;
        for (size_t j = 1; j < n && increasing; ++j) {
            turns[j] = wrapTurn(way * (theta[j] - theta[0]));
            increasing = turns[j] > turns[j - 1];
        }
        if (!increasing) continue;
        d.Direction = way;
        d.StartDegrees = RadiansToDegrees(wrapTurn(theta[0]));
        // No dead point on the way: the loop closes at every whole degree up to the last pose.
        extended worst = 90;
        bool closes = true;
        const extended last = RadiansToDegrees(turns.back());
        for (extended k = 0; k <= last && closes; k += 1) {
            const std::optional<TFourBarPose> pose = PoseAt(d, DegreesToRadians(d.StartDegrees + way * k));
            closes = pose.has_value();
            if (pose) worst = std::min(worst, transmissionDeg(pose->CrankPin, pose->RockerPin, d.RockerPivot));
        }
        if (!closes) continue;
        m.TurnsDeg.clear();
        m.MaxPointError = m.MaxAngleErrorDeg = 0;
        for (size_t j = 0; j < n && closes; ++j) {
            m.TurnsDeg.push_back(RadiansToDegrees(turns[j]));
            const std::optional<TFourBarPose> pose = PoseAt(d, DegreesToRadians(d.StartDegrees + way * m.TurnsDeg[j]));
            closes = pose.has_value();
            if (!pose) break;
            worst = std::min(worst, transmissionDeg(pose->CrankPin, pose->RockerPin, d.RockerPivot));
            m.MaxPointError = std::max(m.MaxPointError, PointDistance(pose->CouplerPoint, {P.Q[j].X, P.Q[j].Y}));
            const extended coupler =
                std::atan2(pose->RockerPin.Y - pose->CrankPin.Y, pose->RockerPin.X - pose->CrankPin.X);
            const extended wanted = std::atan2(b[0].Y - a[0].Y, b[0].X - a[0].X) + P.Angle[j] - P.Angle[0];
            m.MaxAngleErrorDeg = std::max(
                m.MaxAngleErrorDeg,
                std::fabs(RadiansToDegrees(std::remainder(coupler - wanted, 2 * std::numbers::pi_v<extended>))));
        }
        if (!closes) continue;
        m.MinTransmissionDeg = worst;
        return m;
    }
    return std::nullopt;
}

/// The design scaled back from the search's coordinates to the model's.
TFourBarDesign toModel(TFourBarDesign D, TFloatPoint Centre, extended Extent) {
    D.CrankPivot = {Centre.X + Extent * D.CrankPivot.X, Centre.Y + Extent * D.CrankPivot.Y};
    D.RockerPivot = {Centre.X + Extent * D.RockerPivot.X, Centre.Y + Extent * D.RockerPivot.Y};
    D.Crank *= Extent, D.Coupler *= Extent, D.Rocker *= Extent, D.Along *= Extent, D.Across *= Extent;
    return D;
}

/// The motion itself confirms the candidate: from its start the crank turns step by step to the last
/// pose without a bind or a reversal, each step's coupler point where the closed form puts it.
bool motionConfirms(const TFourBarDesign& D, extended LastTurnDeg) {
    std::unique_ptr<TLinkage> L = BuildFourBarLinkage(D);
    if (!L) return false;
    const TConnection* p = L->FindConnection(kCouplerPointName);
    const extended tolerance = 1e-9L * std::max({D.Crank, D.Coupler, D.Rocker, 1.0L});
    TStepOptions options;
    for (int k = 1; k <= std::ceil(LastTurnDeg); ++k) {
        if (StepLinkage(*L, options).Outcome != TStepResult::TOutcome::Moved) return false;
        const std::optional<TFourBarPose> pose = PoseAt(D, DegreesToRadians(D.StartDegrees + D.Direction * k));
        if (!pose || PointDistance(pose->CouplerPoint, p->Position) > tolerance) return false;
    }
    return true;
}

}  // namespace

TMotionSynthesisResult SynthesizeMotion(const std::vector<TCouplerPose>& Poses, const TMotionSynthesisOptions& O) {
    const size_t n = Poses.size();
    if (n < kMinMotionPoses || n > kMaxMotionPoses)
        throw TSynthesisError("motion generation takes 3 to 5 poses, not " + std::to_string(n));
    for (size_t i = 0; i < n; ++i)
        if (!(std::fabs(Poses[i].Point.X) <= kMaxPoseCoordinate && std::fabs(Poses[i].Point.Y) <= kMaxPoseCoordinate &&
              std::fabs(Poses[i].AngleDeg) <= kMaxPoseAngleDeg))
            throw TSynthesisError("pose " + std::to_string(i + 1) +
                                  " is not a point within 10^9 either way and an angle within 10^6 degrees");
    if (O.Pivots && n != 3) throw TSynthesisError("the pivots are given only for three poses");
    if (!(O.MaxLengthRatio >= 1)) throw TSynthesisError("the link-length ratio bound must be at least 1");
    if (O.Count < 1) throw TSynthesisError("the candidate count must be at least 1");
    extended minX = Poses[0].Point.X, maxX = minX, minY = Poses[0].Point.Y, maxY = minY;
    for (const TCouplerPose& p : Poses) {
        minX = std::min(minX, p.Point.X), maxX = std::max(maxX, p.Point.X);
        minY = std::min(minY, p.Point.Y), maxY = std::max(maxY, p.Point.Y);
    }
    const TFloatPoint centre{(minX + maxX) / 2, (minY + maxY) / 2};
    const extended extent = std::max(maxX - minX, maxY - minY);
    if (!(extent > 0) || !std::isfinite(extent)) throw TSynthesisError("the poses' points all lie at one place");
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j)
            if (Poses[i].Point == Poses[j].Point && std::remainder(Poses[i].AngleDeg - Poses[j].AngleDeg, 360.0L) == 0)
                throw TSynthesisError("poses " + std::to_string(i + 1) + " and " + std::to_string(j + 1) +
                                      " are alike");
    const TPoses poses = posesOf(Poses, centre, extent);

    TVec low{-1.5L, -1.5L}, high{1.5L, 1.5L};
    if (O.PivotBounds) {
        low = {(O.PivotBounds->MinX - centre.X) / extent, (O.PivotBounds->MinY - centre.Y) / extent};
        high = {(O.PivotBounds->MaxX - centre.X) / extent, (O.PivotBounds->MaxY - centre.Y) / extent};
        if (!(low.X < high.X && low.Y < high.Y)) throw TSynthesisError("the pivot box is empty");
    }
    auto inBox = [&](TVec C) { return C.X >= low.X && C.X <= high.X && C.Y >= low.Y && C.Y <= high.Y; };

    // The dyads to pair: the Burmester points, points of the centre-point curve, or for three poses a
    // grid of centre points over the box (or the two given).
    TMotionSynthesisResult result;
    std::vector<TDyad> dyads;
    if (n == 5) {
        dyads = burmesterPoints(poses);
        result.BurmesterPoints = static_cast<int>(dyads.size());
    } else if (n == 4) {
        std::vector<TDyad> curve = centrePointCurve(poses, low, high);
        result.CurvePoints = static_cast<int>(curve.size());
        // At most 48 of them, spread through the list, for the pairs.
        const size_t keep = std::min<size_t>(curve.size(), 48);
        for (size_t i = 0; i < keep; ++i) dyads.push_back(curve[i * curve.size() / keep]);
    } else {
        std::vector<TVec> centres;
        if (O.Pivots) {
            for (const TFloatPoint& c : {O.Pivots->first, O.Pivots->second})
                centres.push_back({(c.X - centre.X) / extent, (c.Y - centre.Y) / extent});
        } else {
            constexpr int kGrid = 12;
            for (int i = 0; i <= kGrid; ++i)
                for (int j = 0; j <= kGrid; ++j)
                    centres.push_back({low.X + (high.X - low.X) * i / kGrid, low.Y + (high.Y - low.Y) * j / kGrid});
        }
        for (const TVec& c : centres)
            if (const std::optional<TVec> z = circlePointOf(poses, c)) dyads.push_back({*z, c});
    }

    // Every ordered pair as crank and rocker; the best least transmission angle first.
    std::vector<TMotionCandidate> found;
    for (size_t i = 0; i < dyads.size(); ++i)
        for (size_t j = 0; j < dyads.size(); ++j) {
            if (i == j || (O.Pivots && i != 0)) continue;
            // Five poses leave no choice: their Burmester points count wherever they are, unless a box is given.
            if (!O.Pivots && (n != 5 || O.PivotBounds) && (!inBox(dyads[i].C) || !inBox(dyads[j].C))) continue;
            if (norm(dyads[i].Z - dyads[j].Z) < 1e-9L || norm(dyads[i].C - dyads[j].C) < 1e-9L) continue;
            if (std::optional<TMotionCandidate> m = fourBarOf(poses, dyads[i], dyads[j], O.MaxLengthRatio))
                found.push_back(std::move(*m));
        }
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& A, const auto& B) { return A.MinTransmissionDeg > B.MinTransmissionDeg; });
    for (TMotionCandidate& m : found) {
        if (result.Candidates.size() >= static_cast<size_t>(O.Count)) break;
        m.Design = toModel(m.Design, centre, extent);
        m.MaxPointError *= extent;
        if (!motionConfirms(m.Design, m.TurnsDeg.back())) continue;
        m.Grashof = GrashofClass(LengthsOf(m.Design));
        result.Candidates.push_back(std::move(m));
    }
    return result;
}
