/*
 * Records an edit as before and after values, and exchanges a linkage's whole content. During a
 * gesture the Note methods store the old values, and Finish then pairs them with the current ones
 * and drops pairs that match. After that the record holds names and indices instead of pointers,
 * so Undo and Redo look their targets up again through one shared routine. Whole-content
 * replacement keeps no values: it swaps the containers, so a second swap with the same content
 * puts them back.
 */
#include "linkage/editing/LinkageUndo.h"

#include <algorithm>
#include <utility>

namespace {
// Index into Noted_, so each part of a joint is noted independently of the others.
size_t slotOf(TJointPart Part) {
    switch (Part) {
        case TJointPart::Place:
            return 0;
        case TJointPart::Props:
            return 1;
        case TJointPart::Path:
            return 2;
    }
    return 0;
}
}  // namespace

void TLinkageEdit::NotePosition(const TConnection& C) { note(C, TJointPart::Place); }
void TLinkageEdit::NoteTrace(const TConnection& C) { note(C, TJointPart::Path); }
void TLinkageEdit::NoteProps(const TConnection& C) { note(C, TJointPart::Props); }

void TLinkageEdit::note(const TConnection& C, TJointPart Part) {
    // A repeated note must not replace the first: moving a joint from 1 to 2 to 3 has to keep 1 as
    // the value to go back to.
    if (!Noted_[slotOf(Part)].insert(&C).second) return;
    TJointChange change{C.Name, &C, Part, {}, {}};
    change.Before.AssignParts(C, PartsOf(Part));
    Joints_.push_back(std::move(change));
}

void TLinkageEdit::NoteClearedTrace(TConnection& C) {
    // Without this return, back() below would be some other change's record, and its trace would
    // be overwritten.
    if (Noted_[slotOf(TJointPart::Path)].count(&C)) return;
    std::vector<TPoint> points = std::move(C.Trace);
    C.Trace.clear();
    // The trace is already empty here, so note copies no points; the moved ones are put into the
    // new record afterwards.
    note(C, TJointPart::Path);
    Joints_.back().Before.Trace = std::move(points);
}

void TLinkageEdit::NoteRod(int Index, const TRod& Rod) {
    if (!NotedRods_.insert(Index).second) return;
    Rods_.push_back({Index, Rod, {}});
}

void TLinkageEdit::Finish(const TLinkage& Linkage) {
    std::vector<TJointChange> joints;
    joints.reserve(Joints_.size());
    for (TJointChange& change : Joints_) {
        const TConnection* c = change.Joint;
        change.Joint = nullptr;
        change.After.AssignParts(*c, PartsOf(change.Part));
        // A joint dragged away and back to its exact start leaves no change.
        if (!c->SameParts(change.Before, PartsOf(change.Part))) joints.push_back(std::move(change));
    }
    Joints_ = std::move(joints);
    std::vector<TRodChange> rods;
    for (TRodChange& change : Rods_) {
        if (change.Index < 0 || static_cast<size_t>(change.Index) >= Linkage.Rods.size()) continue;
        change.After = *Linkage.Rods[change.Index];
        if (!(change.After == change.Before)) rods.push_back(change);
    }
    Rods_ = std::move(rods);
    // The sets hold addresses, which a later joint could reuse.
    for (auto& noted : Noted_) noted = {};
    NotedRods_ = {};
}

void TLinkageEdit::apply(TLinkage& Linkage, const std::vector<TJointChange>& Joints,
                         const std::vector<TRodChange>& Rods, bool Back) {
    for (const TJointChange& change : Joints) {
        TConnection* c = Linkage.FindConnection(change.Name);
        if (!c) continue;
        const TJointValue& from = Back ? change.After : change.Before;
        const TJointValue& to = Back ? change.Before : change.After;
        // A part that no longer holds the expected value is left alone. For a rod angle edited
        // from 10 to 30 and since turned to 50, Undo finds 50 instead of 30 and keeps it.
        if (c->SameParts(from, PartsOf(change.Part))) c->AssignParts(to, PartsOf(change.Part));
    }
    for (const TRodChange& change : Rods) {
        if (change.Index < 0 || static_cast<size_t>(change.Index) >= Linkage.Rods.size()) continue;
        TRod& rod = *Linkage.Rods[change.Index];
        const TRodPlace& from = Back ? change.After : change.Before;
        const TRodPlace& to = Back ? change.Before : change.After;
        // Field by field: the crank's turn since the edit changes its angle and far end, not its pivot.
        if (rod.P1 == from.P1) rod.P1 = to.P1;
        if (rod.P2 == from.P2) rod.P2 = to.P2;
        if (rod.Angle == from.Angle) rod.Angle = to.Angle;
        if (rod.Length == from.Length) rod.Length = to.Length;
    }
    Linkage.ShapeChangedKeepingNames();
    Linkage.Invalidate();
}

bool TLinkageEdit::ChangesProps() const {
    return std::any_of(Joints_.begin(), Joints_.end(),
                       [](const TJointChange& c) { return c.Part == TJointPart::Props; });
}

void TLinkageEdit::Undo(TLinkage& Linkage) const { apply(Linkage, Joints_, Rods_, true); }
void TLinkageEdit::Redo(TLinkage& Linkage) const { apply(Linkage, Joints_, Rods_, false); }

size_t TLinkageEdit::MemoryBytes() const {
    size_t bytes = sizeof *this + Rods_.capacity() * sizeof(TRodChange) + Joints_.capacity() * sizeof(TJointChange);
    for (const TJointChange& change : Joints_)
        bytes +=
            change.Name.capacity() + (change.Before.Trace.capacity() + change.After.Trace.capacity()) * sizeof(TPoint);
    return bytes;
}

void SwapContent(TLinkage& Linkage, TLinkageContent& Content) {
    // Drag state is dropped before the joints it may point at leave.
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
    // Copied beforehand so that the swap hands Linkage its own settings back; the mechanics, not
    // copied, become the defaults.
    content.MotionType = Linkage.MotionType;
    content.BindPolicy = Linkage.BindPolicy;
    SwapContent(Linkage, content);
    return content;
}
