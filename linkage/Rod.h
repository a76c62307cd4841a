// A rigid rod between named joints and the drive that can turn it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "geometry/Geometry.h"
#include "linkage/Names.h"

class TStream;

/// The drive of a rod. Only the first rod's drive is consulted by motion.
class TForce {
public:
    uint8_t Kind = 0;  ///< 1 drive on, 2 no drive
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

    void WriteToStream(TStream& Stream) const;
    void ReadFromStream(TStream& Stream);
};
