#include "motion/NewtonGroup.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <limits>

#include "motion/Kinematics.h"

namespace {

using TMatrix = Eigen::Matrix<extended, Eigen::Dynamic, Eigen::Dynamic>;
using TVector = Eigen::Matrix<extended, Eigen::Dynamic, 1>;

/// Below this ratio of the smallest pivot of the Jacobian's factors to the largest the group is at a fold
/// (two of its poses meet) or a dead point: its Jacobian is singular. The rows are in model units over
/// model units, of the order of 1 each.
constexpr extended kSingularPivot = 1e-13L;
/// How many corrections a solve takes at most, and how many halvings of one.
constexpr int kMaxIterations = 40;
constexpr int kMaxHalvings = 24;
/// A correction strays when it takes a joint farther from the predicted start than this fraction of the
/// group's size, beyond the prediction's own reach.
constexpr extended kStray = 0.25L;

/// One row of an equation: its value and its gradient by each of the equation's three points.
struct TRow {
    extended Value = 0;
    TFloatPoint Grad[3];
};

int rowsOf(const TGroupEquation& E, std::span<const TFloatPoint> P, TRow Out[2]) {
    const TFloatPoint &p0 = P[E.P[0]], &p1 = P[E.P[1]];
    switch (E.Kind) {
        case TGroupEquation::TKind::Distance: {
            const extended dx = p0.X - p1.X, dy = p0.Y - p1.Y;
            Out[0].Value = (dx * dx + dy * dy - E.A * E.A) / (2 * E.A);
            Out[0].Grad[0] = {dx / E.A, dy / E.A};
            Out[0].Grad[1] = {-dx / E.A, -dy / E.A};
            Out[0].Grad[2] = {0, 0};
            return 1;
        }
        case TGroupEquation::TKind::Frame: {
            const TFloatPoint& p2 = P[E.P[2]];
            const extended dx = p2.X - p1.X, dy = p2.Y - p1.Y;
            Out[0].Value = p0.X - p1.X - E.A * dx + E.B * dy;
            Out[0].Grad[0] = {1, 0};
            Out[0].Grad[1] = {E.A - 1, -E.B};
            Out[0].Grad[2] = {-E.A, E.B};
            Out[1].Value = p0.Y - p1.Y - E.A * dy - E.B * dx;
            Out[1].Grad[0] = {0, 1};
            Out[1].Grad[1] = {E.B, E.A - 1};
            Out[1].Grad[2] = {-E.B, -E.A};
            return 2;
        }
        case TGroupEquation::TKind::Line: {
            const TFloatPoint& p2 = P[E.P[2]];
            const extended dx = p2.X - p1.X, dy = p2.Y - p1.Y;
            const extended ex = p0.X - p1.X, ey = p0.Y - p1.Y;
            Out[0].Value = (ex * dy - ey * dx) / E.A;
            Out[0].Grad[0] = {dy / E.A, -dx / E.A};
            Out[0].Grad[2] = {-ey / E.A, ex / E.A};
            Out[0].Grad[1] = {-Out[0].Grad[0].X - Out[0].Grad[2].X, -Out[0].Grad[0].Y - Out[0].Grad[2].Y};
            return 1;
        }
    }
    return 0;
}

/// The row's second-order term: what its second derivative adds beyond its gradient times the points'
/// accelerations, from the points' velocities V.
extended secondOrder(const TGroupEquation& E, const TFloatPoint V[3]) {
    switch (E.Kind) {
        case TGroupEquation::TKind::Distance: {
            const extended dx = V[0].X - V[1].X, dy = V[0].Y - V[1].Y;
            return (dx * dx + dy * dy) / E.A;
        }
        case TGroupEquation::TKind::Frame:
            return 0;
        case TGroupEquation::TKind::Line: {
            const extended ex = V[0].X - V[1].X, ey = V[0].Y - V[1].Y;
            const extended dx = V[2].X - V[1].X, dy = V[2].Y - V[1].Y;
            return 2 * (ex * dy - ey * dx) / E.A;
        }
    }
    return 0;
}

/// The working space of a solve, one per thread so that a plan can be evaluated on several at once.
struct TWork {
    TMatrix J;
    TVector F, Dx, X, Trial, Start;
    Eigen::PartialPivLU<TMatrix> Lu;
    std::vector<TFloatPoint> Points;
    std::vector<TJointMotion> Motions;
};
TWork& work() {
    thread_local TWork w;
    return w;
}

/// The residuals F at the points P, and with J the Jacobian by the group's unknowns.
void evaluate(const TNewtonGroup& G, std::span<const TFloatPoint> P, TVector& F, TMatrix* J) {
    const auto n = static_cast<Eigen::Index>(2 * G.Joints.size());
    F.resize(n);
    if (J) J->setZero(n, n);
    Eigen::Index row = 0;
    TRow rows[2];
    for (const TGroupEquation& e : G.Equations) {
        const int count = rowsOf(e, P, rows);
        for (int r = 0; r < count; ++r, ++row) {
            F(row) = rows[r].Value;
            if (!J) continue;
            for (int k = 0; k < 3; ++k) {
                if (e.Column[k] < 0) continue;
                (*J)(row, e.Column[k]) += rows[r].Grad[k].X;
                (*J)(row, e.Column[k] + 1) += rows[r].Grad[k].Y;
            }
        }
    }
}

/// Factors J into the work's LU; false when it is singular.
bool factor(TWork& W) {
    W.Lu.compute(W.J);
    const auto& lu = W.Lu.matrixLU();
    extended smallest = std::numeric_limits<extended>::infinity(), largest = 0;
    for (Eigen::Index i = 0; i < lu.rows(); ++i) {
        const extended p = std::fabs(lu(i, i));
        smallest = std::min(smallest, p);
        largest = std::max(largest, p);
    }
    return largest > 0 && smallest > kSingularPivot * largest && std::isfinite(largest);
}

/// The group's joints, in the group's own points, at the unknowns X.
void put(const TNewtonGroup& G, const TVector& X, std::span<TFloatPoint> P) {
    for (size_t i = 0; i < G.Joints.size(); ++i)
        P[i] = {X(static_cast<Eigen::Index>(2 * i)), X(static_cast<Eigen::Index>(2 * i + 1))};
}

/// The group's points from the joints' Positions.
void gather(const TNewtonGroup& G, std::span<const TFloatPoint> Positions, std::vector<TFloatPoint>& Points) {
    Points.resize(G.Points.size());
    for (size_t i = 0; i < G.Points.size(); ++i) Points[i] = Positions[G.Points[i]];
}

extended maxAbs(const TVector& V) { return V.size() == 0 ? 0 : V.cwiseAbs().maxCoeff(); }

/// The largest difference of two vectors' entries, without a vector made for it.
extended farthestApart(const TVector& A, const TVector& B) {
    extended d = 0;
    for (Eigen::Index i = 0; i < A.size(); ++i) d = std::max(d, std::fabs(A(i) - B(i)));
    return d;
}

}  // namespace

