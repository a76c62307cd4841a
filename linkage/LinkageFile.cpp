// The linkage definition file: header "V1", the joints in list order, then the rods in order. Header "V2"
// adds the motion setting after the rods: the motion type and the bind policy as two int32. A linkage with
// the four-bar stages and stretching is saved as V1, byte for byte; any other setting as V2.
// Saving makes the whole file before it replaces the target; loading replaces the linkage's joints and
// rods only once the whole file has been read.
#include <algorithm>
#include <cassert>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

#include "linkage/Linkage.h"
#include "linkage/Stream.h"

namespace {
const std::string kHeaderV1 = "V1";
const std::string kHeaderV2 = "V2";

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

void TLinkage::SaveToFile(const std::string& FileName) const {
    // The whole file is made in memory first: whatever can go wrong before the write does so with the
    // old file untouched.
    const std::vector<unsigned char> bytes = FileBytes();
    WriteFileReplacing(FileName, bytes.data(), bytes.size());
}

std::vector<unsigned char> TLinkage::FileBytes() const {
    const bool v1 = MotionType == TMotionType::FourBarStages && BindPolicy == TBindPolicy::Stretch;
    TMemoryStream stream;
    const size_t size = fileSize(*this) + (v1 ? 0 : 8);
    stream.Reserve(size);
    WriteString(stream, v1 ? kHeaderV1 : kHeaderV2);
    Connections.save(stream);
    stream.WriteInt32(countOf(Rods.size()));
    for (const auto& rod : Rods) rod->WriteToStream(stream);
    if (!v1) {
        stream.WriteInt32(static_cast<int32_t>(MotionType));
        stream.WriteInt32(static_cast<int32_t>(BindPolicy));
    }
    assert(stream.Bytes().size() == size);
    return stream.TakeBytes();
}

bool TLinkage::LoadFromFile(const std::string& FileName) {
    // A linkage definition file is a regular file: a pipe or a device could keep the reader waiting.
    TFileStream stream = TFileStream::OpenRead(FileName, true);
    const std::string header = ReadString(stream);
    if (header != kHeaderV1 && header != kHeaderV2) return false;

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
    if (header == kHeaderV2) {
        const int32_t motion = stream.ReadInt32();
        const int32_t onBind = stream.ReadInt32();
        motionType = motionTypeOf(motion, FileName);
        bindPolicy = bindPolicyOf(onBind, FileName);
    }
    // Bytes after the last field are ignored. Everything read: the new joints and rods replace the old, and
    // nothing may keep pointing at the joints and rods released with them.
    endDrag();
    Connections = std::move(joints);
    Rods = std::move(rods);
    MotionType = motionType;
    BindPolicy = bindPolicy;
    ShapeChanged();
    Invalidate();
    return true;
}
