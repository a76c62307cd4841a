// The linkage: its rods (rod 0 the crank) and its joint list, the motion setting, the drag in
// progress, its stamp, and the hooks its view plugs in (repaint, connection dialog, the record of a
// gesture). Rods refer to joints by name only; every operation resolves a name through
// TLinkage::FindConnection. The parts have headers of their own, included here: linkage/model/Names.h,
// Connection.h, Rod.h, Connections.h, MotionSetting.h, Cached.h.
//
// The members the file, the drawing and the mouse need are defined in their rooms, each a library of its
// own: SaveToFile and LoadFromFile in linkage/files, PaintLinkage, DrawLinkage, ConnectionAt, the mouse
// handlers and MoveConnection in linkage/view. This room, the model, uses neither.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/Geometry.h"
#include "linkage/model/Cached.h"
#include "linkage/model/Connection.h"
#include "linkage/model/Connections.h"
#include "linkage/model/Mechanics.h"
#include "linkage/model/MotionSetting.h"
#include "linkage/model/Names.h"
#include "linkage/model/Rod.h"

class TCanvas;
class TConnectionDialog;
class TLinkageEdit;
class TDrawCache;
struct TViewTransform;
struct TViewState;

/// Where a dragged joint sits on a rod: EndCode 1 at P1, 2 at P2, 0 elsewhere.
struct TDragEnd {
    int32_t RodIndex = 0;
    int32_t EndCode = 0;
    friend bool operator==(const TDragEnd&, const TDragEnd&) = default;
};

/// Mouse buttons held, as the view reports them with each event.
struct TShiftState {
    bool Left = false;
    bool Right = false;
};

/// ""Path" is not a linkage definition file": what the user reads when LoadFromFile refuses a file.
std::string NotLinkageFileMessage(std::string_view Path);

/// Receives the system's messages to the user (the motion step's "???"); the window shows them modally.
using TMessageSink = std::function<void(const std::string&)>;

/// The linkage and the model side of its view.
class TLinkage {
public:
    TLinkage();
    TLinkage(const TLinkage&) = delete;
    TLinkage& operator=(const TLinkage&) = delete;

    std::vector<std::unique_ptr<TRod>> Rods;  ///< order matters: rod 0 is the crank
    TConnections Connections;
    TConnection* Dragged = nullptr;
    std::vector<TDragEnd> DragEnds;

    /// The motion setting; a new linkage and a loaded V1 file have the four-bar stages with stretching.
    /// Change the motion type of a linkage in use with SetMotionType.
    TMotionType MotionType = TMotionType::FourBarStages;
    TBindPolicy BindPolicy = TBindPolicy::Stretch;
    /// The units, gravity, speed and loads; the rods' masses are theirs (TRod::Mechanics).
    TMechanics Mechanics;
    /// True when anything mechanical is set: a unit, gravity, speed or load, or a rod's mass, centre or
    /// inertia. A linkage without is saved as before (V1 or V2), byte for byte.
    bool HasMechanics() const;
    /// What the layers above keep with the linkage (the general motion's plan): let go at every change of
    /// shape.
    TKeptValues Kept;

    /// Called when the view should repaint; empty when nothing shows the linkage.
    std::function<void()> OnInvalidate;
    /// The connection properties dialog the right click opens; none means right clicks change nothing.
    TConnectionDialog* ConnectDlg = nullptr;
    /// The record of the mouse edit in progress, or none: the mouse editing notes in it each part of a
    /// joint or rod just before it changes it, so that the edit can be undone.
    TLinkageEdit* Edit = nullptr;

    /// The version of the linkage's shape: what a motion plan is worked out from, that is which joints
    /// and rods there are, how they are joined, the joints' kinds, the rods' drives, the motion type,
    /// and the joints' positions as a load, a drag, an undo or a redo leaves them (the motion's own
    /// moves keep the shape). A number no other shape of any linkage had: every function of the core
    /// that changes the shape gives the linkage a new one, through ShapeChanged.
    uint64_t ShapeVersion() const { return ShapeVersion_; }
    /// Gives the linkage a new shape version and lets go what the layers above kept for the old shape.
    /// Called by the core's functions that change the shape, where they change it.
    void ShapeChanged();
    /// The version of the linkage's names: which joints there are under which names, which rods there
    /// are in which order, and the joints each rod names (a rod's own name, which nothing looks up, is not
    /// part of it). Every ShapeChanged gives a new one; ShapeChangedKeepingNames does not. What keeps an
    /// index of names (the linkage editor's) knows by it whether the index still holds.
    uint64_t NamesVersion() const { return NamesVersion_; }
    /// One value that changes with every change of the shape or of the names (and of the lists' sizes,
    /// whoever changed them): what a cache of anything worked out from the linkage compares, through
    /// TCached or TFreshness (linkage/model/Cached.h), saying which of the two it depends on.
    TLinkageStamp Stamp() const {
        return {ShapeVersion_, NamesVersion_, Connections.Generation(), static_cast<size_t>(Connections.Count()),
                Rods.size()};
    }
    /// ShapeChanged for a change that leaves every name as it was, and every joint and rod where it was in
    /// its list: a move, a joint's kind, a rod's drive, its ends, the motion type.
    void ShapeChangedKeepingNames();