extended EquationResidual(const TGroupEquation& E, std::span<const TFloatPoint> Positions) {
    TRow rows[2];
    const int count = rowsOf(E, Positions, rows);
    extended r = 0;
    for (int i = 0; i < count; ++i) r = std::max(r, std::fabs(rows[i].Value));
    return r;
}

namespace {
extended localResidual(const TNewtonGroup& Group, std::span<const TFloatPoint> Points) {
    extended r = 0;
    for (const TGroupEquation& e : Group.Equations) r = std::max(r, EquationResidual(e, Points));
    return r;
}
}  // namespace

extended GroupResidual(const TNewtonGroup& Group, std::span<const TFloatPoint> Positions) {
    std::vector<TFloatPoint> points;
    gather(Group, Positions, points);
    return localResidual(Group, points);
}

extended GroupTolerance(const TNewtonGroup& Group) {
    return std::max(1e-12L * Group.Size, 64 * std::numeric_limits<extended>::epsilon() * (Group.Size + Group.Far));
}

bool SolveGroup(const TNewtonGroup& G, std::span<TFloatPoint> Positions, std::span<const TFloatPoint> Previous) {
    TWork& w = work();
    const auto n = static_cast<Eigen::Index>(2 * G.Joints.size());
    // The points as the solve sees them: the group's joints move in this copy, the linkage's stay until done.
    gather(G, Positions, w.Points);
    const std::span<TFloatPoint> p(w.Points);
    w.X.resize(n);
    // The start: the last pose carried on by the last step's motion, when there was one.
    extended reach = 0;
    for (size_t i = 0; i < G.Joints.size(); ++i) {
        TFloatPoint x = Positions[G.Joints[i]];
        if (!Previous.empty()) {
            const TFloatPoint before = Previous[G.Joints[i]];
            const extended dx = x.X - before.X, dy = x.Y - before.Y;
            reach = std::max({reach, std::fabs(dx), std::fabs(dy)});
            x = {x.X + dx, x.Y + dy};
        }
        w.X(static_cast<Eigen::Index>(2 * i)) = x.X;
        w.X(static_cast<Eigen::Index>(2 * i + 1)) = x.Y;
    }
    w.Start = w.X;
    const TVector& start = w.Start;
    const extended stray = kStray * G.Size + 4 * reach;
    const extended tolerance = GroupTolerance(G);
    put(G, w.X, p);
    evaluate(G, p, w.F, &w.J);
    extended residual = maxAbs(w.F);
    bool solved = false;
    for (int it = 0; it < kMaxIterations; ++it) {
        if (!factor(w)) return false;
        w.F = -w.F;
        w.Dx = w.Lu.solve(w.F);
        if (!w.Dx.allFinite()) return false;
        if (residual <= tolerance) {
            // One correction more where the residual already passes: Newton's square takes it to rounding,
            // so that what is derived from the positions (velocities by differences) is as exact as they are.
            w.X += w.Dx;
            solved = true;
            break;
        }
        bool taken = false;
        extended t = 1;
        for (int h = 0; h < kMaxHalvings; ++h, t /= 2) {
            w.Trial = w.X + t * w.Dx;
            if (farthestApart(w.Trial, start) > stray) continue;
            put(G, w.Trial, p);
            evaluate(G, p, w.F, nullptr);
            const extended r = maxAbs(w.F);
            if (r < residual) {
                residual = r;
                w.X = w.Trial;
                taken = true;
                break;
            }
        }
        if (!taken) return false;
        put(G, w.X, p);
        evaluate(G, p, w.F, &w.J);
    }
    // The pose found is a regular one: the Jacobian was factored there, a correction of rounding's size
    // before (at a fold the residual vanishes but the Jacobian does not tell the two poses that meet apart).
    if (!solved) return false;
    put(G, w.X, p);
    for (size_t i = 0; i < G.Joints.size(); ++i) Positions[G.Joints[i]] = p[i];
    return true;
}

