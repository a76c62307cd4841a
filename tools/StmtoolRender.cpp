// stmtool render FILE.stm -o OUT.png|OUT.svg [--steps N] [--speed P] [--on-bind stretch|halt|reverse] [--motion TYPE]
// [--size WxH]
#include <QBuffer>
#include <QByteArray>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgGenerator>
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
    Parser.addOption(SpeedOption());
    Parser.addOption({"on-bind",
                      "What the motion does when rods bind: stretch (the default), halt (the turns end at the "
                      "bind) or reverse (the crank turns back).",
                      "stretch|halt|reverse", "stretch"});
    Parser.addOption({"size", "Client area to draw, in pixels (default 457x457).", "WxH", "457x457"});
    AddMotionOption(Parser);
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
QByteArray png(const TLinkage& Linkage, QSize Size) {
    const QImage image = PaintedImage(Linkage, Size);
    if (image.isNull())
        throw std::runtime_error(
            QStringLiteral("Cannot make a picture of %1x%2 pixels").arg(Size.width()).arg(Size.height()).toStdString());
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) throw std::runtime_error("Cannot encode the picture as PNG");
    return bytes;
}

QByteArray svg(const TLinkage& Linkage, QSize Size) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(Size);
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
    const int speed = SpeedOf(Parser);
    const QSize size = parseSize(Parser.value("size"));
    const TBindPolicy policy = ParseBindPolicy(Parser.value("on-bind"));
    if (Parser.isSet("motion")) ParseMotionType(Parser.value("motion"));  // a usage error before any file is read

    const std::unique_ptr<TLinkage> linkage = LoadLinkageFile(Arguments[0]);
    ApplyMotionOption(Parser, *linkage);
    linkage->BindPolicy = policy;
    std::vector<std::string> messages;
    RunTurns(*linkage, steps, speed, messages);
    linkage->Width = size.width();
    linkage->Height = size.height();
    const QByteArray bytes = suffix == "png" ? png(*linkage, size) : svg(*linkage, size);

    WriteFileReplacing(LocalFileName(output), bytes.constData(), static_cast<size_t>(bytes.size()));
    return kExitOk;
}
}  // namespace

extern const StmtoolCommand RenderCommand{
    "render",
    "FILE.stm -o OUT.png|OUT.svg [--steps N] [--speed P] [--on-bind stretch|halt|reverse] [--motion TYPE] [--size WxH]",
    "Draw the linkage, after N turns of the motion loop, as the window draws it, into a PNG or SVG file.",
    "The client area is 457x457 pixels unless --size says otherwise; traced joints show the paths the\n"
    "turns recorded; --on-bind handles binds as for run. The output is written only when the picture\n"
    "is complete; Ctrl-C during the turns stops with exit status 130 and writes nothing.",
    addRenderOptions,
    runRender,
};
