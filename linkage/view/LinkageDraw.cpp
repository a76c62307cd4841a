// Drawing the linkage on its canvas: a white background, every rod as an outlined bar, every joint a
// rod names as a square (fixed) or a disc (moving), and the recorded paths of traced joints; optionally a
// grid under the linkage. A general linkage also shows the joints no rod names (one just added, not yet
// joined), outlined in black over the rods; the four-bar stages draw only the joints their rods name.
//
// Through a view transform, positions, rod widths and traces scale with the zoom while markers and pens
// keep their size in screen pixels. At the identity the drawing makes exactly the calls of the designed
// view, far-off shapes included (the canvas clips them); at any other transform it skips what lies outside
// the view before working anything out for it, and cuts lines that reach far beyond it, so that every zoom
// costs what it shows.
#include <algorithm>
#include <cmath>

#include "linkage/model/Linkage.h"
#include "linkage/view/Canvas.h"
#include "linkage/view/LinkagePick.h"
#include "linkage/view/ViewTransform.h"

namespace {
// Pixel sums wrap around in 32 bits, as the platform's integers do: a joint a file puts at the edge of
// the plane draws (far off the view) instead of overflowing.
int32_t add(int32_t A, int32_t B) { return static_cast<int32_t>(static_cast<uint32_t>(A) + static_cast<uint32_t>(B)); }
int32_t sub(int32_t A, int32_t B) { return static_cast<int32_t>(static_cast<uint32_t>(A) - static_cast<uint32_t>(B)); }

// The grid's colours: light lines, and every fifth line darker.
constexpr TColor kGridColor = 0xEBEBEB;
constexpr TColor kGridMajorColor = 0xCDCDCD;

// How far beyond the view a line drawn through a transform may reach: its far ends are cut there, so that
// every coordinate fits the canvas's 32 bits and its direction is kept to well within a pixel on the view.
constexpr extended kFar = 1 << 22;

/// The view a transformed drawing covers, in screen pixels, and the tests and cuts against it.
class TScreen {
public:
    TScreen(const TViewTransform& T, int Width, int Height) : T_(T), W_(Width), H_(Height) {}