bool GroupDerivatives(const TNewtonGroup& G, std::span<const TFloatPoint> AllPositions,
                      std::span<TJointMotion> AllMotions) {
    TWork& w = work();
    gather(G, AllPositions, w.Points);
    const std::span<const TFloatPoint> Positions(w.Points);
    w.Motions.resize(G.Points.size());
    for (size_t i = 0; i < G.Points.size(); ++i) w.Motions[i] = AllMotions[G.Points[i]];
    const std::span<const TJointMotion> Motions(w.Motions);
    for (const TGroupEquation& e : G.Equations)
        for (int k = 0; k < 3; ++k)
            if (e.Column[k] < 0 && (e.Kind != TGroupEquation::TKind::Distance || k < 2) && !Motions[e.P[k]].Known)
                return false;
    // A group that bound and stayed is not where its rods hold it.
    if (!(localResidual(G, Positions) <= 1e3L * GroupTolerance(G))) return false;
    evaluate(G, Positions, w.F, &w.J);
    if (!factor(w)) return false;
    const auto n = static_cast<Eigen::Index>(2 * G.Joints.size());
    // J X' = -(the placed points' gradients times their velocities).
    TVector b = TVector::Zero(n);
    TRow rows[2];
    Eigen::Index row = 0;
    for (const TGroupEquation& e : G.Equations) {
        const int count = rowsOf(e, Positions, rows);
        for (int r = 0; r < count; ++r, ++row)
            for (int k = 0; k < 3; ++k) {
                if (e.Column[k] >= 0 || (e.Kind == TGroupEquation::TKind::Distance && k == 2)) continue;
                const TFloatPoint& v = Motions[e.P[k]].Velocity;
                b(row) -= rows[r].Grad[k].X * v.X + rows[r].Grad[k].Y * v.Y;
            }
    }
    const TVector velocity = w.Lu.solve(b);
    const auto velocityOf = [&](const TGroupEquation& e, int k) {
        if (e.Column[k] >= 0) return TFloatPoint{velocity(e.Column[k]), velocity(e.Column[k] + 1)};
        return Motions[e.P[k]].Velocity;
    };
    // J X'' = -(the placed points' gradients times their accelerations) - the rows' second-order terms.
    b.setZero();
    row = 0;
    for (const TGroupEquation& e : G.Equations) {
        const int count = rowsOf(e, Positions, rows);
        TFloatPoint v[3];
        for (int k = 0; k < 3; ++k)
            v[k] = e.Kind == TGroupEquation::TKind::Distance && k == 2 ? TFloatPoint{} : velocityOf(e, k);
        const extended q = secondOrder(e, v);
        for (int r = 0; r < count; ++r, ++row) {
            b(row) -= q;
            for (int k = 0; k < 3; ++k) {
                if (e.Column[k] >= 0 || (e.Kind == TGroupEquation::TKind::Distance && k == 2)) continue;
                const TFloatPoint& a = Motions[e.P[k]].Acceleration;
                b(row) -= rows[r].Grad[k].X * a.X + rows[r].Grad[k].Y * a.Y;
            }
        }
    }
    const TVector acceleration = w.Lu.solve(b);
    if (!velocity.allFinite() || !acceleration.allFinite()) return false;
    for (size_t i = 0; i < G.Joints.size(); ++i) {
        const auto c = static_cast<Eigen::Index>(2 * i);
        AllMotions[G.Joints[i]] = {{velocity(c), velocity(c + 1)}, {acceleration(c), acceleration(c + 1)}, true};
    }
    return true;
}

