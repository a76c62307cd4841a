// Editing a linkage by hand: adding and deleting joints and rods, retyping rods, and every value of the
// linkage panel's cells (whose texts app/LinkageCells.h reads and writes), each edit one record that undo and redo take
// back and put back exactly.
//
// An edit either is refused, with a one-line reason and nothing changed, or is done at once and handed
// back as a TEditRecord: the window's history keeps it and calls TLinkageEditor::Undo and Redo with it.
// A record is a list of steps, each of which exchanges one part of the linkage with the value it holds:
// a joint or a rod going in or out (the very object moves between the linkage and the record, trace and
// all), a joint's new name, a joint's place, kind and colour, its recorded path, a rod's every field, the
// motion setting. Doing a step again exchanges back, so undo runs the steps backwards and redo forwards,
// and both give the linkage back field for field. The view's gestures (a drag, the connection dialog's OK)
// are records too, of one step that holds what the gesture noted as it went (TLinkageEdit) and puts each
// part back only where it still holds the value the gesture left (RecordGesture): the window's history
// keeps one kind of record.
//
// Records name joints by name and rods by their place or their object, which stay what they were for as
// long as the history takes records back newest first (every change of the linkage's content is in the
// history too: loads and rebuilds swap whole contents, objects and all).
//
// The editor keeps an index of the names the linkage gives (which rods name each joint, the rods' names,
// which J<n> and R<n> are free), so that an edit costs a few lookups, not a walk over the linkage. It is
// kept up to date by the editor's own edits and made afresh when the linkage's TLinkage::Stamp()
// says that something else changed the names (a load, an undo of a load).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "linkage/editing/LinkageUndo.h"
#include "linkage/model/ExactNumber.h"
#include "linkage/model/Linkage.h"

/// The kinds of rod the editor offers, as the panel names them.
enum class TRodKind : uint8_t { Plain, Crank, Guide };
/// The kind Rod's drive makes it: a drive kind other than a crank's or a guide's acts as a plain rod.
TRodKind RodKindOf(const TRod& Rod);
/// "plain", "crank" or "guide".
std::string_view RodKindName(TRodKind Kind);

/// The colours new rods take in turn, distinct on the white view: rod R<n> gets kRodPalette[(n - 1) % 8].
inline constexpr std::array<TColor, 8> kRodPalette{clRed,  clBlue,  clGreen, clFuchsia,
                                                   clTeal, clOlive, clNavy,  clPurple};
/// The fill of a new joint's marker, as the sample linkages have them.
inline constexpr TColor kNewFixedJointColor = clMaroon;
inline constexpr TColor kNewMovingJointColor = clBlue;
/// A new rod's width in pixels.
inline constexpr int32_t kNewRodWidth = 8;
/// A crank's step, in whole degrees per turn of the loop, lies within -kMaxStepDegrees..kMaxStepDegrees.
inline constexpr int32_t kMaxStepDegrees = 360;
/// A rod's width lies within kMinRodWidth..kMaxRodWidth pixels.
inline constexpr int32_t kMinRodWidth = 1;
inline constexpr int32_t kMaxRodWidth = 100;
/// The most characters a rod can give a joint's name with (TShortName), and so the longest joint name.
inline constexpr size_t kMaxJointName = 3;

/// What the status line says when an edit took a four-bar-stages linkage over to the general motion.
inline constexpr std::string_view kSwitchedToGeneralText =
    "Now a general linkage: the four-bar stages move only their fixed arrangement of rods 0 to 4";

/// The content of "New linkage": no joints, no rods, the general motion, and Reverse when rods bind (a
/// four-bar built by hand that cannot turn all the way round rocks instead of stretching).
TLinkageContent NewLinkageContent();

/// One edit as done, for the history.
class TEditRecord {
public:
    TEditRecord();
    ~TEditRecord();
    TEditRecord(const TEditRecord&) = delete;
    TEditRecord& operator=(const TEditRecord&) = delete;

