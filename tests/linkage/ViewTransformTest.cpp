/*
 * Checks the mapping from model points to screen pixels, one scale followed by a shift, and the
 * functions that make or use it. Zooming, panning, centring and fitting each return a new
 * transform, judged mostly by sending known points through it. Grid and snapping depend on the
 * scale, because their distances are set in screen pixels. The later tests go from a linkage to
 * the box it draws in, and from a box to the transform that shows it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "linkage/model/Linkage.h"
#include "linkage/view/ViewTransform.h"
#include "motion/Motion.h"

namespace {
constexpr int kView = 457;

double d(extended V) { return static_cast<double>(V); }
}  // namespace

TEST(ViewTransform, IdentityAndInverse) {
    const TViewTransform identity;
    EXPECT_TRUE(identity.Identity());
    // At actual size a whole pixel is the model point itself, exactly.
    for (const TFloatPoint p : {TFloatPoint{0, 0}, TFloatPoint{105, 355}, TFloatPoint{-3, 2147483647}})
        EXPECT_EQ(identity.ToModel(p), p);
    EXPECT_FALSE((TViewTransform{1, 1, 0}).Identity());
    EXPECT_FALSE((TViewTransform{2, 0, 0}).Identity());

    const TViewTransform t{2.5L, -40, 17};
    const TFloatPoint m{123.25L, -7.5L};
    EXPECT_EQ(t.ToScreen(m), (TFloatPoint{268.125L, -1.75L}));
    EXPECT_NEAR(d(t.ToModel(t.ToScreen(m)).X), 123.25, 1e-15);
    EXPECT_NEAR(d(t.ToModel(t.ToScreen(m)).Y), -7.5, 1e-15);
}

TEST(ViewTransform, ZoomAboutAPointKeepsTheModelPointThere) {
    struct Case {
        TViewTransform start;
        TFloatPoint about;
        extended factor;
    };
    const extended notch = std::exp2(0.25L);
    const Case cases[] = {
        {{}, {100, 350}, notch},
        {{}, {0, 0}, 1 / notch},
        {{}, {456, 456}, 2},
        {{2.5L, -300, 41}, {228, 228}, 1 / notch},
        {{0.02L, 400, -9}, {17, 440}, 7},
        {{40, -12345.5L, 678}, {300, 1}, 1.6L},  // up against the upper limit
        {{1.0L / 60, 5, 5}, {3, 450}, 0.5},      // and the lower one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.about.X << "," << c.about.Y << " x" << d(c.factor));
        const TFloatPoint model = c.start.ToModel(c.about);
        // The scale asked for may lie outside the limits: 1/60 * 0.5 = 1/120 is held at 1/64. The
        // shift has to be worked out from the held scale, or the model point would leave its
        // pixel.
        const TViewTransform z = ZoomedAbout(c.start, c.about, c.start.Scale * c.factor);
        EXPECT_EQ(z.Scale, ClampZoom(c.start.Scale * c.factor));
        const TFloatPoint back = z.ToScreen(model);
        EXPECT_LE(std::fabs(d(back.X - c.about.X)), 0.5);
        EXPECT_LE(std::fabs(d(back.Y - c.about.Y)), 0.5);
    }
    // Four notches from actual size about a pixel double the scale exactly and keep that pixel's point.
    TViewTransform t;
    // The shift that keeps a point in place is about - Scale * model: 100 - 2 * 100 = -100 and 350
    // - 2 * 350 = -350.
    t = ZoomedAbout(t, {100, 350}, 2);
    EXPECT_EQ(t, (TViewTransform{2, -100, -350}));
}

TEST(ViewTransform, ZoomLimits) {
    EXPECT_EQ(ClampZoom(1000), kMaxZoom);
    EXPECT_EQ(ClampZoom(1e-9L), kMinZoom);
    EXPECT_EQ(ClampZoom(0), kMinZoom);
    EXPECT_EQ(ClampZoom(-3), kMinZoom);
    // NaN fails every ordered comparison, so limits alone would not catch it; it gives actual size
    // instead.
    EXPECT_EQ(ClampZoom(std::numeric_limits<extended>::quiet_NaN()), 1);
    EXPECT_EQ(ClampZoom(2.5L), 2.5L);
}

TEST(ViewTransform, PanAndCentre) {
    // Panning adds screen pixels to the shift, so the scale of 2 does not enter: 10 - 46 = -36 and
    // 20 + 3 = 23.
    EXPECT_EQ(Panned({2, 10, 20}, -46, 3), (TViewTransform{2, -36, 23}));
    const TViewTransform c = CenteredOn({5000, -3000}, 0.5L, kView, kView);
    EXPECT_EQ(c.ToScreen({5000, -3000}), (TFloatPoint{228.5L, 228.5L}));
}

TEST(ViewTransform, GridSpacing) {
    struct Case {
        extended zoom, spacing;
    };
    // The spacing is 1, 2 or 5 times a power of ten, the smallest that gives at least 20 pixels.
    // At zoom 40 a spacing of 0.5 gives exactly 20; at 39 it gives 19.5, so 1 is taken.
    const Case cases[] = {
        {1, 20},         {1.0L / 64, 2000}, {64, 0.5}, {2, 10}, {2.5L, 10}, {0.5L, 50},
        {1.0L / 3, 100}, {10, 2},           {40, 0.5}, {39, 1}, {1.2L, 20}, {0.99L, 50},
        {0.4L, 50},      {0.39L, 100},      {4, 5},    {25, 1}, {3.9L, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(d(c.zoom));
        EXPECT_EQ(GridSpacing(c.zoom), c.spacing);
    }
    // Across the whole range of zooms the lines lie 20 to 50 screen pixels apart.
    for (extended z = kMinZoom; z <= kMaxZoom; z *= 1.01L) {
        // The widest jump between neighbouring spacings is from 2 to 5, a factor of 2.5, so a gap
        // just short of 20 becomes one just short of 50. The tiny factors in the checks leave room
        // for rounding.
        const extended gap = GridSpacing(z) * z;
        ASSERT_GE(d(gap), 20 * (1 - 1e-12)) << d(z);
        ASSERT_LE(d(gap), 50 * (1 + 1e-12)) << d(z);
    }
}

TEST(ViewTransform, SnapToGridAndToJoints) {
    EXPECT_EQ(SnapToGrid({29.9L, -10.1L}, 20), (TFloatPoint{20, -20}));
    EXPECT_EQ(SnapToGrid({30, 50}, 20), (TFloatPoint{40, 40}));  // halves to even
    EXPECT_EQ(SnapToGrid({0.3L, 0.74L}, 0.5L), (TFloatPoint{0.5L, 0.5L}));

    auto lk = MakeDefaultLinkage();  // Sw1 (100, 350), Sw2 (100, 315), Sw3 (250, 300), Sw4 (250, 350), Sw5 (250, 200)
    const TConnection* sw3 = lk->FindConnection("Sw3");
    struct Case {
        const char* what;
        TViewTransform view;
        TFloatPoint at;
        const TConnection* moving;
        TFloatPoint lands;
    };
    // The points are in model units, but a joint attracts within 8 screen pixels, which is 8 /
    // Scale model units; beyond that the grid of the zoom applies. At zoom 0.5 the reach is 16:
    // (126, 340) is about 28 from Sw1, so it goes to the grid of 50, at (150, 350).
    const Case cases[] = {
        {"8 pixels from Sw4: onto it", {}, {250, 342}, sw3, {250, 350}},
        {"9 pixels away: the grid (250 is a half: to even)", {}, {250, 341}, sw3, {240, 340}},
        {"the moving joint itself is left out", {}, {250, 301}, sw3, {240, 300}},
        {"the nearer of two, 32 model units at zoom 1/4", {0.25L, 0, 0}, {100, 330}, nullptr, {100, 315}},
        {"within 8 screen pixels at zoom 2: 4 model units", {2, 0, 0}, {254, 200}, sw3, {250, 200}},
        {"5 model units at zoom 2 is 10 pixels: the grid of 10", {2, 0, 0}, {255, 200}, sw3, {260, 200}},
        {"at zoom 0.5, 16 model units", {0.5L, 30, 30}, {116, 350}, nullptr, {100, 350}},
        {"at zoom 0.5 the grid is 50", {0.5L, 30, 30}, {126, 340}, nullptr, {150, 350}},
        {"far from every joint at zoom 0.5", {0.5L, 30, 30}, {174, 274}, nullptr, {150, 250}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SnapPosition(*lk, c.at, c.view, c.moving), c.lands);
    }
}

TEST(ViewTransform, DrawnBoxHoldsWhatTheDrawingShows) {
    TLinkage lk;
    EXPECT_TRUE(DrawnBox(lk).Empty);
    lk.AddConnection("A", {10, 20}, JointKind::Fixed, clRed);
    TConnection* t = lk.Connections.Objects(lk.AddConnection("T", {30, 40}, JointKind::Traced, clRed));
    // The trace alone sets three sides of the box: left -50, right 35 and bottom 90.
    t->Trace = {{-50, 45}, {35, 90}};
    lk.AddConnection("Lone", {9999, 9999}, JointKind::Fixed, clRed);  // named by no rod: not drawn
    // A rod names this joint, but its infinite coordinate must not reach the box, or the right
    // side would be infinite.
    lk.AddConnection("N", {std::numeric_limits<extended>::infinity(), 0}, JointKind::Moving, clRed);
    lk.AddRod("R", {12, 18}, {31, 41}, {"A", "T", "N", "Nix"}, clRed);
    // This rod names no joints, and its ends alone give the top, -5.
    lk.AddRod("S", {0, -5}, {0, -5}, {}, clRed);  // a bar drawn from its own ends
    const TModelBox box = DrawnBox(lk);
    ASSERT_FALSE(box.Empty);
    EXPECT_EQ(box.Left, -50);
    EXPECT_EQ(box.Top, -5);
    EXPECT_EQ(box.Right, 35);
    EXPECT_EQ(box.Bottom, 90);
}

TEST(ViewTransform, DrawnBoxOfAGeneralLinkageHoldsItsLoneJoints) {
    // A general linkage draws the joints no rod names: they count, with or without rods.
    TLinkage lk;
    lk.MotionType = TMotionType::General;
    lk.AddConnection("J1", {40, -7}, JointKind::Fixed, clRed);
    TModelBox box = DrawnBox(lk);
    ASSERT_FALSE(box.Empty);
    EXPECT_EQ(box.Left, 40);
    EXPECT_EQ(box.Bottom, -7);
    lk.AddConnection("J2", {10, 20}, JointKind::Fixed, clRed);
    lk.AddConnection("J3", {30, 25}, JointKind::Moving, clRed);
    lk.AddRod("R1", {10, 20}, {30, 25}, {"J2", "J3"}, clRed);
    // J1, which is on no rod, gives the top and the right side; J2 gives the left and J3 the
    // bottom.
    box = DrawnBox(lk);
    EXPECT_EQ(box.Left, 10);
    EXPECT_EQ(box.Top, -7);
    EXPECT_EQ(box.Right, 40);
    EXPECT_EQ(box.Bottom, 25);
}

TEST(ViewTransform, FitShowsEveryMarkerOfALinkageFarOffTheView) {
    // Joints around (5000, -3000), far outside 0..457.
    TLinkage lk;
    lk.AddConnection("A", {4800, -3100}, JointKind::Fixed, clRed);
    lk.AddConnection("B", {5300, -2950}, JointKind::Moving, clRed);
    lk.AddConnection("C", {5050, -2800}, JointKind::Fixed, clRed);
    lk.AddRod("R0", {4800, -3100}, {5300, -2950}, {"A", "B"}, clRed);
    lk.AddRod("R1", {5300, -2950}, {5050, -2800}, {"B", "C"}, clRed);
    // The height alone would allow 457 * 0.9 / 300 = 1.371. The smaller scale, 0.8226 for the
    // width, keeps both within the view and leaves about 22.85 pixels at the left and right.
    const TViewTransform fit = FitTransform(DrawnBox(lk), kView, kView);
    // 500 wide and 300 high: the width decides, 90% of the view.
    EXPECT_NEAR(d(fit.Scale), 457 * 0.9 / 500, 1e-15);
    for (const char* name : {"A", "B", "C"}) {
        const TFloatPoint p = fit.ToScreen(lk.FindConnection(name)->Position);
        // The marker (up to 5 pixels from its centre) lies inside the view, with the margin to spare.
        EXPECT_GE(d(p.X) - 5, 0) << name;
        EXPECT_LE(d(p.X) + 5, kView - 1) << name;
        EXPECT_GE(d(p.Y) - 5, 0) << name;
        EXPECT_LE(d(p.Y) + 5, kView - 1) << name;
    }
    // Centred: the box's middle at the view's.
    const TFloatPoint middle = fit.ToScreen({5050, -2950});
    EXPECT_NEAR(d(middle.X), kView / 2.0, 1e-9);
    EXPECT_NEAR(d(middle.Y), kView / 2.0, 1e-9);
}

TEST(ViewTransform, FitOfBoxesWithoutAreaAndOutsideTheLimits) {
    struct Case {
        const char* what;
        TModelBox box;
        int width, height;
        extended current, scale;
    };
    // Each side that has a length asks for 0.9 * view / length, and the smaller scale wins. A side
    // of no length has no say: the level line gets 0.9 * 400 / 100 = 3.6. With no length at all
    // the current zoom is kept.
    const Case cases[] = {
        {"one point: the zoom stays", {10, 10, 10, 10, false}, kView, kView, 2.5L, 2.5L},
        {"a level line", {0, 5, 100, 5, false}, 400, 300, 1, 3.6L},
        {"an upright line", {5, 0, 5, 100, false}, 400, 300, 1, 2.7L},
        {"a wide view: the height decides", {0, 0, 100, 100, false}, 1000, 200, 1, 1.8L},
        {"a tiny linkage: at most 64", {0, 0, 1, 1, false}, kView, kView, 1, 64},
        {"a huge one: at least 1/64", {0, 0, 1e9L, 1e9L, false}, kView, kView, 1, kMinZoom},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TViewTransform t = FitTransform(c.box, c.width, c.height, c.current);
        EXPECT_NEAR(d(t.Scale), d(c.scale), 1e-15);
        const TFloatPoint middle = t.ToScreen({(c.box.Left + c.box.Right) / 2, (c.box.Top + c.box.Bottom) / 2});
        // The middle is centred even where the limits held the scale. For the huge box it lies
        // near 7.8e6 before the shift, so digits cancel and the tolerance is wider.
        EXPECT_NEAR(d(middle.X), c.width / 2.0, 1e-6);
        EXPECT_NEAR(d(middle.Y), c.height / 2.0, 1e-6);
    }
    // An empty box gives actual size with no shift, not the current zoom of 3.
    EXPECT_TRUE(FitTransform(TModelBox{}, kView, kView, 3).Identity());
}