    TFloatPoint map(TFloatPoint P) const { return T_.ToScreen(P); }
    /// True when the box around P, Reach pixels each way, meets the view.
    bool near(TFloatPoint P, extended Reach) const {
        // Written so that a position that is not a number is never near.
        return P.X >= -Reach && P.X <= W_ + Reach && P.Y >= -Reach && P.Y <= H_ + Reach;
    }
    /// Cuts the segment A-B to the box Reach pixels around the view; false, with A and B unspecified, when
    /// no part of it lies there or an end is not a number.
    bool clip(TFloatPoint& A, TFloatPoint& B, extended Reach) const {
        return ClipSegment(A, B, -Reach, -Reach, W_ + Reach, H_ + Reach);
    }
    /// The segment A-B, already in screen pixels, in whole pixels: false when it lies more than Reach
    /// pixels off the view; otherwise its ends, cut at kFar beyond the view.
    bool line(TFloatPoint A, TFloatPoint B, extended Reach, TPoint& From, TPoint& To) const {
        TFloatPoint a = A, b = B;
        if (!clip(a, b, Reach)) return false;
        a = A;
        b = B;
        clip(a, b, kFar);
        From = RoundPoint(a);
        To = RoundPoint(b);
        return true;
    }
    extended scale() const { return T_.Scale; }
    int width() const { return W_; }
    int height() const { return H_; }
    const TViewTransform& transform() const { return T_; }

private:
    const TViewTransform& T_;
    int W_, H_;
};

// The bar's corners from its ends a and b in whole pixels and its half width h.
void drawBar(TCanvas& Canvas, TPoint a, TPoint b, int32_t h) {
    // o lies h pixels from a, a quarter turn anticlockwise on the screen from the direction a->b. Ends
    // on one pixel point down the screen: o lies h to the right, as the offset gives it.
    const TPoint o = a == b ? TPoint{add(a.X, h), a.Y} : OffsetSegment(MakePixelSegment(a, b), a, h, Pi / 2).P2;
    const TPoint d{sub(a.X, o.X), sub(a.Y, o.Y)};
    const TPoint k1{sub(add(a.X, d.X), 1), sub(add(a.Y, d.Y), 1)};
    const TPoint k2 = o;
    const TPoint k3{add(sub(b.X, d.X), 1), add(sub(b.Y, d.Y), 1)};
    const TPoint k4{add(b.X, d.X), add(b.Y, d.Y)};
    Canvas.MoveTo(k1);
    Canvas.LineTo(k2);
    Canvas.LineTo(k3);
    Canvas.LineTo(k4);
    Canvas.LineTo(k1);
}

/// A plate as the outline through its corners, in order and back to the first.
void drawPlate(TCanvas& Canvas, const TScreen& Screen, const std::vector<TFloatPoint>& Corners, bool Identity) {
    for (size_t i = 0; i < Corners.size(); ++i) {
        const TFloatPoint from = Corners[i], to = Corners[(i + 1) % Corners.size()];
        TPoint a, b;
        if (Identity) {
            a = RoundPoint(from);
            b = RoundPoint(to);
        } else if (!Screen.line(Screen.map(from), Screen.map(to), 3, a, b)) {
            continue;
        }
        Canvas.MoveTo(a);
        Canvas.LineTo(b);
    }
}

void drawMarker(TCanvas& Canvas, const TConnection& C, TPoint p) {
    if (C.Kind == JointKind::Fixed)
        Canvas.Rectangle(sub(p.X, 5), sub(p.Y, 5), add(p.X, 5), add(p.Y, 5));
    else
        Canvas.Ellipse(sub(p.X, 4), sub(p.Y, 4), add(p.X, 4), add(p.Y, 4));
}

// A trace through the transform: the segments that come near the view, a move only where the path comes
// back into it, and no line to the pixel the pen is on.
void drawTrace(TCanvas& Canvas, const TScreen& Screen, const std::vector<TPoint>& Trace) {
    if (Trace.empty()) return;
    bool penOn = false;  // the canvas's position is where the last line ended
    TPoint pen;
    TFloatPoint from = Screen.map(MakeFloatPoint(Trace.front().X, Trace.front().Y));
    if (Trace.size() == 1) {
        if (Screen.near(from, 1)) Canvas.MoveTo(RoundPoint(from));
        return;
    }
    for (size_t i = 1; i < Trace.size(); ++i) {
        const TFloatPoint to = Screen.map(MakeFloatPoint(Trace[i].X, Trace[i].Y));
        TPoint a, b;
        if (Screen.line(from, to, 2, a, b)) {
            if (!penOn || !(pen == a)) Canvas.MoveTo(a);
            if (!(a == b)) Canvas.LineTo(b);
            penOn = true;
            pen = b;
        } else {
            penOn = false;
        }
        from = to;
    }
}

// The grid's lines across the view inside its outline: every line of one kind (Major or not) in each direction.
void drawGridLines(TCanvas& Canvas, const TScreen& Screen, extended Spacing, bool Major) {
    const extended step = Spacing * Screen.scale();
    const auto lines = [&](extended Offset, int Extent, auto Draw) {
        const extended first = std::ceil((1 - Offset) / step), last = std::floor((Extent - 2 - Offset) / step);
        // Beyond 2^53 lines from the origin neighbours are no longer told apart: no grid so far out.
        if (!(first <= last) || std::fabs(first) > 0x1p53L || std::fabs(last) > 0x1p53L) return;
        for (extended k = first; k <= last; ++k) {
            if ((std::fmod(k, 5.0L) == 0) != Major) continue;
            Draw(Round(k * step + Offset));
        }
    };
    const int w = Screen.width(), h = Screen.height();
    lines(Screen.transform().OffsetX, w, [&](int32_t x) {
        Canvas.MoveTo({x, 1});
        Canvas.LineTo({x, h - 1});
    });
    lines(Screen.transform().OffsetY, h, [&](int32_t y) {
        Canvas.MoveTo({1, y});
        Canvas.LineTo({w - 1, y});
    });
}
}  // namespace

const TConnection* TDrawCache::Find(const TLinkage& Linkage, std::string_view Name, size_t K, int32_t& Index) {
    const TConnections& joints = Linkage.Connections;
    if (K < Indices_.size()) {
        const int32_t i = Indices_[K];
        if (i >= 0 && i < joints.Count() && CompareText(joints.Strings(i), Name) == 0) {
            Index = i;
            return joints.Objects(i);
        }
    } else {
        Indices_.resize(std::max(K + 1, 2 * Indices_.size()), -1);
    }
    int index = 0;
    const bool found = joints.Find(Name, index);
    Index = Indices_[K] = found ? index : -1;
    return found ? joints.Objects(index) : nullptr;
}

void TLinkage::PaintLinkage(TCanvas& Canvas, int Width, int Height) const {
    PaintLinkage(Canvas, TViewState{{}, false, Width, Height});
}

void TLinkage::PaintLinkage(TCanvas& Canvas, const TViewState& View, TDrawCache* Cache) const {
    Canvas.BeginPart({});
    Canvas.SetBrushColor(clWhite);
    // The background's outline uses whatever pen the previous repaint left on the canvas.
    Canvas.Rectangle(0, 0, View.Width, View.Height);
    if (View.Grid) {
        // Under the linkage, inside the background's outline: light lines, then the darker ones over them.
        Canvas.BeginPart({TDrawnPart::TKind::Grid, -1, {}});
        Canvas.SetPenWidth(1);
        const TScreen screen(View.Transform, View.Width, View.Height);
        const extended spacing = GridSpacing(View.Transform.Scale);
        Canvas.SetPenColor(kGridColor);
        drawGridLines(Canvas, screen, spacing, false);
        Canvas.SetPenColor(kGridMajorColor);
        drawGridLines(Canvas, screen, spacing, true);
    }
    DrawLinkage(Canvas, View, Cache);
    if (View.Drawings.Any()) drawNotes(Canvas, View);
}

