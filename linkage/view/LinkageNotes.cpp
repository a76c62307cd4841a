// The drawings that explain a linkage, over its bars and markers: slider blocks on their guides, the
// ground hatched under fixed joints, an arc arrow about each crank's pivot the way it turns, the joints'
// and rods' names, and the rods' lengths. Each is drawn only when chosen (TDrawings); their marks keep
// their size in screen pixels at every zoom, and what lies far off the view is left out before anything
// is worked out for it.
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "linkage/editing/LinkageEditor.h"
#include "linkage/model/ExactNumber.h"
#include "linkage/model/Linkage.h"
#include "linkage/view/Canvas.h"
#include "linkage/view/ViewTransform.h"

namespace {
constexpr TColor kNoteColor = clBlack;
/// A mark this far off the view in screen pixels shows nothing.
constexpr extended kReach = 64;

/// The geometry of the notes in screen pixels.
class TNotePlace {
public:
    TNotePlace(const TViewTransform& T, int Width, int Height) : T_(T), W_(Width), H_(Height) {}
    TFloatPoint map(TFloatPoint P) const { return T_.ToScreen(P); }
    /// Written so that a position that is not a number is never near.
    bool near(TFloatPoint P) const {
        return P.X >= -kReach && P.X <= W_ + kReach && P.Y >= -kReach && P.Y <= H_ + kReach;
    }
    extended scale() const { return T_.Scale; }

private:
    const TViewTransform& T_;
    int W_, H_;
};

/// A rod's name and length lie this many screen pixels beyond its bar's half width, their middle lines there.
constexpr extended kBarGap = 9;

/// How a rod's note at kBarGap beyond its bar, on the side (NX, NY) (a unit normal, up the screen or
/// down), is aligned so that none of it lies on the bar. Centred, as long as the text's box clears the bar
/// with a pixel to spare, taking its width at 0.6 of its height a character (more than the face's figures
/// take); else it starts at the point and runs away from the bar: its left end there on the bar's right
/// side, its right end on its left. An upright bar and a long number on a sloping one would otherwise cross
/// the bar with their text.
TTextAlign besideBar(std::string_view Text, extended NX, extended NY) {
    const auto characters = std::count_if(Text.begin(), Text.end(), [](char C) { return (C & 0xC0) != 0x80; });
    const extended halfWidth = 0.6L * kTextHeight * static_cast<extended>(characters) / 2;
    if (halfWidth * std::fabs(NX) + kTextHeight / 2.0L * std::fabs(NY) <= kBarGap - 1) return TTextAlign::Centre;
    return NX > 0 ? TTextAlign::Left : TTextAlign::Right;
}

TPoint pixel(TFloatPoint P) { return RoundPoint(P); }
TFloatPoint at(TFloatPoint P, extended DX, extended DY) { return {P.X + DX, P.Y + DY}; }

// The ground under a fixed joint's square (10 pixels across): two legs from its lower corners down to a
// ground line, hatched below.
void drawGround(TCanvas& Canvas, TPoint P) {
    const auto line = [&](int X0, int Y0, int X1, int Y1) {
        Canvas.MoveTo({P.X + X0, P.Y + Y0});
        Canvas.LineTo({P.X + X1, P.Y + Y1});
    };
    line(-4, 5, -7, 9);
    line(4, 5, 7, 9);
    line(-11, 9, 12, 9);
    for (int x = -8; x <= 12; x += 4) line(x, 10, x - 4, 14);
}

// A block 22 pixels along the guide's direction U and 12 across, centred on the sliding joint.
void drawBlock(TCanvas& Canvas, TFloatPoint C, TFloatPoint U) {
    const TFloatPoint n{-U.Y, U.X};
    const auto corner = [&](extended A, extended B) {
        return pixel({C.X + A * U.X + B * n.X, C.Y + A * U.Y + B * n.Y});
    };
    const TPoint k1 = corner(-11, -6), k2 = corner(11, -6), k3 = corner(11, 6), k4 = corner(-11, 6);
    Canvas.MoveTo(k1);
    Canvas.LineTo(k2);
    Canvas.LineTo(k3);
    Canvas.LineTo(k4);
    Canvas.LineTo(k1);
}

// An arc of 270 degrees, 15 pixels about the pivot, from just past the crank's own direction round the way
// Sense turns it (+1: growing angles, clockwise on the screen), its head where it ends.
void drawCrankArrow(TCanvas& Canvas, TFloatPoint Pivot, extended CrankAngle, int Sense) {
    constexpr extended kRadius = 15;
    constexpr extended kDegree = Pi / 180;
    const auto on = [&](extended A) { return at(Pivot, kRadius * std::cos(A), kRadius * std::sin(A)); };
    const extended from = CrankAngle + Sense * 30 * kDegree;
    const extended sweep = Sense * 270 * kDegree;
    constexpr int kPieces = 18;
    Canvas.MoveTo(pixel(on(from)));
    for (int i = 1; i <= kPieces; ++i) Canvas.LineTo(pixel(on(from + sweep * i / kPieces)));
    // The head: two strokes back from the tip along the arc's direction there, 30 degrees either side.
    const extended end = from + sweep;
    const TFloatPoint tip = on(end);
    const extended heading = end + Sense * Pi / 2;
    for (const int side : {-1, 1}) {
        const extended back = heading + Pi + side * 30 * kDegree;
        Canvas.MoveTo(pixel(tip));
        Canvas.LineTo(pixel(at(tip, 6 * std::cos(back), 6 * std::sin(back))));
    }
}
}  // namespace

