// The exact end of path synthesis, in extended: a Levenberg-Marquardt polish of a four-bar's every design
// variable and each target's crank angle, so that targets a four-bar's coupler point passes exactly come
// out exact, and the distance from a target to the coupler curve between two of the motion's samples.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "synthesis/FourBarDesign.h"
#include "synthesis/PathError.h"

/// The four-bar's nine continuous design variables in the order the polish moves them: the pivots, the
/// crank, coupler and rocker, the coupler point along and across the coupler.
inline constexpr size_t kShapeVariables = 9;

struct TExactPolishOptions {
    int MaxIterations = 200;
    /// Stop once the sum of squares is at or below this (the targets' extent being about 1).
    extended Done = 1e-30L;
};

/// What the polish gives: the shape, the targets' crank angles (radians) and the sum of the squared
/// distances from the targets to the coupler point at those angles.
struct TExactPolishResult {
    TFourBarShapeOf<extended> Shape;
    std::vector<extended> Angles;
    extended SumOfSquares = 0;
    int Iterations = 0;
};

/// Minimises the sum over the targets of |P(Angles[i]) - Targets[i]|^2 over the shape's nine variables and
/// every angle, from Start and the angles given (one per target), keeping the branch. With Turns (one per
/// target, radians) the angles are tied: Angles[i] = Angles[0] + Turns[i], and only Angles[0] moves. A
/// step that would open the loop at any target (the coupler and rocker no longer meeting) is refused. A
/// coupler point on the coupler's line (Across 0) stays on it.
/// The normal equations have one block per target's angle: the Schur complement solves them in O(N).
TExactPolishResult PolishExactly(const TFourBarShapeOf<extended>& Start, std::vector<extended> Angles,
                                 std::span<const TPlanePoint<extended>> Targets, std::span<const extended> Turns = {},
                                 const TExactPolishOptions& Options = {});

/// The squared distance from Target to the coupler curve of Shape between the crank angles From and To
/// (radians, either order, at most a few degrees apart), and at Angle the crank angle where it is reached;
/// the curve closing all the way between them.
extended CurveDistance2(const TFourBarShapeOf<extended>& Shape, TPlanePoint<extended> Target, extended From,
                        extended To, extended* Angle = nullptr);
