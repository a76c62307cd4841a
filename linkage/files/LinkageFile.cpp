// The linkage definition file: header "V1", the joints in list order, then the rods in order. Header "V2"
// adds the motion setting after the rods: the motion type and the bind policy as two int32. A linkage with
// the four-bar stages and stretching is saved as V1, byte for byte; any other setting as V2.
// Saving makes the whole file before it replaces the target; loading replaces the linkage's joints and
// rods only once the whole file has been read.
// Header "V3" adds, after the motion setting, the mechanics: the length unit (int32: 0 mm, 1 cm, 2 m, 3 in),
// the model unit, gravity's x and y and the speed in rpm (extended each); the rods' count again and per rod
// a byte of flags (1: a centre follows, 2: an inertia follows), its mass, the centre as two extended (model
// coordinates with the rod's ends where the file has them), the inertia; then the loads' count and per load
// a byte (0 a force on a joint, 1 a torque on a rod), the joint's or rod's name (string) and the force's x
// and y or the torque (extended). A linkage without mechanics is saved as V1 or V2, byte for byte as before.
#include <algorithm>
#include <cassert>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

#include "linkage/files/Stream.h"
#include "linkage/model/Linkage.h"

namespace {
const std::string kHeaderV1 = "V1";
const std::string kHeaderV2 = "V2";
const std::string kHeaderV3 = "V3";

// The smallest records the file can hold, for bounding what a count in the file makes us reserve.
constexpr uint64_t kMinJointRecord = 4 + 24 + 1 + 4;
constexpr uint64_t kMinRodRecord = 4 + 24 + 24 + 10 + 10 + 4 + 4 + 4 + 4 + 10 + 4;
constexpr uint64_t kMinNameRecord = 4;
// Without a known file size, reserve no more than this many records ahead of those actually read.
constexpr size_t kBlindReserve = 4096;

// The motion setting of a V2 file; a value the program does not know refuses the file, naming it.
TMotionType motionTypeOf(int32_t Value, const std::string& FileName) {
    if (Value == 0 || Value == 1) return static_cast<TMotionType>(Value);
    throw std::runtime_error("Unknown motion type " + std::to_string(Value) + " in file \"" +
                             TFileStream::FullPath(FileName) + "\"");
}

TBindPolicy bindPolicyOf(int32_t Value, const std::string& FileName) {
    if (Value >= 0 && Value <= 2) return static_cast<TBindPolicy>(Value);
    throw std::runtime_error("Unknown bind policy " + std::to_string(Value) + " in file \"" +
                             TFileStream::FullPath(FileName) + "\"");
}

// A mechanical value that cannot be, refusing the file with the reason and the file's name.
void checkMechanical(const std::string& Problem, const std::string& What, const std::string& FileName) {
    if (Problem.empty()) return;
    throw std::runtime_error("Bad " + What + " in file \"" + TFileStream::FullPath(FileName) + "\": " + Problem);
}

int32_t countOf(size_t N) {
    if (N > static_cast<size_t>(std::numeric_limits<int32_t>::max())) throw ERangeError();
    return static_cast<int32_t>(N);
}

// Room for Count records, but never for more than the bytes left can hold: a hostile count runs into the
// end of the file as it is read, with no allocation ahead of it.
size_t reserveFor(const TStream& Stream, int32_t Count, uint64_t MinRecord) {
    const auto n = static_cast<uint64_t>(Count);
    const uint64_t left = Stream.Remaining();
    return static_cast<size_t>(left == TStream::kUnknown ? std::min<uint64_t>(n, kBlindReserve)
                                                         : std::min(n, left / MinRecord));
}
// The size of the linkage's file: room made for it at once costs less than growing into it.
size_t fileSize(const TLinkage& Linkage) {
    size_t size = 4 + kHeaderV1.size() + 4 + 4;
    for (int i = 0; i < Linkage.Connections.Count(); ++i)
        size += kMinJointRecord + Linkage.Connections.Objects(i)->Name.size();
    for (const auto& rod : Linkage.Rods) {
        size += kMinRodRecord + rod->Name.size();
        for (const TShortName& name : rod->Connections) size += kMinNameRecord + name.size();
    }
    return size;
}
}  // namespace