    /// Creates a joint, clears its trace and adds it under Name; returns its index in Connections.
    /// A name already present keeps the old joint; the new one is released.
    int AddConnection(const std::string& Name, TFloatPoint P, uint8_t Kind, TColor Color);
    /// Appends a rod through Names with ends P1 and P2, Angle and Length computed from them, Width, Color,
    /// and its drive (off unless given: Kind 2, no step, magnitude 0); returns it.
    TRod& AddRod(const std::string& Name, TFloatPoint P1, TFloatPoint P2, std::vector<TShortName> Names, TColor Color,
                 int32_t Width = 8, TForce Drive = NoDrive());
    /// The id of rod Index (0 <= Index < Rods.size()).
    TRodId RodId(size_t Index) const;
    /// Where the rod Id names is now among Rods; -1 when it is no rod of this linkage (removed, or none).
    /// At once when the rod is still at the place the id was taken at, else by a walk over the rods.
    int RodIndex(TRodId Id) const;
    /// The rod Id names, or null.
    TRod* FindRod(TRodId Id) const;
    /// Releases the joint named Name (case-insensitive) and ends a drag in progress; rods keep the name,
    /// which then names no joint. False when there is no such joint. Not during a mouse edit (Edit set):
    /// its record points at the joints it noted.
    bool RemoveConnection(std::string_view Name);
    /// Releases rod Index (0 <= Index < Rods.size()); the rods after it move up one place. Ends a drag
    /// in progress, which refers to rods by their place.
    void RemoveRod(size_t Index);
    /// Takes the joint named Name (case-insensitive) out of the joint list and hands it over, as it is;
    /// null when there is none. Ends a drag in progress. Not during a mouse edit (Edit set).
    std::unique_ptr<TConnection> TakeConnection(std::string_view Name);
    /// Puts a joint into the joint list under its own name, as it is (its trace too), and returns its
    /// index; -1, and C left as it was, when the list holds that name already (letter case ignored).
    int InsertConnection(std::unique_ptr<TConnection>& C);
    /// Renames the joint named Name (case-insensitive) to NewName and moves it to its place in the list;
    /// rods keep the names they give. Returns its new index; -1, and nothing changed, when there is no
    /// joint Name or NewName names another joint. A change of letter case only is a rename too.
    int RenameConnection(std::string_view Name, const std::string& NewName);
    /// Takes rod Index (0 <= Index < Rods.size()) out and hands it over, as it is; the rods after it move
    /// up one place. Ends a drag in progress.
    std::unique_ptr<TRod> TakeRod(size_t Index);
    /// Puts Rod (never null) in at Index (0 <= Index <= Rods.size()), as it is; the rods from Index on move
    /// down one place. Ends a drag in progress.
    void InsertRod(size_t Index, std::unique_ptr<TRod> Rod);
    /// Sets the joint's kind (a JointKind value); its trace is left as it is.
    void SetJointKind(TConnection& C, uint8_t Kind);
    /// Sets rod Index's drive (a DriveKind value and its step in degrees); the magnitude stays.
    void SetDrive(size_t Index, uint8_t Kind, int32_t StepDegrees);
    /// Sets the joints rod Index names, first to last; its ends, angle and length stay as they are.
    void SetRodConnections(size_t Index, std::vector<TShortName> Names);
    /// Sets the motion type. Choosing a type, even the one set, is a change of shape: the general motion
    /// starts again from the joints as they stand now.
    void SetMotionType(TMotionType Type);
    /// The joint stored under Name (case-insensitive), or nullptr.
    TConnection* FindConnection(std::string_view Name) const;
    /// Asks the view to repaint.
    void Invalidate() const;

    /// Writes the linkage definition file: V1 for the four-bar stages with stretching, else V2 with the
    /// motion setting; V3, the motion setting and the mechanics, when HasMechanics. Throws std::runtime_error
    /// with the user's message.
    void SaveToFile(const std::string& FileName) const;
    /// The bytes SaveToFile writes.
    std::vector<unsigned char> FileBytes() const;
    /// Replaces joints, rods, the motion setting and the mechanics with the file's (a V1 file: four-bar stages,
    /// stretch, no mechanics), all or nothing. False, and nothing changed, when the file is not a linkage
    /// definition file. Throws std::runtime_error with the user's message, also for a V2 setting or a V3
    /// mechanical value the program does not know or cannot take, and for what is not a regular file (a pipe, a
    /// device), which is refused at once.
    bool LoadFromFile(const std::string& FileName);

