// The drawings that explain a linkage: each is drawn only when chosen, after the linkage, at its place in
// screen pixels; texts go through the canvas's text operation; the next paint's pen is as without them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "linkage/model/Linkage.h"
#include "linkage/view/ShapeCanvas.h"
#include "linkage/view/ViewTransform.h"
#include "motion/Motion.h"
#include "samples/GeneralSamples.h"
#include "tests/linkage/RecordingCanvas.h"

namespace {
using Calls = std::vector<std::string>;

/// View in the designed view's client area, 457 x 457.
TViewState sized(TViewState View) {
    View.Width = View.Height = 457;
    return View;
}

Calls paint(const TLinkage& L, const TViewState& View) {
    TRecordingCanvas canvas;
    L.PaintLinkage(canvas, sized(View));
    return canvas.Calls;
}

Calls texts(const Calls& All) {
    Calls out;
    std::copy_if(All.begin(), All.end(), std::back_inserter(out),
                 [](const std::string& C) { return C.rfind("TextOut", 0) == 0; });
    return out;
}

TDrawings only(bool TDrawings::*Field) {
    TDrawings d;
    d.*Field = true;
    return d;
}
}  // namespace

TEST(LinkageNotes, NamesBesideJointsAndLengthsByTheRods) {
    auto L = MakeDefaultLinkage();
    const Calls plain = paint(*L, {});
    TDrawings d;
    d.Labels = true;
    d.Dimensions = true;
    const Calls noted = paint(*L, {{}, false, d});
    // Everything the linkage draws comes first, unchanged.
    ASSERT_GT(noted.size(), plain.size());
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), noted.begin()));
    // Rods: the name on the side up the screen (right of an upright rod), the length (two-joint rods) on the
    // other, centred 9 pixels beyond the bar's half width; joints: the name 8 right and 9 up from the joint.
    EXPECT_EQ(texts(noted), (Calls{
                                "TextOut 113,332 centre \"R0\" pen 1 000000",
                                "TextOut 87,332 centre \"35\" pen 1 000000",
                                "TextOut 174,295 centre \"R1\" pen 1 000000",
                                "TextOut 176,320 centre \"150.748\" pen 1 000000",
                                "TextOut 263,275 centre \"R2\" pen 1 000000",
                                "TextOut 108,341 left \"Sw1\" pen 1 000000",
                                "TextOut 108,306 left \"Sw2\" pen 1 000000",
                                "TextOut 258,291 left \"Sw3\" pen 1 000000",
                                "TextOut 258,341 left \"Sw4\" pen 1 000000",
                                "TextOut 258,191 left \"Sw5\" pen 1 000000",
                            }));
    // The lengths to the precision asked for. A text too long to be centred by its sloping bar without
    // crossing it starts at the same point and runs away from the bar (R1 rises to the right: its length,
    // below, runs right).
    d.Labels = false;
    d.Digits = 21;
    EXPECT_EQ(texts(paint(*L, {{}, false, d}))[1], "TextOut 176,320 left \"150.748134316813354058\" pen 1 000000");
    // The next paint's background outline takes the pen the last rod left, as without the notes.
    TRecordingCanvas canvas;
    L->PaintLinkage(canvas, sized({{}, false, {.Labels = true}}));
    canvas.Calls.clear();
    L->PaintLinkage(canvas, sized({}));
    EXPECT_EQ(canvas.Calls.front(), "Rectangle 0,0,457,457 pen 1 008000 brush FFFFFF");  // R2 is green
}

// Each of the marks shows for what it explains only, and nothing of it far off the view.
TEST(LinkageNotes, MarksForWhatTheyExplain) {
    struct Case {
        const char* Name;
        bool TDrawings::*Field;
        size_t Parts;  ///< the note parts begun: one per thing marked
    };
    auto slider = MakeCrankSlider();
    const Case cases[] = {
        {"slider blocks: the slider S", &TDrawings::SliderBlocks, 1},
        {"ground: O, G1 and G2", &TDrawings::GroundHatching, 3},
        {"arrows: the crank", &TDrawings::CrankArrows, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TShapeCanvas canvas;
        slider->PaintLinkage(canvas, sized({{}, false, only(c.Field)}));
        std::vector<std::string> parts;
        for (const TShape& s : canvas.Shapes)
            if (s.Note && (parts.empty() || parts.back() != s.Joint + std::to_string(s.Rod)))
                parts.push_back(s.Joint + std::to_string(s.Rod));
        EXPECT_EQ(parts.size(), c.Parts);
        // Far off the view: nothing but the background.
        TShapeCanvas far;
        slider->PaintLinkage(far, sized({{1, 1e6L, 1e6L}, false, only(c.Field)}));
        EXPECT_TRUE(std::none_of(far.Shapes.begin(), far.Shapes.end(), [](const TShape& S) { return S.Note; }));
    }
    // The four-bar stages slide nothing: no blocks.
    TShapeCanvas stages;
    MakeDefaultLinkage()->PaintLinkage(stages, sized({{}, false, only(&TDrawings::SliderBlocks)}));
    EXPECT_TRUE(std::none_of(stages.Shapes.begin(), stages.Shapes.end(), [](const TShape& S) { return S.Note; }));
}

// A crank's arrow ends in its head the way its step turns it.
TEST(LinkageNotes, CrankArrowTurnsTheCranksWay) {
    auto L = MakeDefaultLinkage();
    TShapeCanvas forwards, backwards;
    L->PaintLinkage(forwards, sized({{}, false, only(&TDrawings::CrankArrows)}));
    L->Rods[0]->Force->StepDegrees = -1;
    L->PaintLinkage(backwards, sized({{}, false, only(&TDrawings::CrankArrows)}));
    const auto arc = [](const TShapeCanvas& C) {
        for (const TShape& s : C.Shapes)
            if (s.Note && s.Points.size() > 10) return s.Points;
        return std::vector<TPoint>{};
    };
    const std::vector<TPoint> f = arc(forwards), b = arc(backwards);
    ASSERT_FALSE(f.empty());
    ASSERT_FALSE(b.empty());
    // The crank points up from Sw1 (100, 350); the arc starts 30 degrees past it and runs on clockwise
    // (growing angles) for a forward step, anticlockwise for a backward one: mirror images about the crank.
    EXPECT_EQ(f.front().Y, b.front().Y);
    EXPECT_EQ(f.front().X - 100, 100 - b.front().X);
    EXPECT_GT(f.front().X, 100);
}