void TLinkage::drawNotes(TCanvas& Canvas, const TViewState& View) const {
    using TKind = TDrawnPart::TKind;
    const TDrawings& d = View.Drawings;
    const TNotePlace place(View.Transform, View.Width, View.Height);
    const bool general = MotionType == TMotionType::General;
    const auto find = [this](const TShortName& Name) -> const TConnection* {
        int index = 0;
        return Connections.Find(Name.view(), index) ? Connections.Objects(index) : nullptr;
    };
    Canvas.SetPenWidth(1);

    // The joints drawn: those the rods name, and in a general linkage every joint.
    std::vector<char> drawn(static_cast<size_t>(Connections.Count()), general ? 1 : 0);
    if (!general)
        for (const auto& rod : Rods)
            for (const TShortName& name : rod->Connections) {
                int index = 0;
                if (Connections.Find(name.view(), index)) drawn[static_cast<size_t>(index)] = 1;
            }

    if (d.GroundHatching) {
        Canvas.SetPenColor(kNoteColor);
        for (int i = 0; i < Connections.Count(); ++i) {
            const TConnection* c = Connections.Objects(i);
            if (!drawn[static_cast<size_t>(i)] || c->Kind != JointKind::Fixed) continue;
            const TFloatPoint p = place.map(c->Position);
            if (!place.near(p)) continue;
            Canvas.BeginPart({TKind::Note, -1, c->Name});
            drawGround(Canvas, pixel(p));
        }
    }

    for (size_t r = 0; r < Rods.size(); ++r) {
        const TRod& rod = *Rods[r];
        const int index = static_cast<int>(r);
        const uint8_t drive = rod.Force->Kind;
        // Slider blocks: a guide slides the joints after its first two along the line through those.
        if (d.SliderBlocks && general && drive == DriveKind::Guide && rod.Connections.size() > 2) {
            const TConnection* a = find(rod.Connections[0]);
            const TConnection* b = find(rod.Connections[1]);
            if (a && b && !(a->Position == b->Position)) {
                const extended along = SegmentAngle(a->Position, b->Position);
                const TFloatPoint u{std::cos(along), std::sin(along)};
                Canvas.SetPenColor(rod.Color);
                Canvas.SetPenWidth(2);
                for (size_t k = 2; k < rod.Connections.size(); ++k) {
                    const TConnection* c = find(rod.Connections[k]);
                    if (!c) continue;
                    const TFloatPoint p = place.map(c->Position);
                    if (!place.near(p)) continue;
                    Canvas.BeginPart({TKind::Note, index, c->Name});
                    drawBlock(Canvas, p, u);
                }
                Canvas.SetPenWidth(1);
            }
        }
        // The crank's arrow: rod 0 in the four-bar stages, every crank in a general linkage.
        const bool crank = drive == DriveKind::Crank && (general ? rod.Connections.size() >= 2 : r == 0);
        if (d.CrankArrows && crank) {
            const TConnection* pivot = general ? find(rod.Connections.front()) : nullptr;
            const TFloatPoint p = place.map(pivot ? pivot->Position : rod.P1);
            if (place.near(p)) {
                Canvas.BeginPart({TKind::Note, index, {}});
                Canvas.SetPenColor(rod.Color);
                drawCrankArrow(Canvas, p, rod.Angle, rod.Force->StepDegrees < 0 ? -1 : 1);
            }
        }
        // Names and lengths by the rod's middle, on either side of its bar.
        const bool length = d.Dimensions && HasLength(rod);
        if (!d.Labels && !length) continue;
        const TFloatPoint a = place.map(rod.P1), b = place.map(rod.P2);
        const TFloatPoint middle{(a.X + b.X) / 2, (a.Y + b.Y) / 2};
        if (!place.near(middle)) continue;
        const extended half = std::min<extended>(std::fabs(rod.Width * place.scale() / 2), 40);
        const extended angle = a == b ? -Pi / 2 : SegmentAngle(a, b);
        // Across the bar, the side that lies up the screen first (so that a level rod has its name above).
        TFloatPoint n{std::sin(angle), -std::cos(angle)};
        if (n.Y > 0 || (n.Y == 0 && n.X < 0)) n = {-n.X, -n.Y};
        const extended off = half + kBarGap;
        Canvas.BeginPart({TKind::Note, index, {}});
        Canvas.SetPenColor(kNoteColor);
        if (d.Labels) {
            const std::string name = Latin1ToUtf8(rod.Name);
            Canvas.TextOut(pixel(at(middle, n.X * off, n.Y * off)), name, besideBar(name, n.X, n.Y));
        }
        if (length) {
            const std::string text = DisplayText(rod.Length, d.Digits);
            Canvas.TextOut(pixel(at(middle, -n.X * off, -n.Y * off)), text, besideBar(text, -n.X, -n.Y));
        }
    }

    if (d.Labels) {
        Canvas.SetPenColor(kNoteColor);
        for (int i = 0; i < Connections.Count(); ++i) {
            if (!drawn[static_cast<size_t>(i)]) continue;
            const TConnection* c = Connections.Objects(i);
            const TFloatPoint p = place.map(c->Position);
            if (!place.near(p)) continue;
            Canvas.BeginPart({TKind::Note, -1, c->Name});
            Canvas.TextOut(pixel(at(p, 8, -9)), Latin1ToUtf8(c->Name), TTextAlign::Left);
        }
    }
    // The next paint's background takes the pen this one leaves: the last rod's, as without the notes.
    Canvas.SetPenColor(Rods.empty() ? clBlack : Rods.back()->Color);
}
