// The mechanical data of a linkage: its length unit, each rod's mass, centre of mass and moment of inertia,
// gravity, the first crank's speed and the loads. Masses are in kg, forces in N, torques in N m, gravity in
// m/s^2 in the model's axes (y down the screen), the speed in revolutions per minute.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/Geometry.h"
#include "linkage/model/MotionSetting.h"

/// The length a model's numbers are in.
enum class TLengthUnit : uint8_t { Millimetre = 0, Centimetre = 1, Metre = 2, Inch = 3 };

/// Every length unit with its word, in the order the file numbers them.
inline constexpr std::array<TSettingName<TLengthUnit>, 4> kLengthUnitNames{{
    {TLengthUnit::Millimetre, "mm"},
    {TLengthUnit::Centimetre, "cm"},
    {TLengthUnit::Metre, "m"},
    {TLengthUnit::Inch, "in"},
}};
static_assert(NamesEveryValueInOrder(kLengthUnitNames));

constexpr std::string_view LengthUnitName(TLengthUnit Unit) { return SettingName(kLengthUnitNames, Unit); }
constexpr std::optional<TLengthUnit> LengthUnitNamed(std::string_view Word) {
    return SettingNamed(kLengthUnitNames, Word);
}
/// Metres in one Unit: 0.001, 0.01, 1, 0.0254.
extended MetresPerUnit(TLengthUnit Unit);

/// A rod's mass and how it is spread. The centre, when given, is a model point in the pose the rod had when
/// it was given (its drawn ends then at CentreFrom and CentreTo) and moves with the rod: CentreAt gives it
/// for the rod's ends where they stand.
struct TRodMechanics {
    extended Mass = 0;  ///< kg, 0 or more
    bool HasCentre = false;
    TFloatPoint Centre;  ///< model coordinates, with the rod's ends at CentreFrom, CentreTo
    TFloatPoint CentreFrom;
    TFloatPoint CentreTo;
    bool HasInertia = false;
    extended Inertia = 0;  ///< kg m^2 about the centre of mass, 0 or more

    friend bool operator==(const TRodMechanics&, const TRodMechanics&) = default;
    /// No mass, no centre, no inertia given: what every rod of an older file has.
    bool IsDefault() const { return Mass == 0 && !HasCentre && !HasInertia; }
    /// Gives the centre as the model point C with the rod's ends at P1 and P2.
    void SetCentre(TFloatPoint C, TFloatPoint P1, TFloatPoint P2);
    /// The centre with the rod's ends at P1 and P2: the given one carried along as the rod turned and moved
    /// (exactly the point given while the ends are where they were), else the middle of P1 and P2.
    TFloatPoint CentreAt(TFloatPoint P1, TFloatPoint P2) const;
    /// The centre in the rod's own frame: along the line from P1 towards P2 and across it (the along
    /// direction turned by +pi/2 in the model's axes), model units from P1. The middle of P1 and P2 for a
    /// centre not given; {0, 0} for ends that coincide.
    TFloatPoint LocalCentre(TFloatPoint P1, TFloatPoint P2) const;
    /// The moment of inertia about the centre, kg m^2: the one given, else that of a slender bar of the
    /// rod's mass and length Length (in metres), m L^2 / 12.
    extended InertiaFor(extended LengthMetres) const;
};

/// What a load acts on.
enum class TLoadKind : uint8_t { Force = 0, Torque = 1 };

/// A force on a joint or a torque on a rod, by name (compared without regard to letter case; a rod's, the
/// first of that name).
struct TLoad {
    TLoadKind Kind = TLoadKind::Force;
    std::string Target;   ///< the joint's name (Force) or the rod's (Torque)
    TFloatPoint Force;    ///< N, in the model's axes
    extended Torque = 0;  ///< N m, positive the way the model's angles grow
    friend bool operator==(const TLoad&, const TLoad&) = default;
};

/// The linkage's mechanical setting.
struct TMechanics {
    TLengthUnit LengthUnit = TLengthUnit::Millimetre;
    extended ModelUnit = 1;  ///< how many of LengthUnit one model unit is, above 0
    TFloatPoint Gravity;     ///< m/s^2 in the model's axes; {0, 9.81} points down the screen; {0, 0}: none
    extended Rpm = 0;        ///< the first crank's speed, turning the way its steps go; 0: statics
    std::vector<TLoad> Loads;
    friend bool operator==(const TMechanics&, const TMechanics&) = default;

    /// Nothing set: millimetres, one to a model unit, no gravity, no speed, no loads.
    bool IsDefault() const {
        return LengthUnit == TLengthUnit::Millimetre && ModelUnit == 1 && Gravity.X == 0 && Gravity.Y == 0 &&
               Rpm == 0 && Loads.empty();
    }
    /// Metres in one model unit.
    extended MetresPerModelUnit() const { return ModelUnit * MetresPerUnit(LengthUnit); }
};

/// Why a mechanical value cannot be taken, in the words a message gives, or empty when it can: a mass or
/// inertia below 0, a model unit of 0 or less, a number that is not finite.
std::string MassProblem(extended Mass);
std::string InertiaProblem(extended Inertia);
std::string ModelUnitProblem(extended ModelUnit);
std::string FiniteProblem(extended Value);
