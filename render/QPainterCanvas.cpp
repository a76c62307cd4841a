// The linkage canvas over QPainter, with the pixel conventions of the drawing: boxes exclude their right
// and bottom edges, ellipses stay inside their box, lines run from pixel centre to pixel centre with flat
// ends, one-pixel lines leave out their last pixel. Nothing is antialiased.
//
// The canvas decides every pixel itself and hands the painter only whole-pixel rectangles, so a PNG,
// the screen and an SVG show the same pixels. Into a plain 32-bit QImage it writes the scan lines
// directly, which is what keeps a full repaint with long traces cheap. Everything is clipped to the
// device first: a joint a file puts a billion pixels away costs no more than one on screen.
#include "render/QPainterCanvas.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPaintDevice>
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

QColor ToQColor(TColor Color) {
    return QColor(static_cast<int>(Color & 0xFF), static_cast<int>((Color >> 8) & 0xFF),
                  static_cast<int>((Color >> 16) & 0xFF));
}

TColor ToTColor(const QColor& Color) {
    return static_cast<TColor>(Color.red()) | (static_cast<TColor>(Color.green()) << 8) |
           (static_cast<TColor>(Color.blue()) << 16);
}

QImage PaintedImage(const TLinkage& Linkage, QSize Size) {
    QImage image(Size, QImage::Format_RGB32);
    if (image.isNull()) return image;
    image.fill(Qt::white);
    TQPainterCanvas canvas;
    QPainter painter(&image);
    canvas.Begin(painter);
    Linkage.PaintLinkage(canvas, Size.width(), Size.height());
    canvas.End();
    return image;
}

QSize ScaledSize(QSize Logical, double Ratio) {
    return {static_cast<int>(std::lrint(Logical.width() * Ratio)),
            static_cast<int>(std::lrint(Logical.height() * Ratio))};
}

QImage EnlargedImage(const QImage& Logical, double Ratio) {
    if (Ratio == 1.0 || Logical.isNull()) return Logical;
    const QImage source = Logical.convertToFormat(QImage::Format_RGB32);
    const int w = source.width(), h = source.height();
    const QSize outSize = ScaledSize(source.size(), Ratio);
    const int outW = outSize.width(), outH = outSize.height();
    QImage out(outW, outH, QImage::Format_RGB32);
    if (out.isNull()) return out;
    std::vector<int> column(static_cast<size_t>(outW));
    for (int x = 0; x < outW; ++x) column[x] = std::min(static_cast<int>(std::floor(x / Ratio)), w - 1);
    for (int y = 0; y < outH; ++y) {
        const int sy = std::min(static_cast<int>(std::floor(y / Ratio)), h - 1);
        const auto* from = reinterpret_cast<const QRgb*>(source.constScanLine(sy));
        auto* to = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < outW; ++x) to[x] = from[column[x]];
    }
    return out;
}

namespace {
// TColor is 0x00BBGGRR; QRgb is 0xAARRGGBB.
QRgb toQRgb(TColor C) { return qRgb(C & 0xFF, (C >> 8) & 0xFF, (C >> 16) & 0xFF); }

// Beyond this no device reaches, whatever the painter's transform.
constexpr int kFar = 1 << 24;

// Half-width, in whole pixels beyond the first, of an ellipse row: the columns whose centres lie inside
// the ellipse of radii Rx, Ry for a row whose centre lies Dy from the ellipse's centre. Column centres lie
// at offsets Parity, Parity + 1, ... on either side of the centre. -1 when no pixel of the row is inside.
int64_t spanHalf(double Rx, double Ry, double Dy, double Parity) {
    if (Rx <= 0 || Ry <= 0 || std::fabs(Dy) >= Ry) return -1;
    const double half = Rx * std::sqrt(1.0 - (Dy * Dy) / (Ry * Ry));
    if (half < Parity) return -1;
    return static_cast<int64_t>(std::floor(half - Parity + 1e-9));
}
}  // namespace

