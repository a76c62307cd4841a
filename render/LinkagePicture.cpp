#include "render/LinkagePicture.h"

#include <QBuffer>
#include <QPainter>
#include <QString>
#include <QSvgGenerator>
#include <stdexcept>
#include <utility>

#include "render/QPainterCanvas.h"
#include "render/VectorPicture.h"

namespace {
QSize viewOf(const TPictureOptions& Options) { return {Options.View.Width, Options.View.Height}; }

// Every form is drawn here, whatever its canvas.
void paint(const TLinkage& Linkage, const TPictureOptions& Options, TCanvas& Canvas) {
    if (Options.Repainted) {
        // The pen and brush the view's canvas keeps from the paint before.
        TShapeCanvas before;
        Linkage.PaintLinkage(before, Options.View);
        Canvas.SetPenWidth(before.PenWidth());
        Canvas.SetPenColor(before.PenColor());
        Canvas.SetBrushColor(before.BrushColor());
    }
    Linkage.PaintLinkage(Canvas, Options.View);
}

QByteArray pngOf(const QImage& Image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!Image.save(&buffer, "PNG")) throw std::runtime_error("Cannot encode the picture as PNG");
    return bytes;
}

// The pixels as whole-pixel rectangles, the same pixels the PNG shows; the viewBox is the view and the
// document's size the view enlarged Scale times.
QByteArray pixelSvg(const TLinkage& Linkage, const TPictureOptions& Options) {
    const QSize view = viewOf(Options);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(ScaledSize(view, Options.Scale));
    // The size is written in millimetres; at the web's 96 pixels per inch a viewer shows it as large as
    // the PNG and the vector SVG, whose sizes are in pixels.
    generator.setResolution(96);
    generator.setViewBox(QRect(QPoint(0, 0), view));
    generator.setTitle(QStringLiteral("Morvane linkage"));
    QPainter painter;
    if (!painter.begin(&generator)) throw std::runtime_error("Cannot start the SVG picture");
    TQPainterCanvas canvas;
    canvas.Begin(painter);
    paint(Linkage, Options, canvas);
    canvas.End();
    painter.end();
    return bytes;
}
}  // namespace

QImage LinkagePictureImage(const TLinkage& Linkage, const TPictureOptions& Options) {
    const QSize view = viewOf(Options);
    QImage image(view, QImage::Format_RGB32);
    if (!image.isNull()) {
        image.fill(Qt::white);
        TQPainterCanvas canvas;
        QPainter painter(&image);
        canvas.Begin(painter);
        paint(Linkage, Options, canvas);
        canvas.End();
        painter.end();
        image = EnlargedImage(image, Options.Scale);
    }
    if (image.isNull()) {
        const QSize shown = ScaledSize(view, Options.Scale);
        throw std::runtime_error(QStringLiteral("Cannot make a picture of %1x%2 pixels")
                                     .arg(shown.width())
                                     .arg(shown.height())
                                     .toStdString());
    }
    return image;
}

std::vector<TShape> LinkagePictureShapes(const TLinkage& Linkage, const TPictureOptions& Options) {
    TShapeCanvas canvas;
    paint(Linkage, Options, canvas);
    return std::move(canvas.Shapes);
}

QByteArray LinkagePicture(const TLinkage& Linkage, TPictureFormat Format, const TPictureOptions& Options) {
    switch (Format) {
        case TPictureFormat::Png:
            return pngOf(LinkagePictureImage(Linkage, Options));
        case TPictureFormat::PixelSvg:
            return pixelSvg(Linkage, Options);
        case TPictureFormat::VectorSvg:
            return VectorSvg(LinkagePictureShapes(Linkage, Options), viewOf(Options), Options.Scale);
        case TPictureFormat::Dxf:
            return LinkageDxf(Linkage, LinkagePictureShapes(Linkage, Options), viewOf(Options));
    }
    throw std::logic_error("unknown picture format");
}
