/*
 * Edits a linkage's joints and rods and renews the numbers by which caches, pointers and ids are
 * told to be out of date. Joints sit in a list sorted by case-folded name, rods in a plain vector;
 * both are held by unique_ptr, so a joint or rod keeps its address while its list shifts. The
 * editing methods of TLinkage change a list or field first, then call ShapeChanged or
 * ShapeChangedKeepingNames, which draws a new version and empties Kept. Code that writes such
 * fields directly has to make that call itself, as CopyLinkage does at its end.
 */
#include "linkage/model/Linkage.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>
#include <type_traits>
#include <utility>

// Text longer than Chars_ is cut without notice, so two long names that differ only past the cut
// give the same short name.
TShortName::TShortName(std::string_view Text) {
    Len_ = static_cast<uint8_t>(std::min<size_t>(Text.size(), sizeof Chars_));
    std::copy_n(Text.data(), Len_, Chars_);
}

// A joint's value part by part: every function below names each part once, so that a field added to a part
// is copied, exchanged and compared with it.
template <class F>
static bool eachPart(TJointParts Parts, F f) {
    // The null pointers only carry a type to f and are never dereferenced. Parts = 5 (Place 1 +
    // Path 4) calls f for those two and skips Props. The && chain stops at the first false, so an
    // f that must reach every part returns true; an empty set gives true.
    return (!(Parts & PartsOf(TJointPart::Place)) || f(static_cast<TJointPlace*>(nullptr))) &&
           (!(Parts & PartsOf(TJointPart::Props)) || f(static_cast<TJointProps*>(nullptr))) &&
           (!(Parts & PartsOf(TJointPart::Path)) || f(static_cast<TJointPath*>(nullptr)));
}

void TJointValue::AssignParts(const TJointValue& From, TJointParts Parts) {
    eachPart(Parts, [&](auto* Part) {
        using T = std::remove_pointer_t<decltype(Part)>;
        // The cast to the base T limits the assignment to that part; the joint's other parts stay
        // as they are.
        static_cast<T&>(*this) = static_cast<const T&>(From);
        return true;
    });
}

void TJointValue::SwapParts(TJointValue& Other, TJointParts Parts) {
    eachPart(Parts, [&](auto* Part) {
        using T = std::remove_pointer_t<decltype(Part)>;
        std::swap(static_cast<T&>(*this), static_cast<T&>(Other));
        return true;
    });
}

bool TJointValue::SameParts(const TJointValue& Other, TJointParts Parts) const {
    // Stops at the first part that differs, so the path, the costliest to compare, comes last.
    return eachPart(Parts, [&](auto* Part) {
        using T = std::remove_pointer_t<decltype(Part)>;
        return static_cast<const T&>(*this) == static_cast<const T&>(Other);
    });
}

void TConnection::ClearTrace() {
    Trace.clear();
    TraceClosed = false;
}

void TConnection::SetPosition(TFloatPoint P) {
    // Set before the early return, so untraced joints and those with a closed trace still move.
    Position = P;
    if (Kind != JointKind::Traced || TraceClosed) return;
    // The two pixels advance even for a sample that closes the trace and is not stored; the test
    // below needs the last two samples, not the last two points.
    PrevPixel = LastPixel;
    LastPixel = RoundPoint(P);
    if (Trace.empty()) {
        Trace.push_back(LastPixel);
        return;
    }
    // The path is complete once two consecutive samples repeat its first two points.
    if (Trace.size() >= 10 && Trace[0] == PrevPixel && Trace[1] == LastPixel) {
        // The sample that repeated the first point was stored one call earlier, so the closed path
        // ends where it began: 12 distinct points, then the first again, make 13. A joint standing
        // still closes on its 11th sample.
        TraceClosed = true;
        return;
    }
    // A path that never comes back to its start the same way (the direction changed half way round)
    // is closed at the bound, so that it cannot grow without end.
    if (Trace.size() >= kMaxTracePoints) {
        TraceClosed = true;
        return;
    }
    Trace.push_back(LastPixel);
}

namespace {
// FoldCase as a table, for the comparison in the joint list's searches and sorts.
constexpr std::array<unsigned char, 256> kFoldCase = [] {
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c) t[c] = FoldCase(static_cast<unsigned char>(c));
    return t;
}();