bool PickIndependentRows(std::span<const TGroupEquation> Equations, size_t Unknowns,
                         std::span<const TFloatPoint> Positions, std::vector<uint8_t>& Keep) {
    // Gram-Schmidt over the rows, in order: a row is taken when what is left of it, beside the rows taken,
    // is more than rounding of its size. An equation is taken whole or not at all.
    std::vector<TVector> basis;
    Keep.assign(Equations.size(), 0);
    const auto n = static_cast<Eigen::Index>(Unknowns);
    TRow rows[2];
    for (size_t i = 0; i < Equations.size() && basis.size() < Unknowns; ++i) {
        const TGroupEquation& e = Equations[i];
        const int count = rowsOf(e, Positions, rows);
        std::vector<TVector> added;
        bool independent = true;
        for (int r = 0; r < count && independent; ++r) {
            TVector v = TVector::Zero(n);
            for (int k = 0; k < 3; ++k) {
                if (e.Column[k] < 0) continue;
                v(e.Column[k]) += rows[r].Grad[k].X;
                v(e.Column[k] + 1) += rows[r].Grad[k].Y;
            }
            const extended size = v.norm();
            for (const TVector& b : basis) v -= b.dot(v) * b;
            for (const TVector& b : added) v -= b.dot(v) * b;
            const extended left = v.norm();
            if (!(left > 1e-9L * size) || !(size > 0)) {
                independent = false;
                break;
            }
            added.push_back(v / left);
        }
        if (!independent || basis.size() + added.size() > Unknowns) continue;
        for (TVector& v : added) basis.push_back(std::move(v));
        Keep[i] = 1;
    }
    return basis.size() == Unknowns;
}