    /// What the edit did, for the history's menu: "Add rod R3", "Set the length of R1".
    const std::string& Text() const { return Text_; }
    /// True when the edit took a four-bar-stages linkage over to the general motion.
    bool SwitchedToGeneral() const { return Switched_; }
    /// True for the editor's edits (joints and rods added, deleted, renamed, retyped, the panel's cells) and
    /// a general linkage's gestures: what closing the window asks about. False for the four-bar stages'
    /// drags and the connection dialog's OK there.
    bool AsksToSave() const { return AsksToSave_; }
    /// Takes Later, the next record made, into this one when both move the same joint (MoveJoint): this
    /// record then takes the linkage from before the first move to after the second, and Later is left
    /// empty. False, and nothing changed, for any other pair. (QUndoCommand::mergeWith calls this.)
    bool MergeWith(TEditRecord& Later);
    /// Bytes the record holds, for the history's memory figure.
    size_t MemoryBytes() const;

private:
    friend class TLinkageEditor;

    /// The joint goes into the list from Held, or out of it into Held when Held is empty.
    struct TJointPresence {
        std::string Name;
        std::unique_ptr<TConnection> Held;
    };
    /// The joint named Name is renamed Other; then the two names change places.
    struct TJointRename {
        std::string Name, Other;
    };
    /// The parts of the joint named Name that Parts names (its place, properties, recorded path).
    struct TJointState {
        std::string Name;
        TJointParts Parts = 0;
        TJointValue Value;
    };
    /// The rod goes in at Index from Held, or the rod there (Rod) out into Held when Held is empty.
    struct TRodPresence {
        size_t Index = 0;
        const TRod* Rod = nullptr;
        std::unique_ptr<TRod> Held;
    };
    /// Every field of the rod.
    struct TRodState {
        TRod* Rod = nullptr;
        TRodValue Value;
    };
    /// The motion setting.
    struct TMotionState {
        TMotionType Type = TMotionType::FourBarStages;
        TBindPolicy Policy = TBindPolicy::Stretch;
    };
    /// What a gesture of the view changed (a drag, the connection dialog's OK), recorded by the view as it
    /// went: taken back and put back part by part, each only where the part still holds the value the gesture
    /// left (or found), so that what the motion moved since stays where the motion put it.
    struct TGesture {
        std::unique_ptr<TLinkageEdit> Edit;
        bool Undone = false;
    };
    /// The rod's mass, centre and inertia.
    struct TRodMassState {
        TRod* Rod = nullptr;
        TRodMechanics Value;
    };
    /// The linkage's units, gravity, speed and loads.
    struct TMechanicsState {
        TMechanics Value;
    };
    using TStep = std::variant<TJointPresence, TJointRename, TJointState, TRodPresence, TRodState, TMotionState,
                               TRodMassState, TMechanicsState, TGesture>;

    std::vector<TStep> Steps_;
    std::string Text_;
    /// Records with the same key, not empty, may merge.
    std::string MergeKey_;
    bool Switched_ = false;
    /// The steps change the linkage's shape (what the motion plans from), not only its looks.
    bool Shape_ = false;
    bool AsksToSave_ = true;
};

/// What an edit gives back.
struct TEditResult {
    /// The edit as done; null when it was refused or changed nothing.
    std::unique_ptr<TEditRecord> Record;
    /// Why the edit was refused, in one line; empty when it was not.
    std::string Refusal;
    /// True when the edit took a four-bar-stages linkage over to the general motion (kSwitchedToGeneralText).
    bool SwitchedToGeneral = false;
    /// The joint and the rod the edit made, by name, where it made one.
    std::string Joint, Rod;

    bool Refused() const { return !Refusal.empty(); }
};

/// True for a rod whose length the panel shows and sets: a crank's (first joint to last) and every rod's
/// of two joints. (Inline: the drawing's dimensions use it without the editor.)
inline bool HasLength(const TRod& Rod) { return Rod.Force->Kind == DriveKind::Crank || Rod.Connections.size() == 2; }
/// Text as the editor's refusals quote it: in double quotes, at most 40 characters and then "...", control
/// characters shown as "?" so that the message stays one line.
std::string QuotedText(std::string_view Text);

/// A rod's properties dialog: its name, colour and width, and for a crank its step in degrees per turn of
/// the loop (the drive's magnitude is kept).
struct TRodProperties {
    std::string Name;
    TColor Color = 0;
    int32_t Width = kNewRodWidth;
    int32_t StepDegrees = 1;
};

