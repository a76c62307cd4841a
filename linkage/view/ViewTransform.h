// The view as a window onto the model's plane. Model coordinates are the linkage's own (pixels of the
// designed view, y down); a view transform, a scale and an offset without rotation, maps them to the
// view's logical pixels. At actual size it is the identity and the view shows the plane exactly as the
// designed 457 x 457 view does. Here too: zooming about a point, fitting a box into the view, the grid's
// spacing and snapping a position to the grid or onto a joint nearby.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "geometry/Geometry.h"
#include "linkage/model/ExactNumber.h"

class TConnection;
class TLinkage;

/// The zoom limits: one model unit from 1/64 to 64 screen pixels.
inline constexpr extended kMinZoom = 1.0L / 64;
inline constexpr extended kMaxZoom = 64;
/// A joint is within reach of the mouse this many screen pixels away in x and y, at every zoom.
inline constexpr int kJointReach = 5;
/// A joint being placed snaps onto another joint this many screen pixels away or nearer.
inline constexpr int kJointSnapDistance = 8;

/// Screen = Model * Scale + Offset, per coordinate; screen units are the view's logical pixels, counted
/// from its top-left pixel as the model's pixels are: at the identity model point (X, Y) lies on pixel (X, Y).
struct TViewTransform {
    extended Scale = 1;  ///< screen pixels per model unit
    extended OffsetX = 0;
    extended OffsetY = 0;

    /// Actual size: the model's pixels are the view's.
    bool Identity() const { return Scale == 1 && OffsetX == 0 && OffsetY == 0; }
    TFloatPoint ToScreen(TFloatPoint Model) const { return {Model.X * Scale + OffsetX, Model.Y * Scale + OffsetY}; }
    /// The inverse of ToScreen; at the identity exactly Screen.
    TFloatPoint ToModel(TFloatPoint Screen) const {
        return {(Screen.X - OffsetX) / Scale, (Screen.Y - OffsetY) / Scale};
    }
    friend bool operator==(const TViewTransform&, const TViewTransform&) = default;
};

/// Scale kept within kMinZoom..kMaxZoom; a scale that is not a number gives 1.
extended ClampZoom(extended Scale);
/// T at the scale ClampZoom(NewScale), its offset moved so that the model point at screen point About
/// stays there.
TViewTransform ZoomedAbout(const TViewTransform& T, TFloatPoint About, extended NewScale);
/// T moved by (DX, DY) screen pixels: the picture follows.
TViewTransform Panned(const TViewTransform& T, extended DX, extended DY);
/// The transform at Scale (clamped) that puts model point Center at the middle of a view of Width x Height.
TViewTransform CenteredOn(TFloatPoint Center, extended Scale, int Width, int Height);

/// A box in model coordinates; empty until a point is added.
struct TModelBox {
    extended Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool Empty = true;
    /// Grows the box to hold P; points that are not finite are left out.
    void Add(TFloatPoint P);
    /// Grows the box to hold Other.
    void Add(const TModelBox& Other);
};
/// Everything the drawing of Linkage places in the model: the ends of every rod, every joint a rod names
/// (every joint, in a general linkage) and the traces of those that are traced.
TModelBox DrawnBox(const TLinkage& Linkage);
/// The transform that shows Box centred in a view of Width x Height, as large as it goes with 5% of the
/// view's width and height left free on each side, within the zoom limits. A box of no width and no height
/// (one point) is centred at the scale Current; an empty box gives nothing to fit: the identity.
TViewTransform FitTransform(const TModelBox& Box, int Width, int Height, extended Current = 1);

/// The grid's spacing in model units at Scale: the smallest of 1, 2 or 5 x 10^k whose lines lie at least
/// 20 screen pixels apart, so that they lie 20 to 50 apart.
extended GridSpacing(extended Scale);
/// P moved to the nearest point of the grid of Spacing (halves to even).
TFloatPoint SnapToGrid(TFloatPoint P, extended Spacing);
/// Where a joint the user places at P lands with snapping on, in the view View: onto the position of the
/// nearest joint of Linkage other than Moving (which may be null) lying within kJointSnapDistance screen
/// pixels, else onto the nearest point of the grid the view shows.
TFloatPoint SnapPosition(const TLinkage& Linkage, TFloatPoint P, const TViewTransform& View,
                         const TConnection* Moving = nullptr);

/// The drawings that explain a linkage, over it, each off unless chosen: with all off the drawing is
/// exactly the linkage's. Their marks keep their size in screen pixels at every zoom, as the markers do.
struct TDrawings {
    bool SliderBlocks = false;           ///< a block on its guide at every joint that slides along one
    bool GroundHatching = false;         ///< the ground under every fixed joint, hatched
    bool CrankArrows = false;            ///< an arc arrow about each crank's pivot, the way its step turns it
    bool Labels = false;                 ///< joints' names beside them, rods' names by their middles
    bool Dimensions = false;             ///< each rod's length (a crank's, a two-joint rod's) at its middle
    int Digits = kDefaultDisplayDigits;  ///< the lengths' significant digits (DisplayText)

    bool Any() const { return SliderBlocks || GroundHatching || CrankArrows || Labels || Dimensions; }
    friend bool operator==(const TDrawings&, const TDrawings&) = default;
};

/// What a picture of the linkage shows besides the linkage: the transform, whether the grid is drawn, the
/// drawings that explain it, and the client area the picture fills, Width x Height screen pixels.
struct TViewState {
    TViewTransform Transform;
    bool Grid = false;
    TDrawings Drawings;
    int Width = 0, Height = 0;

    // Made as {Transform, Grid} too, the drawings then all off, or with the client area's size.
    TViewState(TViewTransform T = {}, bool G = false, TDrawings D = {}) : Transform(T), Grid(G), Drawings(D) {}
    TViewState(TViewTransform T, bool G, int W, int H, TDrawings D = {})
        : Transform(T), Grid(G), Drawings(D), Width(W), Height(H) {}
};

/// What one view keeps from a drawing of a linkage for the next: where in the joint list each name the
/// drawing looks up was found last, so that a frame of a large linkage spends no binary searches. The
/// drawing looks there first and takes the joint only when the name there is still the name looked up,
/// so no change of the joint list can make it answer wrongly. Each view (and each thread) keeps its own:
/// a linkage, const, is drawn by any number of them at once.
class TDrawCache {
public:
    /// FindConnection(Name) on Linkage for the K-th name a drawing looks up; Index is where it was found
    /// (-1 when it was not).
    const TConnection* Find(const TLinkage& Linkage, std::string_view Name, size_t K, int32_t& Index);
    /// During a drawing: which joints, by index, a rod names.
    std::vector<uint8_t> Named;

private:
    std::vector<int32_t> Indices_;  ///< by lookup: the joint's index last found, or -1
};