std::string NotLinkageFileMessage(std::string_view Path) {
    return "\"" + std::string(Path) + "\" is not a linkage definition file";
}

void WriteString(TStream& Stream, std::string_view Text) {
    if (Text.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) throw EWriteError();
    Stream.WriteInt32(static_cast<int32_t>(Text.size()));
    Stream.WriteBuffer(Text.data(), Text.size());
}

std::string ReadString(TStream& Stream) {
    const int32_t length = Stream.ReadInt32();
    if (length <= 0) return {};
    return Stream.ReadText(static_cast<size_t>(length));
}

void TConnection::WriteToStream(TStream& Stream) const {
    WriteString(Stream, Name);
    Stream.WritePoint(Position);
    Stream.WriteByte(Kind);
    Stream.WriteInt32(static_cast<int32_t>(Color));
}

void TConnection::ReadFromStream(TStream& Stream) {
    Name = ReadString(Stream);
    Position = Stream.ReadPoint();
    Kind = Stream.ReadByte();
    Color = static_cast<TColor>(Stream.ReadInt32());
}

void TRod::WriteToStream(TStream& Stream) const {
    WriteString(Stream, Name);
    Stream.WritePoint(P1);
    Stream.WritePoint(P2);
    Stream.WriteExtended(Angle);
    Stream.WriteExtended(Length);
    Stream.WriteInt32(static_cast<int32_t>(Color));
    Stream.WriteInt32(countOf(Connections.size()));
    for (const TShortName& name : Connections) WriteString(Stream, name.view());
    Stream.WriteInt32(Force->Kind);
    Stream.WriteInt32(Force->StepDegrees);
    Stream.WriteExtended(Force->Magnitude);
    Stream.WriteInt32(Width);
}

void TRod::ReadFromStream(TStream& Stream) {
    Name = ReadString(Stream);
    P1 = Stream.ReadPoint();
    P2 = Stream.ReadPoint();
    Angle = KeptAngle(Stream.ReadExtended());
    Length = Stream.ReadExtended();
    Color = static_cast<TColor>(Stream.ReadInt32());
    const int32_t names = Stream.ReadInt32();
    if (names < 0) throw ERangeError();
    std::vector<TShortName> connections;
    connections.reserve(reserveFor(Stream, names, kMinNameRecord));
    for (int32_t i = 0; i < names; ++i) connections.emplace_back(ReadString(Stream));  // cut to 3 characters
    Connections = std::move(connections);
    assert(Force);
    Force->Kind = static_cast<uint8_t>(Stream.ReadInt32() & 0xFF);  // only the lowest byte counts
    Force->StepDegrees = Stream.ReadInt32();
    Force->Magnitude = Stream.ReadExtended();
    Width = Stream.ReadInt32();
}

void TConnections::save(TStream& Stream) const {
    Stream.WriteInt32(countOf(Items_.size()));
    for (const Item& item : Items_) item.Object->WriteToStream(Stream);
}

void TConnections::load(TStream& Stream) {
    // Collected first and sorted once: inserting each joint into the sorted list would move the list's tail
    // for every joint. The sort is stable and keeps the first of equal names, so that of names equal in the
    // list's comparison the first to arrive is kept, as adding them one by one would.
    const int32_t count = Stream.ReadInt32();
    std::vector<Item> items;
    if (count > 0) {
        items.reserve(reserveFor(Stream, count, kMinJointRecord));
        for (int32_t i = 0; i < count; ++i) {
            auto joint = std::make_unique<TConnection>();
            joint->ReadFromStream(Stream);
            std::string key = joint->Name;
            items.push_back({std::move(key), std::move(joint)});
        }
    }
    std::stable_sort(items.begin(), items.end(),
                     [](const Item& A, const Item& B) { return CompareText(A.Key, B.Key) < 0; });
    // A later joint under a name already present is refused: released with the tail erased here.
    items.erase(std::unique(items.begin(), items.end(),
                            [](const Item& A, const Item& B) { return CompareText(A.Key, B.Key) == 0; }),
                items.end());
    Items_ = std::move(items);  // releases the joints held before
    Generation_ = newGeneration();
}

