// stmtool render FILE.stm -o OUT.png|OUT.svg|OUT.dxf [--vector] [--steps N] [--speed P] [--on-bind POLICY]
// [--motion TYPE] [--size WxH] [--scale R] [--fit | --zoom Z --center X,Y]
#include <QByteArray>
#include <QFileInfo>
#include <limits>

#include "render/LinkagePicture.h"
#include "tools/StmtoolCommand.h"
#include "tools/StmtoolFiles.h"
#include "tools/StmtoolOptions.h"
#include "tools/StmtoolRunLoop.h"

namespace {
// The defaults for steps, size and scale live in the options, so runRender reads those values
// without asking whether they were typed. Its rules on forbidden combinations use isSet instead,
// which ignores a default and is true only for an option the user gave.
void addRenderOptions(QCommandLineParser& Parser) {
    Parser.addOption({{"o", "output"}, "The picture to write: a .png, .svg or .dxf file (required).", "OUT"});
    Parser.addOption({"vector", "SVG of the drawn shapes (polygons, rects, circles, polylines), not of pixels."});
    Parser.addOption({"steps", "Turns of the motion loop before drawing (default 0).", "N", "0"});
    Parser.addOption(SpeedOption());
    AddBindOption(Parser);
    Parser.addOption({"size", "Client area to draw, in pixels (default 457x457).", "WxH", "457x457"});
    Parser.addOption({"scale",
                      "Screen scale: the picture enlarged R times, as a screen of that pixel ratio shows the "
                      "view (default 1; PNG and SVG).",
                      "R", "1"});
    AddMotionOption(Parser);
    AddPictureViewOptions(Parser);
}

int runRender(const QCommandLineParser& Parser, const QStringList& Arguments) {
    if (Arguments.size() != 1) throw StmtoolUsageError("render takes one file name");
    if (!Parser.isSet("output")) throw StmtoolUsageError("render needs -o OUT.png, OUT.svg or OUT.dxf");
    const QString output = Parser.value("output");
    // suffix() takes what follows the last dot and the case is folded, so "a.b.SVG" counts as svg.
    // A name without a dot gives an empty suffix and is refused below.
    const QString suffix = QFileInfo(output).suffix().toLower();
    if (suffix != "png" && suffix != "svg" && suffix != "dxf")
        throw StmtoolUsageError("render writes .png, .svg or .dxf files");
    if (Parser.isSet("vector") && suffix != "svg") throw StmtoolUsageError("--vector goes with an .svg output");
    // isSet does not see the default of 1, so a DXF is refused only when --scale was really typed,
    // even as --scale 1.
    if (Parser.isSet("scale") && suffix == "dxf")
        throw StmtoolUsageError("--scale goes with a .png or .svg output (a DXF is in millimetres)");
    // 0 is valid and draws the linkage in the state the file holds. The upper bound is the largest
    // int32_t, 2147483647.
    const long long steps = ParseInteger(Parser.value("steps"), 0, std::numeric_limits<int32_t>::max(), "--steps");
    const int speed = SpeedOf(Parser);
    const QSize size = ParseSize(Parser.value("size"));
    const double scale = ParseScale(Parser.value("scale"));
    const TPictureView view = PictureViewOf(Parser);

    // The values above are parsed before the file is loaded, so a mistake in them is reported
    // without running a single turn.
    const std::unique_ptr<TLinkage> linkage = LoadLinkageToRun(Parser, Arguments[0]);
    // RunTurns needs a place for the texts the steps raise. Render prints none of them; only the
    // way the run ended is reported.
    std::vector<std::string> messages;
    // The turns must come before DrawnBox below: with --fit the box is measured on the linkage
    // they leave behind, so it covers its final position and recorded paths. Ctrl-C during the
    // turns leaves here by an exception, before any output.
    const TRunReport report = RunTurns(*linkage, steps, speed, messages);
    // The suffix is one of three by now, so the last two branches are both SVG and --vector alone
    // decides between them.
    const TPictureFormat format = suffix == "png"          ? TPictureFormat::Png
                                  : suffix == "dxf"        ? TPictureFormat::Dxf
                                  : Parser.isSet("vector") ? TPictureFormat::VectorSvg
                                                           : TPictureFormat::PixelSvg;
    // The whole file in memory first, so that a failure leaves nothing half written.
    const TViewTransform transform = PictureTransform(view, view.Fit ? DrawnBox(*linkage) : TModelBox{}, size);
    // The view keeps the unscaled client size and Scale travels separately: --size 200x100 --scale
    // 2 draws a 200x100 area and enlarges it to a PNG of 400x200 pixels.
    const QByteArray bytes = LinkagePicture(
        *linkage, format, {.Scale = scale, .View = {transform, false, size.width(), size.height(), view.Drawings}});
    WriteFileReplacing(output, bytes.constData(), static_cast<size_t>(bytes.size()));
    // The picture shows the linkage where a halt or a lock ended the turns; say where that was.
    PrintRunEnd(report);
    // A run ended early by a halt or a lock still counts as success, because the picture was
    // written; only stderr tells the difference.
    return kExitOk;
}
}  // namespace

// extern is needed because a const object at namespace scope is otherwise local to its file. Among
// the commands here only this one gives the last member, PictureApplication; the others leave it
// out.
extern const StmtoolCommand RenderCommand{
    "render",
    "FILE.stm -o OUT.png|OUT.svg|OUT.dxf [--vector] [--steps N] [--speed P] [--on-bind POLICY] [--motion TYPE] "
    "[--size WxH] [--scale R] [--fit | --zoom Z --center X,Y] [--draw LIST] [--digits N]",
    "Draw the linkage, after N turns of the motion loop, as the window draws it, into a PNG, SVG or DXF file.",
    "The client area is 457x457 pixels unless --size says otherwise; traced joints show the paths the\n"
    "turns recorded. An SVG is made of pixel rectangles, the same pixels as the PNG, unless --vector asks\n"
    "for the shapes themselves: rod outlines as polygons, squares as rects, discs as circles, traces as\n"
    "polylines, in the view's pixel coordinates (viewBox = the client area). A DXF holds the same shapes\n"
    "for CAD: millimetres at 1 pixel = 1 mm, y pointing up, one layer per rod (its outline and joint\n"
    "markers) and one per traced joint (\"Path NAME\", its trace). --scale R enlarges a PNG or SVG R times\n"
    "(nearest neighbour), as the window shows the view on a screen of pixel ratio R. --fit shows every\n"
    "joint and traced path, centred with a margin of 5%, as the window's \"Fit linkage\"; --zoom Z\n"
    "--center X,Y puts the model point (X, Y) at the picture's middle at Z screen pixels to a model pixel\n"
    "(1/64 to 64; vector forms are in the picture's pixels). The output is written\n"
    "only when the picture is complete; --on-bind handles binds as for run (a halt or a lock ends the turns\n"
    "and stderr says where); Ctrl-C during the turns stops\n"
    "with exit status 130 and writes nothing. --draw adds the drawings that explain the linkage, as the\n"
    "window's View menu does: labels (joint and rod names), dimensions (rod lengths, --digits significant\n"
    "digits, default 6), sliders (blocks on guides), ground (hatching under fixed joints), arrows (cranks).",
    addRenderOptions,
    runRender,
    PictureApplication,
};
