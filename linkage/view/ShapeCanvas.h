// A canvas that keeps what the linkage draws as shapes instead of pixels: the lines from each MoveTo
// as one polyline, boxes and ellipses with their pen and brush, each labelled with the part of the
// drawing it belongs to. Vector pictures (SVG, DXF) are written from these shapes, so they show the same
// figures, in the same order and colours, as the pixels.
#pragma once

#include <string>
#include <vector>

#include "linkage/view/Canvas.h"

struct TShape {
    enum class TKind { Polyline, Rectangle, Ellipse, Text };
    TKind Kind = TKind::Polyline;
    /// A polyline's vertices, in drawing order (a closed one ends where it began); for a rectangle or an
    /// ellipse the box's corners (L, T) and (R, B), right and bottom lying outside as on the canvas; for a
    /// text the point it is drawn at.
    std::vector<TPoint> Points;
    std::string Text;                     ///< a text's UTF-8, in the pen's colour
    TTextAlign Align = TTextAlign::Left;  ///< a text's place against its point
    int PenWidth = 1;
    TColor PenColor = clBlack;
    TColor BrushColor = clWhite;  ///< rectangles and ellipses only

    /// The part of the drawing it belongs to, as the drawing announced it (TCanvas::BeginPart): the rod's
    /// index (-1 for the background, and for whatever was drawn before any part began), and for a marker
    /// or a trace the joint's name.
    int Rod = -1;
    std::string Joint;
    bool Trace = false;
    bool Grid = false;  ///< a line of the grid under the linkage
    bool Note = false;  ///< what explains the drawing: a name, a length, a block, hatching, an arrow

    /// A polyline of three or more vertices whose last is its first.
    bool Closed() const { return Kind == TKind::Polyline && Points.size() > 2 && Points.front() == Points.back(); }
};

class TShapeCanvas : public TCanvas {
public:
    /// Pen black, width 1; brush white; current position (0, 0): the state TQPainterCanvas starts in.
    TShapeCanvas() = default;

    /// The shapes drawn so far, oldest first.
    std::vector<TShape> Shapes;

    void SetPenWidth(int Width) override;
    void SetPenColor(TColor Color) override;
    void SetBrushColor(TColor Color) override;
    void MoveTo(TPoint P) override;
    void LineTo(TPoint P) override;
    void Rectangle(int L, int T, int R, int B) override;
    void Ellipse(int L, int T, int R, int B) override;
    void TextOut(TPoint P, std::string_view Text, TTextAlign Align) override;
    /// Labels the shapes that follow; the polyline drawn so far ends.
    void BeginPart(const TDrawnPart& Part) override;

    /// The pen and brush as the last call left them.
    int PenWidth() const { return PenWidth_; }
    TColor PenColor() const { return PenColor_; }
    TColor BrushColor() const { return BrushColor_; }

private:
    void box(TShape::TKind Kind, int L, int T, int R, int B);
    TShape& add(TShape::TKind Kind);

    int PenWidth_ = 1;
    TColor PenColor_ = clBlack;
    TColor BrushColor_ = clWhite;
    TPoint Current_;
    bool Open_ = false;  ///< the last shape is a polyline that the next LineTo continues
    int Rod_ = -1;       ///< the part being drawn
    std::string Joint_;
    bool Trace_ = false;
    bool Grid_ = false;
    bool Note_ = false;
};

/// The labelled shapes of Linkage.PaintLinkage of a client area of Width x Height drawn on Canvas (which
/// keeps its pen and brush for the next paint, as the view's canvas does).
std::vector<TShape> LinkageShapes(const TLinkage& Linkage, TShapeCanvas& Canvas, int Width, int Height);
