// Runs "stmtool render" and looks at the pictures it writes.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QXmlStreamReader>
#include <cmath>
#include <utility>

#include "linkage/view/ViewTransform.h"
#include "motion/Motion.h"
#include "render/LinkagePicture.h"
#include "render/QPainterCanvas.h"
#include "tests/linkage/FileTestSupport.h"
#include "tests/tools/RunStmtool.h"

namespace {
using Result = StmtoolResult;

Result stmtool(const QStringList& Arguments) { return RunStmtool(Arguments); }

QString q(const std::string& S) { return QString::fromStdString(S); }

// The picture the window would show of Linkage.
QImage painted(TLinkage& Linkage, int W, int H) { return PaintedImage(Linkage, QSize(W, H)); }

// One pixel to check: where it is, its colour and what is drawn there. The colour is written as
// QImage::pixel returns it, alpha in the top byte, so an opaque red is 0xFFFF0000.
struct Probe {
    int x, y;
    QRgb rgb;
    const char* what;
};
}  // namespace

TEST(StmtoolRender, PngShowsTheDefaultLinkage) {
    FileScratch scratch;
    MakeDefaultLinkage()->SaveToFile(scratch.Path("d.stm"));
    const Result r = stmtool({"render", q(scratch.Path("d.stm")), "-o", q(scratch.Path("d.png"))});
    ASSERT_EQ(r.Status, 0) << r.Err;
    const QImage image(q(scratch.Path("d.png")));
    ASSERT_EQ(image.size(), QSize(457, 457));
    // Outline and fill are probed a few pixels apart: (95, 345) is on the red outline of Sw1 and
    // (100, 350) in its fill. Bars are hollow: the crank's is red at x = 97 and white at x = 100.
    const Probe probes[] = {
        {0, 0, 0xFF000000, "background outline"}, {456, 456, 0xFF000000, "background outline"},
        {1, 1, 0xFFFFFFFF, "background"},         {400, 100, 0xFFFFFFFF, "background"},
        {100, 350, 0xFF800000, "Sw1 fill"},       {95, 345, 0xFFFF0000, "Sw1 outline, red crank"},
        {100, 315, 0xFF00FF00, "Sw2 fill"},       {96, 315, 0xFF0000FF, "Sw2 outline, blue coupler"},
        {250, 350, 0xFF800000, "Sw4 fill"},       {254, 354, 0xFF008000, "Sw4 outline, green rocker"},
        {250, 300, 0xFF0000FF, "Sw3 fill"},       {250, 200, 0xFFFF00FF, "Sw5 fill"},
        {97, 330, 0xFFFF0000, "crank bar"},       {100, 330, 0xFFFFFFFF, "inside the crank bar"},
        {246, 250, 0xFF008000, "rocker bar"},     {250, 250, 0xFFFFFFFF, "inside the rocker bar"},
    };
    for (const Probe& p : probes) EXPECT_EQ(image.pixel(p.x, p.y), p.rgb) << p.what << " at " << p.x << "," << p.y;
}

TEST(StmtoolRender, PngAfterStepsIsTheWindowsPicture) {
    FileScratch scratch;
    MakeDefaultLinkage()->SaveToFile(scratch.Path("d.stm"));
    // Only the sign of the speed goes into the expected motion, so 80 and -30 stand for 200 steps
    // forward and 200 backward; the amount must leave the picture alone.
    for (const int speed : {80, -30}) {
        SCOPED_TRACE(speed);
        const Result r = stmtool({"render", q(scratch.Path("d.stm")), "-o", q(scratch.Path("t.png")), "--steps", "200",
                                  "--speed", QString::number(speed), "--size", "300x420"});
        ASSERT_EQ(r.Status, 0) << r.Err;
        auto lk = MakeDefaultLinkage();
        for (int i = 0; i < 200; ++i) StepMotion(*lk, SignOf(speed));
        // Makes sure a trace of more than 100 points is there to be drawn; with an empty trace the
        // comparison would say nothing about traces.
        ASSERT_GT(lk->FindConnection("Sw2")->Trace.size(), 100u);
        const QImage expected = painted(*lk, 300, 420);
        // QImage counts two images of different pixel formats as unequal, so the loaded PNG is
        // brought to RGB32 before it is compared.
        const QImage image = QImage(q(scratch.Path("t.png"))).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(image.size(), QSize(300, 420));
        EXPECT_TRUE(image == expected);
        // The bottom right corner of a 300 by 420 picture is part of the black outline. Equality
        // alone would also pass if both pictures had lost it.
        EXPECT_EQ(image.pixel(299, 419), 0xFF000000u);
    }
}

