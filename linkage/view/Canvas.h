// The drawing surface the linkage paints on: exactly the operations the drawing needs.
// Pen and brush keep their settings from one call, and one repaint, to the next.
#pragma once

#include <string_view>

#include "geometry/Geometry.h"
#include "linkage/model/Linkage.h"

/// A part of the linkage's drawing: what the drawing draws from the moment it begins the part until it
/// begins the next one belongs to it.
struct TDrawnPart {
    /// Note: what explains the drawing (names, lengths, slider blocks, ground hatching, a crank's arrow).
    enum class TKind { Background, Outline, Marker, Trace, Grid, Note };
    TKind Kind = TKind::Background;
    int Rod = -1;            ///< the rod's index in TLinkage::Rods; -1 for the background and the grid
    std::string_view Joint;  ///< a marker's or a trace's joint; valid during the call only
};

/// Where a text lies against the point it is drawn at: its left end, its middle or its right end there, and
/// always its middle line at the point's height.
enum class TTextAlign { Left, Centre, Right };

/// The text's height in pixels, whatever the zoom: the canvas draws it in a small sans-serif face.
inline constexpr int kTextHeight = 11;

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
    /// Text (UTF-8) in the pen's colour at P, placed by Align, kTextHeight pixels high, not antialiased.
    virtual void TextOut(TPoint P, std::string_view Text, TTextAlign Align) = 0;
    /// The drawing begins Part. A canvas that keeps shapes labels what follows with it; one that draws
    /// pixels has nothing to do.
    virtual void BeginPart(const TDrawnPart& Part) { (void)Part; }
};