inline int compareFolded(const char* A, size_t NA, const char* B, size_t NB) {
    const size_t n = std::min(NA, NB);
    for (size_t i = 0; i < n; ++i) {
        // Without the cast, a char above 0x7F could be negative where char is signed and index
        // outside the table.
        const int a = kFoldCase[static_cast<unsigned char>(A[i])];
        const int b = kFoldCase[static_cast<unsigned char>(B[i])];
        if (a != b) return a < b ? -1 : 1;
    }
    if (NA == NB) return 0;
    // When one text begins the other, the shorter sorts first: "A" before "A1".
    return NA < NB ? -1 : 1;
}
}  // namespace

int CompareText(std::string_view A, std::string_view B) {
    return compareFolded(A.data(), A.size(), B.data(), B.size());
}

std::string Latin1ToUtf8(std::string_view Latin1) {
    std::string text;
    text.reserve(Latin1.size());
    for (const char ch : Latin1) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            text += ch;
        } else {
            // Latin-1 codes equal the Unicode code points, so two bytes are enough: 0xE9 becomes
            // 0xC3 0xA9.
            text += static_cast<char>(0xC0 | (c >> 6));
            text += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return text;
}

namespace {
bool nameLess(std::string_view A, std::string_view B) { return CompareText(A, B) < 0; }
}  // namespace

bool TConnections::Find(std::string_view Name, int& Index) const {
    const auto it = std::lower_bound(Items_.begin(), Items_.end(), Name,
                                     [](const Item& I, std::string_view N) { return nameLess(I.Key, N); });
    // Index is set in both cases; for a name that sorts after every other it equals Count(), a
    // place to insert at but not to read.
    Index = static_cast<int>(it - Items_.begin());
    return it != Items_.end() && CompareText(it->Key, Name) == 0;
}

int TConnections::AddObject(std::string Name, std::unique_ptr<TConnection> Object) {
    int index;
    if (Find(Name, index)) return index;  // Object goes out of scope here: the newcomer is released
    // Generation_ stays: growing the vector moves the unique_ptrs, not the joints, so pointers
    // hold. Indices from this place on shift by one.
    Items_.insert(Items_.begin() + index, Item{std::move(Name), std::move(Object)});
    return index;
}

