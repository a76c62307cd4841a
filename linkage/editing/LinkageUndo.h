// What a gesture of the view changed, so that it can be taken back and put back: a mouse edit notes each
// part of a joint or rod just before it first changes it; at the end the record keeps, for each noted
// part, its value before and after the edit (the parts of TJointValue and TRodValue), and drops the parts
// the edit left as they were. The view hands the finished record to the editor, whose record of it the
// window's history keeps (TLinkageEditor::RecordGesture). A load or a rebuild keeps the whole replaced
// content instead, moved.
#pragma once

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "linkage/model/Linkage.h"

/// The record of one mouse edit (a drag from press to release, or OK in the connection dialog).
///
/// Undo puts back the value each part had before the edit, Redo the value it had after, each only where
/// the part still holds the other value: what the motion has moved since the edit stays where the motion
/// put it. The parts: a joint's position, its trace, its kind and colour; each of a rod's ends, its angle
/// and its length. On a linkage that did not run since, Undo gives back the linkage before the edit field for field.
class TLinkageEdit {
public:
    /// Keeps the joint's position as it is now, once per joint.
    void NotePosition(const TConnection& C);
    /// Keeps the joint's trace (points, closed flag, last two samples) as it is now, once per joint.
    void NoteTrace(const TConnection& C);
    /// The same for a trace about to be cleared: the points are moved into the record, not copied.
    void NoteClearedTrace(TConnection& C);
    /// Keeps the joint's kind and colour as they are now, once per joint.
    void NoteProps(const TConnection& C);
    /// Keeps the rod's ends, angle and length as they are now, once per rod.
    void NoteRod(int Index, const TRod& Rod);

    /// Ends the recording: takes the after values from Linkage and drops every part the edit left as it was.
    /// The joints noted must still be Linkage's.
    void Finish(const TLinkage& Linkage);
    /// True when the finished edit changed nothing.
    bool Empty() const { return Joints_.empty() && Rods_.empty(); }
    /// True when it changed a joint's kind or colour (the connection dialog's OK), not only places.
    bool ChangesProps() const;

    void Undo(TLinkage& Linkage) const;
    void Redo(TLinkage& Linkage) const;

    /// Bytes the record holds, for the history's memory figure.
    size_t MemoryBytes() const;

private:
    /// One part of one joint: its value before and after the edit (only that part of each is read).
    struct TJointChange {
        std::string Name;
        const TConnection* Joint;  ///< while recording only: the joint noted
        TJointPart Part;
        TJointValue Before, After;
    };
    struct TRodChange {
        int Index;
        TRodPlace Before, After;
    };

    void note(const TConnection& C, TJointPart Part);
    static void apply(TLinkage& Linkage, const std::vector<TJointChange>& Joints, const std::vector<TRodChange>& Rods,
                      bool Back);

    std::vector<TJointChange> Joints_;
    std::vector<TRodChange> Rods_;
    // While recording: which joints are noted already, by part (place, properties, path), and which rods.
    std::unordered_set<const void*> Noted_[3];
    std::unordered_set<int> NotedRods_;
};

/// Everything a load or a rebuild replaces: the joints, the rods, the motion setting and the mechanics.
struct TLinkageContent {
    std::vector<std::unique_ptr<TRod>> Rods;
    TConnections Connections;
    TMotionType MotionType = TMotionType::FourBarStages;
    TBindPolicy BindPolicy = TBindPolicy::Stretch;
    TMechanics Mechanics;
};

/// Exchanges Linkage's content with Content (moves only), changing its shape, and asks the view to
/// repaint. Nothing may keep pointing at the joints that leave: a drag in progress ends.
void SwapContent(TLinkage& Linkage, TLinkageContent& Content);
/// Moves the whole content out of Linkage, leaving it empty.
TLinkageContent TakeContent(TLinkage& Linkage);