namespace {
void writeMechanics(TStream& Stream, const TLinkage& Linkage) {
    const TMechanics& m = Linkage.Mechanics;
    Stream.WriteInt32(static_cast<int32_t>(m.LengthUnit));
    Stream.WriteExtended(m.ModelUnit);
    Stream.WriteExtended(m.Gravity.X);
    Stream.WriteExtended(m.Gravity.Y);
    Stream.WriteExtended(m.Rpm);
    Stream.WriteInt32(countOf(Linkage.Rods.size()));
    for (const auto& rod : Linkage.Rods) {
        const TRodMechanics& r = rod->Mechanics;
        Stream.WriteByte(static_cast<uint8_t>((r.HasCentre ? 1 : 0) | (r.HasInertia ? 2 : 0)));
        Stream.WriteExtended(r.Mass);
        if (r.HasCentre) {
            const TFloatPoint c = r.CentreAt(rod->P1, rod->P2);
            Stream.WriteExtended(c.X);
            Stream.WriteExtended(c.Y);
        }
        if (r.HasInertia) Stream.WriteExtended(r.Inertia);
    }
    Stream.WriteInt32(countOf(m.Loads.size()));
    for (const TLoad& load : m.Loads) {
        Stream.WriteByte(static_cast<uint8_t>(load.Kind));
        WriteString(Stream, load.Target);
        if (load.Kind == TLoadKind::Force) {
            Stream.WriteExtended(load.Force.X);
            Stream.WriteExtended(load.Force.Y);
        } else {
            Stream.WriteExtended(load.Torque);
        }
    }
}

// Reads what writeMechanics wrote into Mechanics and the rods' own, refusing a value that cannot be.
void readMechanics(TStream& Stream, const std::string& FileName, TMechanics& Mechanics,
                   std::vector<std::unique_ptr<TRod>>& Rods) {
    const int32_t unit = Stream.ReadInt32();
    if (unit < 0 || static_cast<size_t>(unit) >= kLengthUnitNames.size())
        throw std::runtime_error("Unknown length unit " + std::to_string(unit) + " in file \"" +
                                 TFileStream::FullPath(FileName) + "\"");
    Mechanics.LengthUnit = static_cast<TLengthUnit>(unit);
    Mechanics.ModelUnit = Stream.ReadExtended();
    checkMechanical(ModelUnitProblem(Mechanics.ModelUnit), "model unit", FileName);
    Mechanics.Gravity.X = Stream.ReadExtended();
    Mechanics.Gravity.Y = Stream.ReadExtended();
    checkMechanical(FiniteProblem(Mechanics.Gravity.X) + FiniteProblem(Mechanics.Gravity.Y), "gravity", FileName);
    Mechanics.Rpm = Stream.ReadExtended();
    checkMechanical(FiniteProblem(Mechanics.Rpm), "rpm", FileName);
    const int32_t rods = Stream.ReadInt32();
    if (rods < 0 || static_cast<size_t>(rods) != Rods.size()) throw ERangeError();
    for (auto& rod : Rods) {
        TRodMechanics& r = rod->Mechanics;
        const uint8_t flags = Stream.ReadByte();
        r.Mass = Stream.ReadExtended();
        checkMechanical(MassProblem(r.Mass), "mass of rod \"" + rod->Name + "\"", FileName);
        if (flags & 1) {
            TFloatPoint c;
            c.X = Stream.ReadExtended();
            c.Y = Stream.ReadExtended();
            checkMechanical(FiniteProblem(c.X) + FiniteProblem(c.Y), "centre of rod \"" + rod->Name + "\"", FileName);
            r.SetCentre(c, rod->P1, rod->P2);
        }
        if (flags & 2) {
            r.HasInertia = true;
            r.Inertia = Stream.ReadExtended();
            checkMechanical(InertiaProblem(r.Inertia), "inertia of rod \"" + rod->Name + "\"", FileName);
        }
    }
    const int32_t loads = Stream.ReadInt32();
    if (loads < 0) throw ERangeError();
    constexpr uint64_t kMinLoadRecord = 1 + 4 + 10;
    Mechanics.Loads.reserve(reserveFor(Stream, loads, kMinLoadRecord));
    for (int32_t i = 0; i < loads; ++i) {
        TLoad load;
        const uint8_t kind = Stream.ReadByte();
        if (kind > 1)
            throw std::runtime_error("Unknown load kind " + std::to_string(kind) + " in file \"" +
                                     TFileStream::FullPath(FileName) + "\"");
        load.Kind = static_cast<TLoadKind>(kind);
        load.Target = ReadString(Stream);
        if (load.Kind == TLoadKind::Force) {
            load.Force.X = Stream.ReadExtended();
            load.Force.Y = Stream.ReadExtended();
            checkMechanical(FiniteProblem(load.Force.X) + FiniteProblem(load.Force.Y), "load", FileName);
        } else {
            load.Torque = Stream.ReadExtended();
            checkMechanical(FiniteProblem(load.Torque), "load", FileName);
        }
        Mechanics.Loads.push_back(std::move(load));
    }
}
}  // namespace

