// The linkage canvas over QPainter, with the pixel conventions of the drawing: boxes exclude their right
// and bottom edges, ellipses stay inside their box, lines run from pixel centre to pixel centre with flat
// ends, one-pixel lines leave out their last pixel. Nothing is antialiased.
//
// The canvas decides every pixel itself and hands the painter only whole-pixel rectangles, so a PNG,
// the screen and an SVG show the same pixels. Into a plain 32-bit QImage it writes the scan lines
// directly, which is what keeps a full repaint with long traces cheap.
#include "render/QPainterCanvas.h"

#include <QImage>
#include <QPaintDevice>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace {
// TColor is 0x00BBGGRR; QRgb is 0xAARRGGBB.
QRgb toQRgb(TColor C) { return qRgb(C & 0xFF, (C >> 8) & 0xFF, (C >> 16) & 0xFF); }

// Half-width, in whole pixels beyond the first, of an ellipse row: the columns whose centres lie inside
// the ellipse of radii Rx, Ry for a row whose centre lies Dy from the ellipse's centre. Column centres lie
// at offsets Parity, Parity + 1, ... on either side of the centre. -1 when no pixel of the row is inside.
int spanHalf(double Rx, double Ry, double Dy, double Parity) {
    if (Rx <= 0 || Ry <= 0 || std::fabs(Dy) >= Ry) return -1;
    const double half = Rx * std::sqrt(1.0 - (Dy * Dy) / (Ry * Ry));
    if (half < Parity) return -1;
    return static_cast<int>(std::floor(half - Parity + 1e-9));
}
}  // namespace

void TQPainterCanvas::Begin(QPainter& Painter) {
    Painter_ = &Painter;
    Painter_->setRenderHint(QPainter::Antialiasing, false);
    Bits_ = nullptr;
    QPaintDevice* device = Painter.device();
    if (device && device->devType() == QInternal::Image && Painter.combinedTransform().isIdentity() &&
        !Painter.hasClipping() && Painter.opacity() == 1.0 &&
        Painter.compositionMode() == QPainter::CompositionMode_SourceOver) {
        auto* image = static_cast<QImage*>(device);
        const QImage::Format f = image->format();
        if (f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 || f == QImage::Format_ARGB32_Premultiplied) {
            Bits_ = image->bits();
            BytesPerLine_ = image->bytesPerLine();
            ImageWidth_ = image->width();
            ImageHeight_ = image->height();
        }
    }
}

void TQPainterCanvas::End() {
    flush();
    Painter_ = nullptr;
    Bits_ = nullptr;
}

void TQPainterCanvas::SetPenWidth(int Width) { PenWidth_ = Width; }
void TQPainterCanvas::SetPenColor(TColor Color) { PenColor_ = Color; }
void TQPainterCanvas::SetBrushColor(TColor Color) { BrushColor_ = Color; }

void TQPainterCanvas::span(int X0, int X1, int Y, TColor Color) {
    if (X1 < X0) return;
    if (Bits_) {
        if (Y < 0 || Y >= ImageHeight_) return;
        X0 = std::max(X0, 0);
        X1 = std::min(X1, ImageWidth_ - 1);
        if (X1 < X0) return;
        auto* line = reinterpret_cast<QRgb*>(Bits_ + Y * BytesPerLine_);
        std::fill(line + X0, line + X1 + 1, toQRgb(Color));
        return;
    }
    if (!Runs_.empty() && RunColor_ != Color) flush();
    RunColor_ = Color;
    // A run right below the previous one and just as wide makes it one pixel taller.
    if (!Runs_.empty()) {
        QRect& last = Runs_.back();
        if (last.left() == X0 && last.right() == X1 && last.bottom() == Y - 1) {
            last.setBottom(Y);
            return;
        }
    }
    Runs_.emplace_back(QPoint(X0, Y), QPoint(X1, Y));
}

void TQPainterCanvas::box(int L, int T, int R, int B, TColor Color) {
    // Large areas (the background) go to the painter's own fill, faster than a loop of stores. Writing
    // straight into the image leaves nothing pending, so the order of drawing is kept.
    if (Bits_ && Painter_ && static_cast<int64_t>(R - L) * (B - T) >= 4096) {
        Painter_->fillRect(QRect(L, T, R - L, B - T), QColor::fromRgb(toQRgb(Color)));
        return;
    }
    for (int y = T; y < B; ++y) span(L, R - 1, y, Color);
}

void TQPainterCanvas::flush() {
    if (Runs_.empty()) return;
    if (Painter_) {
        Painter_->save();
        Painter_->setPen(Qt::NoPen);
        Painter_->setBrush(QColor::fromRgb(toQRgb(RunColor_)));
        Painter_->drawRects(Runs_.data(), static_cast<int>(Runs_.size()));
        Painter_->restore();
    }
    Runs_.clear();
}

void TQPainterCanvas::MoveTo(TPoint P) { Current_ = P; }

