/*
 * Changes a linkage's joints, rods, motion settings and loads through edits that can be undone and
 * redone. An editing method first checks its arguments and returns a refusal without touching the
 * linkage; then a TBuild applies steps one by one and gathers them into a TEditRecord. A step is
 * an exchange: applying it swaps the value it holds with the one in the linkage, so the same code
 * does, undoes and redoes. Undo runs a record's steps backwards, Redo forwards. Beside the linkage
 * the editor keeps an index of which rods name which joint, and pools of free name numbers; it is
 * rebuilt when the linkage no longer matches it, so sync must come before any use of it.
 */
#include "linkage/editing/LinkageEditor.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <type_traits>
#include <utility>

#include "linkage/model/ExactNumber.h"

namespace {

/// A name of at most three bytes as 32 bits, equal for names equal without regard to letter case: the
/// case-folded bytes from the highest byte down, then the length.
uint32_t nameKey(std::string_view Name) {
    uint32_t key = static_cast<uint32_t>(Name.size());
    // The shifts are 24, 16 and 8, so the lowest byte stays free for the length: "J1" puts J in
    // the top byte, 1 in the next and 2 in the lowest. The length keeps a short name apart from a
    // longer one padded with zero bytes.
    for (size_t i = 0; i < Name.size() && i < 3; ++i)
        key |= uint32_t{FoldCase(static_cast<unsigned char>(Name[i]))} << (24 - 8 * i);
    return key;
}

// Folds byte by byte with the same FoldCase as nameKey. The result is the key of RodNames_, so
// "r1" and "R1" are counted as one name.
std::string folded(std::string_view Name) {
    std::string s(Name);
    for (char& c : s) c = static_cast<char>(FoldCase(static_cast<unsigned char>(c)));
    return s;
}

bool sameName(std::string_view A, std::string_view B) { return CompareText(A, B) == 0; }

// Judges one byte at a time: the ASCII controls, DEL, and the range 0x80 to 0x9F.
bool controlCharacter(unsigned char C) { return C < 0x20 || C == 0x7F || (C >= 0x80 && C < 0xA0); }

}  // namespace

// Makes a name fit for a message: control bytes become question marks, and only the first 40 bytes
// are shown, with dots after them when something was cut.
std::string QuotedText(std::string_view Text) {
    std::string s = "\"";
    const size_t n = std::min<size_t>(Text.size(), 40);
    for (size_t i = 0; i < n; ++i) s += controlCharacter(static_cast<unsigned char>(Text[i])) ? '?' : Text[i];
    if (Text.size() > n) s += "...";
    return s + "\"";
}

namespace {
std::string quoted(std::string_view Text) { return QuotedText(Text); }

// Strips spaces only, not tabs. The result is a view into Text, so it lives no longer than the
// caller's characters.
std::string_view trimmed(std::string_view Text) {
    while (!Text.empty() && Text.front() == ' ') Text.remove_prefix(1);
    while (!Text.empty() && Text.back() == ' ') Text.remove_suffix(1);
    return Text;
}

// New joints' names: a letter and a number from 1 to 99, the letters in the order J..Z, A..I.
constexpr uint64_t kNumbersPerLetter = 99;
// 26 letters times 99 numbers give 2574 names, with ordinals 0 to 2573.
constexpr uint64_t kJointNames = 26 * kNumbersPerLetter;

// The place of a name in the order in which new names are given out, or nothing when the name is
// not of that form. J1 is 0, Z99 is 16 * 99 + 98 = 1682, and A1 follows with 17 * 99 = 1683.
// Either letter case gives the same ordinal; "J0" and "J01" have none, so they never occupy a
// number.
std::optional<uint64_t> jointOrdinal(std::string_view Name) {
    if (Name.size() < 2 || Name.size() > 3) return std::nullopt;
    const unsigned char letter = static_cast<unsigned char>(Name[0]);
    const char upper = static_cast<char>(letter >= 'a' && letter <= 'z' ? letter - 0x20 : letter);
    if (upper < 'A' || upper > 'Z' || Name[1] < '1' || Name[1] > '9') return std::nullopt;
    uint64_t n = static_cast<uint64_t>(Name[1] - '0');
    if (Name.size() == 3) {
        if (Name[2] < '0' || Name[2] > '9') return std::nullopt;
        n = n * 10 + static_cast<uint64_t>(Name[2] - '0');
    }
    // Counts letters from J and wraps round: J gives 0, Z gives 16, A gives (-9 + 26) % 26 = 17.
    // Adding 26 first keeps the value from going below zero before the conversion to unsigned.
    const uint64_t rank = static_cast<uint64_t>(upper - 'J' + 26) % 26;
    return rank * kNumbersPerLetter + n - 1;
}

// The inverse of jointOrdinal: 1788 has rank 18, which is letter (18 + 9) % 26 = 1, a B, and
// number 1788 - 1782 + 1 = 7, so B7.
std::string jointNameOf(uint64_t Ordinal) {
    const uint64_t rank = Ordinal / kNumbersPerLetter;
    return static_cast<char>('A' + (rank + 9) % 26) + std::to_string(Ordinal % kNumbersPerLetter + 1);
}

// New rods' names: R and a whole number from 1 without leading zeros.
constexpr uint64_t kMaxRodNumber = 999'999'999'999'999'999ULL;

std::optional<uint64_t> rodNumber(std::string_view Name) {
    // The limit of 19 bytes is the R and 18 digits, as many as kMaxRodNumber has, so the number
    // fits in 64 bits. A leading zero is turned away because "R01" is a different name from "R1"
    // and must not take its number.
    if (Name.size() < 2 || Name.size() > 19 || (Name[0] != 'R' && Name[0] != 'r') || Name[1] == '0')
        return std::nullopt;
    uint64_t n = 0;
    const std::from_chars_result r = std::from_chars(Name.data() + 1, Name.data() + Name.size(), n);
    // The end pointer must reach the end of the name: from_chars stops at the first non-digit
    // without an error, so "R12x" would otherwise count as 12.
    if (r.ec != std::errc() || r.ptr != Name.data() + Name.size() || n > kMaxRodNumber) return std::nullopt;
    return n;
}

/// Why Name cannot be a name (empty when it can); What: "joint" or "rod".
std::string nameProblem(std::string_view Name, const char* What) {
    if (Name.empty()) return std::string("A ") + What + " needs a name";
    if (Name.front() == ' ' || Name.back() == ' ') return "A name cannot begin or end with a space";
    for (const char c : Name)
        if (controlCharacter(static_cast<unsigned char>(c))) return "A name cannot hold control characters";
    return {};
}

// Adds to the common rules the two that come from rods: a rod's list stores short names, and
// SetRodJoints splits its text at commas.
std::string jointNameProblem(std::string_view Name) {
    std::string problem = nameProblem(Name, "joint");
    if (!problem.empty()) return problem;
    if (Name.size() > kMaxJointName)
        return quoted(Name) + " is too long: a rod can name joints of at most 3 characters";
    if (Name.find(',') != std::string_view::npos)
        return "A joint's name cannot hold a comma: a rod's joints are listed with commas";
    return {};
}

std::string noJoint(std::string_view Name) { return "No joint is named " + quoted(Name); }

constexpr const char* kNoJointName = "Every joint name from J1 to Z99 and from A1 to I99 is taken";

bool finitePoint(TFloatPoint P) { return std::isfinite(P.X) && std::isfinite(P.Y); }

/// The joint a rod's drawn end follows: its first joint, and its last (a guide's: its second), as the
/// motion's plan has them.
size_t lastEnd(const std::vector<TShortName>& Names, uint8_t DriveKind) {
    // Names must not be empty, or size() - 1 wraps round; follow returns before the call in that
    // case. For joints A1, B1, C1 a guide gives index 1 and other rods index 2.
    return DriveKind == DriveKind::Guide && Names.size() > 1 ? 1 : Names.size() - 1;
}

}  // namespace

// Reads the kind from the rod's Force, which must not be null. Drive kinds other than crank and
// guide count as plain.
TRodKind RodKindOf(const TRod& Rod) {
    switch (Rod.Force->Kind) {
        case DriveKind::Crank:
            return TRodKind::Crank;
        case DriveKind::Guide:
            return TRodKind::Guide;
        default:
            return TRodKind::Plain;
    }
}

