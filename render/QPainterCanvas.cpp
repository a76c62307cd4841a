// The linkage canvas over QPainter, with the pixel conventions of the drawing: boxes exclude their right
// and bottom edges, ellipses stay inside their box, lines run between pixel centres with flat ends.
// Nothing is antialiased. Shapes are composed of whole-pixel rectangles, so the same pixels come out
// on every paint device.
#include "render/QPainterCanvas.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {
// TColor is 0x00BBGGRR.
QColor toQColor(TColor C) { return QColor(C & 0xFF, (C >> 8) & 0xFF, (C >> 16) & 0xFF); }

// Half-width, in pixels, of the span of an ellipse row: the columns whose centres lie inside the ellipse
// of radii Rx, Ry centred in the box, for a row whose centre lies Dy from the box's centre.
// Returns -1 when no pixel of that row is inside.
int spanHalf(double Rx, double Ry, double Dy, double Parity) {
    if (Rx <= 0 || Ry <= 0 || std::fabs(Dy) >= Ry) return -1;
    const double half = Rx * std::sqrt(1.0 - (Dy * Dy) / (Ry * Ry));
    // Pixel centres lie at offsets Parity, Parity + 1, ... from the centre (Parity 0 or 0.5).
    if (half < Parity) return -1;
    return static_cast<int>(std::floor(half - Parity + 1e-9));
}
}  // namespace

void TQPainterCanvas::Begin(QPainter& Painter) {
    Painter_ = &Painter;
    Painter_->setRenderHint(QPainter::Antialiasing, false);
}

void TQPainterCanvas::End() { Painter_ = nullptr; }

void TQPainterCanvas::SetPenWidth(int Width) { PenWidth_ = Width; }
void TQPainterCanvas::SetPenColor(TColor Color) { PenColor_ = Color; }
void TQPainterCanvas::SetBrushColor(TColor Color) { BrushColor_ = Color; }

void TQPainterCanvas::MoveTo(TPoint P) { Current_ = P; }

void TQPainterCanvas::LineTo(TPoint P) {
    const TPoint from = Current_;
    Current_ = P;
    if (!Painter_) return;
    const int w = std::max(1, PenWidth_);  // width 0 draws as a one-pixel line
    QPen pen(toQColor(PenColor_), w == 1 ? 0 : w, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    Painter_->setPen(pen);
    Painter_->drawLine(from.X, from.Y, P.X, P.Y);
}

void TQPainterCanvas::Rectangle(int L, int T, int R, int B) {
    if (L > R) std::swap(L, R);
    if (T > B) std::swap(T, B);
    if (!Painter_ || L == R || T == B) return;
    Painter_->fillRect(QRect(L, T, R - L, B - T), toQColor(BrushColor_));
    // The outline lies on the box's outermost pixels; a wider pen grows about that one-pixel frame.
    const int w = std::max(1, PenWidth_);
    const int out = (w - 1) / 2;
    const int in = w / 2;
    const QColor pen = toQColor(PenColor_);
    const int l = L - out, t = T - out, r = R - 1 + out, b = B - 1 + out;  // outer frame, inclusive
    const int thick = out + in + 1;
    Painter_->fillRect(QRect(l, t, r - l + 1, std::min(thick, b - t + 1)), pen);
    Painter_->fillRect(QRect(l, std::max(t, b - thick + 1), r - l + 1, std::min(thick, b - t + 1)), pen);
    Painter_->fillRect(QRect(l, t, std::min(thick, r - l + 1), b - t + 1), pen);
    Painter_->fillRect(QRect(std::max(l, r - thick + 1), t, std::min(thick, r - l + 1), b - t + 1), pen);
}

void TQPainterCanvas::Ellipse(int L, int T, int R, int B) {
    if (L > R) std::swap(L, R);
    if (T > B) std::swap(T, B);
    if (!Painter_ || L == R || T == B) return;
    const int w = std::max(1, PenWidth_);
    const double rx = (R - L) / 2.0, ry = (B - T) / 2.0;
    const double cx = (L + R) / 2.0, cy = (T + B) / 2.0;
    // Column centres lie at cx +- (parity + k).
    const double parityX = (R - L) % 2 == 0 ? 0.5 : 0.0;
    const QColor brush = toQColor(BrushColor_);
    const QColor pen = toQColor(PenColor_);
    for (int y = T; y < B; ++y) {
        const double dy = y + 0.5 - cy;
        const int outer = spanHalf(rx, ry, dy, parityX);
        if (outer < 0) continue;
        const int inner = spanHalf(rx - w, ry - w, dy, parityX);
        // Columns from the span's half-width k: centres cx +- (parity + k) -> pixel indices.
        auto left = [&](int k) { return static_cast<int>(std::lrint(cx - parityX - k - 0.5)); };
        auto right = [&](int k) { return static_cast<int>(std::lrint(cx + parityX + k - 0.5)); };
        const int ol = left(outer), orr = right(outer);
        if (inner < 0) {
            Painter_->fillRect(QRect(ol, y, orr - ol + 1, 1), pen);
            continue;
        }
        const int il = left(inner), ir = right(inner);
        Painter_->fillRect(QRect(ol, y, il - ol, 1), pen);
        Painter_->fillRect(QRect(il, y, ir - il + 1, 1), brush);
        Painter_->fillRect(QRect(ir + 1, y, orr - ir, 1), pen);
    }
}
