#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "linkage/model/Linkage.h"
#include "linkage/view/ViewTransform.h"
#include "motion/Motion.h"
#include "tests/linkage/RecordingCanvas.h"

namespace {
using Calls = std::vector<std::string>;

Calls draw(const TLinkage& Lk) {
    TRecordingCanvas canvas;
    Lk.DrawLinkage(canvas);
    return canvas.Calls;
}
}  // namespace

TEST(PaintLinkage, DefaultLinkage) {
    auto lk = MakeDefaultLinkage();
    TRecordingCanvas canvas;
    lk->PaintLinkage(canvas, 457, 457);
    const Calls expected = {
        "Rectangle 0,0,457,457 pen 1 000000 brush FFFFFF",
        // crank R0, red
        "MoveTo 103,349", "LineTo 96,350 pen 2 0000FF", "LineTo 97,316 pen 2 0000FF", "LineTo 104,315 pen 2 0000FF",
        "LineTo 103,349 pen 2 0000FF",
        "Rectangle 95,345,105,355 pen 1 0000FF brush 000080",  // Sw1
        "Ellipse 96,311,104,319 pen 1 0000FF brush 00FF00",    // Sw2
        // coupler R1, blue
        "MoveTo 99,318", "LineTo 100,311 pen 2 FF0000", "LineTo 251,297 pen 2 FF0000", "LineTo 250,304 pen 2 FF0000",
        "LineTo 99,318 pen 2 FF0000",
        "Ellipse 96,311,104,319 pen 1 FF0000 brush 00FF00",   // Sw2 again: blue outline stays visible
        "Ellipse 246,296,254,304 pen 1 FF0000 brush FF0000",  // Sw3
        // rocker R2, green
        "MoveTo 253,349", "LineTo 246,350 pen 2 008000", "LineTo 247,201 pen 2 008000", "LineTo 254,200 pen 2 008000",
        "LineTo 253,349 pen 2 008000",
        "Rectangle 245,345,255,355 pen 1 008000 brush 000080",  // Sw4
        "Ellipse 246,296,254,304 pen 1 008000 brush FF0000",    // Sw3
        "Ellipse 246,196,254,204 pen 1 008000 brush FF00FF",    // Sw5
    };
    EXPECT_EQ(canvas.Calls, expected);

    // The next repaint's background is outlined with the pen the drawing left: the rocker's, width 1.
    canvas.Calls.clear();
    lk->PaintLinkage(canvas, 457, 457);
    ASSERT_FALSE(canvas.Calls.empty());
    EXPECT_EQ(canvas.Calls.front(), "Rectangle 0,0,457,457 pen 1 008000 brush FFFFFF");
}

TEST(PaintLinkage, EmptyLinkagePaintsTheBackgroundOnly) {
    TLinkage lk;
    TRecordingCanvas canvas;
    lk.PaintLinkage(canvas, 20, 10);
    EXPECT_EQ(canvas.Calls, (Calls{"Rectangle 0,0,20,10 pen 1 000000 brush FFFFFF"}));
}

