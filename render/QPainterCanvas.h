// The linkage canvas over QPainter: pixel-exact, no antialiasing. The object outlives repaints so
// that pen and brush keep their settings from one repaint to the next; each repaint attaches the
// painter it draws with.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <cstdint>
#include <vector>

#include "linkage/view/Canvas.h"

/// A TColor (0x00BBGGRR) as Qt's colour, opaque.
QColor ToQColor(TColor Color);
/// Qt's colour as a TColor, its alpha dropped.
TColor ToTColor(const QColor& Color);

/// The linkage painted on a fresh white 32-bit image of Size with a new canvas, as the view first shows it;
/// a null image when Size is too large to allocate.
QImage PaintedImage(const TLinkage& Linkage, QSize Size);

/// Logical enlarged by Ratio for a screen or picture of device pixels: (lrint(W * Ratio), lrint(H * Ratio))
/// pixels, device pixel (X, Y) showing logical pixel (floor(X / Ratio), floor(Y / Ratio)) (nearest
/// neighbour, so a whole Ratio makes every logical pixel a Ratio x Ratio block). Ratio 1 gives Logical.
QImage EnlargedImage(const QImage& Logical, double Ratio);
/// The size EnlargedImage gives a picture of Logical pixels: (lrint(W * Ratio), lrint(H * Ratio)).
QSize ScaledSize(QSize Logical, double Ratio);

class TQPainterCanvas : public TCanvas {
public:
    /// Pen black, width 1; brush white; current position (0, 0).
    TQPainterCanvas() = default;
    /// Draws with Painter until End(); the painter must stay alive until then. In between, draw on the
    /// painter only through the canvas: for most devices the canvas hands over its pixels in batches.
    void Begin(QPainter& Painter);
    void End();

    void SetPenWidth(int Width) override;
    void SetPenColor(TColor Color) override;
    void SetBrushColor(TColor Color) override;
    void MoveTo(TPoint P) override;
    void LineTo(TPoint P) override;
    void Rectangle(int L, int T, int R, int B) override;
    void Ellipse(int L, int T, int R, int B) override;
    /// Drawn by the painter in Arial (Liberation Sans), kTextHeight pixels, without antialiasing, so that
    /// its pixels take the pen's colour only.
    void TextOut(TPoint P, std::string_view Text, TTextAlign Align) override;

private:
    // Every shape is turned into horizontal runs of whole pixels here, so the same pixels come out on
    // every device; runs of one colour are collected and handed on together.
    // Both clip to Bounds_ first, so that far-off coordinates cost nothing.
    void span(int64_t X0, int64_t X1, int64_t Y, TColor Color);          // pixels X0..X1 of row Y, inclusive
    void box(int64_t L, int64_t T, int64_t R, int64_t B, TColor Color);  // pixels L..R-1 of rows T..B-1
    void flush();

    QPainter* Painter_ = nullptr;
    int PenWidth_ = 1;
    TColor PenColor_ = 0x000000;
    TColor BrushColor_ = 0xFFFFFF;
    TPoint Current_;
    QRect Bounds_;  ///< the pixels that can show on the painter's device, with a margin

    std::vector<QRect> Runs_;  ///< pending runs, all of RunColor_
    TColor RunColor_ = 0;
    // Set while the painter draws straight into a 32-bit image with no transform, clip or opacity:
    // runs are then written into its scan lines.
    uchar* Bits_ = nullptr;
    qsizetype BytesPerLine_ = 0;
};