void TQPainterCanvas::Begin(QPainter& Painter) {
    Painter_ = &Painter;
    Painter_->setRenderHint(QPainter::Antialiasing, false);
    Bits_ = nullptr;
    Bounds_ = QRect();
    QPaintDevice* device = Painter.device();
    if (!device) return;
    bool invertible = false;
    const QTransform toLinkage = Painter.combinedTransform().inverted(&invertible);
    if (invertible)
        Bounds_ = toLinkage.mapRect(QRectF(0, 0, device->width(), device->height()))
                      .toAlignedRect()
                      .adjusted(-1, -1, 1, 1)
                      .intersected(QRect(-kFar, -kFar, 2 * kFar, 2 * kFar));
    if (device->devType() == QInternal::Image && Painter.deviceTransform().isIdentity() && !Painter.hasClipping() &&
        Painter.opacity() == 1.0 && Painter.compositionMode() == QPainter::CompositionMode_SourceOver) {
        auto* image = static_cast<QImage*>(device);
        const QImage::Format f = image->format();
        if ((f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 || f == QImage::Format_ARGB32_Premultiplied) &&
            image->devicePixelRatio() == 1.0) {
            Bits_ = image->bits();
            BytesPerLine_ = image->bytesPerLine();
            Bounds_ = image->rect();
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

void TQPainterCanvas::span(int64_t X0, int64_t X1, int64_t Y, TColor Color) {
    if (Y < Bounds_.top() || Y > Bounds_.bottom()) return;
    const int x0 = static_cast<int>(std::max<int64_t>(X0, Bounds_.left()));
    const int x1 = static_cast<int>(std::min<int64_t>(X1, Bounds_.right()));
    const int y = static_cast<int>(Y);
    if (x1 < x0) return;
    if (Bits_) {
        auto* line = reinterpret_cast<QRgb*>(Bits_ + y * BytesPerLine_);
        std::fill(line + x0, line + x1 + 1, toQRgb(Color));
        return;
    }
    if (!Runs_.empty() && RunColor_ != Color) flush();
    RunColor_ = Color;
    // A run right below the previous one and just as wide makes it one pixel taller.
    if (!Runs_.empty()) {
        QRect& last = Runs_.back();
        if (last.left() == x0 && last.right() == x1 && last.bottom() == y - 1) {
            last.setBottom(y);
            return;
        }
    }
    Runs_.emplace_back(QPoint(x0, y), QPoint(x1, y));
}

void TQPainterCanvas::box(int64_t L, int64_t T, int64_t R, int64_t B, TColor Color) {
    L = std::max<int64_t>(L, Bounds_.left());
    R = std::min<int64_t>(R, static_cast<int64_t>(Bounds_.right()) + 1);
    T = std::max<int64_t>(T, Bounds_.top());
    B = std::min<int64_t>(B, static_cast<int64_t>(Bounds_.bottom()) + 1);
    if (L >= R || T >= B) return;
    // Large areas (the background) go to the painter's own fill, faster than a loop of stores. Writing
    // straight into the image leaves nothing pending, so the order of drawing is kept.
    if (Bits_ && Painter_ && (R - L) * (B - T) >= 4096) {
        Painter_->fillRect(QRect(QPoint(static_cast<int>(L), static_cast<int>(T)),
                                 QPoint(static_cast<int>(R - 1), static_cast<int>(B - 1))),
                           QColor::fromRgb(toQRgb(Color)));
        return;
    }
    for (int64_t y = T; y < B; ++y) span(L, R - 1, y, Color);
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
    if (!Painter_ || Bounds_.isEmpty()) return;
    const int64_t dx = static_cast<int64_t>(P.X) - from.X, dy = static_cast<int64_t>(P.Y) - from.Y;
    const int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    if (adx == 0 && ady == 0) return;

    if (PenWidth_ <= 1) {
        // One pixel per step along the major axis, the last pixel left out; the minor coordinate is
        // rounded with halves towards the start. A pen of width 0 draws the same.
        const bool xMajor = adx >= ady;
        const int64_t n = xMajor ? adx : ady, m = xMajor ? ady : adx;
        const int64_t s = (xMajor ? dx : dy) < 0 ? -1 : 1, t = (xMajor ? dy : dx) < 0 ? -1 : 1;
        const int64_t major0 = xMajor ? from.X : from.Y, minor0 = xMajor ? from.Y : from.X;
        // Only the steps whose major coordinate lies within the bounds.
        const int64_t lo = xMajor ? Bounds_.left() : Bounds_.top(), hi = xMajor ? Bounds_.right() : Bounds_.bottom();
        const int64_t first = std::max<int64_t>(0, s > 0 ? lo - major0 : major0 - hi);
        const int64_t last = std::min<int64_t>(n - 1, s > 0 ? hi - major0 : major0 - lo);
        if (first > last) return;
        // 2 i m reaches 2^65 for a line across the whole 32-bit plane; lines that fit a screen stay in 64 bits.
        __extension__ using Wide = __int128;
        const bool narrow = n < (int64_t{1} << 30);
        auto minorAt = [&](int64_t i) {
            if (narrow) return minor0 + t * ((2 * i * m + n - 1) / (2 * n));
            return minor0 + t * static_cast<int64_t>((2 * Wide{i} * m + n - 1) / (2 * Wide{n}));
        };
        if (xMajor) {
            // Horizontal runs of the pixels that share a row.
            int64_t runStart = major0 + s * first, runY = minorAt(first);
            for (int64_t i = first + 1; i <= last; ++i) {
                const int64_t y = minorAt(i);
                if (y == runY) continue;
                const int64_t runEnd = major0 + s * (i - 1);
                span(std::min(runStart, runEnd), std::max(runStart, runEnd), runY, PenColor_);
                runStart = major0 + s * i;
                runY = y;
            }
            const int64_t runEnd = major0 + s * last;
            span(std::min(runStart, runEnd), std::max(runStart, runEnd), runY, PenColor_);
        } else {
            for (int64_t i = first; i <= last; ++i) {
                const int64_t x = minorAt(i);
                span(x, x, major0 + s * i, PenColor_);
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
    const double top = std::max<double>(std::min({cy[0], cy[1], cy[2], cy[3]}), Bounds_.top());
    const double bottom = std::min<double>(std::max({cy[0], cy[1], cy[2], cy[3]}), Bounds_.bottom() + 1.0);
    const int64_t rowFirst = static_cast<int64_t>(std::ceil(top - 0.5));
    const int64_t rowEnd = static_cast<int64_t>(std::ceil(bottom - 0.5));
    for (int64_t y = rowFirst; y < rowEnd; ++y) {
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
        xl = std::max<double>(xl, Bounds_.left() - 1.0);
        xr = std::min<double>(xr, Bounds_.right() + 2.0);
        span(static_cast<int64_t>(std::ceil(xl - 0.5)), static_cast<int64_t>(std::ceil(xr - 0.5)) - 1, y, PenColor_);
    }
}

void TQPainterCanvas::Rectangle(int L, int T, int R, int B) {
    if (L > R) std::swap(L, R);
    if (T > B) std::swap(T, B);
    if (!Painter_ || L == R || T == B) return;
    // The outline lies on the box's outermost pixels; a wider pen grows about that one-pixel frame,
    // (w - 1) / 2 pixels outwards and w / 2 inwards.
    const int64_t w = std::max(1, PenWidth_);
    const int64_t out = (w - 1) / 2, in = w / 2;
    box(int64_t{L} + 1 + in, int64_t{T} + 1 + in, int64_t{R} - 1 - in, int64_t{B} - 1 - in, BrushColor_);
    const int64_t l = L - out, t = T - out, r = R + out, b = B + out;  // outer frame, right and bottom outside
    const int64_t thick = out + in + 1;
    if (r - l <= 2 * thick || b - t <= 2 * thick) {
        box(l, t, r, b, PenColor_);
        return;
    }
    box(l, t, r, t + thick, PenColor_);
    box(l, t + thick, l + thick, b - thick, PenColor_);
    box(r - thick, t + thick, r, b - thick, PenColor_);
    box(l, b - thick, r, b, PenColor_);
}

void TQPainterCanvas::TextOut(TPoint P, std::string_view Text, TTextAlign Align) {
    if (!Painter_ || Text.empty() || Bounds_.isEmpty()) return;
    // Far off the view nothing of it shows.
    if (P.X < Bounds_.left() - 4096 || P.X > Bounds_.right() + 4096 || P.Y < Bounds_.top() - 64 ||
        P.Y > Bounds_.bottom() + 64)
        return;
    flush();
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(kTextHeight);
    font.setStyleStrategy(QFont::NoAntialias);
    const QString text = QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size()));
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(text);
    const int x = Align == TTextAlign::Left ? P.X : Align == TTextAlign::Right ? P.X - width : P.X - width / 2;
    // The baseline so that the capitals' middle lies on P's row.
    const int baseline = P.Y + metrics.capHeight() / 2;
    Painter_->save();
    Painter_->setRenderHint(QPainter::TextAntialiasing, false);
    Painter_->setFont(font);
    Painter_->setPen(ToQColor(PenColor_));
    Painter_->drawText(QPoint(x, baseline), text);
    Painter_->restore();
}

void TQPainterCanvas::Ellipse(int L, int T, int R, int B) {
    if (L > R) std::swap(L, R);
    if (T > B) std::swap(T, B);
    if (!Painter_ || L == R || T == B) return;
    // The ellipse inscribed in the box's pixels; the outline is the part of it outside the same ellipse
    // shrunk by the pen's width.
    const int w = std::max(1, PenWidth_);
    const int64_t width = int64_t{R} - L, height = int64_t{B} - T;
    const double rx = width / 2.0, ry = height / 2.0;
    const double cx = (static_cast<double>(L) + R) / 2.0, cy = (static_cast<double>(T) + B) / 2.0;
    const double parity = width % 2 == 0 ? 0.5 : 0.0;
    auto left = [&](int64_t k) { return static_cast<int64_t>(std::llrint(cx - parity - k - 0.5)); };
    auto right = [&](int64_t k) { return static_cast<int64_t>(std::llrint(cx + parity + k - 0.5)); };
    const int64_t rowFirst = std::max<int64_t>(T, Bounds_.top());
    const int64_t rowEnd = std::min<int64_t>(B, static_cast<int64_t>(Bounds_.bottom()) + 1);
    for (int64_t y = rowFirst; y < rowEnd; ++y) {
        const double dy = y + 0.5 - cy;
        const int64_t outer = spanHalf(rx, ry, dy, parity);
        if (outer < 0) continue;
        const int64_t inner = spanHalf(rx - w, ry - w, dy, parity);
        if (inner < 0) {
            span(left(outer), right(outer), y, PenColor_);
            continue;
        }
        span(left(outer), left(inner) - 1, y, PenColor_);
        span(left(inner), right(inner), y, BrushColor_);
        span(right(inner) + 1, right(outer), y, PenColor_);
    }
}