TEST(DrawLinkage, BarOutlines) {
    struct Case {
        const char* what;
        TFloatPoint p1, p2;
        int width;
        TPoint k1, k2, k3, k4;
    };
    const Case cases[] = {
        {"crank", {100, 350}, {100, 315}, 8, {103, 349}, {96, 350}, {97, 316}, {104, 315}},
        {"rocker", {250, 350}, {250, 200}, 8, {253, 349}, {246, 350}, {247, 201}, {254, 200}},
        {"odd width 7", {100, 350}, {100, 315}, 7, {102, 349}, {97, 350}, {98, 316}, {103, 315}},
        {"width 1", {100, 350}, {100, 315}, 1, {99, 349}, {100, 350}, {101, 316}, {100, 315}},
        {"width 0", {100, 350}, {100, 315}, 0, {99, 349}, {100, 350}, {101, 316}, {100, 315}},
        {"zero length", {50, 60}, {50, 60}, 8, {45, 59}, {54, 60}, {55, 61}, {46, 60}},
        // Ends round halves to even: (100.5, 349.5) -> (100, 350), (101.5, 314.5) -> (102, 314).
        {"half pixels", {100.5L, 349.5L}, {101.5L, 314.5L}, 8, {103, 349}, {96, 350}, {99, 315}, {106, 314}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TLinkage lk;
        lk.AddRod("", c.p1, c.p2, {}, clGreen, c.width);
        auto at = [](TPoint p) { return std::to_string(p.X) + "," + std::to_string(p.Y) + " pen 2 008000"; };
        const Calls expected = {
            "MoveTo " + std::to_string(c.k1.X) + "," + std::to_string(c.k1.Y),
            "LineTo " + at(c.k2),
            "LineTo " + at(c.k3),
            "LineTo " + at(c.k4),
            "LineTo " + at(c.k1),
        };
        EXPECT_EQ(draw(lk), expected);
    }
}

TEST(DrawLinkage, MarkersTracesAndNamesThatDoNotResolve) {
    TLinkage lk;
    lk.AddConnection("F", {10, 20}, 0, clMaroon);
    TConnection* t = lk.Connections.Objects(lk.AddConnection("T", {30.5L, 41.5L}, 2, clLime));
    t->Trace = {{1, 2}, {3, 4}, {5, 6}};
    TConnection* m = lk.Connections.Objects(lk.AddConnection("M", {60, 70}, 1, clBlue));
    m->Trace = {{7, 7}, {8, 8}};  // a joint of Kind 1 shows no trace, whatever it holds
    TConnection* odd = lk.Connections.Objects(lk.AddConnection("K", {80, 90}, 7, clFuchsia));
    odd->Trace = {{9, 9}, {9, 10}};
    lk.AddConnection("Alone", {5, 5}, 0, clRed);  // named by no rod: never drawn
    // A name that resolves nowhere is skipped without stopping the rod or the rods after it.
    lk.AddRod("", {0, 0}, {0, 0}, {"F", "Nix", "T", "M", "K"}, clRed, 0);
    lk.AddRod("", {0, 0}, {0, 0}, {"", "t"}, clBlue, 0);  // lookups ignore letter case

    const Calls calls = draw(lk);
    const Calls expected = {
        "MoveTo -1,-1",
        "LineTo 0,0 pen 2 0000FF",
        "LineTo 1,1 pen 2 0000FF",
        "LineTo 0,0 pen 2 0000FF",
        "LineTo -1,-1 pen 2 0000FF",
        "Rectangle 5,15,15,25 pen 1 0000FF brush 000080",
        "Ellipse 26,38,34,46 pen 1 0000FF brush 00FF00",  // (30.5, 41.5) rounds to (30, 42)
        "MoveTo 1,2",
        "LineTo 3,4 pen 1 0000FF",
        "LineTo 5,6 pen 1 0000FF",
        "Ellipse 56,66,64,74 pen 1 0000FF brush FF0000",
        "Ellipse 76,86,84,94 pen 1 0000FF brush FF00FF",  // an unknown Kind draws as a moving joint
        "MoveTo -1,-1",
        "LineTo 0,0 pen 2 FF0000",
        "LineTo 1,1 pen 2 FF0000",
        "LineTo 0,0 pen 2 FF0000",
        "LineTo -1,-1 pen 2 FF0000",
        "Ellipse 26,38,34,46 pen 1 FF0000 brush 00FF00",
        "MoveTo 1,2",
        "LineTo 3,4 pen 1 FF0000",
        "LineTo 5,6 pen 1 FF0000",
    };
    EXPECT_EQ(calls, expected);
}

TEST(DrawLinkage, SinglePointTraceIsOnlyAMove) {
    TLinkage lk;
    lk.Connections.Objects(lk.AddConnection("T", {30, 40}, 2, clLime))->Trace = {{30, 40}};
    lk.AddRod("", {0, 0}, {0, 0}, {"T"}, clRed, 0);
    const Calls calls = draw(lk);
    ASSERT_EQ(calls.size(), 7u);
    EXPECT_EQ(calls.back(), "MoveTo 30,40");
}

TEST(DrawLinkage, BarsFromRodEndsMarkersFromJoints) {
    // A file may hold rod ends that disagree with its joints: each is drawn where it says.
    TLinkage lk;
    lk.AddConnection("A", {10, 10}, 0, clMaroon);
    lk.AddConnection("B", {10, 50}, 1, clLime);
    lk.AddRod("", {100, 100}, {100, 140}, {"A", "B"}, clRed, 0);
    const Calls expected = {
        "MoveTo 99,99",
        "LineTo 100,100 pen 2 0000FF",
        "LineTo 101,141 pen 2 0000FF",
        "LineTo 100,140 pen 2 0000FF",
        "LineTo 99,99 pen 2 0000FF",
        "Rectangle 5,5,15,15 pen 1 0000FF brush 000080",
        "Ellipse 6,46,14,54 pen 1 0000FF brush 00FF00",
    };
    EXPECT_EQ(draw(lk), expected);
}

TEST(DrawLinkage, PixelSumsWrapAtTheEdgeOfThePlane) {
    // Joint and bar corners beyond 2^31 - 1 wrap around instead of overflowing.
    constexpr int32_t x = 2147483645;
    TLinkage lk;
    lk.AddConnection("E", {x, 100}, 0, clMaroon);
    lk.AddRod("", {x, 100}, {x, 50}, {"E"}, clRed, 8);
    const Calls expected = {
        "MoveTo -2147483648,99",
        "LineTo 2147483641,100 pen 2 0000FF",
        "LineTo 2147483642,51 pen 2 0000FF",
        "LineTo -2147483647,50 pen 2 0000FF",
        "LineTo -2147483648,99 pen 2 0000FF",
        "Rectangle 2147483640,95,-2147483646,105 pen 1 0000FF brush 000080",
    };
    EXPECT_EQ(draw(lk), expected);
}

namespace {
// Through View in a client area of Width x Height: 100 x 80 unless said.
Calls drawThrough(const TLinkage& Lk, const TViewTransform& View, TRecordingCanvas& Canvas, int Width = 100,
                  int Height = 80) {
    Lk.DrawLinkage(Canvas, {View, false, Width, Height});
    return Canvas.Calls;
}

// A fixed joint A at (10, 20), a traced one B at (30, 20), a bar of width 8 between them.
std::unique_ptr<TLinkage> bar() {
    auto lk = std::make_unique<TLinkage>();
    lk->AddConnection("A", {10, 20}, JointKind::Fixed, clMaroon);
    lk->Connections.Objects(lk->AddConnection("B", {30, 20}, JointKind::Traced, clLime))->Trace = {{30, 20}, {31, 21}};
    lk->AddRod("R", {10, 20}, {30, 20}, {"A", "B"}, clRed, 8);
    return lk;
}
}  // namespace

TEST(DrawLinkageThroughAView, PositionsWidthsAndTracesScaleMarkersDoNot) {
    const auto lk = bar();
    TRecordingCanvas canvas;
    // Zoom 2, the model's origin at (5, 7): A at (25, 47), B at (65, 47), the bar 16 wide.
    const Calls expected = {
        "MoveTo 24,54",
        "LineTo 25,39 pen 2 0000FF",
        "LineTo 66,40 pen 2 0000FF",
        "LineTo 65,55 pen 2 0000FF",
        "LineTo 24,54 pen 2 0000FF",
        "Rectangle 20,42,30,52 pen 1 0000FF brush 000080",  // 10 pixels wide, as at actual size
        "Ellipse 61,43,69,51 pen 1 0000FF brush 00FF00",
        "MoveTo 65,47",
        "LineTo 67,49 pen 1 0000FF",
    };
    EXPECT_EQ(drawThrough(*lk, {2, 5, 7}, canvas), expected);
}

TEST(DrawLinkageThroughAView, WhatLiesOffTheViewIsLeftOutButSetsThePen) {
    auto lk = bar();
    // A second rod far to the right of the view; its bar and markers are left out, but the pen it sets stays
    // for the next paint's background, as when it shows.
    lk->AddConnection("C", {900, 20}, JointKind::Fixed, clNavy);
    lk->AddRod("Far", {900, 20}, {950, 20}, {"C"}, clTeal, 8);
    // A rod off the view whose joint shows (its ends disagree with it): the marker alone, in the rod's colour.
    lk->AddRod("Odd", {-500, 20}, {-400, 20}, {"A"}, clPurple, 8);
    TRecordingCanvas canvas;
    const Calls calls = drawThrough(*lk, {1, 0.25L, 0}, canvas);
    ASSERT_EQ(calls.size(), 10u);
    EXPECT_EQ(calls.back(), "Rectangle 5,15,15,25 pen 1 800080 brush 000080");
    EXPECT_EQ(canvas.PenColor, clPurple);
    EXPECT_EQ(canvas.PenWidth, 1);
    for (const std::string& call : calls) EXPECT_EQ(call.find("900"), std::string::npos) << call;
}

TEST(DrawLinkageThroughAView, LinesReachingFarBeyondTheViewAreCut) {
    // At zoom 64 a rod and a trace a billion model units long: the coordinates fit the canvas and keep
    // their direction; the part on the view is where the uncut line would be.
    TLinkage lk;
    lk.AddConnection("T", {0, 0}, JointKind::Traced, clRed);
    lk.FindConnection("T")->Trace = {{0, 0}, {1000000000, 0}, {1000000000, 1}, {0, 1}};
    lk.AddRod("R", {0, 0}, {1e9L, 0}, {"T"}, clBlue, 0);
    TRecordingCanvas canvas;
    const Calls calls = drawThrough(lk, {64, 10, 20}, canvas, 100, 100);
    const Calls expected = {
        "MoveTo 9,19",
        "LineTo 10,20 pen 2 FF0000",
        "LineTo 4194405,21 pen 2 FF0000",  // the far end cut 2^22 pixels beyond the view
        "LineTo 4194404,20 pen 2 FF0000",
        "LineTo 9,19 pen 2 FF0000",
        "Ellipse 6,16,14,24 pen 1 FF0000 brush 0000FF",
        "MoveTo 10,20",
        "LineTo 4194404,20 pen 1 FF0000",
        // The trace's second segment lies entirely off the view: left out; the third comes back into it.
        "MoveTo 4194404,84",
        "LineTo 10,84 pen 1 FF0000",
    };
    EXPECT_EQ(calls, expected);
}

TEST(PaintLinkage, GridUnderTheLinkageInsideTheOutline) {
    TLinkage lk;
    TRecordingCanvas canvas;
    // Zoom 1, the model's origin at (7, 3): lines every 20 pixels, those through the origin darker.
    lk.PaintLinkage(canvas, {{1, 7, 3}, true, 100, 60});
    const auto v = [](int X, const char* Color) {
        return Calls{"MoveTo " + std::to_string(X) + ",1", "LineTo " + std::to_string(X) + ",59 pen 1 " + Color};
    };
    const auto h = [](int Y, const char* Color) {
        return Calls{"MoveTo 1," + std::to_string(Y), "LineTo 99," + std::to_string(Y) + " pen 1 " + Color};
    };
    Calls expected = {"Rectangle 0,0,100,60 pen 1 000000 brush FFFFFF"};
    for (const Calls& line : {v(27, "EBEBEB"), v(47, "EBEBEB"), v(67, "EBEBEB"), v(87, "EBEBEB"), h(23, "EBEBEB"),
                              h(43, "EBEBEB"), v(7, "CDCDCD"), h(3, "CDCDCD")})
        expected.insert(expected.end(), line.begin(), line.end());
    EXPECT_EQ(canvas.Calls, expected);

    // Without the grid the same transform paints the background alone.
    canvas.Calls.clear();
    lk.PaintLinkage(canvas, {{1, 7, 3}, false, 100, 60});
    EXPECT_EQ(canvas.Calls.size(), 1u);
}

TEST(DrawLinkage, AGeneralLinkageShowsTheJointsNoRodNames) {
    // The four-bar stages draw only what their rods name; a general linkage draws the others too, after the
    // rods, outlined in black, and leaves the pen with the last rod's colour as before.
    for (const TMotionType Type : {TMotionType::FourBarStages, TMotionType::General}) {
        TLinkage lk;
        lk.MotionType = Type;
        lk.AddConnection("F", {10, 20}, JointKind::Fixed, clMaroon);
        lk.AddConnection("Lf", {50, 50}, JointKind::Fixed, clMaroon);
        lk.AddConnection("Lm", {70, 80}, JointKind::Moving, clBlue);
        lk.AddConnection("M", {30, 40}, JointKind::Moving, clBlue);
        lk.AddRod("", {10, 20}, {30, 40}, {"F", "M"}, clRed, 0);
        Calls expected = {
            "MoveTo 9,19",
            "LineTo 10,20 pen 2 0000FF",
            "LineTo 31,41 pen 2 0000FF",
            "LineTo 30,40 pen 2 0000FF",
            "LineTo 9,19 pen 2 0000FF",
            "Rectangle 5,15,15,25 pen 1 0000FF brush 000080",
            "Ellipse 26,36,34,44 pen 1 0000FF brush FF0000",
        };
        if (Type == TMotionType::General) {
            expected.push_back("Rectangle 45,45,55,55 pen 1 000000 brush 000080");
            expected.push_back("Ellipse 66,76,74,84 pen 1 000000 brush FF0000");
        }
        TRecordingCanvas canvas;
        lk.DrawLinkage(canvas);
        EXPECT_EQ(canvas.Calls, expected);
        EXPECT_EQ(canvas.PenColor, clRed);
        // Through a zoom, what lies off the view is left out.
        const TViewTransform zoom{2, 0, 0};
        TRecordingCanvas zoomed;
        lk.DrawLinkage(zoomed, {zoom, false, 120, 120});
        const auto has = [&](const std::string& call) {
            return std::find(zoomed.Calls.begin(), zoomed.Calls.end(), call) != zoomed.Calls.end();
        };
        EXPECT_EQ(has("Rectangle 95,95,105,105 pen 1 000000 brush 000080"), Type == TMotionType::General);
        EXPECT_FALSE(has("Ellipse 136,156,144,164 pen 1 000000 brush FF0000"));
    }
    // No rod at all: the lone joints alone, the pen left black.
    TLinkage lone;
    lone.MotionType = TMotionType::General;
    lone.AddConnection("J1", {5, 6}, JointKind::Moving, clBlue);
    TRecordingCanvas canvas;
    lone.DrawLinkage(canvas);
    EXPECT_EQ(canvas.Calls, (Calls{"Ellipse 1,2,9,10 pen 1 000000 brush FF0000"}));
}

// A view's cache of where names were found never makes a drawing answer wrongly once the joint list has
// changed, and views with caches of their own draw one linkage from several threads at once.
TEST(DrawLinkage, EachViewKeepsItsOwnLookupsAndViewsDrawAtOnce) {
    auto lk = MakeDefaultLinkage();
    lk->MotionType = TMotionType::General;  // the lone joints' marks are kept in the cache too
    const TViewState view{{2, -100, -300}, false, 457, 457};
    const auto drawn = [&](TDrawCache* Cache) {
        TRecordingCanvas canvas;
        lk->DrawLinkage(canvas, view, Cache);
        return canvas.Calls;
    };
    TDrawCache cache;
    EXPECT_EQ(drawn(&cache), drawn(nullptr));
    // Renamed and added joints move the others in the list: the kept indices now point at other joints.
    lk->RenameConnection("Sw1", "Sw9");
    lk->AddConnection("A", {120, 200}, JointKind::Moving, clBlue);
    EXPECT_EQ(drawn(&cache), drawn(nullptr));

    const Calls expected = drawn(nullptr);
    std::vector<Calls> got(4);
    std::vector<std::thread> threads;
    for (Calls& calls : got)
        threads.emplace_back([&] {
            TDrawCache own;
            for (int i = 0; i < 20; ++i) calls = drawn(&own);
        });
    for (std::thread& t : threads) t.join();
    for (const Calls& calls : got) EXPECT_EQ(calls, expected);
}

// A general linkage's rod through three joints not on one line is a plate, drawn as the outline through
// its joints in order; a straight rod through three joints stays a bar, as do all rods of the four-bar stages.
TEST(DrawLinkage, APlateIsItsOutline) {
    TLinkage lk;
    lk.MotionType = TMotionType::General;
    lk.AddConnection("A", {100, 100}, JointKind::Moving, clBlue);
    lk.AddConnection("B", {200, 100}, JointKind::Moving, clBlue);
    lk.AddConnection("C", {150, 40}, JointKind::Moving, clBlue);
    lk.AddConnection("M", {150, 100}, JointKind::Moving, clBlue);
    lk.AddRod("P", {100, 100}, {150, 40}, {"A", "B", "C"}, clRed);
    const Calls plate = draw(lk);
    const Calls outline = {"MoveTo 100,100", "LineTo 200,100 pen 2 0000FF",
                           "MoveTo 200,100", "LineTo 150,40 pen 2 0000FF",
                           "MoveTo 150,40",  "LineTo 100,100 pen 2 0000FF"};
    ASSERT_GE(plate.size(), outline.size());
    EXPECT_EQ(Calls(plate.begin(), plate.begin() + static_cast<long>(outline.size())), outline);

    TLinkage straight;
    straight.MotionType = TMotionType::General;
    straight.AddConnection("A", {100, 100}, JointKind::Moving, clBlue);
    straight.AddConnection("M", {150, 100}, JointKind::Moving, clBlue);
    straight.AddConnection("B", {200, 100}, JointKind::Moving, clBlue);
    straight.AddRod("S", {100, 100}, {200, 100}, {"A", "M", "B"}, clRed);
    EXPECT_EQ(draw(straight).front(), "MoveTo 99,103");  // the bar's first corner
    lk.MotionType = TMotionType::FourBarStages;
    EXPECT_EQ(draw(lk).front().substr(0, 7), "MoveTo ");
    EXPECT_NE(draw(lk), plate);
}
