// One pin joint: its name, place, kind, colour and the path it records when traced.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "geometry/Geometry.h"
#include "linkage/model/Names.h"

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

/// A joint's place.
struct TJointPlace {
    TFloatPoint Position;
    friend bool operator==(const TJointPlace&, const TJointPlace&) = default;
};

/// A joint's own properties: what it is and how its marker looks.
struct TJointProps {
    uint8_t Kind = JointKind::Fixed;  ///< a JointKind value; any other acts as JointKind::Moving
    TColor Color = 0;
    friend bool operator==(const TJointProps&, const TJointProps&) = default;
};

/// The path a joint records while the linkage moves, and where its recording stands.
struct TJointPath {
    std::vector<TPoint> Trace;  ///< recorded path in rounded pixels, oldest first
    TPoint LastPixel;
    TPoint PrevPixel;
    bool TraceClosed = false;
    friend bool operator==(const TJointPath&, const TJointPath&) = default;

    /// How far the recording has come, without the points: a path only grows or closes while the linkage
    /// moves, so a mark taken before a step takes back whatever the step recorded.
    struct TMark {
        size_t Size;
        TPoint LastPixel, PrevPixel;
        bool TraceClosed;
    };
    TMark Mark() const { return {Trace.size(), LastPixel, PrevPixel, TraceClosed}; }
    void Rewind(const TMark& M) {
        Trace.resize(M.Size);
        LastPixel = M.LastPixel;
        PrevPixel = M.PrevPixel;
        TraceClosed = M.TraceClosed;
    }
};

/// The parts of a joint that an edit record keeps and puts back one by one.
enum class TJointPart : uint8_t { Place = 1, Props = 2, Path = 4 };
/// A set of TJointPart values.
using TJointParts = uint8_t;
inline constexpr TJointParts PartsOf(TJointPart Part) { return static_cast<TJointParts>(Part); }

/// Everything a joint is but its name, as a value: what the undo records, the editor and the motion's
/// step keep of a joint. A field added to a joint goes into the part it belongs to, and so into every
/// record at once; only the file codec and the JSON form list the fields one by one.
struct TJointValue : TJointPlace, TJointProps, TJointPath {
    /// Copies the parts named in Parts from From.
    void AssignParts(const TJointValue& From, TJointParts Parts);
    /// Exchanges the parts named in Parts with Other's.
    void SwapParts(TJointValue& Other, TJointParts Parts);
    /// True when the parts named in Parts equal Other's.
    bool SameParts(const TJointValue& Other, TJointParts Parts) const;
};

/// One pin joint: its name and its value.
class TConnection : public TJointValue {
public:
    std::string Name;

    /// The joint's value (all but its name).
    const TJointValue& Value() const { return *this; }
    TJointValue& Value() { return *this; }

    /// Empties Trace and opens it again; LastPixel and PrevPixel keep their values.
    void ClearTrace();
    /// Moves the joint to P, then records a trace sample if the joint is traced.
    void SetPosition(TFloatPoint P);

    void WriteToStream(TStream& Stream) const;
    void ReadFromStream(TStream& Stream);
};