// At scale R each logical pixel x shows on the device pixels whose floor(X / R) is x.
TEST(StmtoolRender, ScaleEnlargesThePicture) {
    FileScratch scratch;
    MakeDefaultLinkage()->SaveToFile(scratch.Path("d.stm"));
    auto lk = MakeDefaultLinkage();
    const QImage logical = painted(*lk, 457, 457);
    for (const double scale : {1.0, 1.5, 2.0, 3.0}) {
        SCOPED_TRACE(scale);
        const Result r = stmtool(
            {"render", q(scratch.Path("d.stm")), "-o", q(scratch.Path("s.png")), "--scale", QString::number(scale)});
        ASSERT_EQ(r.Status, 0) << r.Err;
        const QImage image = QImage(q(scratch.Path("s.png"))).convertToFormat(QImage::Format_RGB32);
        // Half pixels are rounded: 457 at 1.5 is 685.5, which lrint takes to the even 686 in the
        // default rounding mode.
        const int side = static_cast<int>(std::lrint(457 * scale));
        ASSERT_EQ(image.size(), QSize(side, side));
        // Steps of 7 and 5 share no factor with 2 or 3, so the samples fall on each position
        // within an enlarged pixel. At scale 1.5 the last column sampled, 685, maps to 685 / 1.5 =
        // 456.67, logical pixel 456, the last one.
        for (int y = 0; y < side; y += 7)
            for (int x = 0; x < side; x += 5)
                ASSERT_EQ(image.pixel(x, y), logical.pixel(static_cast<int>(x / scale), static_cast<int>(y / scale)))
                    << x << "," << y;
    }
}

TEST(StmtoolRender, EveryPictureShowsAtTheSameSize) {
    // The pixel SVG gives its size in millimetres, the vector SVG in pixels: at 96 pixels per inch both are
    // the PNG's size.
    FileScratch scratch;
    MakeDefaultLinkage()->SaveToFile(scratch.Path("d.stm"));
    // Reads forward to the root element and returns its width and height in pixels. A file that
    // can't be parsed ends the loop too, since atEnd is true after an error; the missing
    // attributes then read as 0 and fail the comparison.
    const auto rootSize = [](const std::string& Path) {
        QFile file(QString::fromStdString(Path));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&file);
        while (xml.readNext() != QXmlStreamReader::StartElement && !xml.atEnd()) {
        }
        const auto pixels = [&](const char* Name) {
            QString v = xml.attributes().value(QLatin1String(Name)).toString();
            const double factor = v.endsWith("mm") ? 96 / 25.4 : 1;
            if (v.endsWith("mm")) v.chop(2);
            return v.toDouble() * factor;
        };
        return std::pair{pixels("width"), pixels("height")};
    };
    // 1.5 is the hard case: 301 * 1.5 is 451.5, while a PNG has whole pixels. The SVG sizes must
    // follow the PNG's rounded width, as half a pixel is far more than the 0.01 allowed.
    for (const char* scale : {"1", "2", "1.5"}) {
        SCOPED_TRACE(scale);
        const QStringList common{"render", q(scratch.Path("d.stm")), "--size", "301x200", "--scale", scale};
        ASSERT_EQ(stmtool(common + QStringList{"-o", q(scratch.Path("p.png"))}).Status, 0);
        ASSERT_EQ(stmtool(common + QStringList{"-o", q(scratch.Path("p.svg"))}).Status, 0);
        ASSERT_EQ(stmtool(common + QStringList{"-o", q(scratch.Path("v.svg")), "--vector"}).Status, 0);
        const QImage png(q(scratch.Path("p.png")));
        for (const char* svg : {"p.svg", "v.svg"}) {
            SCOPED_TRACE(svg);
            const auto [w, h] = rootSize(scratch.Path(svg));
            EXPECT_NEAR(w, png.width(), 0.01);
            EXPECT_NEAR(h, png.height(), 0.01);
        }
    }
}

