// One sweep of a linkage's crank, on plain numbers: the range of driving angles the linkage moves through from
// where it stands (one turn, or the rocking range between its two limit positions when it binds), the joints
// placed and differentiated at sample angles across it, the quantities a user reads off them, and their
// extremes refined between the samples.
//
// Nothing here touches a linkage: a sweep works on a TKinematicModel (motion/Kinematics.h), which can be
// copied to another thread. Long sweeps report their progress and stop when asked (TSweepControl).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

#include "motion/Kinematics.h"

/// How a long computation reports its progress and learns that it is to stop.
struct TSweepControl {
    /// Set (from any thread) to stop: the computation then throws TSweepCancelled.
    const std::atomic<bool>* Cancel = nullptr;
    /// Called now and then with the fraction done, 0..1, on the computation's thread.
    std::function<void(double)> Progress;
};

/// Thrown by a sweep that TSweepControl::Cancel stopped.
class TSweepCancelled : public std::runtime_error {
public:
    TSweepCancelled() : std::runtime_error("cancelled") {}
};

/// A limit position: the driving angle past which a dyad's circles (or its guide's line and circle) no
/// longer meet, so that the crank cannot go further.
struct TLimitPosition {
    size_t Step = 0;        ///< the model's step that binds beyond it
    TJointIndex Joint = 0;  ///< that step's joint
    /// The driving angle, radians: the last at which everything is placed, within kLimitTolerance of the
    /// first at which the step binds.
    extended Angle = 0;
};

/// How close a limit position's angle is found: the bisection stops when the angle that places and the
/// angle that binds lie this close, radians.
inline constexpr extended kLimitTolerance = 1e-12L;

/// The driving angles one sweep covers.
struct TSweepRange {
    /// False when there is nothing to sweep: no driven crank, or the linkage binds where it stands.
    bool Swept = false;
    /// One whole turn: From is the present angle and To one turn further.
    bool FullTurn = false;
    extended From = 0, To = 0;  ///< radians, From <= the model's Angle() <= To
    /// The limit positions at From and To, when the crank rocks between them.
    std::optional<TLimitPosition> Lower, Upper;
    /// Every point's position at From, to walk the sweep from (at a limit position, the binding dyad's joint at
    /// its touching point).
    std::vector<TFloatPoint> Start;
};

/// Works out the sweep of Model from its present angle: steps of StepDegrees forwards, bisecting where a step
/// binds, then as far backwards; a whole turn forwards without a bind is a full turn.
TSweepRange FindSweepRange(const TKinematicModel& Model, extended StepDegrees = 1, const TSweepControl& Control = {});

/// The sample angles of Range: From, every whole multiple of SpacingDegrees strictly between, and To. With
/// TowardsLimits, the interval next to a limit position is sampled more closely towards it, at a quarter,
/// a sixteenth, ... (12 of them) of its width from the limit: near a limit a joint moves as the square root
/// of the distance, and an extreme can hide there.
std::vector<extended> SweepAngles(const TSweepRange& Range, extended SpacingDegrees = 1, bool TowardsLimits = false);

/// The linkage at one sample of a sweep.
struct TSweepSample {
    size_t Index = 0;  ///< into the sample angles
    extended Theta = 0;
    /// False when a step bound at this sample after all (rounding at the very edge of a limit): its values
    /// are not available.
    bool Placed = true;
    std::span<const TFloatPoint> Positions;
    std::span<const TJointMotion> Joints;
    std::span<const TRodMotion> Rods;
};

/// Places and differentiates Model at each of Angles (increasing, within Range) in turn, from Range.Start,
/// and hands each sample to Visit. At a limit position the binding step counts as singular.
void WalkSweep(const TKinematicModel& Model, const TSweepRange& Range, std::span<const extended> Angles,
               const std::function<void(const TSweepSample&)>& Visit, const TSweepControl& Control = {});

/// What a user can read off the linkage as its crank turns.
enum class TQuantityKind : uint8_t {
    JointX,                  ///< model units
    JointY,                  ///< model units
    JointSpeed,              ///< |dP/dtheta|, model units per radian
    JointAcceleration,       ///< |d^2P/dtheta^2|, model units per radian squared
    RodAngle,                ///< degrees, taken on across a sample from the one before (no jump at 180)
    RodAngularVelocity,      ///< dalpha/dtheta, radians per radian
    RodAngularAcceleration,  ///< d^2alpha/dtheta^2, radians per radian squared
    /// The angle at an RRR dyad's joint between its two rods, or at an RRP dyad's between its rod and the
    /// guide's normal, degrees, 0..180.
    Transmission,
    SliderTravel,  ///< an RRP dyad's joint's place along its guide from the guide's first joint
    // The forces (dynamics/Kinetostatics.h), at constant crank speed; Index a pin's place in its Pins().
    DriverTorque,  ///< the first crank's driving torque, N m
    InputPower,    ///< the power the first crank takes in, W
    PinForce,      ///< the size of a pin's force on its rod, N
    PinForceX,     ///< its x, N
    PinForceY,     ///< its y, N
};

