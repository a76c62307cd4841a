/*
 * Checks the canvas pixel by pixel: shapes are drawn through TQPainterCanvas onto an in-memory
 * QImage, and single pixels are compared with exact colours. The helper paint supplies a white
 * image, attaches the canvas to a painter for the length of one drawing and hands back the
 * picture, which expectPixels then probes. The first tests fix which pixels each primitive covers,
 * and the later ones build on those rules for whole linkages, clipped painters, extreme
 * coordinates and texts. Tests that need a clipped painter or another background set up Begin and
 * End themselves.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <limits>

#include "linkage/editing/LinkageEditor.h"
#include "linkage/view/ViewTransform.h"
#include "motion/Motion.h"
#include "render/QPainterCanvas.h"

namespace {
// QRgb values are laid out as alpha, red, green, blue. An RGB32 image reports each pixel as
// opaque, so these constants need the leading FF to compare equal.
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kBlue = 0xFF0000FF;
constexpr QRgb kMaroon = 0xFF800000;
constexpr QRgb kLime = 0xFF00FF00;

/// Runs Draw on a white image through Canvas (a fresh one unless given) and returns the picture.
template <class F>
QImage paint(F Draw, TQPainterCanvas* Canvas = nullptr, int W = 457, int H = 457) {
    QImage image(W, H, QImage::Format_RGB32);
    image.fill(kWhite);
    TQPainterCanvas local;
    // A canvas passed in carries its pen and brush from one call to the next, while the local one
    // starts each picture with the defaults.
    TQPainterCanvas& canvas = Canvas ? *Canvas : local;
    QPainter painter(&image);
    canvas.Begin(painter);
    Draw(canvas);
    // Detaches the canvas before the painter, a local, goes out of scope; a canvas passed in
    // outlives this call.
    canvas.End();
    return image;
}

struct Probe {
    int x, y;
    QRgb rgb;
};

void expectPixels(const QImage& Image, std::initializer_list<Probe> Probes) {
    // The coordinates go into the message because a failure here would otherwise show the same
    // source position for each probe. EXPECT lets the remaining probes run after a mismatch.
    for (const Probe& p : Probes) EXPECT_EQ(Image.pixel(p.x, p.y), p.rgb) << "at " << p.x << "," << p.y;
}
}  // namespace

TEST(TQPainterCanvas, RectangleCoversItsBoxWithoutTheRightAndBottomEdges) {
    const QImage image = paint([](TCanvas& c) {
        c.SetPenColor(clRed);
        c.SetBrushColor(clMaroon);
        c.Rectangle(95, 345, 105, 355);
    });
    // Right and bottom are exclusive, so columns 95 to 104 and rows 345 to 354 are painted. The
    // one-pixel frame takes the outermost of them, which leaves columns 96 to 103 and rows 346 to
    // 353 to the brush.
    expectPixels(image, {
                            {95, 345, kRed},
                            {104, 345, kRed},
                            {95, 354, kRed},
                            {104, 354, kRed},
                            {100, 345, kRed},
                            {95, 350, kRed},
                            {96, 346, kMaroon},
                            {103, 353, kMaroon},
                            {100, 350, kMaroon},
                            {94, 350, kWhite},
                            {105, 350, kWhite},
                            {100, 344, kWhite},
                            {100, 355, kWhite},
                            {105, 355, kWhite},
                        });
}

TEST(TQPainterCanvas, EllipseStaysInsideItsBoxAndIsSymmetric) {
    const QImage image = paint([](TCanvas& c) {
        c.SetPenColor(clRed);
        c.SetBrushColor(clLime);
        // An 8 by 8 box covers columns 96 to 103 and rows 311 to 318, so its centre falls between
        // pixels, not on one. That is why both 99 and 100 are probed along the top edge.
        c.Ellipse(96, 311, 104, 319);
        c.Ellipse(20, 30, 33, 38);  // odd width, even height
        c.Ellipse(95, 345, 105, 355);
    });
    expectPixels(image, {
                            {100, 315, kLime},  {99, 314, kLime},   {96, 315, kRed},    {103, 315, kRed},
                            {100, 311, kRed},   {100, 318, kRed},   {99, 311, kRed},    {96, 314, kRed},
                            {96, 311, kWhite},  {103, 318, kWhite},  // the box's corners lie outside the disc
                            {95, 315, kWhite},  {104, 315, kWhite}, {100, 310, kWhite}, {100, 319, kWhite},
                            {20, 34, kRed},     {32, 34, kRed},     {26, 30, kRed},     {26, 37, kRed},
                            {26, 34, kLime},    {19, 34, kWhite},   {33, 34, kWhite},   {26, 29, kWhite},
                            {26, 38, kWhite},   {95, 350, kRed},    {104, 349, kRed},   {100, 345, kRed},
                            {99, 354, kRed},    {100, 350, kLime},  {94, 350, kWhite},  {105, 349, kWhite},
                            {100, 344, kWhite}, {99, 355, kWhite},  {95, 345, kWhite},
                        });
    // The scan reaches six pixels beyond the box on each side, so stray pixels just outside the
    // disc are caught too.
    for (int y = 305; y < 325; ++y)
        for (int x = 90; x < 110; ++x) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            const bool inBox = x >= 96 && x < 104 && y >= 311 && y < 319;
            if (!inBox) {
                EXPECT_EQ(image.pixel(x, y), kWhite);
            }
            // Mirrored columns add up to the box's first plus last column, 96 + 103 = 199, and
            // mirrored rows to 311 + 318 = 629. Column 96 thus pairs with 103, and the scanned
            // range 90 to 109 maps onto itself.
            EXPECT_EQ(image.pixel(x, y), image.pixel(199 - x, y));  // mirrored about x = 100
            EXPECT_EQ(image.pixel(x, y), image.pixel(x, 629 - y));  // mirrored about y = 315
        }
}

TEST(TQPainterCanvas, LinesRunFromTheCurrentPositionAndLeaveOutTheLastPixel) {
    // Width 0 must give the same one-pixel line as width 1, so both run against one set of probes.
    for (int width : {0, 1}) {
        SCOPED_TRACE(width);
        const QImage image = paint([&](TCanvas& c) {
            c.SetPenWidth(width);
            c.MoveTo({10, 10});
            c.LineTo({20, 10});
            c.MoveTo({10, 30});
            c.LineTo({10, 40});
            // The previous line left out its end (10, 40); this one starts there and paints it, so
            // a chain of lines has no gap at the corner.
            c.LineTo({15, 40});  // from where the last line ended
            c.MoveTo({2, 54});
            // The line falls half a row per column. At x = 3 the exact row is 54.5 and the pixel
            // goes to 54, at x = 4 it is 55, and at x = 9 it is 57.5 and goes to 57.
            c.LineTo({10, 58});  // halfway rows go with the start
        });
        expectPixels(image,
                     {
                         {10, 10, kBlack}, {19, 10, kBlack}, {9, 10, kWhite},  {20, 10, kWhite}, {15, 9, kWhite},
                         {15, 11, kWhite}, {10, 30, kBlack}, {10, 39, kBlack}, {10, 40, kBlack}, {14, 40, kBlack},
                         {15, 40, kWhite}, {11, 39, kWhite}, {10, 29, kWhite}, {9, 35, kWhite},  {11, 35, kWhite},
                         {2, 54, kBlack},  {3, 54, kBlack},  {4, 55, kBlack},  {5, 55, kBlack},  {9, 57, kBlack},
                         {10, 58, kWhite}, {3, 55, kWhite},  {4, 54, kWhite},  {9, 58, kWhite},  {10, 57, kWhite},
                     });
    }
}

TEST(TQPainterCanvas, WideLinesHaveFlatEnds) {
    const QImage image = paint([](TCanvas& c) {
        // An even width cannot be centred on a pixel, so the extra one goes left or up: the
        // vertical line at x = 50 covers columns 49 and 50, the horizontal one at y = 10 rows 9
        // and 10. Lengthwise the rule of the thin line holds, with the end row 30 and the end
        // column 80 left out.
        c.SetPenWidth(2);
        c.SetPenColor(clBlue);
        c.MoveTo({50, 10});
        c.LineTo({50, 30});
        c.MoveTo({60, 10});
        c.LineTo({80, 10});
    });
    expectPixels(image, {
                            {49, 10, kBlue},
                            {50, 10, kBlue},
                            {49, 29, kBlue},
                            {50, 29, kBlue},
                            {48, 20, kWhite},
                            {51, 20, kWhite},
                            {50, 9, kWhite},
                            {50, 30, kWhite},
                            {60, 9, kBlue},
                            {60, 10, kBlue},
                            {79, 9, kBlue},
                            {79, 10, kBlue},
                            {59, 10, kWhite},
                            {80, 10, kWhite},
                            {70, 8, kWhite},
                            {70, 11, kWhite},
                        });
}

TEST(TQPainterCanvas, PenAndBrushOutliveARepaint) {
    TQPainterCanvas canvas;
    // Fresh: pen black, width 1; brush white.
    QImage image = paint([](TCanvas& c) { c.Rectangle(10, 10, 20, 20); }, &canvas);
    expectPixels(image, {{10, 10, kBlack}, {19, 19, kBlack}, {20, 15, kWhite}, {15, 15, kWhite}, {11, 11, kWhite}});
    // Draws nothing and drops its picture; it only sets pen and brush, so that the next picture,
    // with a new painter, shows whether they were kept.
    paint(
        [](TCanvas& c) {
            c.SetPenColor(clBlue);
            c.SetBrushColor(clLime);
            c.SetPenWidth(3);
        },
        &canvas);
    // The one-pixel frame would lie on columns 10 and 19. At width 3 it takes 9 to 11 and 18 to
    // 20, which leaves 12 to 17 to the brush.
    image = paint([](TCanvas& c) { c.Rectangle(10, 10, 20, 20); }, &canvas);
    // A wider pen grows about the one-pixel frame: one pixel out, one in.
    expectPixels(image, {
                            {9, 9, kBlue},
                            {10, 10, kBlue},
                            {11, 11, kBlue},
                            {12, 12, kLime},
                            {20, 20, kBlue},
                            {21, 21, kWhite},
                            {8, 15, kWhite},
                            {17, 17, kLime},
                            {18, 18, kBlue},
                        });
    // Drawing without a painter attached changes only the current position.
    canvas.MoveTo({1, 1});
    // No expectation follows these calls: the test only requires that they return without a
    // painter to draw on.
    canvas.LineTo({5, 5});
    canvas.Rectangle(0, 0, 4, 4);
}

TEST(TQPainterCanvas, DefaultLinkage) {
    auto lk = MakeDefaultLinkage();
    // Two points make one segment. Its last pixel is left out like that of any line, so x = 120 is
    // blue and x = 130 stays white.
    lk->FindConnection("Sw2")->Trace = {{100, 290}, {130, 290}};
    const QImage image = paint([&](TCanvas& c) { lk->PaintLinkage(c, 457, 457); });
    expectPixels(image, {
                            {0, 0, kBlack},
                            {456, 456, kBlack},
                            {456, 0, kBlack},
                            {1, 1, kWhite},
                            {455, 455, kWhite},
                            {95, 345, kRed},
                            {100, 350, kMaroon},  // Sw1: maroon square outlined red
                            {100, 315, kLime},
                            {96, 315, kBlue},  // Sw2: drawn again with the coupler, so outlined blue
                            {120, 290, kBlue},
                            {130, 290, kWhite},  // its trace, drawn last in blue
                            // The crank's bar: two-pixel sides, hollow.
                            {95, 330, kWhite},
                            {96, 330, kRed},
                            {97, 330, kRed},
                            {100, 330, kWhite},
                            {104, 330, kRed},
                            {105, 330, kWhite},
                            {250, 350, kMaroon},
                            {250, 300, kBlue},
                            {250, 200, 0xFFFF00FF},  // Sw4, Sw3, Sw5
                            {246, 300, 0xFF008000},  // Sw3 outlined by the rocker, drawn last
                            {245, 250, kWhite},
                            {246, 250, 0xFF008000},
                            {250, 250, kWhite},
                            {254, 250, 0xFF008000},
                            {255, 250, kWhite},
                        });
}

TEST(TQPainterCanvas, AnyPaintDeviceGetsTheSamePixels) {
    // A clipped painter cannot be written around: the canvas then hands it rectangles to fill.
    auto lk = MakeDefaultLinkage();
    for (TConnection* c : {lk->FindConnection("Sw2"), lk->FindConnection("Sw5")}) {
        c->Kind = 2;
        // Steps of 7 degrees give 52 points, the last at 357 degrees, so the trace is a nearly
        // closed circle of radius 30 whose short chords run at many slopes.
        for (int i = 0; i <= 360; i += 7)
            c->Trace.push_back(
                RoundPoint({c->Position.X + 30 * std::cos(i * Pi / 180), c->Position.Y + 30 * std::sin(i * Pi / 180)}));
    }
    auto render = [&](bool clipped) {
        QImage image(457, 457, QImage::Format_RGB32);
        // Not white, so a pixel that one way of drawing paints white and the other leaves alone
        // counts as a difference.
        image.fill(0xFF123456);
        QPainter painter(&image);
        // The clip is the whole image and so cuts nothing off; it only changes how the canvas has
        // to draw.
        if (clipped) painter.setClipRect(0, 0, 457, 457);
        TQPainterCanvas canvas;
        canvas.Begin(painter);
        lk->PaintLinkage(canvas, 457, 457);
        canvas.SetPenWidth(5);  // and a few wide shapes
        canvas.Rectangle(300, 20, 340, 50);
        canvas.Ellipse(350, 20, 400, 45);
        canvas.MoveTo({300, 100});
        canvas.LineTo({420, 160});
        canvas.End();
        return image;
    };
    const QImage direct = render(false), painted = render(true);
    // Counting gives one figure on failure instead of up to 457 * 457 = 208849 messages.
    int differing = 0;
    for (int y = 0; y < 457; ++y)
        for (int x = 0; x < 457; ++x) differing += direct.pixel(x, y) != painted.pixel(x, y);
    EXPECT_EQ(differing, 0);
    // Width 5 puts two pixels either side of the frame's row 20, so row 22 is the innermost row of
    // the top side. The probe also shows that the two equal pictures are not simply empty.
    EXPECT_EQ(direct.pixel(320, 22), 0xFF008000);  // the wide rectangle, in the pen the rocker left
}

TEST(TQPainterCanvas, FarOffShapesAreClippedToTheImage) {
    // Distances between these limits do not fit an int: from kMin to kMax it is 4294967295.
    // Extents have to be computed in a wider type, and shapes cut to the image before their pixels
    // are visited.
    constexpr int kMin = std::numeric_limits<int>::min(), kMax = std::numeric_limits<int>::max();
    for (const bool clipped : {false, true}) {
        SCOPED_TRACE(clipped);
        QImage image(457, 457, QImage::Format_RGB32);
        image.fill(kWhite);
        QPainter painter(&image);
        if (clipped) painter.setClipRect(0, 0, 457, 457);
        TQPainterCanvas c;
        c.Begin(painter);
        c.MoveTo({-2000000000, 20});
        c.LineTo({2000000000, 20});
        c.MoveTo({-2000000000, -2000000000});
        // Both ends have x equal to y, so the line crosses the image on its exact diagonal: (50,
        // 50) is black and (50, 51) is not. Any rounding error over the four thousand million
        // columns would shift it.
        c.LineTo({kMax, kMax});
        c.SetPenColor(clRed);
        c.SetBrushColor(clLime);
        // The left and right sides lie far outside, so only the top row 100 and the bottom row 109
        // show the pen, and the rows between are brush across the full width.
        c.Rectangle(kMin, 100, kMax, 110);
        c.SetPenWidth(3);
        c.MoveTo({300, kMin});
        c.LineTo({300, kMax});
        c.SetBrushColor(clBlue);
        // The box is so much wider than the image that the disc's upper edge is practically flat
        // here, and the bottom of the picture lies inside it.
        c.Ellipse(kMin, 300, kMax, kMax);
        c.End();
        painter.end();
        expectPixels(
            image, {
                       {0, 20, kBlack},   {456, 20, kBlack},     {10, 21, kWhite}, {10, 19, kWhite},  {50, 50, kBlack},
                       {50, 51, kWhite},  {456, 456 - 1, kBlue}, {0, 100, kRed},   {456, 109, kRed},  {200, 101, kLime},
                       {200, 108, kLime}, {200, 110, kWhite},    {299, 50, kRed},  {300, 50, kRed},   {301, 50, kRed},
                       {298, 50, kWhite}, {302, 50, kWhite},     {10, 456, kBlue}, {10, 299, kWhite},
                   });
    }
}

// A rod's name and length, drawn in black beside its bar, never lie on the bar, at whatever slope and
// however long the number: its middle half (away from the joints' names) holds none of their pixels.
TEST(TQPainterCanvas, RodNotesKeepOffTheirBars) {
    // Texts need Qt's GUI side for their fonts.
    int argc = 1;
    // QGuiApplication keeps referring to argc and argv, so these locals are declared before it and
    // outlive it. The array is there because argv takes writable characters.
    char name[] = "QPainterCanvasTest";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    constexpr long double kDegree = 3.14159265358979323846L / 180;
    // Opposite angles such as 90 and -90, or 0 and 180, give the same slope with the rod's ends
    // exchanged, so the notes are checked for both directions of a rod.
    for (const int digits : {6, 21})
        for (const int degrees : {90, -90, 75, 60, 45, 30, 20, 10, 5, 0, 120, 150, 170, 180}) {
            SCOPED_TRACE(std::to_string(degrees) + " degrees, " + std::to_string(digits) + " digits");
            TLinkage lk;
            TLinkageContent fresh = NewLinkageContent();
            SwapContent(lk, fresh);
            // (ux, uy) is the unit vector along the rod, whose middle is put at (228, 228), the
            // centre pixel of a 457 by 457 picture.
            const long double ux = std::cos(degrees * kDegree), uy = std::sin(degrees * kDegree);
            // 201.7 long (at 21 digits a number as long as any).
            const long double half = 100.85L;
            TLinkageEditor editor(lk);
            // An empty Refusal means the edit was made. The second edit needs the first one's
            // joint, J1, and Rods[0] is read below, so a refusal must end the test here.
            ASSERT_TRUE(editor.AddJoint(true, {228 - half * ux, 228 - half * uy}).Refusal.empty());
            ASSERT_TRUE(editor.AddRodToNewJoint("J1", {228 + half * ux, 228 + half * uy}).Refusal.empty());
            const TViewState view({}, false, 457, 457, TDrawings{.Labels = true, .Dimensions = true, .Digits = digits});
            const QImage image = paint([&](TCanvas& c) { lk.PaintLinkage(c, view); });
            const TRod& rod = *lk.Rods[0];
            // Half the bar's width, measured from its axis, and one pixel more for the outline.
            const long double reach = rod.Width / 2.0L + 1;
            int onBar = 0, near = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    // Only pure black counts as note. The picture's own black border is at least
                    // 228 pixels from the centre, outside both regions counted below, which end
                    // within 80 pixels of it.
                    if (image.pixel(x, y) != kBlack) continue;
                    const long double dx = x - 228.0L, dy = y - 228.0L;
                    // Projects the pixel's offset from the rod's middle onto the rod's direction
                    // and onto its normal. At 90 degrees, where ux is about 0 and uy is 1, along
                    // is dy and across is -dx.
                    const long double along = dx * ux + dy * uy, across = -dx * uy + dy * ux;
                    if (std::fabs(along) <= half / 2 && std::fabs(across) <= reach) ++onBar;
                    if (std::hypot(dx, dy) < 80) ++near;
                }
            EXPECT_EQ(onBar, 0);
            // Without this check a picture with no notes at all would pass, since onBar would be 0
            // there too.
            EXPECT_GT(near, 0);  // the notes are drawn
        }
}
