// Drawing the linkage on its canvas: a white background, every rod as an outlined bar, every joint a
// rod names as a square (fixed) or a disc (moving), and the recorded paths of traced joints.
#include "linkage/Canvas.h"
#include "linkage/Linkage.h"

namespace {
// Pixel sums wrap around in 32 bits, as the platform's integers do: a joint a file puts at the edge of
// the plane draws (far off the view) instead of overflowing.
int32_t add(int32_t A, int32_t B) { return static_cast<int32_t>(static_cast<uint32_t>(A) + static_cast<uint32_t>(B)); }
int32_t sub(int32_t A, int32_t B) { return static_cast<int32_t>(static_cast<uint32_t>(A) - static_cast<uint32_t>(B)); }
}  // namespace

void TLinkage::PaintLinkage(TCanvas& Canvas) const {
    Canvas.BeginPart({});
    Canvas.SetBrushColor(clWhite);
    // The background's outline uses whatever pen the previous repaint left on the canvas.
    Canvas.Rectangle(0, 0, Width, Height);
    DrawLinkage(Canvas);
}

void TLinkage::DrawLinkage(TCanvas& Canvas) const {
    using TKind = TDrawnPart::TKind;
    for (size_t r = 0; r < Rods.size(); ++r) {
        const TRod* rod = Rods[r].get();
        const int index = static_cast<int>(r);
        Canvas.BeginPart({TKind::Outline, index, {}});
        Canvas.SetPenWidth(2);
        Canvas.SetPenColor(rod->Color);
        const TPoint a = RoundPoint(rod->P1);
        const TPoint b = RoundPoint(rod->P2);
        const int32_t h = rod->Width / 2;  // truncates towards zero
        // o lies h pixels from a, a quarter turn anticlockwise on the screen from the direction a->b.
        const TPoint o = OffsetSegment(MakePixelSegment(a, b), a, h, Pi / 2).P2;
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

        // Markers and traces are outlined in the rod's colour; a joint named by several rods is drawn
        // once per rod, so the last rod's colour is the one that stays visible.
        Canvas.SetPenWidth(1);
        for (const TShortName& name : rod->Connections) {
            const TConnection* c = FindConnection(name.view());
            if (!c) continue;
            Canvas.BeginPart({TKind::Marker, index, c->Name});
            Canvas.SetBrushColor(c->Color);
            const TPoint p = RoundPoint(c->Position);
            if (c->Kind == JointKind::Fixed)
                Canvas.Rectangle(sub(p.X, 5), sub(p.Y, 5), add(p.X, 5), add(p.Y, 5));
            else
                Canvas.Ellipse(sub(p.X, 4), sub(p.Y, 4), add(p.X, 4), add(p.Y, 4));
            if (c->Kind == JointKind::Traced && !c->Trace.empty()) {
                Canvas.BeginPart({TKind::Trace, index, c->Name});
                Canvas.MoveTo(c->Trace.front());
                for (size_t i = 1; i < c->Trace.size(); ++i) Canvas.LineTo(c->Trace[i]);
            }
        }
    }
}