/// True for the kinds that need the forces of the pose.
constexpr bool IsForce(TQuantityKind Kind) { return Kind >= TQuantityKind::DriverTorque; }

/// A quantity: its kind and what it belongs to (a joint's index, a rod's, or for Transmission and
/// SliderTravel the index of the dyad's step in the model).
struct TQuantity {
    TQuantityKind Kind = TQuantityKind::JointX;
    uint32_t Index = 0;
    friend bool operator==(const TQuantity&, const TQuantity&) = default;
};

/// A quantity's value at a sample, with its first and second derivatives with respect to the driving angle
/// (per radian) where they are known.
struct TQuantityValue {
    extended Value = 0;
    extended D1 = 0, D2 = 0;
    bool Known = false;   ///< Value is available
    bool Smooth = false;  ///< D1 and D2 are too
    /// Transmission: the side of X -> A that X -> B lies on (the assembly), +1 or -1; 0 in line.
    int Side = 0;
};

/// The value of Q at Sample. RodAngle is the angle as the sample has it, in (-180, 180] for a plain rod. The
/// forces are never known here: SweepCurves works them out with the forces problem it is given.
TQuantityValue QuantityAt(const TKinematicModel& Model, const TQuantity& Q, const TSweepSample& Sample);

/// The angle at an RRR dyad's joint between its two rods with the points at Positions, degrees, 0..180.
extended DyadAngle(const TRRRDyad& Dyad, std::span<const TFloatPoint> Positions);
/// A dyad's transmission angle with the points at Positions, degrees 0..180: an RRR dyad's DyadAngle, an RRP
/// dyad's between its guide's normal and its rod; nothing for another step or a guide of no length.
std::optional<extended> TransmissionAngle(const TKinematicStep& Step, std::span<const TFloatPoint> Positions);

/// Model's present configuration (the linkage as it stood when the model was made) as a sample.
class TPresentSample {
public:
    explicit TPresentSample(const TKinematicModel& Model);
    TSweepSample Sample() const;

private:
    extended Theta_;
    std::vector<TFloatPoint> Positions_;
    std::vector<TJointMotion> Joints_;
    std::vector<TRodMotion> Rods_;
};

/// A quantity's smallest or largest value over the sweep and the driving angle where it occurs.
struct TExtreme {
    bool Found = false;
    extended Value = 0;
    extended Theta = 0;  ///< radians
};
struct TQuantityExtremes {
    TExtreme Min, Max;
};

/// How close the extremes are refined: the largest error of the interpolation the value is read from, in
/// the quantity's unit (degrees, model units).
inline constexpr extended kExtremeTolerance = 1e-10L;

/// The smallest and largest value of each quantity over the samples of Range at Angles, refined between
/// samples: each interval's values and first two derivatives at both ends give a quintic that the extreme
/// is read from; an interval holding an extreme is halved, its middle worked out exactly, until that middle
/// shows the quintic within kExtremeTolerance. RodAngle is taken on continuously across the sweep from its
/// value at From.
std::vector<TQuantityExtremes> SweepExtremes(const TKinematicModel& Model, const TSweepRange& Range,
                                             std::span<const extended> Angles, std::span<const TQuantity> Quantities,
                                             const TSweepControl& Control = {});

/// SweepExtremes over the whole turn from Model's present angle, taken to be the sweep without walking it
/// first: what a linkage that turns round costs once instead of twice. Range gets that turn (or, when the
/// linkage has no crank or binds where it stands, FindSweepRange's range: nothing to sweep, and no extremes).
/// Nothing when a sample of the turn binds: the linkage may rock, and FindSweepRange then tells.
std::optional<std::vector<TQuantityExtremes>> FullTurnExtremes(const TKinematicModel& Model,
                                                               std::span<const TQuantity> Quantities,
                                                               TSweepRange& Range, const TSweepControl& Control = {});

/// Quantities over one sweep as a plot draws them against the crank angle.
struct TSweepCurves {
    TSweepRange Range;
    /// The crank angle of each point, degrees, increasing: for a full turn 0..360, the point at 360 the one at
    /// 0 again; for a rocking range From..To with From in 0..360, or less 360 when To would pass 360 (a range
    /// through 0 shows as -58..58, not 302..418).
    std::vector<extended> X;
    std::vector<extended> Theta;  ///< the driving angle of each point, radians
    /// Per quantity, per point: the value (RodAngle taken on continuously along X), or nothing where it is
    /// not available.
    std::vector<std::vector<std::optional<extended>>> Values;
};

class TKinetostatics;
/// The curves of Quantities over the sweep of Model, sampled every SpacingDegrees of the crank; the forces'
/// by Forces (made from the same linkage and shape, used by this call alone), not available without it.
TSweepCurves SweepCurves(const TKinematicModel& Model, std::span<const TQuantity> Quantities,
                         extended SpacingDegrees = 1, const TSweepControl& Control = {},
                         TKinetostatics* Forces = nullptr);

/// Where the crank angle Theta (radians) lies on the X axis of Curves: nothing outside their range.
std::optional<extended> CurveX(const TSweepCurves& Curves, extended Theta);