std::string_view RodKindName(TRodKind Kind) {
    switch (Kind) {
        case TRodKind::Crank:
            return "crank";
        case TRodKind::Guide:
            return "guide";
        case TRodKind::Plain:
            break;
    }
    return "plain";
}

TLinkageContent NewLinkageContent() {
    TLinkageContent content;
    content.MotionType = TMotionType::General;
    content.BindPolicy = TBindPolicy::Reverse;
    return content;
}

// ---------------------------------------------------------------------------------------------------------
// The record.

TEditRecord::TEditRecord() = default;
TEditRecord::~TEditRecord() = default;

// Takes Later, the edit made after this one, into this record, so that one undo reverts both.
// Returns false and changes neither when the keys differ or are empty; on success Later is left
// without steps.
bool TEditRecord::MergeWith(TEditRecord& Later) {
    // Without the last test a record merged with itself would move its own steps from under the
    // loop that appends to them.
    if (MergeKey_.empty() || MergeKey_ != Later.MergeKey_ || &Later == this) return false;
    // A part this record changes already holds its value from before both edits: Later's step for it is
    // left out, and undoing the two at once puts back what was there before the first.
    auto covered = [&](const TStep& S) {
        // After being applied a step holds the old value. A joint moved from 10 to 20 and then to
        // 30 leaves 10 in this record and 20 in Later; dropping the 20 lets a single undo swap 30
        // for 10, and a redo swap it back to 30.
        for (const TStep& t : Steps_) {
            if (t.index() != S.index()) continue;
            if (const auto* j = std::get_if<TJointState>(&S)) {
                const TJointState& k = std::get<TJointState>(t);
                // The parts must match too: a step holding only a joint's path says nothing about
                // its earlier place.
                if (k.Name == j->Name && k.Parts == j->Parts) return true;
            } else if (const auto* r = std::get_if<TRodState>(&S)) {
                // Rods are told apart by address, since a name may change between edits. The
                // address stays valid while a rod is out of the linkage, because the step then
                // holds the same object.
                if (std::get<TRodState>(t).Rod == r->Rod) return true;
            } else if (std::holds_alternative<TMotionState>(S)) {
                // The linkage has one motion type and one bind policy, so an earlier step of this
                // kind holds both old values already.
                return true;
            }
        }
        return false;
    };
    // What is not covered goes to the end, in its own order, so that undoing backwards reverts it
    // before the steps of this record.
    for (TStep& s : Later.Steps_)
        if (!covered(s)) Steps_.push_back(std::move(s));
    Later.Steps_.clear();
    Shape_ = Shape_ || Later.Shape_;
    return true;
}

// An estimate of the memory the record keeps alive. It adds capacities rather than sizes, because
// a vector's spare room is allocated as well.
size_t TEditRecord::MemoryBytes() const {
    size_t bytes = sizeof *this + Text_.capacity() + MergeKey_.capacity() + Steps_.capacity() * sizeof(TStep);
    for (const TStep& s : Steps_) {
        if (const auto* p = std::get_if<TJointPresence>(&s)) {
            // Held is set only while the joint is out of the linkage. Otherwise the joint is the
            // linkage's and is not counted here; the same goes for a rod below.
            if (p->Held) bytes += sizeof(TConnection) + p->Held->Trace.capacity() * sizeof(TPoint);
        } else if (const auto* t = std::get_if<TJointState>(&s)) {
            bytes += t->Value.Trace.capacity() * sizeof(TPoint);
        } else if (const auto* r = std::get_if<TRodPresence>(&s)) {
            if (r->Held) bytes += sizeof(TRod) + sizeof(TForce) + r->Held->Connections.capacity() * sizeof(TShortName);
        } else if (const auto* v = std::get_if<TRodState>(&s)) {
            bytes += v->Value.Connections.capacity() * sizeof(TShortName) + v->Value.Name.capacity();
        } else if (const auto* g = std::get_if<TGesture>(&s)) {
            bytes += g->Edit->MemoryBytes();
        }
    }
    return bytes;
}

// ---------------------------------------------------------------------------------------------------------
// The pool of free numbers.

void TLinkageEditor::TNumberPool::Reset(uint64_t Low, uint64_t High) {
    // Free_ maps the start of each free range to its end, the end not included. The ranges do not
    // overlap or touch: Release joins neighbours, so the first entry always starts at the lowest
    // free number.
    Free_.clear();
    if (Low < High) Free_.emplace(Low, High);
}

// Marks N as used by cutting it out of its range: taking 2 from 0..5 leaves 0..2 and 3..5. A
// number that is in no free range is ignored, so taking one twice does no harm.
void TLinkageEditor::TNumberPool::Take(uint64_t N) {
    // upper_bound gives the first range that starts after N, so the one before it is the only
    // range that can hold N.
    auto it = Free_.upper_bound(N);
    if (it == Free_.begin()) return;
    --it;
    // Copied out first, because erasing the entry makes the iterator unusable.
    const uint64_t start = it->first, end = it->second;
    if (N >= end) return;  // taken already
    Free_.erase(it);
    if (start < N) Free_.emplace(start, N);
    if (N + 1 < end) Free_.emplace(N + 1, end);
}

// Gives N back and joins it with the ranges that touch it: with 0..2 and 3..5 free, releasing 2
// first takes in the left range, then the right one, and stores 0..5. Releasing a free number
// changes nothing.
void TLinkageEditor::TNumberPool::Release(uint64_t N) {
    uint64_t start = N, end = N + 1;
    auto next = Free_.lower_bound(N);
    if (next != Free_.end() && next->first == N) return;  // free already
    if (next != Free_.begin()) {
        auto prev = std::prev(next);
        if (prev->second > N) return;  // free already
        if (prev->second == N) {
            start = prev->first;
            // Erasing one entry of a map leaves iterators to the others valid, so next can still
            // be used below.
            Free_.erase(prev);
        }
    }
    if (next != Free_.end() && next->first == end) {
        end = next->second;
        Free_.erase(next);
    }
    Free_.emplace(start, end);
}

