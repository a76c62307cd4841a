// stmtool render FILE.stm -o OUT.png|OUT.svg [--steps N] [--speed P] [--size WxH] [--scale R]
#include <QBuffer>
#include <QByteArray>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgGenerator>
#include <cmath>
#include <limits>

#include "linkage/Stream.h"
#include "render/QPainterCanvas.h"
#include "tools/StmtoolCommon.h"

namespace {
constexpr int kDefaultSide = 457;  // the window's linkage view
constexpr int kMaxSide = 10000;

void addRenderOptions(QCommandLineParser& Parser) {
    Parser.addOption({{"o", "output"}, "The picture to write: a .png or .svg file (required).", "OUT"});
    Parser.addOption({"steps", "Turns of the motion loop before drawing (default 0).", "N", "0"});
    Parser.addOption(
        {"speed", "Position of the speed control, -100 to 100; its sign gives the direction (default 80).", "P", "80"});
    Parser.addOption({"size", "Client area to draw, in pixels (default 457x457).", "WxH", "457x457"});
    Parser.addOption({"scale",
                      "Screen scale: the picture enlarged R times, as a screen of that pixel ratio shows the "
                      "view (default 1).",
                      "R", "1"});
}

QSize parseSize(const QString& Text) {
    static const QRegularExpression pattern(QStringLiteral("^([0-9]+)[xX]([0-9]+)$"));
    const QRegularExpressionMatch m = pattern.match(Text);
    if (!m.hasMatch())
        throw StmtoolUsageError(
            QStringLiteral("--size takes WxH, such as %1x%1, not \"%2\"").arg(kDefaultSide).arg(Text).toStdString());
    const int w = static_cast<int>(ParseInteger(m.captured(1), 1, kMaxSide, "the width of --size"));
    const int h = static_cast<int>(ParseInteger(m.captured(2), 1, kMaxSide, "the height of --size"));
    return {w, h};
}

// The whole file in memory first, so that a failure leaves nothing half written.
QByteArray png(const TLinkage& Linkage, QSize Size, double Scale) {
    const QImage image = EnlargedImage(PaintedImage(Linkage, Size), Scale);
    if (image.isNull())
        throw std::runtime_error(
            QStringLiteral("Cannot make a picture of %1x%2 pixels").arg(Size.width()).arg(Size.height()).toStdString());
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) throw std::runtime_error("Cannot encode the picture as PNG");
    return bytes;
}

QByteArray svg(const TLinkage& Linkage, QSize Size, double Scale) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    // The same pixels, shown Scale times larger.
    generator.setSize(
        QSize(static_cast<int>(std::lrint(Size.width() * Scale)), static_cast<int>(std::lrint(Size.height() * Scale))));
    generator.setViewBox(QRect(QPoint(0, 0), Size));
    generator.setTitle(QStringLiteral("Morvane linkage"));
    TQPainterCanvas canvas;
    QPainter painter;
    if (!painter.begin(&generator)) throw std::runtime_error("Cannot start the SVG picture");
    canvas.Begin(painter);
    Linkage.PaintLinkage(canvas);
    canvas.End();
    painter.end();
    return bytes;
}

int runRender(const QCommandLineParser& Parser, const QStringList& Arguments) {
    if (Arguments.size() != 1) throw StmtoolUsageError("render takes one file name");
    if (!Parser.isSet("output")) throw StmtoolUsageError("render needs -o OUT.png or -o OUT.svg");
    const QString output = Parser.value("output");
    const QString suffix = QFileInfo(output).suffix().toLower();
    if (suffix != "png" && suffix != "svg") throw StmtoolUsageError("render writes .png or .svg files");
    const long long steps = ParseInteger(Parser.value("steps"), 0, std::numeric_limits<int32_t>::max(), "--steps");
    const int speed = static_cast<int>(ParseInteger(Parser.value("speed"), -100, 100, "--speed"));
    const QSize size = parseSize(Parser.value("size"));
    const double scale = ParseScale(Parser.value("scale"));

    const std::unique_ptr<TLinkage> linkage = LoadLinkageFile(Arguments[0]);
    std::vector<std::string> messages;
    RunTurns(*linkage, steps, speed, messages);
    linkage->Width = size.width();
    linkage->Height = size.height();
    const QByteArray bytes = suffix == "png" ? png(*linkage, size, scale) : svg(*linkage, size, scale);

    TFileStream file = TFileStream::CreateReplacing(LocalFileName(output));
    file.WriteBuffer(bytes.constData(), static_cast<size_t>(bytes.size()));
    file.Commit();
    return kExitOk;
}
}  // namespace

extern const StmtoolCommand RenderCommand{
    "render",
    "FILE.stm -o OUT.png|OUT.svg [--steps N] [--speed P] [--size WxH] [--scale R]",
    "Draw the linkage, after N turns of the motion loop, as the window draws it, into a PNG or SVG file.",
    "The client area is 457x457 pixels unless --size says otherwise; traced joints show the paths the\n"
    "turns recorded. --scale R enlarges the picture R times (nearest neighbour), as the window shows the\n"
    "view on a screen of pixel ratio R. The output is written only when the picture is complete.",
    addRenderOptions,
    runRender,
};