/// The editing of one linkage, which must outlive the editor. Every edit below either is refused (the
/// result's Refusal) or is done and its record handed back (or changes nothing: no record). An edit of a
/// four-bar-stages linkage that adds or deletes a joint or a rod, or retypes a rod, first takes it over to
/// the general motion, in the same record. Every edit that changes how the joints move starts every
/// recorded path afresh (the paths of the linkage before the edit are not the paths it now makes). No edit
/// is taken while a mouse edit is recorded (the linkage's Edit set) or a joint is dragged.
///
/// New joints are named J1 ... J99, the first free one (names are compared without regard to letter case,
/// as the joint list compares them), then K1 ... K99 and so on through Z99, then A1 ... I99: a letter and
/// a number from 1 to 99, the names of at most three characters a rod can hold. New rods are named R1,
/// R2, ..., the first free one.
class TLinkageEditor {
public:
    explicit TLinkageEditor(TLinkage& Linkage);
    ~TLinkageEditor();
    TLinkageEditor(const TLinkageEditor&) = delete;
    TLinkageEditor& operator=(const TLinkageEditor&) = delete;

    TLinkage& Linkage() const { return L_; }

    /// The view's gestures.
    ///
    /// A fixed joint (Fixed) or a moving one at At, named the first free name.
    TEditResult AddJoint(bool Fixed, TFloatPoint At);
    /// A plain rod from joint From to joint To, named R<n> (the first free n), of width 8 and the palette's
    /// colour for n, its ends, angle and length from the joints' places.
    TEditResult AddRod(std::string_view From, std::string_view To);
    /// A new moving joint at At and a rod from joint From to it, in one record.
    TEditResult AddRodToNewJoint(std::string_view From, TFloatPoint At);
    /// A crank (drive step 1 and magnitude 1), a guide or a plain rod (no step, no magnitude).
    /// Adds a traced moving joint at At to rod Rod, among its names before the last: a point rigid on the rod
    /// (a plate's, off its line), one undo step. Refused on a guide, whose further joints slide.
    TEditResult AddPointOnRod(size_t Rod, TFloatPoint At);
    TEditResult SetRodKind(size_t Rod, TRodKind Kind);
    /// "Turn about the other end": the rod's joints in the opposite order, so that a crank turns about
    /// what was its last joint.
    TEditResult TurnRod(size_t Rod);
    /// The rod properties dialog's OK: name, colour, width and, for a crank, its step.
    TEditResult SetRodProperties(size_t Rod, const TRodProperties& Properties);
    /// Deletes the joint: its name leaves every rod, and a rod left with fewer than two joints goes too.
    TEditResult DeleteJoint(std::string_view Name);
    /// Deletes the rod; its joints stay.
    TEditResult DeleteRod(size_t Rod);
    /// Deletes the joints named and the rods at the places given (what is selected in the panel), as above,
    /// in one record.
    TEditResult Delete(const std::vector<std::string>& Joints, const std::vector<size_t>& Rods);
    /// Moves the joint to To, alone; the rods that name it take their new lengths and angles. Records of
    /// moves of one joint made one after the other merge (TEditRecord::MergeWith).
    TEditResult MoveJoint(std::string_view Name, TFloatPoint To);
    /// The record of a gesture the view has made and finished (TLinkageEdit::Finish): a drag, by the
    /// joints and rods it moved, the connection dialog's OK, a walk of the crank to an angle. Never
    /// refused; no record when the gesture changed nothing. Its undo and redo are the gesture's
    /// (TLinkageEdit::Undo, Redo); Text names it ("Drag" or "Connection properties" when empty).
    TEditResult RecordGesture(std::unique_ptr<TLinkageEdit> Edit, std::string Text = {});