    /// The drawing (linkage/view/LinkageDraw.cpp): the linkage keeps nothing of it, so that any
    /// number of views, on any threads, draw it at once, each with a TDrawCache of its own (or none: a
    /// drawing without one looks every name up).
    ///
    /// Paints the whole client area of Width x Height pixels: white background, then DrawLinkage.
    void PaintLinkage(TCanvas& Canvas, int Width, int Height) const;
    /// The same through View's transform, the grid drawn over the background when View asks for it. The
    /// client area is View.Width x View.Height screen pixels whatever the transform.
    void PaintLinkage(TCanvas& Canvas, const TViewState& View, TDrawCache* Cache = nullptr) const;
    /// Draws rods, joint markers and traces over what is on the canvas.
    void DrawLinkage(TCanvas& Canvas) const;
    /// The same through View's transform: positions, rod widths and traces scale, markers and pens keep
    /// their screen size. At the identity exactly DrawLinkage(Canvas); otherwise what lies outside the client
    /// area is left out.
    void DrawLinkage(TCanvas& Canvas, const TViewState& View, TDrawCache* Cache = nullptr) const;

    /// The first joint in list order within reach of the whole-pixel mouse position (X, Y), or nullptr:
    /// ConnectionAt((X, Y), kJointReach).
    TConnection* ConnectionAt(int X, int Y) const;
    /// The first joint in list order whose exact position lies within Reach of P in x and in y, or nullptr.
    /// A zoomed view gives the model point under the pointer and its reach in model units.
    TConnection* ConnectionAt(TFloatPoint P, extended Reach) const;
    /// The mouse handlers at a whole-pixel position: the designed view's, where a joint is within reach
    /// kJointReach pixels away. Each is the handler below at (X, Y).
    void LinkageMouseDown(TShiftState Shift, int X, int Y);
    void LinkageMouseMove(TShiftState Shift, int X, int Y);
    void LinkageMouseUp(TShiftState Shift, int X, int Y);
    /// The mouse handlers at a model position P, a joint within reach Reach away (model units).
    void LinkageMouseDown(TShiftState Shift, TFloatPoint P, extended Reach);
    void LinkageMouseMove(TShiftState Shift, TFloatPoint P);
    void LinkageMouseUp(TShiftState Shift, TFloatPoint P);
    /// Moves C (never null) to P and makes the rods in DragEnds follow; refreshes every rod's ends from its joints.
    /// The shape changes when the drag ends (LinkageMouseUp), not at each move. In a general linkage, for the
    /// joint being dragged: C alone moves to P, the drawn ends of the rods that name it follow it, and once it
    /// has left its place every recorded path is cleared; its release gives those rods their new lengths and
    /// angles, and the motion goes on from the joints as they now stand.
    void MoveConnection(TConnection* C, TFloatPoint P);

private:
    /// Empties C's trace, noting it in Edit first when that changes it.
    void clearTrace(TConnection& C);
    /// Lets go of the joint being dragged, if any.
    void endDrag();

    uint64_t ShapeVersion_ = 0;
    uint64_t NamesVersion_ = 0;
    /// Where the joint being dragged in a general linkage was when the drag began, and whether it has
    /// left that place since.
    TFloatPoint DragStart_;
    bool DragMoved_ = false;
    /// Moves C to P by the general linkage's rule: C alone moves, the rods that name it follow.
    void dragGeneral(TConnection& C, TFloatPoint P);
    /// Ends a drag in a general linkage that moved its joint: the rods that followed it take their new
    /// lengths and angles, every recorded path starts again.
    void endGeneralDrag();
    /// Draws the joints of a general linkage that no rod names (Cache.Named 0), as markers outlined in black.
    void drawLoneJoints(TCanvas& Canvas, const TViewState& View, const TDrawCache& Cache) const;
    /// The drawings that explain the linkage, over it (linkage/view/LinkageNotes.cpp).
    void drawNotes(TCanvas& Canvas, const TViewState& View) const;
};

/// A copy of Linkage, field for field: its joints (their places and properties, without the paths
/// recorded), its rods with their whole values (drives and masses too), the motion setting and the
/// mechanics. A field added to a joint's or a rod's value is copied with it. What runs the motion apart
/// from the linkage shown (an export, a job off the UI thread, a script) runs it on such a copy.
std::unique_ptr<TLinkage> CopyLinkage(const TLinkage& Linkage);
