#include "linkage/Linkage.h"

#include <algorithm>
#include <array>

// Text longer than Chars_ is cut to fit. The length is clamped before it is narrowed to uint8_t,
// so a long text is shortened rather than its length wrapping.
TShortName::TShortName(std::string_view Text) {
    Len_ = static_cast<uint8_t>(std::min<size_t>(Text.size(), sizeof Chars_));
    std::copy_n(Text.data(), Len_, Chars_);
}

void TConnection::ClearTrace() {
    Trace.clear();
    TraceClosed = false;
}

void TConnection::SetPosition(TFloatPoint P) {
    Position = P;
    if (Kind != JointKind::Traced || TraceClosed) return;
    // These two form a sliding window over the samples. ClearTrace leaves them alone, which does
    // no harm: they are compared only once the trace has 10 points, and by then both come from
    // this trace.
    PrevPixel = LastPixel;
    LastPixel = RoundPoint(P);
    if (Trace.empty()) {
        Trace.push_back(LastPixel);
        return;
    }
    // The path is complete once two consecutive samples repeat its first two points.
    if (Trace.size() >= 10 && Trace[0] == PrevPixel && Trace[1] == LastPixel) {
        // For samples A, B, ..., A, B the second A was appended by the call before, and this B is
        // dropped. The trace therefore ends on its first point and draws as a closed line.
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
// Upper case to lower case for ASCII and the Latin-1 letters (0xC0..0xDE without the multiplication sign).
constexpr std::array<unsigned char, 256> kFoldCase = [] {
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c) {
        const bool upper = (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7);
        t[c] = static_cast<unsigned char>(upper ? c + 0x20 : c);
    }
    return t;
}();

// Where one name is the beginning of the other, the shorter sorts first: "AB" against "abc" ties
// on two characters, then 2 < 3 gives -1.
inline int compareFolded(const char* A, size_t NA, const char* B, size_t NB) {
    const size_t n = std::min(NA, NB);
    for (size_t i = 0; i < n; ++i) {
        // Plain char may be signed, so without the cast a byte from 0x80 up could index the table
        // with a negative number.
        const int a = kFoldCase[static_cast<unsigned char>(A[i])];
        const int b = kFoldCase[static_cast<unsigned char>(B[i])];
        if (a != b) return a < b ? -1 : 1;
    }
    if (NA == NB) return 0;
    return NA < NB ? -1 : 1;
}
}  // namespace

int CompareText(std::string_view A, std::string_view B) {
    return compareFolded(A.data(), A.size(), B.data(), B.size());
}

namespace {
bool nameLess(std::string_view A, std::string_view B) { return CompareText(A, B) < 0; }
}  // namespace

// Relies on Items_ being sorted by the same folded comparison. Index is set on a miss too, to the
// insertion place, which equals Count() when Name sorts after every key.
bool TConnections::Find(std::string_view Name, int& Index) const {
    const auto it = std::lower_bound(Items_.begin(), Items_.end(), Name,
                                     [](const Item& I, std::string_view N) { return nameLess(I.Key, N); });
    Index = static_cast<int>(it - Items_.begin());
    return it != Items_.end() && CompareText(it->Key, Name) == 0;
}

int TConnections::AddObject(std::string Name, std::unique_ptr<TConnection> Object) {
    int index;
    if (Find(Name, index)) return index;  // Object goes out of scope here: the newcomer is released
    Items_.insert(Items_.begin() + index, Item{std::move(Name), std::move(Object)});
    return index;
}

void TConnections::Clear() { Items_.clear(); }

int TLinkage::AddConnection(const std::string& Name, TFloatPoint P, uint8_t Kind, TColor Color) {
    auto c = std::make_unique<TConnection>();
    c->Name = Name;
    c->Position = P;
    c->Kind = Kind;
    c->Color = Color;
    c->ClearTrace();
    return Connections.AddObject(Name, std::move(c));
}

TRod& TLinkage::AddRod(const std::string& Name, TFloatPoint P1, TFloatPoint P2, std::vector<TShortName> Names,
                       TColor Color, int32_t Width) {
    auto rod = std::make_unique<TRod>();
    rod->Name = Name;
    rod->P1 = P1;
    rod->P2 = P2;
    rod->Angle = SegmentAngle(P1, P2);
    rod->Length = PointDistance(P1, P2);
    rod->Color = Color;
    rod->Connections = std::move(Names);
    rod->Force->Kind = DriveKind::None;
    rod->Width = Width;
    Rods.push_back(std::move(rod));
    return *Rods.back();
}

TConnection* TLinkage::FindConnection(std::string_view Name) const {
    int index;
    return Connections.Find(Name, index) ? Connections.Objects(index) : nullptr;
}

void TLinkage::Invalidate() const {
    // Calling an empty std::function throws, hence the test.
    if (OnInvalidate) OnInvalidate();
}
