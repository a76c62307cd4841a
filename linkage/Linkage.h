// The in-memory linkage: named pin joints, rigid rods between them, the rods' drives, the
// name-sorted joint list and the linkage that owns them all. Rods refer to joints by name only;
// every operation resolves a name through TLinkage::FindConnection.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/Geometry.h"

/// 0x00BBGGRR: red in the lowest byte.
using TColor = uint32_t;

inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clBlack = 0x000000;

class TStream;
class TCanvas;
class TConnectionDialog;
class TLinkageEdit;
struct TGeneralAssembly;

/// A joint name of at most 3 characters (bytes); storing a longer text keeps its first 3.
class TShortName {
public:
    TShortName() = default;
    TShortName(std::string_view Text);  // NOLINT: names convert implicitly, as they are assigned
    TShortName(const char* Text) : TShortName(std::string_view(Text)) {}
    TShortName(const std::string& Text) : TShortName(std::string_view(Text)) {}

    std::string_view view() const { return {Chars_, Len_}; }
    std::string str() const { return std::string(view()); }
    size_t size() const { return Len_; }
    friend bool operator==(const TShortName& A, const TShortName& B) { return A.view() == B.view(); }

private:
    uint8_t Len_ = 0;
    char Chars_[3] = {};
};

/// One pin joint.
class TConnection {
public:
    std::string Name;
    TFloatPoint Position;
    uint8_t Kind = 0;  ///< 0 fixed, 1 moving, 2 moving and traced; any other value acts as 1
    TColor Color = 0;
    std::vector<TPoint> Trace;  ///< recorded path in rounded pixels, oldest first
    TPoint LastPixel;
    TPoint PrevPixel;
    bool TraceClosed = false;

    /// Empties Trace and opens it again; LastPixel and PrevPixel keep their values.
    void ClearTrace();
    /// Moves the joint to P, then records a trace sample if the joint is traced.
    void SetPosition(TFloatPoint P);

    void WriteToStream(TStream& Stream) const;
    void ReadFromStream(TStream& Stream);
};

/// The drive of a rod. Only the first rod's drive is consulted by motion.
class TForce {
public:
    uint8_t Kind = 0;  ///< 1 drive on, 2 no drive
    int32_t StepDegrees = 0;
    extended Magnitude = 0;
};

/// A rigid bar. P1 lies at the first named joint, P2 at the last.
class TRod {
public:
    TRod() : Force(std::make_unique<TForce>()) {}

    std::string Name;
    TFloatPoint P1;
    TFloatPoint P2;
    extended Angle = 0;   ///< SegmentAngle(P1, P2) as last computed
    extended Length = 0;  ///< PointDistance(P1, P2) as last computed
    TColor Color = 0;
    std::vector<TShortName> Connections;
    std::unique_ptr<TForce> Force;  ///< never null
    int32_t Width = 0;

    void WriteToStream(TStream& Stream) const;
    void ReadFromStream(TStream& Stream);
};

/// Where a dragged joint sits on a rod: EndCode 1 at P1, 2 at P2, 0 elsewhere.
struct TDragEnd {
    int32_t RodIndex = 0;
    int32_t EndCode = 0;
    friend bool operator==(const TDragEnd&, const TDragEnd&) = default;
};

/// Compares two names as the joint list does: case-insensitively (ASCII and Latin-1 letters).
int CompareText(std::string_view A, std::string_view B);

/// The joints, sorted by name (case-insensitive) and owned. A name already present refuses the newcomer.
class TConnections {
public:
    int Count() const { return static_cast<int>(Items_.size()); }
    TConnection* Objects(int Index) const { return Items_[Index].Object.get(); }
    const std::string& Strings(int Index) const { return Items_[Index].Key; }
    /// Binary search: true and the index of Name, or false and the index where it would go.
    bool Find(std::string_view Name, int& Index) const;
    /// Adds Object under Name at its sorted place and returns its index. When Name is present already
    /// the list keeps its joint, releases Object and returns the index of the joint it kept.
    int AddObject(std::string Name, std::unique_ptr<TConnection> Object);
    /// Releases every joint and empties the list.
    void Clear();

    void save(TStream& Stream) const;
    void load(TStream& Stream);

private:
    struct Item {
        Item(std::string AKey, std::unique_ptr<TConnection> AObject);
        std::string Key;
        std::unique_ptr<TConnection> Object;
        uint64_t Prefix;  ///< the first 8 bytes of Key, case-folded, big-endian, zero-padded: orders like Key
    };
    std::vector<Item> Items_;
};

