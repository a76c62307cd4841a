// Drawing the linkage on its canvas: a white background, every rod as an outlined bar, every joint a
// rod names as a square (fixed) or a disc (moving), and the recorded paths of traced joints.
#include "linkage/Canvas.h"
#include "linkage/Linkage.h"

void TLinkage::PaintLinkage(TCanvas& Canvas) const {
    Canvas.SetBrushColor(clWhite);
    // The background's outline uses whatever pen the previous repaint left on the canvas.
    Canvas.Rectangle(0, 0, Width, Height);
    DrawLinkage(Canvas);
}

void TLinkage::DrawLinkage(TCanvas& Canvas) const {
    for (const auto& rod : Rods) {
        Canvas.SetPenWidth(2);
        Canvas.SetPenColor(rod->Color);
        const TPoint a = RoundPoint(rod->P1);
        const TPoint b = RoundPoint(rod->P2);
        const int32_t h = rod->Width / 2;  // truncates towards zero
        // o lies h pixels from a, a quarter turn anticlockwise on the screen from the direction a->b.
        const TPoint o = OffsetSegment(MakePixelSegment(a, b), a, h, Pi / 2).P2;
        const TPoint d{a.X - o.X, a.Y - o.Y};
        const TPoint k1{a.X + d.X - 1, a.Y + d.Y - 1};
        const TPoint k2 = o;
        const TPoint k3{b.X - d.X + 1, b.Y - d.Y + 1};
        const TPoint k4{b.X + d.X, b.Y + d.Y};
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
            Canvas.SetBrushColor(c->Color);
            const TPoint p = RoundPoint(c->Position);
            if (c->Kind == 0)
                Canvas.Rectangle(p.X - 5, p.Y - 5, p.X + 5, p.Y + 5);
            else
                Canvas.Ellipse(p.X - 4, p.Y - 4, p.X + 4, p.Y + 4);
            if (c->Kind == 2 && !c->Trace.empty()) {
                Canvas.MoveTo(c->Trace.front());
                for (size_t i = 1; i < c->Trace.size(); ++i) Canvas.LineTo(c->Trace[i]);
            }
        }
    }
}
