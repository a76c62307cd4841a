// The shape-recording canvas: replayed, its shapes make exactly the calls the paint made, and each
// shape is labelled with the rod and joint that drew it.
#include <gtest/gtest.h>

#include "linkage/view/ShapeCanvas.h"
#include "motion/Motion.h"
#include "tests/linkage/RecordingCanvas.h"

namespace {
// Draws the shapes again, each with its own pen and brush.
void replay(const std::vector<TShape>& Shapes, TRecordingCanvas& Canvas) {
    for (const TShape& s : Shapes) {
        Canvas.PenWidth = s.PenWidth;
        Canvas.PenColor = s.PenColor;
        Canvas.BrushColor = s.BrushColor;
        switch (s.Kind) {
            case TShape::TKind::Polyline:
                Canvas.MoveTo(s.Points.front());
                for (size_t i = 1; i < s.Points.size(); ++i) Canvas.LineTo(s.Points[i]);
                break;
            case TShape::TKind::Rectangle:
                Canvas.Rectangle(s.Points[0].X, s.Points[0].Y, s.Points[1].X, s.Points[1].Y);
                break;
            case TShape::TKind::Ellipse:
                Canvas.Ellipse(s.Points[0].X, s.Points[0].Y, s.Points[1].X, s.Points[1].Y);
                break;
            case TShape::TKind::Text:
                Canvas.TextOut(s.Points[0], s.Text, s.Align);
                break;
        }
    }
}

// A MoveTo that no LineTo follows draws nothing, so it leaves no shape.
std::vector<std::string> drawingCalls(const TRecordingCanvas& Canvas) {
    std::vector<std::string> calls;
    for (size_t i = 0; i < Canvas.Calls.size(); ++i) {
        const bool lonelyMove = Canvas.Calls[i].rfind("MoveTo", 0) == 0 &&
                                (i + 1 == Canvas.Calls.size() || Canvas.Calls[i + 1].rfind("LineTo", 0) != 0);
        if (!lonelyMove) calls.push_back(Canvas.Calls[i]);
    }
    return calls;
}

std::string label(const TShape& S) {
    const char* kind = S.Kind == TShape::TKind::Polyline    ? (S.Closed() ? "outline" : "line")
                       : S.Kind == TShape::TKind::Rectangle ? "square"
                                                            : "disc";
    return std::string(kind) + " rod " + std::to_string(S.Rod) + (S.Joint.empty() ? "" : " " + S.Joint) +
           (S.Trace ? " trace" : "");
}
}  // namespace

TEST(ShapeCanvas, ShapesReplayToThePaintsCallsWithTheirDrawersNamed) {
    struct Case {
        int Steps;
        std::vector<std::string> Labels;
    };
    // Rod R0 names Sw1 and Sw2, R1 Sw2 and Sw3, R2 Sw4, Sw3 and Sw5; Sw2 is traced, so each rod that
    // names it draws its trace once it has two samples.
    const Case cases[] = {
        {0,
         {"square rod -1", "outline rod 0", "square rod 0 Sw1", "disc rod 0 Sw2", "outline rod 1", "disc rod 1 Sw2",
          "disc rod 1 Sw3", "outline rod 2", "square rod 2 Sw4", "disc rod 2 Sw3", "disc rod 2 Sw5"}},
        {100,
         {"square rod -1", "outline rod 0", "square rod 0 Sw1", "disc rod 0 Sw2", "line rod 0 Sw2 trace",
          "outline rod 1", "disc rod 1 Sw2", "line rod 1 Sw2 trace", "disc rod 1 Sw3", "outline rod 2",
          "square rod 2 Sw4", "disc rod 2 Sw3", "disc rod 2 Sw5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Steps);
        auto linkage = MakeDefaultLinkage();
        for (int i = 0; i < c.Steps; ++i) StepMotion(*linkage, 1);

        TRecordingCanvas painted;
        linkage->PaintLinkage(painted, 457, 457);
        TShapeCanvas canvas;
        const std::vector<TShape> shapes = LinkageShapes(*linkage, canvas, 457, 457);
        TRecordingCanvas replayed;
        replay(shapes, replayed);
        EXPECT_EQ(replayed.Calls, drawingCalls(painted));

        std::vector<std::string> labels;
        for (const TShape& s : shapes) labels.push_back(label(s));
        EXPECT_EQ(labels, c.Labels);
        // Outlines are k1..k4 and back to k1.
        for (const TShape& s : shapes)
            if (s.Kind == TShape::TKind::Polyline && !s.Trace) {
                EXPECT_EQ(s.Points.size(), 5u);
            }
        if (c.Steps > 0) {
            EXPECT_EQ(shapes[4].Points, linkage->FindConnection("Sw2")->Trace);
        }
    }
}

TEST(ShapeCanvas, PenChangesAndMovesEndAPolyline) {
    TShapeCanvas canvas;
    canvas.MoveTo({0, 0});
    canvas.LineTo({1, 0});
    canvas.LineTo({2, 0});
    canvas.SetPenColor(clRed);  // the next line starts where the last ended, in red
    canvas.LineTo({3, 0});
    canvas.SetPenColor(clRed);  // the same colour again changes nothing
    canvas.LineTo({4, 0});
    canvas.MoveTo({9, 9});
    canvas.LineTo({9, 8});
    ASSERT_EQ(canvas.Shapes.size(), 3u);
    EXPECT_EQ(canvas.Shapes[0].Points, (std::vector<TPoint>{{0, 0}, {1, 0}, {2, 0}}));
    EXPECT_EQ(canvas.Shapes[0].PenColor, clBlack);
    EXPECT_EQ(canvas.Shapes[1].Points, (std::vector<TPoint>{{2, 0}, {3, 0}, {4, 0}}));
    EXPECT_EQ(canvas.Shapes[1].PenColor, clRed);
    EXPECT_EQ(canvas.Shapes[2].Points, (std::vector<TPoint>{{9, 9}, {9, 8}}));
}

TEST(ShapeCanvas, ShapesTakeTheLabelOfThePartBegunLast) {
    TShapeCanvas canvas;
    canvas.Rectangle(0, 0, 10, 10);  // before any part began: the background's label
    canvas.MoveTo({0, 0});
    canvas.LineTo({1, 0});
    canvas.BeginPart({TDrawnPart::TKind::Trace, 3, "J"});
    canvas.LineTo({2, 0});  // a new part, a new polyline, although the pen and the position go on
    canvas.BeginPart({TDrawnPart::TKind::Marker, 4, "K"});
    canvas.Ellipse(1, 1, 5, 5);
    canvas.BeginPart({});
    canvas.Rectangle(1, 1, 5, 5);
    std::vector<std::string> labels;
    for (const TShape& s : canvas.Shapes) labels.push_back(label(s));
    EXPECT_EQ(labels, (std::vector<std::string>{"square rod -1", "line rod -1", "line rod 3 J trace", "disc rod 4 K",
                                                "square rod -1"}));
    EXPECT_EQ(canvas.Shapes[2].Points, (std::vector<TPoint>{{1, 0}, {2, 0}}));
}
