// Kinetostatics: what it takes to drive a linkage and what each pin carries, at a pose the motion gives,
// under gravity, the loads and the inertia of the rods at a constant crank speed.
//
// The rods are rigid bodies (rods that share two or more joints one body, a body on two or more fixed
// joints part of the ground, as Gruebler's count takes them). The coordinates are every moving body's
// reference point and angle, and every moving joint's position; the constraints are a pin for every body
// and joint on it, a slide for every joint on a guide's line, and a driver for every crank's angle. With
// Phi_q their Jacobian (the velocity Jacobian of the motion) the multipliers lambda of
//
//     Phi_q^T lambda = Q - M q'',     q'' = omega^2 d^2q/dtheta^2 at constant crank speed omega,
//
// one linear solve a pose, are the pins' and the guides' reactions and the drivers' torques. A general
// linkage is solved along the motion's own placements, backwards (each placement's two equations a 2 x 2
// solve, in time linear in the joints): the same forces, since every placement's constraint is one rod's and
// the rods' forces so found keep every body in equilibrium, which a statically determinate linkage allows
// in one way only. The four-bar stages and a linkage with joints placed together by a Newton group take one
// LU of Phi_q^T: up to 32 coordinates by elimination on a dense array that skips its zeros, beyond (and with
// TForceSettings::Sparse) a sparse LU (Eigen), its pattern analysed once per shape. The
// driver torque is checked against virtual work at every pose: sum_k tau_k rate_k (the cranks' torques
// weighed by their rates against the first) equals dV/dtheta + omega^2 dK1/dtheta less the loads' work
// per radian, K1 the kinetic energy at unit crank speed. A pose where the multipliers are not unique (more
// constraints than coordinates: redundant supports), not determined (fewer: the linkage moves without its
// cranks), the Jacobian singular, or the motion's derivatives not available, gives no numbers, only the
// reason: never a NaN.
//
// Units: model coordinates times the linkage's metres per model unit; masses kg, forces N, torques N m,
// power W. Torques and angles are positive the way the model's angles grow (clockwise on the screen).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "geometry/Geometry.h"
#include "linkage/model/Mechanics.h"
#include "motion/Kinematics.h"

class TLinkage;

/// What a forces run may set in place of the linkage's own: the speed and gravity; and, to check one way
/// against the other, the sparse LU of every multiplier at once, for a general linkage and a small one too.
struct TForceSettings {
    std::optional<extended> Rpm;
    std::optional<TFloatPoint> Gravity;
    bool Sparse = false;
};

/// A joint whose force is reported: one that joins two or more links (the ground, a body, a guide's slider
/// block each one), and so every fixed joint a link turns on.
struct TForcePin {
    TJointIndex Joint = 0;  ///< index in TLinkage::Connections
    uint32_t Rod = 0;       ///< the first rod at the joint (rod order) that is no part of the ground
};

/// A joint that slides on a guide's line, whose force normal to the guide is reported.
struct TForceSlider {
    TJointIndex Joint = 0;  ///< index in TLinkage::Connections
    uint32_t Guide = 0;     ///< the guide's rod (its place in TLinkage::Rods)
};

/// The forces at one pose.
struct TPoseForces {
    bool Available = false;
    std::string Reason;  ///< why not, when not Available
    /// The driving torque on the first crank, N m, positive the way its angle grows.
    extended Torque = 0;
    /// The power the first crank takes in, W: Torque times its angular speed (the way its steps go).
    extended Power = 0;
    /// By TKinetostatics::Pins(): the force on the pin's rod at the joint from the rest of the linkage, N.
    std::vector<TFloatPoint> PinForces;
    /// By TKinetostatics::Sliders(): the force on the slider from its guide, N, along the guide's normal (its
    /// direction from its first joint to its second turned a quarter turn the way the model's angles grow).
    std::vector<extended> SliderNormals;
    /// sum_k tau_k rate_k as virtual work gives it, N m per radian of the first crank.
    extended VirtualWorkTorque = 0;
    /// |sum_k tau_k rate_k - VirtualWorkTorque| over the size of the terms added: above 1e-9 something is wrong.
    extended Disagreement = 0;
};

/// Above this relative disagreement of the torque with virtual work a pose is reported.
inline constexpr extended kVirtualWorkTolerance = 1e-9L;

/// The reactions of one body at one joint (for tests and the window's arrows).
struct TBodyForce {
    uint32_t Body = 0;
    TJointIndex Joint = 0;
    TFloatPoint Force;  ///< on the body, N
};

/// The forces problem of a linkage's shape: its bodies and constraints worked out once, the sparse
/// Jacobian's pattern analysed once; each Solve fills in the numbers of a pose and solves.
class TKinetostatics {
public:
    /// For Linkage's present shape, moved as Model says (made from the same linkage and shape).
    TKinetostatics(const TLinkage& Linkage, const TKinematicModel& Model, const TForceSettings& Settings = {});
    ~TKinetostatics();
    TKinetostatics(const TKinetostatics&) = delete;
    TKinetostatics& operator=(const TKinetostatics&) = delete;

    /// The joints reported, in joint (name) order.
    const std::vector<TForcePin>& Pins() const { return Pins_; }
    /// The joints that slide on a guide, in joint (name) order, a joint on two guides once for each, in rod order.
    const std::vector<TForceSlider>& Sliders() const { return Sliders_; }
    /// The reason every pose gives no forces (no crank, redundant supports, ...), or empty.
    const std::string& StructuralReason() const { return Reason_; }
    /// The mechanics in use (the linkage's, with the settings' speed and gravity).
    const TMechanics& Mechanics() const { return Mechanics_; }
    /// The first crank's angular speed, rad/s, signed the way its steps go.
    extended Omega() const { return Omega_; }
    /// True when any rod has mass or a load acts: otherwise every force is 0.
    bool Loaded() const { return Loaded_; }

    /// The forces at driving angle Theta with every point at Positions and moving as Motions say (the
    /// model's PointCount() entries: Differentiate's results). What a rod's turning does to its load follows
    /// from its two points' motions (its centre's acceleration is theirs weighed, its angular acceleration
    /// d x d'' / |d|^2), so no rod's motion is asked for: no angle and no division a pose.
    TPoseForces Solve(extended Theta, std::span<const TFloatPoint> Positions, std::span<const TJointMotion> Motions);
    /// The same into Out, whose vectors are reused: a run of poses allocates nothing after its first.
    void Solve(extended Theta, std::span<const TFloatPoint> Positions, std::span<const TJointMotion> Motions,
               TPoseForces& Out);
    /// After an available Solve: every body's force from every joint it is pinned at, and every guide's
    /// from each joint sliding on it (Joint that joint), as the multipliers give them.
    std::vector<TBodyForce> BodyForces() const;
    /// After an available Solve: the body of rod R (its place in TLinkage::Rods), or UINT32_MAX for the
    /// ground or a rod that is no body.
    uint32_t BodyOf(uint32_t R) const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> Impl_;
    std::vector<TForcePin> Pins_;
    std::vector<TForceSlider> Sliders_;
    std::string Reason_;
    TMechanics Mechanics_;
    extended Omega_ = 0;
    bool Loaded_ = false;
};

/// The forces of Linkage where it stands: its model, its derivatives and one Solve.
TPoseForces LinkageForces(TLinkage& Linkage, const TForceSettings& Settings = {});
