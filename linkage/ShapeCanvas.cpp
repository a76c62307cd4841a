/*
 * Records drawing calls as a list of shapes, then labels the shapes with the rod and joint they
 * show. LinkageShapes has the linkage paint itself on the canvas, and LabelShapes walks the rods
 * and joints in step with the result, so it depends on the painting order. Open_ tells whether
 * LineTo may extend the last shape.
 */
#include "linkage/ShapeCanvas.h"

#include <utility>

void TShapeCanvas::SetPenWidth(int Width) {
    // A polyline has one pen, so a new width makes the next line start another shape. Setting the
    // same width again doesn't break the line.
    if (Width != PenWidth_) Open_ = false;
    PenWidth_ = Width;
}

void TShapeCanvas::SetPenColor(TColor Color) {
    if (Color != PenColor_) Open_ = false;
    PenColor_ = Color;
}

void TShapeCanvas::SetBrushColor(TColor Color) { BrushColor_ = Color; }

void TShapeCanvas::MoveTo(TPoint P) {
    Current_ = P;
    Open_ = false;
}

void TShapeCanvas::LineTo(TPoint P) {
    // The shape is made only at the first line, so a MoveTo alone leaves nothing. MoveTo and two
    // LineTo calls give one polyline of three points.
    if (!Open_) {
        TShape s;
        s.Points.push_back(Current_);
        s.PenWidth = PenWidth_;
        s.PenColor = PenColor_;
        Shapes.push_back(std::move(s));
        Open_ = true;
    }
    Shapes.back().Points.push_back(P);
    Current_ = P;
}

void TShapeCanvas::Rectangle(int L, int T, int R, int B) { box(TShape::TKind::Rectangle, L, T, R, B); }

void TShapeCanvas::Ellipse(int L, int T, int R, int B) { box(TShape::TKind::Ellipse, L, T, R, B); }

void TShapeCanvas::box(TShape::TKind Kind, int L, int T, int R, int B) {
    TShape s;
    s.Kind = Kind;
    s.Points = {{L, T}, {R, B}};
    s.PenWidth = PenWidth_;
    s.PenColor = PenColor_;
    s.BrushColor = BrushColor_;
    Shapes.push_back(std::move(s));
    // The box is now the last shape, and a LineTo must not add its point to it.
    Open_ = false;
}

void LabelShapes(const TLinkage& Linkage, std::vector<TShape>& Shapes) {
    size_t at = 0;
    // The next shape takes the label when it is of the kind expected there.
    auto take = [&](bool Fits, int Rod, const std::string& Joint, bool Trace) {
        // On a mismatch the position stays put and the callers return, so later shapes get no
        // labels instead of wrong ones.
        if (at >= Shapes.size() || !Fits) return false;
        Shapes[at].Rod = Rod;
        Shapes[at].Joint = Joint;
        Shapes[at].Trace = Trace;
        ++at;
        return true;
    };
    auto kindIs = [&](TShape::TKind K) { return at < Shapes.size() && Shapes[at].Kind == K; };
    if (!take(kindIs(TShape::TKind::Rectangle), -1, {}, false)) return;
    for (size_t r = 0; r < Linkage.Rods.size(); ++r) {
        const TRod& rod = *Linkage.Rods[r];
        const int index = static_cast<int>(r);
        if (!take(kindIs(TShape::TKind::Polyline), index, {}, false)) return;
        for (const TShortName& name : rod.Connections) {
            const TConnection* c = Linkage.FindConnection(name.view());
            // A name without a joint is expected to have drawn nothing, so no shape is used up.
            if (!c) continue;
            const TShape::TKind marker =
                c->Kind == JointKind::Fixed ? TShape::TKind::Rectangle : TShape::TKind::Ellipse;
            if (!take(kindIs(marker), index, c->Name, false)) return;
            // A trace polyline is expected only from two points on.
            if (c->Kind == JointKind::Traced && c->Trace.size() > 1 &&
                !take(kindIs(TShape::TKind::Polyline), index, c->Name, true))
                return;
        }
    }
}

std::vector<TShape> LinkageShapes(const TLinkage& Linkage, TShapeCanvas& Canvas) {
    Canvas.Shapes.clear();
    Linkage.PaintLinkage(Canvas);
    std::vector<TShape> shapes = std::move(Canvas.Shapes);
    Canvas.Shapes.clear();
    LabelShapes(Linkage, shapes);
    return shapes;
}
