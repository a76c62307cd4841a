/*
 * Records, trims, merges and replays the changes of an edit. The Note calls store the values
 * before the edit and Finish reads those after it, so merging, Undo and Redo need a finished
 * record. Copying and comparing joint parts all go through eachField, which keeps them to the same
 * fields. A finished record finds joints by name and rods by index. SwapContent and TakeContent
 * work on the whole content instead and use no record.
 */
#include "linkage/LinkageUndo.h"

#include <algorithm>
#include <utility>

void TLinkageEdit::NotePosition(const TConnection& C) { note(C, TPart::Position); }
void TLinkageEdit::NoteTrace(const TConnection& C) { note(C, TPart::Trace); }
void TLinkageEdit::NoteProps(const TConnection& C) { note(C, TPart::Props); }

void TLinkageEdit::note(const TConnection& C, TPart Part) {
    // The insert fails for a part noted before, so the earliest value stays: a joint noted at 1,
    // then at 2 and 3, keeps 1.
    if (!Noted_[static_cast<int>(Part)].insert(&C).second) return;
    TJointChange change{C.Name, &C, Part, {}, {}};
    take(C, Part, change.Before);
    Joints_.push_back(std::move(change));
}

void TLinkageEdit::NoteClearedTrace(TConnection& C) {
    // Checked before the points are moved, because a trace noted earlier already has its old value
    // in the record. The joint's trace is then left as it is.
    if (Noted_[static_cast<int>(TPart::Trace)].count(&C)) return;
    std::vector<TPoint> points = std::move(C.Trace);
    C.Trace.clear();
    note(C, TPart::Trace);
    // The change that note has just appended is the last one. It was taken with the trace already
    // emptied, so it holds the flag and the last samples but no points until they are moved in
    // here.
    Joints_.back().Before.Trace = std::move(points);
}

void TLinkageEdit::NoteRod(int Index, const TRod& Rod) {
    // The index must go on meaning the same rod until Finish reads the value after the edit.
    if (!NotedRods_.insert(Index).second) return;
    Rods_.push_back({Index, take(Rod), {}});
}

// TJoint can be a TConnection or a TJointValue, since both name these fields alike. Which argument
// is const decides the side f may write to.
template <class TJoint, class TValue, class F>
bool TLinkageEdit::eachField(TJoint& C, TPart Part, TValue& Value, F f) {
    switch (Part) {
        case TPart::Position:
            return f(C.Position, Value.Position);
        case TPart::Trace:
            return f(C.Trace, Value.Trace) && f(C.LastPixel, Value.LastPixel) && f(C.PrevPixel, Value.PrevPixel) &&
                   f(C.TraceClosed, Value.TraceClosed);
        case TPart::Props:
            return f(C.Kind, Value.Kind) && f(C.Color, Value.Color);
    }
    return false;
}

void TLinkageEdit::take(const TConnection& C, TPart Part, TJointValue& Value) {
    eachField(C, Part, Value, [](const auto& c, auto& v) {
        v = c;
        // Returning true keeps the && chain in eachField going; false would leave the fields after
        // the first uncopied.
        return true;
    });
}

void TLinkageEdit::put(TConnection& C, TPart Part, const TJointValue& Value) {
    eachField(C, Part, Value, [](auto& c, const auto& v) {
        c = v;
        return true;
    });
}

bool TLinkageEdit::same(const TConnection& C, TPart Part, const TJointValue& Value) {
    return eachField(C, Part, Value, [](const auto& c, const auto& v) { return c == v; });
}

bool TLinkageEdit::same(TPart Part, const TJointValue& A, const TJointValue& B) {
    return eachField(A, Part, B, [](const auto& a, const auto& b) { return a == b; });
}

TLinkageEdit::TRodValue TLinkageEdit::take(const TRod& Rod) { return {Rod.P1, Rod.P2, Rod.Angle, Rod.Length}; }

void TLinkageEdit::Finish(const TLinkage& Linkage) {
    std::vector<TJointChange> joints;
    joints.reserve(Joints_.size());
    for (TJointChange& change : Joints_) {
        const TConnection* c = change.Joint;
        // From here on the change is matched by name alone, so it doesn't depend on the joint
        // staying at its address.
        change.Joint = nullptr;
        take(*c, change.Part, change.After);
        if (!same(*c, change.Part, change.Before)) joints.push_back(std::move(change));
    }
    Joints_ = std::move(joints);
    std::vector<TRodChange> rods;
    for (TRodChange& change : Rods_) {
        // A rod whose index is gone has no value after the edit, so its change is dropped.
        if (change.Index < 0 || static_cast<size_t>(change.Index) >= Linkage.Rods.size()) continue;
        change.After = take(*Linkage.Rods[change.Index]);
        if (!(change.After == change.Before)) rods.push_back(change);
    }
    Rods_ = std::move(rods);
    for (auto& noted : Noted_) noted = {};
    NotedRods_ = {};
}

