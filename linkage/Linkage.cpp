#include "linkage/Linkage.h"

#include <algorithm>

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
    if (Kind != 2 || TraceClosed) return;
    PrevPixel = LastPixel;
    LastPixel = RoundPoint(P);
    if (Trace.empty()) {
        Trace.push_back(LastPixel);
        return;
    }
    // The path is complete once two consecutive samples repeat its first two points.
    if (Trace.size() >= 10 && Trace[0] == PrevPixel && Trace[1] == LastPixel) {
        TraceClosed = true;
        return;
    }
    Trace.push_back(LastPixel);
}

namespace {
// Upper-case to lower-case for ASCII and the Latin-1 letters (0xC0..0xDE without the multiplication sign).
unsigned char foldCase(unsigned char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return static_cast<unsigned char>(c + 0x20);
    return c;
}
}  // namespace

int CompareText(std::string_view A, std::string_view B) {
    const size_t n = std::min(A.size(), B.size());
    for (size_t i = 0; i < n; ++i) {
        const unsigned char a = foldCase(static_cast<unsigned char>(A[i]));
        const unsigned char b = foldCase(static_cast<unsigned char>(B[i]));
        if (a != b) return a < b ? -1 : 1;
    }
    if (A.size() == B.size()) return 0;
    return A.size() < B.size() ? -1 : 1;
}

bool TConnections::Find(std::string_view Name, int& Index) const {
    int lo = 0;
    int hi = Count() - 1;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        const int c = CompareText(Items_[mid].Key, Name);
        if (c < 0) {
            lo = mid + 1;
        } else if (c > 0) {
            hi = mid - 1;
        } else {
            Index = mid;
            return true;
        }
    }
    Index = lo;
    return false;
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

TConnection* TLinkage::FindConnection(std::string_view Name) const {
    int index;
    return Connections.Find(Name, index) ? Connections.Objects(index) : nullptr;
}

void TLinkage::Invalidate() const {
    if (OnInvalidate) OnInvalidate();
}
