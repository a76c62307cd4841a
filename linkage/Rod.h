// A rigid rod between named joints and the drive that can turn it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "geometry/Geometry.h"
#include "linkage/Mechanics.h"
#include "linkage/Names.h"

class TStream;

/// The kinds of drive (TForce::Kind); a file may hold any other value, which acts as no drive.
namespace DriveKind {
inline constexpr uint8_t Crank =
    1;  ///< the rod turns: in the four-bar stages only rod 0's counts, in general motion every crank's
inline constexpr uint8_t None = 2;   ///< a plain rod
inline constexpr uint8_t Guide = 3;  ///< general motion only: a straight guide whose further joints slide along it
}  // namespace DriveKind

/// The drive of a rod. The four-bar stages consult rod 0's drive alone; the general motion turns every
/// rod whose drive is a crank and slides joints along every guide.
class TForce {
public:
    uint8_t Kind = 0;  ///< a DriveKind value
    int32_t StepDegrees = 0;
    extended Magnitude = 0;
};

/// A rigid bar. P1 lies at the first named joint, P2 at the last.
class TRod {
public:
    TRod() : Force(std::make_unique<TForce>()) {}

    std::string Name;
    TFloatPoint P1;
    TFloatPoint P2;
    extended Angle = 0;   ///< SegmentAngle(P1, P2) as last computed
    extended Length = 0;  ///< PointDistance(P1, P2) as last computed
    TColor Color = 0;
    std::vector<TShortName> Connections;
    std::unique_ptr<TForce> Force;  ///< never null
    int32_t Width = 0;
    TRodMechanics Mechanics;  ///< its mass, centre of mass and inertia (none in an older file)

    void WriteToStream(TStream& Stream) const;
    void ReadFromStream(TStream& Stream);
};
