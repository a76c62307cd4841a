// What an edit changed, so that it can be taken back and put back: the model's side of the window's
// undo history. A mouse edit notes each part of a joint or rod just before it first changes it; at the
// end the record keeps, for each noted part, its value before and after the edit, and drops the parts
// the edit left as they were. A load or a rebuild keeps the whole replaced content instead, moved.
#pragma once

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "linkage/Linkage.h"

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
    /// Takes Later, the finished record of the mouse edit made right after this one (finished too), into
    /// this record, so that the two are one undo step: each part keeps its value from before this edit and
    /// takes its value after Later; a part the two left as it was is dropped. Later is left empty.
    void MergeWith(TLinkageEdit& Later);

    void Undo(TLinkage& Linkage) const;
    void Redo(TLinkage& Linkage) const;

    /// Bytes the record holds, for the history's memory figure.
    size_t MemoryBytes() const;

private:
    enum class TPart : uint8_t { Position, Trace, Props };
    struct TJointValue {
        TFloatPoint Position;
        std::vector<TPoint> Trace;
        TPoint LastPixel, PrevPixel;
        bool TraceClosed = false;
        uint8_t Kind = 0;
        TColor Color = 0;
    };
    struct TJointChange {
        std::string Name;
        const TConnection* Joint;  ///< while recording only: the joint noted
        TPart Part;
        TJointValue Before, After;
    };
    struct TRodValue {
        TFloatPoint P1, P2;
        extended Angle = 0, Length = 0;
        friend bool operator==(const TRodValue&, const TRodValue&) = default;
    };
    struct TRodChange {
        int Index;
        TRodValue Before, After;
    };

    void note(const TConnection& C, TPart Part);
    /// Calls F on each pair of the joint's field and Value's field that Part covers, in turn while F returns
    /// true; true when every call did.
    template <class TJoint, class TValue, class F>
    static bool eachField(TJoint& C, TPart Part, TValue& Value, F f);
    static void take(const TConnection& C, TPart Part, TJointValue& Value);
    static void put(TConnection& C, TPart Part, const TJointValue& Value);
    static bool same(const TConnection& C, TPart Part, const TJointValue& Value);
    static bool same(TPart Part, const TJointValue& A, const TJointValue& B);
    static TRodValue take(const TRod& Rod);
    static void apply(TLinkage& Linkage, const std::vector<TJointChange>& Joints, const std::vector<TRodChange>& Rods,
                      bool Back);

    std::vector<TJointChange> Joints_;
    std::vector<TRodChange> Rods_;
    // While recording: which joint parts and rods are noted already.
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
