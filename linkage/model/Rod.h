// A rigid rod between named joints and the drive that can turn it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "geometry/Geometry.h"
#include "linkage/model/Mechanics.h"
#include "linkage/model/Names.h"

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
    friend bool operator==(const TForce&, const TForce&) = default;
};

/// A crank's drive: StepDegrees whole degrees a step, of magnitude Magnitude.
inline TForce CrankDrive(int32_t StepDegrees = 1, extended Magnitude = 1) {
    return {DriveKind::Crank, StepDegrees, Magnitude};
}
/// The drive of a plain rod.
inline TForce NoDrive() { return {DriveKind::None, 0, 0}; }
/// The drive of a straight guide (general motion): no step, no magnitude.
inline TForce GuideDrive() { return {DriveKind::Guide, 0, 0}; }

/// A rod's identity, as a handle: its place among the linkage's rods when the id was taken and the rod's
/// generation, a number no other rod ever had. An id names its rod for as long as the rod lives, wherever
/// it moves in the list (TLinkage::RodIndex finds it), and tells when the rod has gone.
struct TRodId {
    uint32_t Index = UINT32_MAX;
    uint64_t Generation = 0;  ///< 0: no rod
    friend bool operator==(const TRodId&, const TRodId&) = default;
};

/// Where a rod lies: its ends, and the angle and length last computed from them. P1 lies at the first
/// named joint, P2 at the last.
struct TRodPlace {
    TFloatPoint P1;
    TFloatPoint P2;
    extended Angle = 0;   ///< SegmentAngle(P1, P2) as last computed
    extended Length = 0;  ///< PointDistance(P1, P2) as last computed
    friend bool operator==(const TRodPlace&, const TRodPlace&) = default;
};

/// A rod's own properties: its name, looks, the joints it names and its mass.
struct TRodProps {
    std::string Name;
    TColor Color = 0;
    std::vector<TShortName> Connections;
    int32_t Width = 0;
    TRodMechanics Mechanics;  ///< its mass, centre of mass and inertia (none in an older file)
    friend bool operator==(const TRodProps&, const TRodProps&) = default;
};

/// Everything a rod is, its drive included, as a value: what the undo records and the editor keep of a
/// rod. A field added to a rod goes into its place, its properties or its drive, and so into every
/// record at once; only the file codec and the JSON form list the fields one by one.
struct TRodValue : TRodPlace, TRodProps {
    TForce Drive;
    friend bool operator==(const TRodValue&, const TRodValue&) = default;
};

/// A rigid bar, owning its drive.
class TRod : public TRodPlace, public TRodProps {
public:
    TRod() : Force(std::make_unique<TForce>()), Generation_(newGeneration()) {}
    TRod(const TRod&) = delete;
    TRod& operator=(const TRod&) = delete;
    TRod(TRod&&) = default;
    TRod& operator=(TRod&&) = default;

    std::unique_ptr<TForce> Force;  ///< never null

    /// The number that tells this rod from every other rod, removed ones included (TRodId).
    uint64_t Generation() const { return Generation_; }

    /// The rod's value, its drive's fields included.
    TRodValue Value() const {
        return {static_cast<const TRodPlace&>(*this), static_cast<const TRodProps&>(*this), *Force};
    }
    /// Takes every field, the drive's too, from V.
    void SetValue(TRodValue V) {
        static_cast<TRodPlace&>(*this) = V;
        static_cast<TRodProps&>(*this) = std::move(static_cast<TRodProps&>(V));
        *Force = V.Drive;
    }
    /// Exchanges every field, the drive's too, with V's.
    void SwapValue(TRodValue& V) {
        std::swap(static_cast<TRodPlace&>(*this), static_cast<TRodPlace&>(V));
        std::swap(static_cast<TRodProps&>(*this), static_cast<TRodProps&>(V));
        std::swap(*Force, V.Drive);
    }

    void WriteToStream(TStream& Stream) const;
    void ReadFromStream(TStream& Stream);

private:
    static uint64_t newGeneration();
    uint64_t Generation_;
};
