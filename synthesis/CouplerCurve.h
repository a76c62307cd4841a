// The search's models of a four-bar with a coupler point, in double, in coordinates where the targets'
// box is centred on the origin and its larger side is 1:
// - TCouplerCurve: a point of the design space (pivots, lengths, coupler point, branch) with its
//   coupler curve sampled at the whole-degree crank angles the general motion visits; its error is the
//   one the candidates report, measured on that curve.
// - TTimedFit: the global stage's smoother model, in which every target also has a crank angle of its
//   own (in order along the crank's swing when the order counts) and the coupler point is the least-
//   squares best for those angles; its objective is the root mean square of the distances from the
//   targets to the coupler point at their angles, a few poses per evaluation instead of a whole curve.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "synthesis/FourBarDesign.h"
#include "synthesis/PathError.h"

/// The coordinates of a point of the design space.
namespace SearchDim {
inline constexpr int CrankPivotX = 0, CrankPivotY = 1, RockerPivotX = 2, RockerPivotY = 3;
inline constexpr int Crank = 4, Coupler = 5, Rocker = 6, Along = 7, Across = 8;
/// The assembly branch: the sign of the value.
inline constexpr int Branch = 9;
/// For a crank that rocks with two separate swings (one each side of the ground line): the sign picks one.
inline constexpr int Side = 10;
/// With prescribed timing: the crank's angle at the first target (radians), and the way it turns (the sign).
inline constexpr int Start = 11, Turn = 12;
inline constexpr int Count = 13;
}  // namespace SearchDim

/// What the search looks for, in the search's coordinates.
struct TCurveProblem {
    std::vector<TPlanePoint<double>> Targets;
    bool Ordered = true;
    bool FullTurn = false;
    double MinTransmission = 0;  ///< radians
    double MaxLengthRatio = 10;
    /// The curve's error: the largest distance, or the root mean square distance (from the sum of squares).
    TErrorMeasure Measure = TErrorMeasure::MaxDistance;
    /// Prescribed timing: the crank's turn (radians, at least 0) from the first target to each, one per
    /// target; empty when the targets' crank angles are free.
    std::vector<double> Turns;
    std::array<double, SearchDim::Count> Low{};  ///< the design space's box
    std::array<double, SearchDim::Count> High{};
};

/// Infeasible points score kPenalty and more, the more they miss: always worse than any feasible one.
inline constexpr double kPenalty = 1e3;

/// The four-bar part of a point, decoded.
struct TFourBarShape {
    double A0x = 0, A0y = 0, B0x = 0, B0y = 0;
    double a = 0, b = 0, c = 0;  ///< crank, coupler, rocker
    double g = 0;                ///< ground
    int branch = 1;
    int side = 1;
};

/// One evaluator per thread: it keeps its scratch memory.
class TCouplerCurve {
public:
    explicit TCouplerCurve(const TCurveProblem& Problem);

    /// The objective at X: the error (largest distance from a target to the coupler curve sampled at
    /// every whole degree, see TPathError) of a feasible point; kPenalty plus a measure of the violation
    /// for a point that breaks a bound, cannot turn fully when it must, falls below the transmission
    /// angle, would bind, or whose motion could take the wrong crossing of two circles between two steps.
    /// When the error certainly exceeds Cutoff, any value above Cutoff may be returned.
    double Evaluate(const double* X, double Cutoff = kPenalty);

    /// The design at X in the search's coordinates (direction and start angle from the targets); the
    /// caller scales it back. Valid for a feasible X.
    TFourBarDesign Design(const double* X);

private:
    /// Samples the curve into Degrees_ and the coordinate arrays; returns the violation (0 when
    /// feasible) and whether the crank turns fully.
    double sample(const TFourBarShape& D, double Along, double Across, bool& Turns);

    const TCurveProblem& Problem_;
    double CosMin_ = 1;
    TPathError<double> Error_;
    std::vector<int> Degrees_;
    std::vector<double> Cos_, Sin_, Ax_, Ay_, Bx_, By_, H_, Ex_, Ey_, Ux_, Uy_, Px_, Py_;
    bool LastReversed_ = false;
};

/// The coordinates of a point of the timed model: the four-bar's first seven as in SearchDim, the
/// branch and side (their signs), the direction along the swing (its sign), and the targets' places
/// along the swing.
namespace TimedDim {
inline constexpr int Branch = 7, Side = 8, Direction = 9;
/// From here one value per target (its place along the swing, for any order) or, in order, the N + 1
/// gaps before, between and after the targets, each a share of the swing; with prescribed timing one
/// value, the first target's place (the others follow by their turns).
inline constexpr int Places = 10;
}  // namespace TimedDim

class TTimedFit {
public:
    explicit TTimedFit(const TCurveProblem& Problem);

    size_t Dims() const { return Dims_; }
    const std::vector<double>& Low() const { return Low_; }
    const std::vector<double>& High() const { return High_; }

    /// The root mean square distance from the targets to the coupler point at their crank angles, with
    /// the least-squares coupler point; kPenalty and more for a point that breaks a bound, cannot turn
    /// fully when it must, falls below the transmission angle (for a crank that turns fully), or whose
    /// best coupler point lies outside the box.
    double Evaluate(const double* X);

    /// The design-space point of X: its four-bar and its least-squares coupler point.
    void ToDesignSpace(const double* X, double* Design);

private:
    /// The crank angles of the targets and the least-squares coupler point; false when infeasible, with
    /// the violation.
    bool fit(const double* X, double& Violation, double& Along, double& Across);

    const TCurveProblem& Problem_;
    double CosMin_ = 1;
    size_t Dims_ = 0;
    std::vector<double> Low_, High_;
    std::vector<double> Theta_, Ax_, Ay_, Ux_, Uy_;
};
