// stmtool animate FILE.stm -o OUT.gif --steps N [--every K] [--fps F] [--size WxH] [--scale R] [--speed P]
//                 [--on-bind POLICY] [--motion TYPE] [--fit | --zoom Z --center X,Y]
//
// Frame k is the picture "stmtool render" makes after k * K turns, for every k * K below N.
#include <unistd.h>

#include <QFileInfo>
#include <cmath>
#include <cstdio>
#include <limits>
#include <set>

#include "render/GifAnimation.h"
#include "render/LinkagePicture.h"
#include "render/QPainterCanvas.h"
#include "tools/StmtoolCommand.h"
#include "tools/StmtoolFiles.h"
#include "tools/StmtoolOptions.h"
#include "tools/StmtoolRunLoop.h"

namespace {
// Options with a default here are parsed without asking whether they were given. The output and
// steps options have none, so runAnimate checks isSet for both.
void addAnimateOptions(QCommandLineParser& Parser) {
    Parser.addOption({{"o", "output"}, "The animation to write: a .gif file (required).", "OUT.gif"});
    Parser.addOption({"steps", "Turns of the motion loop the animation covers (required, at least 1).", "N"});
    Parser.addOption({"every", "Turns from one frame to the next (default 1).", "K", "1"});
    Parser.addOption(
        {"fps", "Frames per second, 1 to 100 (default 25); GIF keeps whole hundredths of a second.", "F", "25"});
    Parser.addOption({"size", "Client area to draw, in pixels (default 457x457).", "WxH", "457x457"});
    Parser.addOption({"scale", "Enlarge every frame by R, 0.25 to 16 (default 1).", "R", "1"});
    Parser.addOption(SpeedOption());
    AddBindOption(Parser);
    AddMotionOption(Parser);
    AddPictureViewOptions(Parser);
}

// Every colour the drawing uses: the pens and brushes of what it draws.
std::vector<QRgb> colorsOf(const TLinkage& Linkage, const TPictureOptions& Options) {
    // White is in the palette whatever the shapes use. The set drops repeated colours, so each
    // takes one palette place.
    std::set<QRgb> colors{qRgb(255, 255, 255)};
    for (const TShape& s : LinkagePictureShapes(Linkage, Options)) {
        colors.insert(ToQColor(s.PenColor).rgb());
        // Only rectangles and ellipses add a brush colour; other kinds add just their pen, which
        // saves places in a palette of limited size.
        if (s.Kind == TShape::TKind::Rectangle || s.Kind == TShape::TKind::Ellipse)
            colors.insert(ToQColor(s.BrushColor).rgb());
    }
    return {colors.begin(), colors.end()};
}

// What every frame draws: a run of its own, ahead of the frames, through the same turns.
TModelBox framesBox(const QCommandLineParser& Parser, const QString& Path, int Speed, long long Steps, long long Every,
                    long long Frames) {
    // Running the loop moves the linkage, so this pass loads its own copy and leaves the caller's
    // in its starting state for frame 0.
    const std::unique_ptr<TLinkage> linkage = LoadLinkageToRun(Parser, Path);
    TModelBox box;
    // The sink drops the messages: the run that makes the frames goes through the same turns and
    // counts them there.
    TRunLoop loop(*linkage, Speed, Steps, [](const std::string&) {});
    for (long long k = 0; k < Frames; ++k) {
        // This stepping must match the frame loop in runAnimate, or the box would cover other
        // states than the ones drawn.
        if (k > 0 && !loop.Run(Every)) break;
        box.Add(DrawnBox(*linkage));
    }
    return box;
}

// Options are checked before the linkage is loaded, so a bad one costs no run. The GIF is built in
// memory and written after the last frame, so an exception on the way, such as an interrupt,
// leaves the output untouched.
int runAnimate(const QCommandLineParser& Parser, const QStringList& Arguments) {
    if (Arguments.size() != 1) throw StmtoolUsageError("animate takes one file name");
    if (!Parser.isSet("output")) throw StmtoolUsageError("animate needs -o OUT.gif");
    const QString output = Parser.value("output");
    if (QFileInfo(output).suffix().toLower() != "gif") throw StmtoolUsageError("animate writes .gif files");
    if (!Parser.isSet("steps")) throw StmtoolUsageError("animate needs --steps N");
    const long long steps = ParseInteger(Parser.value("steps"), 1, std::numeric_limits<int32_t>::max(), "--steps");
    const long long every = ParseInteger(Parser.value("every"), 1, std::numeric_limits<int32_t>::max(), "--every");
    const int fps = static_cast<int>(ParseInteger(Parser.value("fps"), 1, 100, "--fps"));
    const QSize size = ParseSize(Parser.value("size"));
    const double scale = ParseScale(Parser.value("scale"));
    const int speed = SpeedOf(Parser);
    const TPictureView view = PictureViewOf(Parser);
    // Rounds up, to count every k with k * every below steps: 10 turns by 3 give 12 / 3 = 4
    // frames, after 0, 3, 6 and 9 turns, while 9 by 3 give 11 / 3 = 3. Both values fit in 32 bits,
    // so the sum cannot overflow a long long.
    const long long frames = (steps + every - 1) / every;

    const std::unique_ptr<TLinkage> linkage = LoadLinkageToRun(Parser, Arguments[0]);
    const QSize frameSize = ScaledSize(size, scale);
    // Each frame is the picture render makes; fitted, every frame shows all that any frame draws.
    const TModelBox box = view.Fit ? framesBox(Parser, Arguments[0], speed, steps, every, frames) : TModelBox{};
    // The view is worked out once and shared by all frames, so the picture does not shift or zoom
    // between them. The transform takes the unscaled size, as the scale is passed separately.
    const TPictureOptions picture{
        .Scale = scale, .View = {PictureTransform(view, box, size), false, size.width(), size.height(), view.Drawings}};
    // The palette is fixed here from the starting state, before any turn, because the GIF takes it
    // when it is constructed.
    const std::vector<QRgb> colors = colorsOf(*linkage, picture);
    // Checked ahead of the frame loop, so a drawing with too many colours is refused before any
    // frame is made.
    if (colors.size() > static_cast<size_t>(TGifAnimation::kMaxColors))
        throw std::runtime_error(QStringLiteral("%1 draws in %2 colours; a GIF holds at most %3")
                                     .arg(Arguments[0])
                                     .arg(colors.size())
                                     .arg(TGifAnimation::kMaxColors)
                                     .toStdString());

    // The delay is in whole hundredths of a second: 25 fps gives 4, and 30 fps gives 3.33, rounded
    // to 3, which plays at about 33 fps. The lower bound keeps the delay from reaching 0.
    TGifAnimation gif(frameSize, colors, static_cast<int>(std::max(1L, std::lrint(100.0 / fps))));
    // Progress rewrites its line with carriage returns, which would clutter a redirected log, so
    // it is shown only on a terminal.
    const bool progress = isatty(fileno(stderr));
    TMessageCounts messages;
    // The turns past the last frame are not made: for 10 turns by 3 the loop stops after 9. The
    // sink counts into messages, which is declared first so that it outlives the loop.
    TRunLoop loop(*linkage, speed, steps, messages.Sink());
    for (long long k = 0; k < frames; ++k) {
        // A halt or a lock ends the animation where the run ends.
        if (k > 0 && !loop.Run(every)) break;
        gif.AddFrame(LinkagePictureImage(*linkage, picture));
        if (progress && (k % 10 == 9 || k + 1 == frames))
            std::fprintf(stderr, "\rstmtool: frame %lld of %lld", k + 1, frames);
    }
    // Ends the progress line, so that the reports below start on a line of their own.
    if (progress) std::fputc('\n', stderr);
    const QByteArray bytes = gif.Finish();
    // A failed write throws here, before the messages and the end of the run are reported.
    WriteFileReplacing(output, bytes.constData(), static_cast<size_t>(bytes.size()));
    messages.Report();
    PrintRunEnd(loop.Report());
    return kExitOk;
}
}  // namespace

// A const object at namespace scope is local to its source file by default; extern makes it
// visible to the command table. The last member supplies an application object in place of the
// default QCoreApplication.
extern const StmtoolCommand AnimateCommand{
    "animate",
    "FILE.stm -o OUT.gif --steps N [--every K] [--fps F] [--size WxH] [--scale R] [--speed P] [--on-bind POLICY] "
    "[--motion TYPE] [--fit | --zoom Z --center X,Y] [--draw LIST] [--digits N]",
    "Make a looping GIF of the linkage moving: one frame every K turns of the N.",
    "Frame k is exactly the picture render makes after k*K turns (k*K < N), enlarged by R. The palette\n"
    "holds the drawing's colours exactly (no dithering); a linkage drawn in more than 255 colours is\n"
    "refused. Each frame after the first stores only the rectangle that changed. --fit and --zoom/--center\n"
    "place every frame as render's do; fitted, the frames show everything any of them draws. The file is written\n"
    "only when complete; on a terminal a progress line shows on stderr.",
    addAnimateOptions,
    runAnimate,
    PictureApplication,
};
