// One pin joint: its name, place, kind, colour and the path it records when traced.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "geometry/Geometry.h"
#include "linkage/Names.h"

class TStream;

/// The kinds of joint (TConnection::Kind). A file may hold any other value, which acts as a moving joint.
namespace JointKind {
inline constexpr uint8_t Fixed = 0;   ///< a base pivot: drawn as a square, never traced, never moved by motion
inline constexpr uint8_t Moving = 1;  ///< drawn as a disc
inline constexpr uint8_t Traced = 2;  ///< a moving joint that records its path
}  // namespace JointKind

/// The most points a trace holds: a sample that finds it this full closes it, as a return to the start
/// does. A whole-degree crank repeats itself within 360 steps, so a path that comes round closes long before.
inline constexpr size_t kMaxTracePoints = 4096;

/// One pin joint.
class TConnection {
public:
    std::string Name;
    TFloatPoint Position;
    uint8_t Kind = JointKind::Fixed;  ///< a JointKind value; any other acts as JointKind::Moving
    TColor Color = 0;
    std::vector<TPoint> Trace;  ///< recorded path in rounded pixels, oldest first
    TPoint LastPixel;
    TPoint PrevPixel;
    bool TraceClosed = false;

    /// Empties Trace and opens it again; LastPixel and PrevPixel keep their values.
    void ClearTrace();
    /// Moves the joint to P, then records a trace sample if the joint is traced.
    void SetPosition(TFloatPoint P);

    void WriteToStream(TStream& Stream) const;
    void ReadFromStream(TStream& Stream);
};