void TLinkage::SaveToFile(const std::string& FileName) const {
    // The whole file is made in memory first: whatever can go wrong before the write does so with the
    // old file untouched.
    const std::vector<unsigned char> bytes = FileBytes();
    WriteFileReplacing(FileName, bytes.data(), bytes.size());
}

std::vector<unsigned char> TLinkage::FileBytes() const {
    const bool v3 = HasMechanics();
    const bool v1 = !v3 && MotionType == TMotionType::FourBarStages && BindPolicy == TBindPolicy::Stretch;
    TMemoryStream stream;
    const size_t size = fileSize(*this) + (v1 ? 0 : 8);
    stream.Reserve(size);
    WriteString(stream, v1 ? kHeaderV1 : v3 ? kHeaderV3 : kHeaderV2);
    Connections.save(stream);
    stream.WriteInt32(countOf(Rods.size()));
    for (const auto& rod : Rods) rod->WriteToStream(stream);
    if (!v1) {
        stream.WriteInt32(static_cast<int32_t>(MotionType));
        stream.WriteInt32(static_cast<int32_t>(BindPolicy));
    }
    if (v3) writeMechanics(stream, *this);
    assert(v3 || stream.Bytes().size() == size);
    return stream.TakeBytes();
}

bool TLinkage::LoadFromFile(const std::string& FileName) {
    // A linkage definition file is a regular file: a pipe or a device could keep the reader waiting.
    TFileStream stream = TFileStream::OpenRead(FileName, true);
    const std::string header = ReadString(stream);
    if (header != kHeaderV1 && header != kHeaderV2 && header != kHeaderV3) return false;

    TConnections joints;
    joints.load(stream);
    const int32_t rodCount = stream.ReadInt32();
    if (rodCount < 0) throw ERangeError();
    std::vector<std::unique_ptr<TRod>> rods;
    rods.reserve(reserveFor(stream, rodCount, kMinRodRecord));
    for (int32_t i = 0; i < rodCount; ++i) {
        auto rod = std::make_unique<TRod>();
        rod->ReadFromStream(stream);
        rods.push_back(std::move(rod));
    }
    TMotionType motionType = TMotionType::FourBarStages;
    TBindPolicy bindPolicy = TBindPolicy::Stretch;
    if (header != kHeaderV1) {
        const int32_t motion = stream.ReadInt32();
        const int32_t onBind = stream.ReadInt32();
        motionType = motionTypeOf(motion, FileName);
        bindPolicy = bindPolicyOf(onBind, FileName);
    }
    TMechanics mechanics;
    if (header == kHeaderV3) readMechanics(stream, FileName, mechanics, rods);
    // Bytes after the last field are ignored. Everything read: the new joints and rods replace the old, and
    // nothing may keep pointing at the joints and rods released with them.
    endDrag();
    Connections = std::move(joints);
    Rods = std::move(rods);
    MotionType = motionType;
    BindPolicy = bindPolicy;
    Mechanics = std::move(mechanics);
    ShapeChanged();
    Invalidate();
    return true;
}