void TLinkageEdit::MergeWith(TLinkageEdit& Later) {
    // A position going from 1 to 2 here and from 2 to 5 in Later becomes one change from 1 to 5. A
    // part that only Later has is taken over whole.
    for (TJointChange& change : Later.Joints_) {
        const auto it = std::find_if(Joints_.begin(), Joints_.end(), [&](const TJointChange& c) {
            return c.Part == change.Part && c.Name == change.Name;
        });
        if (it == Joints_.end())
            Joints_.push_back(std::move(change));
        else
            it->After = std::move(change.After);
    }
    for (const TRodChange& change : Later.Rods_) {
        const auto it =
            std::find_if(Rods_.begin(), Rods_.end(), [&](const TRodChange& c) { return c.Index == change.Index; });
        if (it == Rods_.end())
            Rods_.push_back(change);
        else
            it->After = change.After;
    }
    Later.Joints_.clear();
    Later.Rods_.clear();
    // What the second edit put back as the first found it is no change of the two.
    std::erase_if(Joints_, [](const TJointChange& c) { return same(c.Part, c.Before, c.After); });
    std::erase_if(Rods_, [](const TRodChange& c) { return c.Before == c.After; });
}

void TLinkageEdit::apply(TLinkage& Linkage, const std::vector<TJointChange>& Joints,
                         const std::vector<TRodChange>& Rods, bool Back) {
    for (const TJointChange& change : Joints) {
        TConnection* c = Linkage.FindConnection(change.Name);
        // A joint no longer found under its recorded name is skipped, and the other changes still
        // apply.
        if (!c) continue;
        const TJointValue& from = Back ? change.After : change.Before;
        const TJointValue& to = Back ? change.Before : change.After;
        // A part is compared and written as a whole: one point added to a trace since the edit
        // also keeps its closed flag and last samples from being put back.
        if (same(*c, change.Part, from)) put(*c, change.Part, to);
    }
    for (const TRodChange& change : Rods) {
        if (change.Index < 0 || static_cast<size_t>(change.Index) >= Linkage.Rods.size()) continue;
        TRod& rod = *Linkage.Rods[change.Index];
        const TRodValue& from = Back ? change.After : change.Before;
        const TRodValue& to = Back ? change.Before : change.After;
        // Field by field: the crank's turn since the edit changes its angle and far end, not its pivot.
        if (rod.P1 == from.P1) rod.P1 = to.P1;
        if (rod.P2 == from.P2) rod.P2 = to.P2;
        if (rod.Angle == from.Angle) rod.Angle = to.Angle;
        if (rod.Length == from.Length) rod.Length = to.Length;
    }
    // The loops above write no joint name and no rod's list of joints. This runs even when no part
    // matched.
    Linkage.ShapeChangedKeepingNames();
    Linkage.Invalidate();
}

// The record itself isn't altered, so Undo and Redo can take turns on it.
void TLinkageEdit::Undo(TLinkage& Linkage) const { apply(Linkage, Joints_, Rods_, true); }
void TLinkageEdit::Redo(TLinkage& Linkage) const { apply(Linkage, Joints_, Rods_, false); }

size_t TLinkageEdit::MemoryBytes() const {
    // Capacity is counted rather than size, because spare room is memory held too.
    size_t bytes = sizeof *this + Rods_.capacity() * sizeof(TRodChange) + Joints_.capacity() * sizeof(TJointChange);
    for (const TJointChange& change : Joints_)
        bytes +=
            change.Name.capacity() + (change.Before.Trace.capacity() + change.After.Trace.capacity()) * sizeof(TPoint);
    return bytes;
}

// A second call with the same Content brings the first content back, but not the drag, which stays
// ended.
void SwapContent(TLinkage& Linkage, TLinkageContent& Content) {
    Linkage.Dragged = nullptr;
    Linkage.DragEnds.clear();
    std::swap(Linkage.Rods, Content.Rods);
    std::swap(Linkage.Connections, Content.Connections);
    std::swap(Linkage.MotionType, Content.MotionType);
    std::swap(Linkage.BindPolicy, Content.BindPolicy);
    std::swap(Linkage.Mechanics, Content.Mechanics);
    Linkage.ShapeChanged();
    Linkage.Invalidate();
}

TLinkageContent TakeContent(TLinkage& Linkage) {
    TLinkageContent content;
    // The two settings are copied first so that the swap hands Linkage its own values back.
    // Otherwise it would get the defaults of TLinkageContent. The mechanics aren't copied, so
    // Linkage is left with new ones.
    content.MotionType = Linkage.MotionType;
    content.BindPolicy = Linkage.BindPolicy;
    SwapContent(Linkage, content);
    return content;
}
