// Groups of joints that no dyad places, solved together by Newton-Raphson.
//
// Where the joints left after the dyad placements hold one another (a plate held by three links, a loop of
// links between placed joints), the smallest such group is solved as one system: two unknowns per joint,
// one equation for each distance a rod holds, two for a joint rigid in a rod's frame, one for a joint on a
// guide's line. The equations are in model units (a distance's miss, a point's offset), so that a residual
// reads as how far a joint stands off where its rods hold it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "geometry/Geometry.h"

using TJointIndex = uint32_t;
struct TJointMotion;

/// One constraint on joints, in model units. P are indices of points: in a group, into its Points; in a
/// plan's checks, joint indices. Column[k] is the first of the two unknowns of point k in its group (-1: a
/// placed point, known; a distance's third point is unused).
struct TGroupEquation {
    enum class TKind : uint8_t {
        /// |P0 - P1| = A: (|P0 - P1|^2 - A^2) / 2A, one row.
        Distance,
        /// P0 rigid in the frame of P1 -> P2: P0 - P1 - A (P2 - P1) - B perp(P2 - P1) = 0, two rows (x, y);
        /// perp turns a quarter turn the way growing angles turn, (x, y) -> (-y, x).
        Frame,
        /// P0 on the line through P1 and P2, which stay A apart: cross(P0 - P1, P2 - P1) / A, one row.
        Line,
    };
    TKind Kind = TKind::Distance;
    TJointIndex P[3] = {0, 0, 0};
    int32_t Column[3] = {-1, -1, -1};
    extended A = 0, B = 0;
    uint32_t Rod = 0;  ///< the rod (place in TLinkage::Rods) the constraint belongs to
};

/// Rows an equation of Kind adds to a system.
inline int EquationRows(TGroupEquation::TKind Kind) { return Kind == TGroupEquation::TKind::Frame ? 2 : 1; }

/// A group of joints solved together: as many rows as unknowns (two per joint).
struct TNewtonGroup {
    std::vector<TJointIndex> Joints;  ///< the unknowns, joint Joints[i] at columns 2i and 2i + 1
    /// Every point the equations refer to, by joint index: the group's Joints first, then the placed joints
    /// they are held to.
    std::vector<TJointIndex> Points;
    std::vector<TGroupEquation> Equations;  ///< their points indices into Points
    /// The group's size, model units: its longest length; residuals are measured against it.
    extended Size = 1;
    /// The largest coordinate of its points when planned: rounding there bounds how small a residual can get.
    extended Far = 0;
};

/// A group's equations' residual with the joints at Positions (by joint index), model units: the largest of
/// its rows in magnitude.
extended GroupResidual(const TNewtonGroup& Group, std::span<const TFloatPoint> Positions);

/// The residual below which a group counts as solved: 1e-12 of its size (and never below what rounding of
/// its coordinates leaves).
extended GroupTolerance(const TNewtonGroup& Group);

/// Solves Group in place in Positions (by joint index), which holds on entry the placed points' positions and
/// the group's joints' last pose. Previous, when not empty, holds the pose before that, by joint index: the
/// start is then predicted from the last two (X + (X - Previous)). Each Newton correction is halved until it
/// lowers the residual without straying far from the prediction. True when the residual came within
/// GroupTolerance and the Jacobian there is regular; false (a bind: a fold, a dead point, or no solution
/// near), and Positions untouched, otherwise.
bool SolveGroup(const TNewtonGroup& Group, std::span<TFloatPoint> Positions,
                std::span<const TFloatPoint> Previous = {});

/// The velocities and accelerations (derivatives by the driving angle) of the group's joints from those of
/// the placed points in Motions, at the solved pose Positions: the group's Jacobian J gives J X' = -(the
/// placed points' part) and the same for X'' with the rows' second-order terms. False, Motions untouched,
/// when a placed point's are not known, the Jacobian is singular or the group is not where its rods hold it.
bool GroupDerivatives(const TNewtonGroup& Group, std::span<const TFloatPoint> Positions,
                      std::span<TJointMotion> Motions);

/// Picks rows of Equations (points indexing Positions) that are independent over Unknowns unknowns (the
/// equations' columns): Keep gets, per equation, whether it was taken, equations being taken whole and in
/// order while they add rank. True when the rank reached is Unknowns.
bool PickIndependentRows(std::span<const TGroupEquation> Equations, size_t Unknowns,
                         std::span<const TFloatPoint> Positions, std::vector<uint8_t>& Keep);

/// The residual of one equation's rows with its points at Positions, indexed as its P are (the larger in
/// magnitude of a frame's two rows).
extended EquationResidual(const TGroupEquation& E, std::span<const TFloatPoint> Positions);