void TQPainterCanvas::LineTo(TPoint P) {
    const TPoint from = Current_;
    Current_ = P;
    if (!Painter_) return;
    const int64_t dx = static_cast<int64_t>(P.X) - from.X, dy = static_cast<int64_t>(P.Y) - from.Y;
    const int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    if (adx == 0 && ady == 0) return;

    if (PenWidth_ <= 1) {
        // One pixel per step along the major axis, the last pixel left out; the minor coordinate is
        // rounded with halves towards the start. A pen of width 0 draws the same.
        const int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
        if (adx >= ady) {
            int runStart = from.X, runY = from.Y;
            for (int64_t i = 0; i < adx; ++i) {
                const int x = static_cast<int>(from.X + sx * i);
                const int y = static_cast<int>(from.Y + sy * ((2 * i * ady + adx - 1) / (2 * adx)));
                if (y != runY) {
                    span(std::min(runStart, x - sx), std::max(runStart, x - sx), runY, PenColor_);
                    runStart = x;
                    runY = y;
                }
                if (i == adx - 1) span(std::min(runStart, x), std::max(runStart, x), runY, PenColor_);
            }
        } else {
            for (int64_t i = 0; i < ady; ++i) {
                const int y = static_cast<int>(from.Y + sy * i);
                const int x = static_cast<int>(from.X + sx * ((2 * i * adx + ady - 1) / (2 * ady)));
                span(x, x, y, PenColor_);
            }
        }
        return;
    }

    // A wide line is the rectangle PenWidth_ wide around the segment between the two pixel centres, flat
    // at both ends; it covers the pixels whose centres lie inside, counting its top and left edges in.
    const double x0 = from.X + 0.5, y0 = from.Y + 0.5, x1 = P.X + 0.5, y1 = P.Y + 0.5;
    const double len = std::hypot(static_cast<double>(dx), static_cast<double>(dy));
    const double half = PenWidth_ / 2.0;
    const double nx = -dy / len * half, ny = dx / len * half;
    const double cx[4] = {x0 + nx, x1 + nx, x1 - nx, x0 - nx};
    const double cy[4] = {y0 + ny, y1 + ny, y1 - ny, y0 - ny};
    const double top = std::min({cy[0], cy[1], cy[2], cy[3]});
    const double bottom = std::max({cy[0], cy[1], cy[2], cy[3]});
    const int rowFirst = static_cast<int>(std::ceil(top - 0.5));
    const int rowEnd = static_cast<int>(std::ceil(bottom - 0.5));
    for (int y = rowFirst; y < rowEnd; ++y) {
        const double yc = y + 0.5;
        double xl = 0, xr = 0;
        int crossings = 0;
        for (int e = 0; e < 4; ++e) {
            const int f = (e + 1) % 4;
            if (cy[e] == cy[f] || yc < std::min(cy[e], cy[f]) || yc >= std::max(cy[e], cy[f])) continue;
            const double x = cx[e] + (yc - cy[e]) * (cx[f] - cx[e]) / (cy[f] - cy[e]);
            xl = crossings == 0 ? x : std::min(xl, x);
            xr = crossings == 0 ? x : std::max(xr, x);
            ++crossings;
        }
        if (crossings < 2) continue;
        span(static_cast<int>(std::ceil(xl - 0.5)), static_cast<int>(std::ceil(xr - 0.5)) - 1, y, PenColor_);
    }
}

void TQPainterCanvas::Rectangle(int L, int T, int R, int B) {
    if (L > R) std::swap(L, R);
    if (T > B) std::swap(T, B);
    if (!Painter_ || L == R || T == B) return;
    // The outline lies on the box's outermost pixels; a wider pen grows about that one-pixel frame,
    // (w - 1) / 2 pixels outwards and w / 2 inwards.
    const int w = std::max(1, PenWidth_);
    const int out = (w - 1) / 2, in = w / 2;
    box(L + 1 + in, T + 1 + in, R - 1 - in, B - 1 - in, BrushColor_);
    const int l = L - out, t = T - out, r = R + out, b = B + out;  // outer frame, right and bottom outside
    const int thick = out + in + 1;
    if (r - l <= 2 * thick || b - t <= 2 * thick) {
        box(l, t, r, b, PenColor_);
        return;
    }
    box(l, t, r, t + thick, PenColor_);
    box(l, t + thick, l + thick, b - thick, PenColor_);
    box(r - thick, t + thick, r, b - thick, PenColor_);
    box(l, b - thick, r, b, PenColor_);
}

void TQPainterCanvas::Ellipse(int L, int T, int R, int B) {
    if (L > R) std::swap(L, R);
    if (T > B) std::swap(T, B);
    if (!Painter_ || L == R || T == B) return;
    // The ellipse inscribed in the box's pixels; the outline is the part of it outside the same ellipse
    // shrunk by the pen's width.
    const int w = std::max(1, PenWidth_);
    const double rx = (R - L) / 2.0, ry = (B - T) / 2.0;
    const double cx = (L + R) / 2.0, cy = (T + B) / 2.0;
    const double parity = (R - L) % 2 == 0 ? 0.5 : 0.0;
    auto left = [&](int k) { return static_cast<int>(std::lrint(cx - parity - k - 0.5)); };
    auto right = [&](int k) { return static_cast<int>(std::lrint(cx + parity + k - 0.5)); };
    for (int y = T; y < B; ++y) {
        const double dy = y + 0.5 - cy;
        const int outer = spanHalf(rx, ry, dy, parity);
        if (outer < 0) continue;
        const int inner = spanHalf(rx - w, ry - w, dy, parity);
        if (inner < 0) {
            span(left(outer), right(outer), y, PenColor_);
            continue;
        }
        span(left(outer), left(inner) - 1, y, PenColor_);
        span(left(inner), right(inner), y, BrushColor_);
        span(right(inner) + 1, right(outer), y, PenColor_);
    }
}