void TLinkage::DrawLinkage(TCanvas& Canvas) const { DrawLinkage(Canvas, TViewState{}); }

void TLinkage::DrawLinkage(TCanvas& Canvas, const TViewState& ViewState, TDrawCache* Cache) const {
    using TKind = TDrawnPart::TKind;
    TDrawCache local;
    TDrawCache& cache = Cache ? *Cache : local;
    const TViewTransform& View = ViewState.Transform;
    const bool identity = View.Identity();
    const TScreen screen(View, ViewState.Width, ViewState.Height);
    size_t lookups = 0;
    // A general linkage marks the joints its rods name, by their place in the list, to draw the others after.
    const bool lone = MotionType == TMotionType::General;
    if (lone) cache.Named.assign(static_cast<size_t>(Connections.Count()), 0);
    for (size_t r = 0; r < Rods.size(); ++r) {
        const TRod* rod = Rods[r].get();
        const int index = static_cast<int>(r);
        // The pen is set whether the bar shows or not: the markers take its colour, and the next paint's
        // background the pen this one leaves.
        if (const std::vector<TFloatPoint> corners = PlateCorners(*this, *rod); !corners.empty()) {
            Canvas.BeginPart({TKind::Outline, index, {}});
            Canvas.SetPenWidth(2);
            Canvas.SetPenColor(rod->Color);
            drawPlate(Canvas, screen, corners, identity);
        } else if (identity) {
            Canvas.BeginPart({TKind::Outline, index, {}});
            Canvas.SetPenWidth(2);
            Canvas.SetPenColor(rod->Color);
            drawBar(Canvas, RoundPoint(rod->P1), RoundPoint(rod->P2), rod->Width / 2);  // truncates towards zero
        } else {
            // The bar's width scales; its half width in whole pixels, truncated towards zero.
            const extended half = std::clamp<extended>(std::trunc(rod->Width * View.Scale / 2), -kFar, kFar);
            TPoint a, b;
            const bool shows = screen.line(screen.map(rod->P1), screen.map(rod->P2), std::fabs(half) + 3, a, b);
            if (shows) Canvas.BeginPart({TKind::Outline, index, {}});
            Canvas.SetPenWidth(2);
            Canvas.SetPenColor(rod->Color);
            if (shows) drawBar(Canvas, a, b, static_cast<int32_t>(half));
        }

        // Markers and traces are outlined in the rod's colour; a joint named by several rods is drawn
        // once per rod, so the last rod's colour is the one that stays visible.
        Canvas.SetPenWidth(1);
        for (const TShortName& name : rod->Connections) {
            int32_t found = -1;
            const TConnection* c = cache.Find(*this, name.view(), lookups++, found);
            if (!c) continue;
            if (lone) cache.Named[static_cast<size_t>(found)] = 1;
            const bool traced = c->Kind == JointKind::Traced && !c->Trace.empty();
            if (identity) {
                Canvas.BeginPart({TKind::Marker, index, c->Name});
                Canvas.SetBrushColor(c->Color);
                drawMarker(Canvas, *c, RoundPoint(c->Position));
                if (traced) {
                    Canvas.BeginPart({TKind::Trace, index, c->Name});
                    Canvas.MoveTo(c->Trace.front());
                    for (size_t i = 1; i < c->Trace.size(); ++i) Canvas.LineTo(c->Trace[i]);
                }
                continue;
            }
            const TFloatPoint p = screen.map(c->Position);
            if (screen.near(p, 6)) {
                Canvas.BeginPart({TKind::Marker, index, c->Name});
                Canvas.SetBrushColor(c->Color);
                drawMarker(Canvas, *c, RoundPoint(p));
            }
            if (traced) {
                Canvas.BeginPart({TKind::Trace, index, c->Name});
                drawTrace(Canvas, screen, c->Trace);
            }
        }
    }
    if (lone) drawLoneJoints(Canvas, ViewState, cache);
}

void TLinkage::drawLoneJoints(TCanvas& Canvas, const TViewState& ViewState, const TDrawCache& Cache) const {
    using TKind = TDrawnPart::TKind;
    const TViewTransform& View = ViewState.Transform;
    const bool identity = View.Identity();
    const TScreen screen(View, ViewState.Width, ViewState.Height);
    bool drawn = false;
    for (int i = 0; i < Connections.Count(); ++i) {
        if (Cache.Named[static_cast<size_t>(i)]) continue;
        const TConnection* c = Connections.Objects(i);
        const TFloatPoint p = identity ? c->Position : screen.map(c->Position);
        if (!identity && !screen.near(p, 6)) continue;
        if (!drawn) {
            Canvas.SetPenWidth(1);
            Canvas.SetPenColor(clBlack);
            drawn = true;
        }
        Canvas.BeginPart({TKind::Marker, -1, c->Name});
        Canvas.SetBrushColor(c->Color);
        drawMarker(Canvas, *c, RoundPoint(p));
    }
    // The next paint's background takes the pen this one leaves: the last rod's, as without these joints.
    if (drawn && !Rods.empty()) Canvas.SetPenColor(Rods.back()->Color);
}