// Reports the lowest free number without taking it; that happens when the step that adds the name
// is applied. N is left as it was when nothing is free, and some callers set a fallback beforehand
// for that reason.
bool TLinkageEditor::TNumberPool::First(uint64_t& N) const {
    if (Free_.empty()) return false;
    N = Free_.begin()->first;
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// The index of names.

TLinkageEditor::TLinkageEditor(TLinkage& Linkage) : L_(Linkage) { rebuild(); }
TLinkageEditor::~TLinkageEditor() = default;

void TLinkageEditor::stamp() { Index_.Made(L_); }

// Catches changes made to the linkage other than through this editor. Methods that read the index
// or the pools need this to have run first.
void TLinkageEditor::sync() {
    if (!Index_.Fresh(L_)) rebuild();
}

// Starts with all numbers free and then takes the ones in use.
void TLinkageEditor::rebuild() {
    RodsNaming_.clear();
    RodNames_.clear();
    JointNumbers_.Reset(0, kJointNames);
    // The upper bound is not part of the range, so one is added to let the greatest number in.
    RodNumbers_.Reset(1, kMaxRodNumber + 1);
    // A joint whose name is not of the form given to new joints has no ordinal and blocks no
    // number.
    for (int i = 0; i < L_.Connections.Count(); ++i)
        if (const auto n = jointOrdinal(L_.Connections.Strings(i))) JointNumbers_.Take(*n);
    for (const auto& rod : L_.Rods) {
        addRodNames(*rod);
        countRodName(rod->Name, 1);
    }
    stamp();
}

// Adds one entry for each listed name, so a rod that lists a joint twice stands twice under it.
// removeRodNames takes out one entry for each listing, which keeps the two in balance.
void TLinkageEditor::addRodNames(TRod& Rod) {
    for (const TShortName& n : Rod.Connections) RodsNaming_[nameKey(n.view())].push_back(&Rod);
}

// Must run while the rod still has the list it was indexed with. Once the list has changed, the
// old names could no longer be found and their entries would keep pointing at the rod.
void TLinkageEditor::removeRodNames(TRod& Rod) {
    for (const TShortName& n : Rod.Connections) {
        const auto it = RodsNaming_.find(nameKey(n.view()));
        if (it == RodsNaming_.end()) continue;
        std::vector<TRod*>& rods = it->second;
        const auto r = std::find(rods.begin(), rods.end(), &Rod);
        if (r != rods.end()) rods.erase(r);
        if (rods.empty()) RodsNaming_.erase(it);
    }
}

// Keeps how many rods bear a name, without regard to case, because a linkage may hold rods with
// equal names. The number is taken with the first bearer and released with the last: with rods
// "R5" and "r5", removing one leaves 5 in use.
void TLinkageEditor::countRodName(std::string_view Name, int Delta) {
    const std::string key = folded(Name);
    const auto number = rodNumber(Name);
    if (Delta > 0) {
        // The count goes up whether or not the name has a number, because the increment is
        // evaluated first.
        if (++RodNames_[key] == 1 && number) RodNumbers_.Take(*number);
        return;
    }
    const auto it = RodNames_.find(key);
    if (it == RodNames_.end()) return;
    if (--it->second > 0) return;
    RodNames_.erase(it);
    if (number) RodNumbers_.Release(*number);
}

// Returns the rods that list the joint, each once even if it lists the joint twice. The result is
// a copy, so a caller can walk it while its steps alter the index.
std::vector<TRod*> TLinkageEditor::rodsNaming(std::string_view Name) const {
    std::vector<TRod*> rods;
    // A rod's list cannot hold a longer name, and nameKey looks at three bytes only, so the lookup
    // would have no meaning.
    if (Name.size() > kMaxJointName) return rods;
    const auto it = RodsNaming_.find(nameKey(Name));
    if (it == RodsNaming_.end()) return rods;
    for (TRod* r : it->second)
        if (std::find(rods.begin(), rods.end(), r) == rods.end()) rods.push_back(r);
    return rods;
}

// A linear search by address; SIZE_MAX means that the rod is not in the linkage.
size_t TLinkageEditor::indexOf(const TRod* Rod) const {
    for (size_t i = 0; i < L_.Rods.size(); ++i)
        if (L_.Rods[i].get() == Rod) return i;
    return SIZE_MAX;
}

bool TLinkageEditor::rodNameUsed(std::string_view Name, const TRod* Except) const {
    const auto it = RodNames_.find(folded(Name));
    int count = it == RodNames_.end() ? 0 : it->second;
    // The rod being renamed does not stand in its own way, so "r1" can become "R1". Another rod of
    // that name still leaves the count above 0.
    if (Except && sameName(Except->Name, Name)) --count;
    return count > 0;
}

// Empty when all 2574 names are taken. The name is not reserved: asking again without adding a
// joint gives the same one.
std::string TLinkageEditor::FreeJointName() {
    sync();
    uint64_t n;
    return JointNumbers_.First(n) ? jointNameOf(n) : std::string();
}

std::string TLinkageEditor::FreeRodName() {
    sync();
    uint64_t n = 1;
    RodNumbers_.First(n);
    return "R" + std::to_string(n);
}

// ---------------------------------------------------------------------------------------------------------
// Doing steps.

void TLinkageEditor::apply(TStep& Step) {
    std::visit(
        [&](auto& S) {
            using T = std::decay_t<decltype(S)>;
            if constexpr (std::is_same_v<T, TEditRecord::TJointPresence>) {
                // A held joint is one that is out of the linkage, so it goes in; with none held,
                // the joint named is taken out. The switch between the two rests on Held being
                // empty after the insertion.
                if (S.Held) {
                    // Copied beforehand, because the joint is handed over by the next call.
                    const std::string name = S.Held->Name;
                    [[maybe_unused]] const int index = L_.InsertConnection(S.Held);
                    assert(index >= 0);
                    if (const auto n = jointOrdinal(name)) JointNumbers_.Take(*n);
                } else {
                    S.Held = L_.TakeConnection(S.Name);
                    if (S.Held)
                        if (const auto n = jointOrdinal(S.Held->Name)) JointNumbers_.Release(*n);
                }
            } else if constexpr (std::is_same_v<T, TEditRecord::TJointRename>) {
                // When the rename fails, the step keeps its names unswapped and the pool is left
                // alone.
                if (L_.RenameConnection(S.Name, S.Other) < 0) return;
                // Release comes before Take because both names can have the same ordinal: for "j1"
                // to "J1" the opposite order would leave 0 marked free while the joint still has
                // it.
                if (const auto n = jointOrdinal(S.Name)) JointNumbers_.Release(*n);
                if (const auto n = jointOrdinal(S.Other)) JointNumbers_.Take(*n);
                // Swapped so that the next application renames the joint back.
                std::swap(S.Name, S.Other);
            } else if constexpr (std::is_same_v<T, TEditRecord::TJointState>) {
                if (TConnection* c = L_.FindConnection(S.Name)) c->SwapParts(S.Value, S.Parts);
            } else if constexpr (std::is_same_v<T, TEditRecord::TRodPresence>) {
                if (S.Held) {
                    // The plain pointer is read before the move, which leaves Held empty.
                    TRod* rod = S.Held.get();
                    S.Index = std::min(S.Index, L_.Rods.size());
                    L_.InsertRod(S.Index, std::move(S.Held));
                    addRodNames(*rod);
                    countRodName(rod->Name, 1);
                    S.Rod = rod;
                } else {
                    // The remembered index is tried first and trusted only if this very rod stands
                    // there; otherwise the rod is searched for by address.
                    size_t index = S.Index;
                    if (index >= L_.Rods.size() || L_.Rods[index].get() != S.Rod) index = indexOf(S.Rod);
                    if (index == SIZE_MAX) return;
                    TRod& rod = *L_.Rods[index];
                    // Both index updates read the rod's names, so they come while the rod is still
                    // in place.
                    removeRodNames(rod);
                    countRodName(rod.Name, -1);
                    S.Held = L_.TakeRod(index);
                    // Remembers where the rod stood, so that putting it back restores the order of
                    // the rods.
                    S.Index = index;
                }
            } else if constexpr (std::is_same_v<T, TEditRecord::TRodState>) {
                TRod& rod = *S.Rod;
                TRodValue& v = S.Value;
                // Both comparisons are made before the swap, which leaves v with the old value.
                // The old names leave the index before it and the new ones enter after it.
                const bool joints = rod.Connections != v.Connections;
                // A change of letter case alone needs no recount, since the counts use folded
                // names.
                const bool name = !sameName(rod.Name, v.Name);
                if (joints) removeRodNames(rod);
                if (name) countRodName(rod.Name, -1);
                rod.SwapValue(v);
                if (joints) addRodNames(rod);
                if (name) countRodName(rod.Name, 1);
                // Tells finish that a rod's list of joints has changed, which calls for the wider
                // of its two notices.
                if (joints) NamesChanged_ = true;
            } else if constexpr (std::is_same_v<T, TEditRecord::TMotionState>) {
                std::swap(L_.MotionType, S.Type);
                std::swap(L_.BindPolicy, S.Policy);
            } else if constexpr (std::is_same_v<T, TEditRecord::TGesture>) {
                // Undone says which way the gesture goes next: false means that its effect is in
                // the linkage now.
                if (S.Undone)
                    S.Edit->Redo(L_);
                else
                    S.Edit->Undo(L_);
                S.Undone = !S.Undone;
            } else if constexpr (std::is_same_v<T, TEditRecord::TRodMassState>) {
                std::swap(S.Rod->Mechanics, S.Value);
            } else if constexpr (std::is_same_v<T, TEditRecord::TMechanicsState>) {
                std::swap(L_.Mechanics, S.Value);
            }
        },
        Step);
}

// Closes a run of steps, whether a new edit, an undo or a redo. Changed joint lists outrank the
// record's own Shape_ flag, and an edit with neither, such as a new colour, gives no shape notice.
void TLinkageEditor::finish(const TEditRecord& Record) {
    if (NamesChanged_)
        L_.ShapeChanged();
    else if (Record.Shape_)
        L_.ShapeChangedKeepingNames();
    NamesChanged_ = false;
    // Stamped after the shape notices, so that the index is matched with the linkage as they leave
    // it.
    stamp();
    L_.Invalidate();
}

// Backwards matters for steps that build on each other: a rod added to a new joint is taken out
// before that joint, and on a redo the joint comes first again.
void TLinkageEditor::run(TEditRecord& Record, bool Back) {
    sync();
    if (Back)
        for (auto it = Record.Steps_.rbegin(); it != Record.Steps_.rend(); ++it) apply(*it);
    else
        for (TStep& s : Record.Steps_) apply(s);
    finish(Record);
}

void TLinkageEditor::Undo(TEditRecord& Record) { run(Record, true); }
void TLinkageEditor::Redo(TEditRecord& Record) { run(Record, false); }

// ---------------------------------------------------------------------------------------------------------
// Making records.

/// One edit being made: each step is done as it is added, then kept in the record.
class TLinkageEditor::TBuild {
public:
    TBuild(TLinkageEditor& Editor, std::string Text) : E_(Editor), L_(Editor.L_), R_(std::make_unique<TEditRecord>()) {
        R_->Text_ = std::move(Text);
    }

    // Applied before it is stored, so what goes into the record is the value from before the edit,
    // ready for an undo. The linkage changes at once, which is why the editing methods make their
    // refusals before they create a TBuild.
    void step(TStep S) {
        E_.apply(S);
        R_->Steps_.push_back(std::move(S));
    }
    void shape() { R_->Shape_ = true; }
    void mergeKey(std::string Key) { R_->MergeKey_ = std::move(Key); }

    /// A four-bar-stages linkage goes over to the general motion; its paths start again.
    void switchToGeneral() {
        if (L_.MotionType != TMotionType::FourBarStages) return;
        // The step exchanges both settings, so the bind policy is passed at its present value to
        // stay unchanged.
        step(TEditRecord::TMotionState{TMotionType::General, L_.BindPolicy});
        R_->Switched_ = true;
        shape();
        clearTraces();
    }

    /// Every recorded path starts again.
    void clearTraces() {
        // Several of the building methods call this within one edit; only the first call has to
        // walk the joints.
        if (TracesCleared_) return;
        TracesCleared_ = true;
        for (int i = 0; i < L_.Connections.Count(); ++i) clearTrace(*L_.Connections.Objects(i));
    }
    void clearTrace(const TConnection& C) {
        // A joint with no recorded path gets no step, which keeps records small.
        if (C.Trace.empty() && !C.TraceClosed) return;
        TEditRecord::TJointState s{C.Name, PartsOf(TJointPart::Path), {}};
        // Given the joint's present values, so that the exchange leaves these two as they are
        // while the path is replaced by an empty one.
        s.Value.LastPixel = C.LastPixel;
        s.Value.PrevPixel = C.PrevPixel;
        step(std::move(s));
    }

    // Adds a step only when something differs. The step exchanges place, kind and colour together,
    // so a caller changing one of them passes the joint's own values for the others.
    void setJoint(const TConnection& C, TFloatPoint Position, uint8_t Kind, TColor Color) {
        if (C.Position == Position && C.Kind == Kind && C.Color == Color) return;
        TEditRecord::TJointState s{C.Name, PartsOf(TJointPart::Place) | PartsOf(TJointPart::Props), {}};
        s.Value.Position = Position;
        s.Value.Kind = Kind;
        s.Value.Color = Color;
        step(std::move(s));
    }

    static TRodValue valueOf(const TRod& Rod) { return Rod.Value(); }
    /// V's drawn ends on its first and last (a guide's: second) joints, its angle and length from them.
    void follow(TRodValue& V) const {
        // Also protects lastEnd, which needs at least one name.
        if (V.Connections.empty()) return;
        // A name with no joint behind it leaves that drawn end where it was.
        if (const TConnection* first = L_.FindConnection(V.Connections.front().view())) V.P1 = first->Position;
        if (const TConnection* last = L_.FindConnection(V.Connections[lastEnd(V.Connections, V.Drive.Kind)].view()))
            V.P2 = last->Position;
        V.Angle = SegmentAngle(V.P1, V.P2);
        V.Length = PointDistance(V.P1, V.P2);
    }
    // Adds no step for an equal value. An edit that turns out to change nothing thus ends with an
    // empty record, which done does not hand out.
    void setRod(TRod& Rod, TRodValue V) {
        if (Rod.Value() == V) return;
        step(TEditRecord::TRodState{&Rod, std::move(V)});
    }

    /// C goes to P alone; the rods that name it follow, Exact (when it is one of them) with the length
    /// Length instead of the distance worked out.
    void moveJoint(const TConnection& C, TFloatPoint P, const TRod* Exact = nullptr, extended Length = 0) {
        shape();
        clearTraces();
        setJoint(C, P, C.Kind, C.Color);
        for (TRod* rod : E_.rodsNaming(C.Name)) {
            TRodValue v = valueOf(*rod);
            follow(v);
            // Keeps the length exactly as it was asked for: the distance worked out from the moved
            // points can differ in the last digits.
            if (rod == Exact) v.Length = Length;
            setRod(*rod, std::move(v));
        }
    }

    /// A new rod through the joints A and B, named and coloured as new rods are.
    std::unique_ptr<TRod> newRod(const TConnection& A, const TConnection& B) {
        uint64_t n = 1;
        E_.RodNumbers_.First(n);
        auto rod = std::make_unique<TRod>();
        rod->Name = "R" + std::to_string(n);
        rod->P1 = A.Position;
        rod->P2 = B.Position;
        rod->Angle = SegmentAngle(rod->P1, rod->P2);
        rod->Length = PointDistance(rod->P1, rod->P2);
        // The colours go round with the number: R1 has the palette's first, and the number after
        // the palette's size starts over.
        rod->Color = kRodPalette[(n - 1) % kRodPalette.size()];
        rod->Connections = {A.Name, B.Name};
        rod->Force->Kind = DriveKind::None;
        rod->Width = kNewRodWidth;
        return rod;
    }
    void addRod(std::unique_ptr<TRod> Rod) {
        shape();
        clearTraces();
        // The name and the pointer are read before the rod is moved into the step. The index is
        // the present number of rods, which puts the new one last.
        Result_.Rod = Rod->Name;
        const TRod* r = Rod.get();
        step(TEditRecord::TRodPresence{L_.Rods.size(), r, std::move(Rod)});
    }
    /// A new joint, named the first free name (the caller made sure that there is one); returns it.
    const TConnection& addJoint(bool Fixed, TFloatPoint At, bool Traced = false) {
        shape();
        uint64_t n = 0;
        E_.JointNumbers_.First(n);
        auto c = std::make_unique<TConnection>();
        c->Name = jointNameOf(n);
        c->Position = At;
        // Fixed wins over Traced when both are set.
        c->Kind = Fixed ? JointKind::Fixed : Traced ? JointKind::Traced : JointKind::Moving;
        c->Color = Fixed ? kNewFixedJointColor : kNewMovingJointColor;
        c->ClearTrace();
        Result_.Joint = c->Name;
        const std::string name = c->Name;
        step(TEditRecord::TJointPresence{name, std::move(c)});
        // The joint was given to the step, so it is looked up in the linkage by its name instead
        // of being used through c.
        return *L_.FindConnection(name);
    }

    /// Takes the rods out, each from where it is, the last first: each one's place stays what it was
    /// when it is put back.
    void deleteRods(const std::vector<TRod*>& Rods) {
        std::vector<std::pair<size_t, TRod*>> places;
        // Collects the places in rising order and stops once as many rods are found as were asked
        // for.
        for (size_t i = 0; i < L_.Rods.size() && places.size() < Rods.size(); ++i)
            if (std::find(Rods.begin(), Rods.end(), L_.Rods[i].get()) != Rods.end())
                places.emplace_back(i, L_.Rods[i].get());
        // With rods at 2 and 5, taking 5 first leaves 2 where it is. An undo puts back 2 and then
        // 5, so both indexes are right again.
        for (auto it = places.rbegin(); it != places.rend(); ++it)
            step(TEditRecord::TRodPresence{it->first, it->second, nullptr});
    }
    /// Takes the joint out: its name leaves every rod, and a rod left with fewer than two joints goes.
    void deleteJoint(const std::string& Name) {
        std::vector<TRod*> gone;
        for (TRod* rod : E_.rodsNaming(Name)) {
            TRodValue v = valueOf(*rod);
            std::erase_if(v.Connections, [&](const TShortName& n) { return sameName(n.view(), Name); });
            // The shortened list is dropped here: such a rod goes out with its full list, so an
            // undo brings it back whole. With B1 deleted, a rod A1, B1, C1 stays as A1, C1, while
            // a rod A1, B1 goes.
            if (v.Connections.size() < 2) {
                gone.push_back(rod);
                continue;
            }
            // When the first or last joint has gone, the drawn end moves to the joint that took
            // its position in the list.
            follow(v);
            setRod(*rod, std::move(v));
        }
        deleteRods(gone);
        // The joint goes after the rods, so an undo brings it back before the rods name it again.
        step(TEditRecord::TJointPresence{Name, nullptr});
    }

    /// The loads on the joint (Force) or rod (Torque) named Old name New: they follow a rename.
    void retargetLoads(TLoadKind Kind, std::string_view Old, std::string_view New) {
        TMechanics m = L_.Mechanics;
        bool changed = false;
        for (TLoad& load : m.Loads)
            if (load.Kind == Kind && CompareText(load.Target, Old) == 0) {
                load.Target = New;
                changed = true;
            }
        if (changed) step(TEditRecord::TMechanicsState{std::move(m)});
    }
    /// The loads on joints and rods that are no more go with them.
    void dropLoadsOnMissing() {
        TMechanics m = L_.Mechanics;
        const auto missing = [&](const TLoad& Load) {
            if (Load.Kind == TLoadKind::Force) return L_.FindConnection(Load.Target) == nullptr;
            return std::none_of(L_.Rods.begin(), L_.Rods.end(),
                                [&](const auto& R) { return CompareText(R->Name, Load.Target) == 0; });
        };
        const auto end = std::remove_if(m.Loads.begin(), m.Loads.end(), missing);
        if (end == m.Loads.end()) return;
        m.Loads.erase(end, m.Loads.end());
        step(TEditRecord::TMechanicsState{std::move(m)});
    }

    // Ends the edit and hands its result over; the builder must not be used after it.
    // Result_.Record stays null when no step was added, which is how callers see that nothing
    // changed.
    TEditResult done() {
        E_.finish(*R_);
        // Read before the record is moved away on the next line.
        Result_.SwitchedToGeneral = R_->Switched_;
        if (!R_->Steps_.empty()) Result_.Record = std::move(R_);
        return std::move(Result_);
    }

private:
    TLinkageEditor& E_;
    TLinkage& L_;
    std::unique_ptr<TEditRecord> R_;
    TEditResult Result_;
    bool TracesCleared_ = false;
};

namespace {
TEditResult refused(std::string Why) {
    TEditResult r;
    r.Refusal = std::move(Why);
    return r;
}
// Neither a refusal nor a record: the request was valid but there was nothing to do.
TEditResult unchanged() { return {}; }
}  // namespace

// The common start of the edits, with RecordGesture as the exception. It refuses while a drag or
// an open edit is under way, and then syncs the index, on which the checks that follow rely. An
// empty string means go on.
std::string TLinkageEditor::begin() {
    if (L_.Edit || L_.Dragged) return "Let go of the joint being dragged first";
    sync();
    return {};
}

namespace {
std::string noRod(size_t Index) { return "There is no rod " + std::to_string(Index); }
}  // namespace

TEditResult TLinkageEditor::AddJoint(bool Fixed, TFloatPoint At) {
    if (std::string why = begin(); !why.empty()) return refused(why);
    if (!finitePoint(At)) return refused("A joint's place must be a finite point");
    uint64_t n;
    // Checked here because addJoint relies on a free name. Nothing changes the pool in between, so
    // the name in the record's text is the one that addJoint picks.
    if (!JointNumbers_.First(n)) return refused(kNoJointName);
    TBuild build(*this, std::string("Add ") + (Fixed ? "fixed" : "moving") + " joint " + jointNameOf(n));
    build.switchToGeneral();
    build.addJoint(Fixed, At);
    return build.done();
}

namespace {
// Why the joint cannot be named by a rod; empty when it can.
std::string rodCannotName(const TConnection& C) {
    if (C.Name.size() > kMaxJointName)
        return quoted(C.Name) + " is too long: a rod can name joints of at most 3 characters";
    return {};
}
}  // namespace

TEditResult TLinkageEditor::AddRod(std::string_view From, std::string_view To) {
    if (std::string why = begin(); !why.empty()) return refused(why);
    const TConnection* a = L_.FindConnection(From);
    if (!a) return refused(noJoint(From));
    const TConnection* b = L_.FindConnection(To);
    if (!b) return refused(noJoint(To));
    // Compares the joints found, not the texts given, so two spellings that find the same joint
    // are refused too.
    if (a == b) return refused("A rod needs two different joints");
    for (const TConnection* c : {a, b})
        if (std::string why = rodCannotName(*c); !why.empty()) return refused(why);
    TBuild build(*this, "Add rod " + FreeRodName());
    build.switchToGeneral();
    build.addRod(build.newRod(*a, *b));
    return build.done();
}

TEditResult TLinkageEditor::AddRodToNewJoint(std::string_view From, TFloatPoint At) {
    if (std::string why = begin(); !why.empty()) return refused(why);
    const TConnection* a = L_.FindConnection(From);
    if (!a) return refused(noJoint(From));
    if (std::string why = rodCannotName(*a); !why.empty()) return refused(why);
    if (!finitePoint(At)) return refused("A joint's place must be a finite point");
    uint64_t n;
    if (!JointNumbers_.First(n)) return refused(kNoJointName);
    // Keeps the name rather than the pointer across the insertion of the new joint; the first
    // joint is then looked up again.
    const std::string from = a->Name;
    TBuild build(*this, "Add " + FreeRodName() + " to new joint " + jointNameOf(n));
    build.switchToGeneral();
    // The joint comes before the rod that names it, and an undo therefore removes them the other
    // way round.
    const TConnection& joint = build.addJoint(false, At);
    build.addRod(build.newRod(*L_.FindConnection(from), joint));
    return build.done();
}

// Puts a new traced joint into the rod's list. At is used as it is given: it is not moved onto the
// rod's line.
TEditResult TLinkageEditor::AddPointOnRod(size_t Rod, TFloatPoint At) {
    if (std::string why = begin(); !why.empty()) return refused(why);
    if (Rod >= L_.Rods.size()) return refused(noRod(Rod));
    if (!finitePoint(At)) return refused("A joint's place must be a finite point");
    TRod& rod = *L_.Rods[Rod];
    if (rod.Force->Kind == DriveKind::Guide) return refused("A joint on a guide slides along it: it is no point of it");
    if (rod.Connections.size() < 2) return refused("A rod needs at least two joints");
    uint64_t n;
    if (!JointNumbers_.First(n)) return refused(kNoJointName);
    TBuild build(*this, "Add point " + jointNameOf(n) + " on " + rod.Name);
    build.switchToGeneral();
    build.clearTraces();
    const TConnection& joint = build.addJoint(false, At, true);
    // Before the rod's last name: its first and last joints, which its line and drawn ends follow, stay.
    TRodValue v = TBuild::valueOf(rod);
    // For a rod A1, B1 and a new J1 the list becomes A1, J1, B1. The check for two joints above
    // makes end() - 1 a valid place.
    v.Connections.insert(v.Connections.end() - 1, TShortName(joint.Name));
    build.follow(v);
    build.setRod(rod, std::move(v));
    return build.done();
}

TEditResult TLinkageEditor::SetRodKind(size_t Rod, TRodKind Kind) {
    if (std::string why = begin(); !why.empty()) return refused(why);
    if (Rod >= L_.Rods.size()) return refused(noRod(Rod));
    TRod& rod = *L_.Rods[Rod];
    // Compares kinds, so asking for a crank on a crank keeps its step instead of setting it back
    // to 1.
    if (RodKindOf(rod) == Kind) return unchanged();
    TBuild build(*this, "Make " + rod.Name + " a " +
                            (Kind == TRodKind::Plain ? std::string("plain rod") : std::string(RodKindName(Kind))));
    build.switchToGeneral();
    build.shape();
    build.clearTraces();
    TRodValue v = TBuild::valueOf(rod);
    // A rod made a crank turns a degree a step until its properties say otherwise.
    v.Drive.Kind = Kind == TRodKind::Crank   ? DriveKind::Crank
                   : Kind == TRodKind::Guide ? DriveKind::Guide
                                             : DriveKind::None;
    // Rods that are no cranks get 0, so a step left from an earlier time as a crank does not
    // linger.
    v.Drive.StepDegrees = Kind == TRodKind::Crank ? 1 : 0;
    v.Drive.Magnitude = Kind == TRodKind::Crank ? 1 : 0;
    // Needed because the kind decides which joint the far end follows: a rod A1, B1, C1 made a
    // guide has its end moved from C1 to B1.
    build.follow(v);
    build.setRod(rod, std::move(v));
    return build.done();
}

// Reverses the list of joints, so the first joint becomes the last: A1, B1, C1 turns into C1, B1,
// A1, and follow swaps the drawn ends and works out the angle again.
TEditResult TLinkageEditor::TurnRod(size_t Rod) {
    if (std::string why = begin(); !why.empty()) return refused(why);
    if (Rod >= L_.Rods.size()) return refused(noRod(Rod));
    TRod& rod = *L_.Rods[Rod];
    TRodValue v = TBuild::valueOf(rod);
    std::reverse(v.Connections.begin(), v.Connections.end());
    // A list that reads the same both ways, such as one with a single name, has nothing to turn.
    if (v.Connections == rod.Connections) return unchanged();
    TBuild build(*this, "Turn " + rod.Name + " about the other end");
    build.shape();
    build.clearTraces();
    build.follow(v);
    build.setRod(rod, std::move(v));
    return build.done();
}

TEditResult TLinkageEditor::SetRodProperties(size_t Rod, const TRodProperties& Properties) {
    if (std::string why = begin(); !why.empty()) return refused(why);
    if (Rod >= L_.Rods.size()) return refused(noRod(Rod));
    TRod& rod = *L_.Rods[Rod];
    // The name is checked only when it differs, so a rod whose present name breaks the rules can
    // still have its other properties changed.
    if (Properties.Name != rod.Name) {
        if (std::string why = nameProblem(Properties.Name, "rod"); !why.empty()) return refused(why);
        if (rodNameUsed(Properties.Name, &rod))
            return refused(quoted(Properties.Name) + " is already the name of a rod");
    }
    if (Properties.Color > 0xFFFFFF) return refused("A colour is a value from #000000 to #FFFFFF");
    if (Properties.Width < kMinRodWidth || Properties.Width > kMaxRodWidth)
        return refused("A width is a whole number of pixels from 1 to 100");
    const bool crank = RodKindOf(rod) == TRodKind::Crank;
    if (crank && std::abs(Properties.StepDegrees) > kMaxStepDegrees)
        return refused("A step is a whole number of degrees from -360 to 360");
    TRodValue v = TBuild::valueOf(rod);
    v.Name = Properties.Name;
    v.Color = Properties.Color;
    v.Width = Properties.Width;
    // The step in Properties is ignored unless the rod is a crank.
    const bool step = crank && v.Drive.StepDegrees != Properties.StepDegrees;
    if (step) v.Drive.StepDegrees = Properties.StepDegrees;
    TBuild build(*this, "Properties of " + rod.Name);
    // Of these properties only the step affects the motion, so a new name, colour or width leaves
    // the recorded paths alone.
    if (step) {
        build.shape();
        build.clearTraces();
    }
    build.setRod(rod, std::move(v));
    return build.done();
}

TEditResult TLinkageEditor::DeleteJoint(std::string_view Name) { return Delete({std::string(Name)}, {}); }

TEditResult TLinkageEditor::DeleteRod(size_t Rod) { return Delete({}, {Rod}); }

// Deletes any mix of joints and rods as one edit. All names and indexes are checked first, so one
// bad entry refuses the whole request with nothing deleted; repeated entries count once.
TEditResult TLinkageEditor::Delete(const std::vector<std::string>& Joints, const std::vector<size_t>& Rods) {
    if (std::string why = begin(); !why.empty()) return refused(why);
    std::vector<std::string> joints;
    for (const std::string& name : Joints) {
        const TConnection* c = L_.FindConnection(name);
        if (!c) return refused(noJoint(name));
        if (std::find(joints.begin(), joints.end(), c->Name) == joints.end()) joints.push_back(c->Name);
    }
    std::vector<TRod*> rods;
    for (const size_t r : Rods) {
        if (r >= L_.Rods.size()) return refused(noRod(r));
        // Indexes are turned into pointers before anything is deleted, because taking out one rod
        // shifts those after it.
        if (std::find(rods.begin(), rods.end(), L_.Rods[r].get()) == rods.end()) rods.push_back(L_.Rods[r].get());
    }
    if (joints.empty() && rods.empty()) return unchanged();
    // Counts what was asked for, not the rods that go because a joint does.
    const size_t count = joints.size() + rods.size();
    std::string text = "Delete ";
    if (count == 1)
        text += joints.empty() ? "rod " + rods[0]->Name : "joint " + joints[0];
    else
        text += std::to_string(count) + " joints and rods";
    TBuild build(*this, text);
    build.switchToGeneral();
    build.shape();
    build.clearTraces();
    // Rods go first, so that deleteJoint does not make steps for rods that are to be deleted
    // anyway.
    for (TRod* rod : rods) build.deleteRods({rod});
    for (const std::string& name : joints) build.deleteJoint(name);
    // Comes last, when it is settled which joints and rods remain.
    build.dropLoadsOnMissing();
    return build.done();
}

TEditResult TLinkageEditor::MoveJoint(std::string_view Name, TFloatPoint To) {
    if (std::string why = begin(); !why.empty()) return refused(why);
    const TConnection* c = L_.FindConnection(Name);
    if (!c) return refused(noJoint(Name));
    if (!finitePoint(To)) return refused("A joint's place must be a finite point");
    if (c->Position == To) return unchanged();
    TBuild build(*this, "Move joint " + c->Name);
    // Successive moves of one joint share this key, so MergeWith can make them a single undo; the
    // joint's name keeps moves of different joints apart.
    build.mergeKey("move " + c->Name);
    build.moveJoint(*c, To);
    return build.done();
}

// Wraps a finished drag in a record. It goes through neither begin nor finish, because it changes
// nothing in the linkage itself. An absent or empty edit gives no record.
TEditResult TLinkageEditor::RecordGesture(std::unique_ptr<TLinkageEdit> Edit, std::string Text) {
    if (!Edit || Edit->Empty()) return unchanged();
    // The gesture is done already: the record starts as done, and the index stays as it is (a gesture moves
    // joints and rods and sets a joint's looks, never a name).
    auto record = std::make_unique<TEditRecord>();
    record->Text_ = !Text.empty() ? std::move(Text) : Edit->ChangesProps() ? "Connection properties" : "Drag";
    // A general linkage's gesture gives the rods on a dragged joint their new lengths: its shape changes as
    // an edit of the editor changes it, and closing asks about it as about those. The four-bar stages'
    // gestures change only where the joints stand and how they look.
    record->AsksToSave_ = L_.MotionType == TMotionType::General;
    // False says that the gesture is in effect, so the first application undoes it.
    record->Steps_.push_back(TEditRecord::TGesture{std::move(Edit), false});
    TEditResult result;
    result.Record = std::move(record);
    return result;
}

TEditResult TLinkageEditor::RenameJoint(std::string_view Name, std::string_view NewName) {
    if (std::string why = begin(); !why.empty()) return refused(why);
    const TConnection* c = L_.FindConnection(Name);
    if (!c) return refused(noJoint(Name));
    if (c->Name == NewName) return unchanged();
    if (std::string why = jointNameProblem(NewName); !why.empty()) return refused(why);
    const TConnection* other = L_.FindConnection(NewName);
    // Finding the joint itself is allowed: that is a change of letter case.
    if (other && other != c) return refused(quoted(NewName) + " is already the name of a joint");
    // Copies, because the rename changes the joint's own name while the old one is still needed
    // for the rods and loads.
    const std::string old = c->Name, name(NewName);
    const std::vector<TRod*> rods = rodsNaming(old);
    // A rod may list a name that no joint has. If that is the new name, the rename would leave the
    // rod naming one joint twice, so it is refused. A change of case alone would match the old
    // name itself and skips this test.
    if (!sameName(old, name))
        for (const TRod* rod : rods)
            for (const TShortName& n : rod->Connections)
                if (sameName(n.view(), name)) return refused(quoted(rod->Name) + " names " + quoted(name) + " already");
    TBuild build(*this, "Rename joint " + old + " to " + name);
    build.step(TEditRecord::TJointRename{old, name});
    for (TRod* rod : rods) {
        TRodValue v = TBuild::valueOf(*rod);
        for (TShortName& n : v.Connections)
            if (sameName(n.view(), old)) n = name;
        build.setRod(*rod, std::move(v));
    }
    build.retargetLoads(TLoadKind::Force, old, name);
    return build.done();
}

// Making a joint moving gives the plain moving kind. Asking that of a traced joint changes
// nothing, since it is not fixed already.
TEditResult TLinkageEditor::SetJointFixed(std::string_view Name, bool Fixed) {
    if (std::string why = begin(); !why.empty()) return refused(why);
    const TConnection* c = L_.FindConnection(Name);
    if (!c) return refused(noJoint(Name));
    if (Fixed == (c->Kind == JointKind::Fixed)) return unchanged();
    TBuild build(*this, std::string("Make joint ") + c->Name + (Fixed ? " fixed" : " moving"));
    build.shape();
    build.clearTraces();
    build.setJoint(*c, c->Position, Fixed ? JointKind::Fixed : JointKind::Moving, c->Color);
    return build.done();
}

TEditResult TLinkageEditor::SetJointTraced(std::string_view Name, bool Traced) {
    if (std::string why = begin(); !why.empty()) return refused(why);
    const TConnection* c = L_.FindConnection(Name);
    if (!c) return refused(noJoint(Name));
    if (c->Kind == JointKind::Fixed) {
        if (Traced) return refused("A fixed joint is not traced");
        return unchanged();
    }
    if (Traced == (c->Kind == JointKind::Traced)) return unchanged();
    TBuild build(*this, std::string(Traced ? "Trace joint " : "Stop tracing joint ") + c->Name);
    build.shape();
    // Tracing does not alter the motion, so only this joint's path starts again and the others are
    // kept.
    build.clearTrace(*c);
    build.setJoint(*c, c->Position, Traced ? JointKind::Traced : JointKind::Moving, c->Color);
    return build.done();
}

// Has no test for an equal colour: setJoint then adds no step and the result carries no record.
TEditResult TLinkageEditor::SetJointColor(std::string_view Name, TColor Color) {
    if (std::string why = begin(); !why.empty()) return refused(why);
    const TConnection* c = L_.FindConnection(Name);
    if (!c) return refused(noJoint(Name));
    if (Color > 0xFFFFFF) return refused("A colour is a value from #000000 to #FFFFFF");
    TBuild build(*this, "Colour of joint " + c->Name);
    build.setJoint(*c, c->Position, c->Kind, Color);
    return build.done();
}

TEditResult TLinkageEditor::RenameRod(size_t Rod, std::string_view NewName) {
    if (std::string why = begin(); !why.empty()) return refused(why);
    if (Rod >= L_.Rods.size()) return refused(noRod(Rod));
    TRod& rod = *L_.Rods[Rod];
    if (rod.Name == NewName) return unchanged();
    if (std::string why = nameProblem(NewName, "rod"); !why.empty()) return refused(why);
    if (rodNameUsed(NewName, &rod)) return refused(quoted(NewName) + " is already the name of a rod");
    // Kept for the loads, as setRod changes the rod's name before they are searched.
    const std::string old = rod.Name;
    TBuild build(*this, "Rename rod " + rod.Name + " to " + std::string(NewName));
    TRodValue v = TBuild::valueOf(rod);
    v.Name = NewName;
    build.setRod(rod, std::move(v));
    build.retargetLoads(TLoadKind::Torque, old, NewName);
    return build.done();
}

// Replaces the rod's joints by a list such as "J1, B2". Spaces round a name are ignored; an empty
// place, as in "J1,,B2" or after a trailing comma, is refused. The first and last names become the
// rod's ends.
TEditResult TLinkageEditor::SetRodJoints(size_t Rod, std::string_view List) {
    if (std::string why = begin(); !why.empty()) return refused(why);
    if (Rod >= L_.Rods.size()) return refused(noRod(Rod));
    TRod& rod = *L_.Rods[Rod];
    std::vector<TShortName> names;
    std::vector<const TConnection*> joints;
    // A blank text skips the loop and gets the refusal for too few joints rather than the one for
    // a missing name.
    if (!trimmed(List).empty()) {
        size_t start = 0;
        while (true) {
            const size_t comma = List.find(',', start);
            const std::string_view item =
                trimmed(List.substr(start, comma == std::string_view::npos ? comma : comma - start));
            if (item.empty()) return refused("A joint's name is missing in " + quoted(List));
            const TConnection* c = L_.FindConnection(item);
            if (!c) return refused(noJoint(item));
            if (std::string why = rodCannotName(*c); !why.empty()) return refused(why);
            if (std::find(joints.begin(), joints.end(), c) != joints.end())
                return refused(quoted(c->Name) + " is named twice");
            joints.push_back(c);
            // Stores the name as the joint has it, not as it was typed.
            names.emplace_back(c->Name);
            if (comma == std::string_view::npos) break;
            start = comma + 1;
        }
    }
    if (names.size() < 2) return refused("A rod needs at least two joints");
    // The same names in another order are a change, because the order decides the ends.
    if (names == rod.Connections) return unchanged();
    TBuild build(*this, "Joints of " + rod.Name);
    build.shape();
    build.clearTraces();
    TRodValue v = TBuild::valueOf(rod);
    v.Connections = std::move(names);
    build.follow(v);
    build.setRod(rod, std::move(v));
    return build.done();
}

TEditResult TLinkageEditor::SetRodStep(size_t Rod, int32_t StepDegrees) {
    if (std::string why = begin(); !why.empty()) return refused(why);
    if (Rod >= L_.Rods.size()) return refused(noRod(Rod));
    TRod& rod = *L_.Rods[Rod];
    if (RodKindOf(rod) != TRodKind::Crank) return refused("Only a crank has a step");
    if (std::abs(StepDegrees) > kMaxStepDegrees) return refused("A step is a whole number of degrees from -360 to 360");
    if (rod.Force->StepDegrees == StepDegrees) return unchanged();
    TBuild build(*this, "Step of " + rod.Name);
    build.shape();
    build.clearTraces();
    TRodValue v = TBuild::valueOf(rod);
    v.Drive.StepDegrees = StepDegrees;
    build.setRod(rod, std::move(v));
    return build.done();
}

TEditResult TLinkageEditor::SetRodLength(size_t Rod, extended Length) {
    if (std::string why = begin(); !why.empty()) return refused(why);
    if (Rod >= L_.Rods.size()) return refused(noRod(Rod));
    TRod& rod = *L_.Rods[Rod];
    if (!HasLength(rod))
        return refused(quoted(rod.Name) + " has no length: only a crank or a rod of two joints has one");
    if (!(std::isfinite(Length) && Length > 0)) return refused("A length must be more than 0");
    const TConnection* first = L_.FindConnection(rod.Connections.front().view());
    if (!first) return refused(noJoint(rod.Connections.front().view()));
    const TConnection* last = L_.FindConnection(rod.Connections.back().view());
    if (!last) return refused(noJoint(rod.Connections.back().view()));
    if (first == last) return refused(quoted(rod.Name) + " has the same joint at both ends");
    // The last joint moves along the rod, or the first when the last is fixed.
    const TConnection* moving = last->Kind != JointKind::Fixed    ? last
                                : first->Kind != JointKind::Fixed ? first
                                                                  : nullptr;
    if (!moving) return refused("Both ends of " + quoted(rod.Name) + " are fixed");
    const TConnection* from = moving == last ? first : last;
    const extended dx = moving->Position.X - from->Position.X, dy = moving->Position.Y - from->Position.Y;
    const extended d = std::sqrt(dx * dx + dy * dy);
    // Joints on one spot: the rod points down the screen, as SegmentAngle has it.
    const TFloatPoint to = d > 0
                               ? TFloatPoint{from->Position.X + Length * (dx / d), from->Position.Y + Length * (dy / d)}
                               : TFloatPoint{from->Position.X, from->Position.Y + Length};
    // A finite length can still push the coordinates out of range, so the result is tested as
    // well.
    if (!finitePoint(to)) return refused("A length of " + quoted(ExactText(Length)) + " is out of range");
    // Both must agree: the joint may stand in the right place while the rod's stored length
    // differs slightly from the one asked for.
    if (to == moving->Position && rod.Length == Length) return unchanged();
    TBuild build(*this, "Length of " + rod.Name);
    build.moveJoint(*moving, to, &rod, Length);
    return build.done();
}

TEditResult TLinkageEditor::SetRodColor(size_t Rod, TColor Color) {
    if (std::string why = begin(); !why.empty()) return refused(why);
    if (Rod >= L_.Rods.size()) return refused(noRod(Rod));
    if (Color > 0xFFFFFF) return refused("A colour is a value from #000000 to #FFFFFF");
    TRod& rod = *L_.Rods[Rod];
    TBuild build(*this, "Colour of " + rod.Name);
    TRodValue v = TBuild::valueOf(rod);
    v.Color = Color;
    build.setRod(rod, std::move(v));
    return build.done();
}

TEditResult TLinkageEditor::SetRodWidth(size_t Rod, int32_t Width) {
    if (std::string why = begin(); !why.empty()) return refused(why);
    if (Rod >= L_.Rods.size()) return refused(noRod(Rod));
    if (Width < kMinRodWidth || Width > kMaxRodWidth)
        return refused("A width is a whole number of pixels from 1 to 100");
    TRod& rod = *L_.Rods[Rod];
    TBuild build(*this, "Width of " + rod.Name);
    TRodValue v = TBuild::valueOf(rod);
    v.Width = Width;
    build.setRod(rod, std::move(v));
    return build.done();
}

TEditResult TLinkageEditor::SetMotionType(TMotionType Type) {
    if (std::string why = begin(); !why.empty()) return refused(why);
    // An enum can carry a number outside its named values, so it is checked against the table of
    // names.
    if (static_cast<size_t>(Type) >= kMotionTypeNames.size()) return refused("No such motion type");
    if (L_.MotionType == Type) return unchanged();
    TBuild build(*this, Type == TMotionType::General ? "General linkage" : "Four-bar stages");
    build.shape();
    build.clearTraces();
    build.step(TEditRecord::TMotionState{Type, L_.BindPolicy});
    return build.done();
}

// Sets neither the shape flag nor clears any path: what has been recorded stays.
TEditResult TLinkageEditor::SetBindPolicy(TBindPolicy Policy) {
    if (std::string why = begin(); !why.empty()) return refused(why);
    if (static_cast<size_t>(Policy) >= kBindPolicyNames.size()) return refused("No such bind policy");
    if (L_.BindPolicy == Policy) return unchanged();
    TBuild build(*this, "When rods bind: " + std::string(BindPolicyName(Policy)));
    build.step(TEditRecord::TMotionState{L_.MotionType, Policy});
    return build.done();
}

namespace {
// A problem of the mechanics' words ("a mass of -1 kg is below 0") as a refusal.
std::string sentence(std::string Problem) {
    if (!Problem.empty() && Problem[0] >= 'a' && Problem[0] <= 'z') Problem[0] = static_cast<char>(Problem[0] - 32);
    return Problem;
}
}  // namespace

TEditResult TLinkageEditor::SetRodMass(size_t Rod, extended Mass) {
    if (std::string why = begin(); !why.empty()) return refused(why);
    if (Rod >= L_.Rods.size()) return refused(noRod(Rod));
    if (std::string why = MassProblem(Mass); !why.empty()) return refused(sentence(why));
    TRod& rod = *L_.Rods[Rod];
    if (rod.Mechanics.Mass == Mass) return unchanged();
    TBuild build(*this, "Mass of " + rod.Name);
    // The step exchanges all of the rod's mechanics, so the rest is copied and only the mass
    // replaced.
    TRodMechanics v = rod.Mechanics;
    v.Mass = Mass;
    build.step(TEditRecord::TRodMassState{&rod, v});
    return build.done();
}

// No value means that the rod goes back to having no centre of its own. A given centre is handed
// to SetCentre together with the rod's drawn ends.
TEditResult TLinkageEditor::SetRodCentre(size_t Rod, std::optional<TFloatPoint> Centre) {
    if (std::string why = begin(); !why.empty()) return refused(why);
    if (Rod >= L_.Rods.size()) return refused(noRod(Rod));
    if (Centre && !finitePoint(*Centre)) return refused("A centre of mass must be a finite point");
    TRod& rod = *L_.Rods[Rod];
    TRodMechanics v = rod.Mechanics;
    if (Centre) {
        // Compares where the stored centre lies for the rod's present ends, in the same terms as
        // the point given.
        if (v.HasCentre && v.CentreAt(rod.P1, rod.P2) == *Centre) return unchanged();
        v.SetCentre(*Centre, rod.P1, rod.P2);
    } else {
        if (!v.HasCentre) return unchanged();
        v.HasCentre = false;
    }
    TBuild build(*this, "Centre of mass of " + rod.Name);
    build.step(TEditRecord::TRodMassState{&rod, v});
    return build.done();
}

TEditResult TLinkageEditor::SetRodInertia(size_t Rod, std::optional<extended> Inertia) {
    if (std::string why = begin(); !why.empty()) return refused(why);
    if (Rod >= L_.Rods.size()) return refused(noRod(Rod));
    if (Inertia)
        if (std::string why = InertiaProblem(*Inertia); !why.empty()) return refused(sentence(why));
    TRod& rod = *L_.Rods[Rod];
    TRodMechanics v = rod.Mechanics;
    // A given value is unchanged when the same one is set already, and no value when none is set.
    // An inertia of 0 is a set value and differs from having none.
    if (Inertia ? v.HasInertia && v.Inertia == *Inertia : !v.HasInertia) return unchanged();
    v.HasInertia = Inertia.has_value();
    v.Inertia = Inertia.value_or(0);
    TBuild build(*this, "Inertia of " + rod.Name);
    build.step(TEditRecord::TRodMassState{&rod, v});
    return build.done();
}

// Replaces units, gravity, speed and loads in one step. Every load is checked before that: a force
// needs an existing joint and a torque an existing rod, so one bad load refuses them all.
TEditResult TLinkageEditor::SetMechanics(const TMechanics& Mechanics, std::string Text) {
    if (std::string why = begin(); !why.empty()) return refused(why);
    if (static_cast<size_t>(Mechanics.LengthUnit) >= kLengthUnitNames.size()) return refused("No such length unit");
    if (std::string why = ModelUnitProblem(Mechanics.ModelUnit); !why.empty()) return refused(sentence(why));
    if (!finitePoint(Mechanics.Gravity)) return refused("Gravity must be finite");
    if (std::string why = FiniteProblem(Mechanics.Rpm); !why.empty()) return refused(sentence(why));
    for (const TLoad& load : Mechanics.Loads) {
        if (load.Kind == TLoadKind::Force) {
            if (!L_.FindConnection(load.Target)) return refused(noJoint(load.Target));
            if (!finitePoint(load.Force)) return refused("A load's force must be finite");
        } else {
            if (std::none_of(L_.Rods.begin(), L_.Rods.end(),
                             [&](const auto& R) { return CompareText(R->Name, load.Target) == 0; }))
                return refused("No rod is named " + quoted(load.Target));
            if (std::string why = FiniteProblem(load.Torque); !why.empty()) return refused(sentence(why));
        }
    }
    const TMechanics& now = L_.Mechanics;
    // Compares the loads in their order, so the same loads listed differently count as a change.
    if (now.LengthUnit == Mechanics.LengthUnit && now.ModelUnit == Mechanics.ModelUnit &&
        now.Gravity == Mechanics.Gravity && now.Rpm == Mechanics.Rpm && now.Loads == Mechanics.Loads)
        return unchanged();
    TBuild build(*this, std::move(Text));
    build.step(TEditRecord::TMechanicsState{Mechanics});
    return build.done();
}
