/*
 * Records canvas calls as shapes, each stamped on creation with the current pen and part label.
 * Successive LineTo calls extend one polyline until a move, a pen change, a new part or another
 * shape ends it. LinkageShapes runs a whole paint through this and hands over the list.
 */
#include "linkage/view/ShapeCanvas.h"

#include <utility>

void TShapeCanvas::SetPenWidth(int Width) {
    if (Width != PenWidth_) Open_ = false;
    PenWidth_ = Width;
}

void TShapeCanvas::SetPenColor(TColor Color) {
    if (Color != PenColor_) Open_ = false;
    PenColor_ = Color;
}

// An open polyline goes on, since only boxes record the brush.
void TShapeCanvas::SetBrushColor(TColor Color) { BrushColor_ = Color; }

void TShapeCanvas::MoveTo(TPoint P) {
    Current_ = P;
    Open_ = false;
}

void TShapeCanvas::LineTo(TPoint P) {
    if (!Open_) {
        // Added only now, so a MoveTo without a LineTo leaves no shape; after a pen change the new
        // polyline starts at the last vertex.
        add(TShape::TKind::Polyline).Points.push_back(Current_);
        Open_ = true;
    }
    Shapes.back().Points.push_back(P);
    Current_ = P;
}

void TShapeCanvas::Rectangle(int L, int T, int R, int B) { box(TShape::TKind::Rectangle, L, T, R, B); }

void TShapeCanvas::Ellipse(int L, int T, int R, int B) { box(TShape::TKind::Ellipse, L, T, R, B); }

void TShapeCanvas::TextOut(TPoint P, std::string_view Text, TTextAlign Align) {
    TShape& s = add(TShape::TKind::Text);
    s.Points = {P};
    s.Text = std::string(Text);
    s.Align = Align;
    Open_ = false;
}

void TShapeCanvas::BeginPart(const TDrawnPart& Part) {
    Rod_ = Part.Rod;
    Joint_ = Part.Joint;
    Trace_ = Part.Kind == TDrawnPart::TKind::Trace;
    Grid_ = Part.Kind == TDrawnPart::TKind::Grid;
    Note_ = Part.Kind == TDrawnPart::TKind::Note;
    Open_ = false;
}

void TShapeCanvas::box(TShape::TKind Kind, int L, int T, int R, int B) {
    TShape& s = add(Kind);
    s.Points = {{L, T}, {R, B}};
    s.BrushColor = BrushColor_;
    // The box is now the last shape, so the next LineTo must not add its vertex here.
    Open_ = false;
}

TShape& TShapeCanvas::add(TShape::TKind Kind) {
    TShape& s = Shapes.emplace_back();
    s.Kind = Kind;
    s.PenWidth = PenWidth_;
    s.PenColor = PenColor_;
    s.Rod = Rod_;
    s.Joint = Joint_;
    s.Trace = Trace_;
    s.Grid = Grid_;
    s.Note = Note_;
    return s;
}

std::vector<TShape> LinkageShapes(const TLinkage& Linkage, TShapeCanvas& Canvas, int Width, int Height) {
    Canvas.Shapes.clear();
    Linkage.PaintLinkage(Canvas, Width, Height);
    return std::exchange(Canvas.Shapes, {});
}