uint64_t TConnections::newGeneration() {
    // Only uniqueness matters, not ordering with other memory, so a relaxed increment is enough.
    // The first number given is 1.
    static std::atomic<uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

TConnections::TConnections(TConnections&& Other) noexcept : Items_(std::move(Other.Items_)) {
    // Other has lost its joints, so its old number must no longer vouch for them; the new list has
    // drawn its own number through the member's initializer.
    Other.Generation_ = newGeneration();
}

TConnections& TConnections::operator=(TConnections&& Other) noexcept {
    Items_ = std::move(Other.Items_);
    Generation_ = newGeneration();
    Other.Generation_ = newGeneration();
    return *this;
}

void TConnections::Remove(int Index) {
    assert(Index >= 0 && Index < Count());
    Items_.erase(Items_.begin() + Index);
    Generation_ = newGeneration();
}

std::unique_ptr<TConnection> TConnections::Take(int Index) {
    assert(Index >= 0 && Index < Count());
    // Moved out before the erase, which would otherwise release the joint with its item.
    std::unique_ptr<TConnection> c = std::move(Items_[Index].Object);
    Items_.erase(Items_.begin() + Index);
    Generation_ = newGeneration();
    return c;
}

int TConnections::Rename(int Index, std::string NewName) {
    assert(Index >= 0 && Index < Count());
    Item item{std::move(NewName), std::move(Items_[Index].Object)};
    // The old entry goes before the search, so that the joint cannot collide with itself when only
    // letter case changes, and the place found is right for the shortened list: in A, B, C,
    // renaming A to D leaves B, C and gives 2.
    Items_.erase(Items_.begin() + Index);
    int index;
    [[maybe_unused]] const bool present = Find(item.Key, index);
    assert(!present);
    Items_.insert(Items_.begin() + index, std::move(item));
    // Every joint is still the list's, but indices taken before may now name other joints.
    Generation_ = newGeneration();
    return index;
}

void TConnections::Clear() {
    Items_.clear();
    Generation_ = newGeneration();
}

namespace {
// Shape versions are drawn from one counter for all linkages, so that a plan made for one linkage never
// passes for another's.
std::atomic<uint64_t> lastShapeVersion{0};
uint64_t newShapeVersion() { return lastShapeVersion.fetch_add(1, std::memory_order_relaxed) + 1; }
}  // namespace

// NamesVersion_ copies ShapeVersion_, so it relies on ShapeVersion_ being declared first in the
// class.
TLinkage::TLinkage() : ShapeVersion_(newShapeVersion()), NamesVersion_(ShapeVersion_) {}

void TLinkage::ShapeChanged() {
    ShapeChangedKeepingNames();
    // The number was just drawn and is new to every linkage, so it serves for the names as well
    // without a second counter.
    NamesVersion_ = ShapeVersion_;
}

// Leaves NamesVersion_ alone, so caches that depend on names only stay fresh through a change of
// kind, drive or motion type.
void TLinkage::ShapeChangedKeepingNames() {
    ShapeVersion_ = newShapeVersion();
    Kept.Clear();
}

// Called before a joint or rod is taken out and before a rod is inserted, so that no drag goes on
// against lists that have changed.
void TLinkage::endDrag() {
    Dragged = nullptr;
    DragEnds.clear();
}

int TLinkage::AddConnection(const std::string& Name, TFloatPoint P, uint8_t Kind, TColor Color) {
    auto c = std::make_unique<TConnection>();
    c->Name = Name;
    // Written directly, not through SetPosition, so that placing a traced joint records no sample.
    c->Position = P;
    c->Kind = Kind;
    c->Color = Color;
    c->ClearTrace();
    const int count = Connections.Count();
    const int index = Connections.AddObject(Name, std::move(c));
    // The index alone doesn't tell a new joint from one already there, but the count does. For a
    // name already present, the existing joint keeps its own place, kind and color, and no version
    // changes.
    if (Connections.Count() != count) ShapeChanged();
    return index;
}

TRod& TLinkage::AddRod(const std::string& Name, TFloatPoint P1, TFloatPoint P2, std::vector<TShortName> Names,
                       TColor Color, int32_t Width, TForce Drive) {
    auto rod = std::make_unique<TRod>();
    rod->Name = Name;
    rod->P1 = P1;
    rod->P2 = P2;
    rod->Angle = SegmentAngle(P1, P2);
    rod->Length = PointDistance(P1, P2);
    rod->Color = Color;
    // The names are not looked up here; a rod may name joints that are added later.
    rod->Connections = std::move(Names);
    *rod->Force = Drive;
    rod->Width = Width;
    Rods.push_back(std::move(rod));
    ShapeChanged();
    // The reference outlasts growth of Rods, since the vector holds pointers; it ends when the rod
    // is released.
    return *Rods.back();
}

uint64_t TRod::newGeneration() {
    // Counting starts at 1, which leaves 0 free to mean no rod in RodIndex.
    static std::atomic<uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

TRodId TLinkage::RodId(size_t Index) const {
    assert(Index < Rods.size());
    return {static_cast<uint32_t>(Index), Rods[Index]->Generation()};
}

int TLinkage::RodIndex(TRodId Id) const {
    if (Id.Generation == 0) return -1;
    // The index is only a hint, and the generation decides. If rod 0 is removed, an id made at
    // index 2 fails here and the scan below finds its rod at 1; an id whose rod is gone gives -1.
    if (Id.Index < Rods.size() && Rods[Id.Index]->Generation() == Id.Generation) return static_cast<int>(Id.Index);
    for (size_t i = 0; i < Rods.size(); ++i)
        if (Rods[i]->Generation() == Id.Generation) return static_cast<int>(i);
    return -1;
}

TRod* TLinkage::FindRod(TRodId Id) const {
    const int i = RodIndex(Id);
    return i < 0 ? nullptr : Rods[static_cast<size_t>(i)].get();
}

bool TLinkage::RemoveConnection(std::string_view Name) {
    assert(!Edit);
    int index;
    if (!Connections.Find(Name, index)) return false;
    endDrag();
    // Rods that name the joint are left as they are; the caller has to deal with them.
    Connections.Remove(index);
    ShapeChanged();
    return true;
}

void TLinkage::RemoveRod(size_t Index) {
    assert(Index < Rods.size());
    endDrag();
    Rods.erase(Rods.begin() + static_cast<std::ptrdiff_t>(Index));
    ShapeChanged();
}

std::unique_ptr<TConnection> TLinkage::TakeConnection(std::string_view Name) {
    assert(!Edit);
    int index;
    if (!Connections.Find(Name, index)) return nullptr;
    endDrag();
    std::unique_ptr<TConnection> c = Connections.Take(index);
    ShapeChanged();
    return c;
}

int TLinkage::InsertConnection(std::unique_ptr<TConnection>& C) {
    assert(C);
    int index;
    // Checked before the hand-over, because AddObject would release a refused joint; this way C
    // still owns it when -1 is returned.
    if (Connections.Find(C->Name, index)) return -1;
    // Copied first: within one call, C could be moved from before C->Name is read.
    const std::string name = C->Name;
    index = Connections.AddObject(name, std::move(C));
    ShapeChanged();
    return index;
}

int TLinkage::RenameConnection(std::string_view Name, const std::string& NewName) {
    int index, other;
    if (!Connections.Find(Name, index)) return -1;
    // Finding the joint itself is allowed, so that a change of letter case alone goes through.
    if (Connections.Find(NewName, other) && other != index) return -1;
    TConnection* c = Connections.Objects(index);
    // The joint's Name and the list's key are separate strings and have to change together. Rods
    // keep the old name.
    c->Name = NewName;
    index = Connections.Rename(index, NewName);
    ShapeChanged();
    return index;
}

std::unique_ptr<TRod> TLinkage::TakeRod(size_t Index) {
    assert(Index < Rods.size());
    endDrag();
    std::unique_ptr<TRod> rod = std::move(Rods[Index]);
    Rods.erase(Rods.begin() + static_cast<std::ptrdiff_t>(Index));
    ShapeChanged();
    return rod;
}

void TLinkage::InsertRod(size_t Index, std::unique_ptr<TRod> Rod) {
    assert(Rod && Index <= Rods.size());
    endDrag();
    // Index == Rods.size() appends; a rod put back at the index it was taken from restores the
    // order.
    Rods.insert(Rods.begin() + static_cast<std::ptrdiff_t>(Index), std::move(Rod));
    ShapeChanged();
}

void TLinkage::SetJointKind(TConnection& C, uint8_t Kind) {
    C.Kind = Kind;
    // C must be a joint of this linkage, as only this linkage's version is renewed.
    ShapeChangedKeepingNames();
}

void TLinkage::SetDrive(size_t Index, uint8_t Kind, int32_t StepDegrees) {
    assert(Index < Rods.size());
    Rods[Index]->Force->Kind = Kind;
    Rods[Index]->Force->StepDegrees = StepDegrees;
    ShapeChangedKeepingNames();
}

void TLinkage::SetRodConnections(size_t Index, std::vector<TShortName> Names) {
    assert(Index < Rods.size());
    Rods[Index]->Connections = std::move(Names);
    // The joints a rod names count among the names, so the names version has to change too.
    ShapeChanged();
}

void TLinkage::SetMotionType(TMotionType Type) {
    MotionType = Type;
    ShapeChangedKeepingNames();
}

TConnection* TLinkage::FindConnection(std::string_view Name) const {
    int index;
    return Connections.Find(Name, index) ? Connections.Objects(index) : nullptr;
}

void TLinkage::Invalidate() const {
    if (OnInvalidate) OnInvalidate();
}

std::unique_ptr<TLinkage> CopyLinkage(const TLinkage& Linkage) {
    auto copy = std::make_unique<TLinkage>();
    for (int i = 0; i < Linkage.Connections.Count(); ++i) {
        const TConnection& c = *Linkage.Connections.Objects(i);
        TConnection& joint = *copy->Connections.Objects(copy->AddConnection(c.Name, c.Position, c.Kind, c.Color));
        // Copies whole parts, so a field added to either comes along. Path is left out: the copy
        // starts with empty, open traces.
        joint.AssignParts(c, PartsOf(TJointPart::Place) | PartsOf(TJointPart::Props));
    }
    // SetValue comes after AddRod, so the source rod's own value replaces what AddRod worked out
    // from the end points.
    for (const auto& r : Linkage.Rods)
        copy->AddRod(r->Name, r->P1, r->P2, r->Connections, r->Color).SetValue(r->Value());
    copy->MotionType = Linkage.MotionType;
    copy->BindPolicy = Linkage.BindPolicy;
    copy->Mechanics = Linkage.Mechanics;
    // The fields above were assigned directly, and the motion type belongs to the shape.
    copy->ShapeChanged();
    return copy;
}

bool TLinkage::HasMechanics() const {
    if (!Mechanics.IsDefault()) return true;
    for (const auto& rod : Rods)
        if (!rod->Mechanics.IsDefault()) return true;
    return false;
}