/// Mouse buttons held, as the view reports them with each event.
struct TShiftState {
    bool Left = false;
    bool Right = false;
};

/// What the motion step does when a stage's circles do not meet (a bind): leave the joints where they
/// are and let the rods stretch, refuse the step, or turn the crank the other way.
enum class TBindPolicy : uint8_t { Stretch = 0, Halt = 1, Reverse = 2 };

/// Which motion moves the linkage: the fixed crank, coupler, rocker and closing-chain stages, or the
/// general placement of any linkage of pin joints, rods and guides.
enum class TMotionType : uint8_t { FourBarStages = 0, General = 1 };

/// Receives the system's messages to the user (the motion step's "???"); the window shows them modally.
using TMessageSink = std::function<void(const std::string&)>;

/// The linkage and the model side of its view.
class TLinkage {
public:
    TLinkage() = default;
    TLinkage(const TLinkage&) = delete;
    TLinkage& operator=(const TLinkage&) = delete;

    std::vector<std::unique_ptr<TRod>> Rods;  ///< order matters: rod 0 is the crank
    TConnections Connections;
    TConnection* Dragged = nullptr;
    std::vector<TDragEnd> DragEnds;

    /// The motion setting; a new linkage and a loaded V1 file have the four-bar stages with stretching.
    TMotionType MotionType = TMotionType::FourBarStages;
    TBindPolicy BindPolicy = TBindPolicy::Stretch;
    /// What the general motion worked out from the joints' positions (rigid offsets, placement order).
    /// Null means none yet: whatever changes the linkage's shape (a load, a drag's end, a change of the
    /// motion setting) resets it, and the next general step works it out afresh.
    std::shared_ptr<TGeneralAssembly> GeneralAssembly;

    /// The view's place and size in its parent's client pixels, copied from the template it covers.
    int Left = 0, Top = 0, Width = 0, Height = 0;
    /// Called when the view should repaint; empty when nothing shows the linkage.
    std::function<void()> OnInvalidate;
    /// The connection properties dialog the right click opens; none means right clicks change nothing.
    TConnectionDialog* ConnectDlg = nullptr;
    /// The record of the mouse edit in progress, or none: the mouse editing notes in it each part of a
    /// joint or rod just before it changes it, so that the edit can be undone.
    TLinkageEdit* Edit = nullptr;

    /// Creates a joint, clears its trace and adds it under Name; returns its index in Connections.
    /// A name already present keeps the old joint; the new one is released.
    int AddConnection(const std::string& Name, TFloatPoint P, uint8_t Kind, TColor Color);
    /// Appends a rod through Names with ends P1 and P2, Angle and Length computed from them, Width, Color,
    /// and its drive off (Kind 2, no step, magnitude 0); returns it.
    TRod& AddRod(const std::string& Name, TFloatPoint P1, TFloatPoint P2, std::vector<TShortName> Names, TColor Color,
                 int32_t Width = 8);
    /// The joint stored under Name (case-insensitive), or nullptr.
    TConnection* FindConnection(std::string_view Name) const;
    /// Asks the view to repaint.
    void Invalidate() const;

    /// Writes the linkage definition file. Throws std::runtime_error with the user's message.
    void SaveToFile(const std::string& FileName) const;
    /// Replaces joints and rods with the file's, all or nothing. False, and nothing changed, when the
    /// file is not a linkage definition file. Throws std::runtime_error with the user's message.
    bool LoadFromFile(const std::string& FileName);

    /// Paints the whole client area: white background, then DrawLinkage.
    void PaintLinkage(TCanvas& Canvas) const;
    /// Draws rods, joint markers and traces over what is on the canvas.
    void DrawLinkage(TCanvas& Canvas) const;

    /// The first joint in list order within reach of the whole-pixel mouse position (X, Y), or nullptr.
    TConnection* ConnectionAt(int X, int Y) const;
    void LinkageMouseDown(TShiftState Shift, int X, int Y);
    void LinkageMouseMove(TShiftState Shift, int X, int Y);
    void LinkageMouseUp(TShiftState Shift, int X, int Y);
    /// Moves C to P and makes the rods in DragEnds follow; refreshes every rod's ends from its joints.
    void MoveConnection(TConnection* C, TFloatPoint P);

private:
    /// Empties C's trace, noting it in Edit first when that changes it.
    void clearTrace(TConnection& C);
};