    /// The panel's cells, by value.
    ///
    /// Renames the joint, and every rod that names it names it so.
    TEditResult RenameJoint(std::string_view Name, std::string_view NewName);
    /// Fixed, or moving (a traced joint made fixed is no longer traced).
    TEditResult SetJointFixed(std::string_view Name, bool Fixed);
    /// Whether a moving joint records its path; its path starts afresh.
    TEditResult SetJointTraced(std::string_view Name, bool Traced);
    TEditResult SetJointColor(std::string_view Name, TColor Color);
    TEditResult RenameRod(size_t Rod, std::string_view NewName);
    /// The rod's joints, first to last, as a comma-separated list of joint names ("J1, J2, J3"); its ends,
    /// angle and length follow them.
    TEditResult SetRodJoints(size_t Rod, std::string_view List);
    /// A crank's step in whole degrees per turn of the loop.
    TEditResult SetRodStep(size_t Rod, int32_t StepDegrees);
    /// The length of a rod that has one (HasLength): its last joint moves along the rod to that distance
    /// from its first, or its first from its last when the last is fixed.
    TEditResult SetRodLength(size_t Rod, extended Length);
    TEditResult SetRodColor(size_t Rod, TColor Color);
    TEditResult SetRodWidth(size_t Rod, int32_t Width);
    TEditResult SetMotionType(TMotionType Type);
    TEditResult SetBindPolicy(TBindPolicy Policy);
    /// A rod's mass in kg, 0 or more.
    TEditResult SetRodMass(size_t Rod, extended Mass);
    /// A rod's centre of mass, a model point where the rod stands now (it moves with the rod); none: the
    /// middle of its ends.
    TEditResult SetRodCentre(size_t Rod, std::optional<TFloatPoint> Centre);
    /// A rod's moment of inertia about its centre in kg m^2, 0 or more; none: a slender bar's.
    TEditResult SetRodInertia(size_t Rod, std::optional<extended> Inertia);
    /// The linkage's units, gravity, speed and loads at once, as Text in the history (refused: a model unit
    /// of 0 or less, a number that is not finite, a load on a joint or rod there is not).
    TEditResult SetMechanics(const TMechanics& Mechanics, std::string Text);

    /// Takes back the edit Record did, or puts it back; Record must be the newest done, or the newest
    /// taken back, of this linkage's history.
    void Undo(TEditRecord& Record);
    void Redo(TEditRecord& Record);

    /// The name the next new joint gets, and the next new rod; empty when no joint name is free.
    std::string FreeJointName();
    std::string FreeRodName();

private:
    using TStep = TEditRecord::TStep;

    /// A set of whole numbers, kept as the intervals of the numbers not in it, so that the least number
    /// not in it is found, and a number put in or taken out, in logarithmic time.
    class TNumberPool {
    public:
        /// The numbers Low <= n < High are all free.
        void Reset(uint64_t Low, uint64_t High);
        void Take(uint64_t N);
        void Release(uint64_t N);
        /// The least free number; false when none is.
        bool First(uint64_t& N) const;

    private:
        std::map<uint64_t, uint64_t> Free_;  ///< start -> end (exclusive) of each run of free numbers
    };

    class TBuild;

    /// Every edit's first step: why no edit can be made now (empty when one can); brings the index up to date.
    std::string begin();
    /// Makes the index afresh when the linkage's names changed behind the editor's back.
    void sync();
    void rebuild();
    void stamp();
    /// Does Step, exchanging the linkage's part with the step's value, and keeps the index.
    void apply(TStep& Step);
    /// After a record's steps: the linkage's shape changes as the record says, the index is stamped,
    /// the view repaints.
    void finish(const TEditRecord& Record);
    void run(TEditRecord& Record, bool Back);

    void addRodNames(TRod& Rod);
    void removeRodNames(TRod& Rod);
    void countRodName(std::string_view Name, int Delta);
    /// The distinct rods that name the joint Name (letter case ignored).
    std::vector<TRod*> rodsNaming(std::string_view Name) const;
    /// The place of Rod in the linkage's rods.
    size_t indexOf(const TRod* Rod) const;
    bool rodNameUsed(std::string_view Name, const TRod* Except) const;

    TLinkage& L_;
    /// The index below holds for the linkage's names as they stood when it was made or last kept.
    TFreshness Index_{TDependsOn::Names};
    /// Every rod under the key of each name it gives (once for each time it gives it).
    std::unordered_map<uint32_t, std::vector<TRod*>> RodsNaming_;
    /// How many rods have each name, by its case-folded bytes.
    std::unordered_map<std::string, int> RodNames_;
    /// The ordinals of the new joints' names in use (J1 is 0, K1 99, ...), and the numbers n of the rods
    /// named R<n> in use.
    TNumberPool JointNumbers_, RodNumbers_;
    /// Set by a step that changed the joints a rod names: the record's end gives the linkage new names.
    bool NamesChanged_ = false;
};
