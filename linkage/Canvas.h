// The drawing surface the linkage paints on: exactly the operations the drawing needs.
// Pen and brush keep their settings from one call, and one repaint, to the next.
#pragma once

#include "geometry/Geometry.h"
#include "linkage/Linkage.h"

class TCanvas {
public:
    virtual ~TCanvas() = default;
    virtual void SetPenWidth(int Width) = 0;
    virtual void SetPenColor(TColor Color) = 0;
    virtual void SetBrushColor(TColor Color) = 0;
    virtual void MoveTo(TPoint P) = 0;
    /// Line from the current position to P with the pen; P becomes the current position.
    virtual void LineTo(TPoint P) = 0;
    /// Fills the box with the brush and outlines it with the pen; right and bottom edges lie outside.
    virtual void Rectangle(int L, int T, int R, int B) = 0;
    /// The ellipse inscribed in the box, filled and outlined like Rectangle.
    virtual void Ellipse(int L, int T, int R, int B) = 0;
};