TEST(StmtoolRender, SvgIsWellFormed) {
    FileScratch scratch;
    MakeDefaultLinkage()->SaveToFile(scratch.Path("d.stm"));
    const Result r = stmtool({"render", q(scratch.Path("d.stm")), "-o", q(scratch.Path("d.svg")), "--steps", "50"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    QFile file(q(scratch.Path("d.svg")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    int rects = 0;
    QString root, viewBox;
    QStringList fills;
    // Reads to the end and not just to the root, so that a syntax error anywhere in the document
    // is met. The loop also ends at an error, which is why hasError is asked afterwards.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        if (root.isEmpty()) {
            root = xml.name().toString();
            viewBox = xml.attributes().value("viewBox").toString();
        }
        if (xml.name() == QLatin1String("rect")) ++rects;
        if (xml.attributes().hasAttribute("fill")) fills << xml.attributes().value("fill").toString();
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(root, "svg");
    EXPECT_EQ(viewBox, "0 0 457 457");
    EXPECT_GT(rects, 0);
    // The PNG test sees the first four as marker fills and the last two on outlines and bars.
    // Finding those two among the fills means the SVG draws filled shapes in these colours too.
    // The match is case-sensitive, so the hex digits have to be lower-case.
    for (const char* colour : {"#800000", "#00ff00", "#ff00ff", "#0000ff", "#008000", "#ff0000"})
        EXPECT_TRUE(fills.contains(colour)) << colour;
}

// Status 1 stands for a run that failed on its files, status 2 for arguments that were refused. An
// existing old.png is the output in most rows, so a tool that opened it before checking its input
// would be caught.
TEST(StmtoolRender, FailuresLeaveTheOutputAlone) {
    FileScratch scratch;
    MakeDefaultLinkage()->SaveToFile(scratch.Path("d.stm"));
    {
        QFile junk(q(scratch.Path("junk.stm")));
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
        // The length is given because the bytes hold zeros, at which a plain C string would end.
        junk.write(QByteArray("\x02\x00\x00\x00V4", 6));  // a header other than "V1", "V2" and "V3"
    }
    {
        QFile old(q(scratch.Path("old.png")));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    struct Case {
        QStringList args;
        int status;
        const char* message;  // a part of stderr
    };
    const std::string dir = scratch.Path("");
    // Rows for an option give a readable input and a plain output, so that the option alone is at
    // fault. --fit is refused beside --zoom and beside --center, one row for each. "0x10" is a
    // size with width zero.
    const Case cases[] = {
        {{"render", q(scratch.Path("missing.stm")), "-o", q(scratch.Path("old.png"))}, 1, "Cannot open file"},
        {{"render", q(scratch.Path("junk.stm")), "-o", q(scratch.Path("old.png"))},
         1,
         "is not a linkage definition file"},
        {{"render", q(scratch.Path("d.stm")), "-o", q(scratch.Path("no/such/folder.png"))}, 1, "Cannot create file"},
        {{"render", q(scratch.Path("d.stm"))}, 2, "render needs -o"},
        {{"render", q(scratch.Path("d.stm")), "-o", q(scratch.Path("old.jpg"))}, 2, ".png, .svg or .dxf"},
        {{"render", q(scratch.Path("d.stm")), "-o", q(scratch.Path("old.png")), "--vector"}, 2, "--vector"},
        {{"render", q(scratch.Path("d.stm")), "-o", q(scratch.Path("old.png")), "--size", "0x10"}, 2, "--size"},
        {{"render", q(scratch.Path("d.stm")), "-o", q(scratch.Path("old.png")), "--size", "457"}, 2, "--size"},
        {{"render", q(scratch.Path("d.stm")), "-o", q(scratch.Path("old.png")), "--steps", "-1"}, 2, "--steps"},
        {{"render", q(scratch.Path("d.stm")), "-o", q(scratch.Path("old.png")), "--speed", "101"}, 2, "--speed"},
        {{"render", q(scratch.Path("d.stm")), "-o", q(scratch.Path("old.png")), "--scale", "0"}, 2, "--scale"},
        {{"render", q(scratch.Path("d.stm")), "-o", q(scratch.Path("old.png")), "--fit", "--zoom", "2"}, 2, "--fit"},
        {{"render", q(scratch.Path("d.stm")), "-o", q(scratch.Path("old.png")), "--fit", "--center", "1,2"},
         2,
         "--fit"},
        {{"render", q(scratch.Path("d.stm")), "-o", q(scratch.Path("old.png")), "--zoom", "65"}, 2, "--zoom"},
        {{"render", q(scratch.Path("d.stm")), "-o", q(scratch.Path("old.png")), "--zoom", "0.015"}, 2, "--zoom"},
        {{"render", q(scratch.Path("d.stm")), "-o", q(scratch.Path("old.png")), "--zoom", "2x"}, 2, "--zoom"},
        {{"render", q(scratch.Path("d.stm")), "-o", q(scratch.Path("old.png")), "--center", "1"}, 2, "--center"},
        {{"render", q(scratch.Path("d.stm")), "-o", q(scratch.Path("old.png")), "--center", "1,2,3"}, 2, "--center"},
        {{"render", q(scratch.Path("d.stm")), "-o", q(scratch.Path("old.png")), "--center", "nan,2"}, 2, "--center"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Result r = stmtool(c.args);
        EXPECT_EQ(r.Status, c.status);
        EXPECT_NE(r.Err.find(c.message), std::string::npos) << r.Err;
        EXPECT_EQ(FileText(scratch.Path("old.png")), "old");
        EXPECT_EQ(scratch.Names(), (std::vector<std::string>{"d.stm", "junk.stm", "old.png"}));
    }
}

TEST(StmtoolRender, FitZoomAndCenterPlaceThePicture) {
    // A linkage around (5000, -3000), far off the designed view.
    FileScratch scratch;
    TLinkage far;
    far.AddConnection("A", {4800, -3100}, JointKind::Fixed, clNavy);
    far.AddConnection("B", {5300, -2950}, JointKind::Traced, clLime);
    far.AddConnection("C", {5050, -2800}, JointKind::Fixed, clPurple);
    far.AddRod("R0", {4800, -3100}, {5300, -2950}, {"A", "B"}, clRed);
    far.AddRod("R1", {5300, -2950}, {5050, -2800}, {"B", "C"}, clBlue);
    far.SaveToFile(scratch.Path("far.stm"));
    struct Case {
        QStringList args;
        TViewTransform view;
    };
    // A view is a scale and two offsets: screen = scale * position + offset. For zoom 0.25 about
    // (5050, -2950) the offsets are 150 - 1262.5 = -1112.5 and 100 + 737.5 = 837.5, which put that
    // point at (150, 100), the middle of 300 by 200. With --zoom 2 alone, (150, 100) stays put: 2
    // * 150 - 150 = 150.
    const Case cases[] = {
        {{"--fit"}, FitTransform(DrawnBox(far), 300, 200)},
        {{"--zoom", "0.25", "--center", "5050,-2950"}, {0.25L, 150 - 5050 * 0.25L, 100 + 2950 * 0.25L}},
        {{"--center", "5000,-3000"}, {1, 150 - 5000, 100 + 3000}},
        {{"--zoom", "2"}, {2, -150, -100}},  // about the point actual size shows at the middle
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Result r = stmtool(
            QStringList{"render", q(scratch.Path("far.stm")), "-o", q(scratch.Path("f.png")), "--size", "300x200"} +
            c.args);
        ASSERT_EQ(r.Status, 0) << r.Err;
        const QImage image = QImage(q(scratch.Path("f.png"))).convertToFormat(QImage::Format_RGB32);
        EXPECT_TRUE(image == LinkagePictureImage(far, {.View = {c.view, false, 300, 200}}));
    }
    // Fitted, every marker shows whole: its middle in its fill, well inside the picture.
    const QImage fitted = [&] {
        // The cases above ended with the --zoom 2 picture in f.png, so the fitted one is written
        // again.
        stmtool({"render", q(scratch.Path("far.stm")), "-o", q(scratch.Path("f.png")), "--size", "300x200", "--fit"});
        return QImage(q(scratch.Path("f.png")));
    }();
    const TViewTransform fit = FitTransform(DrawnBox(far), 300, 200);
    const std::pair<const char*, QRgb> markers[] = {{"A", 0xFF000080}, {"B", 0xFF00FF00}, {"C", 0xFF800080}};
    for (const auto& [name, fill] : markers) {
        const TPoint p = RoundPoint(fit.ToScreen(far.FindConnection(name)->Position));
        // The rectangle covers x from 5 to 294 and y from 5 to 194, a margin of 5 pixels on each
        // side of the 300 by 200 picture.
        EXPECT_TRUE(QRect(5, 5, 290, 190).contains(p.X, p.Y)) << name;
        EXPECT_EQ(fitted.pixel(p.X, p.Y), fill) << name;
    }
}
