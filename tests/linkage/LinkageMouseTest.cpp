#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <vector>

#include "linkage/model/Linkage.h"
#include "linkage/view/ConnectionDialog.h"
#include "motion/Motion.h"

namespace {
constexpr TShiftState kLeft{true, false};
constexpr TShiftState kRight{false, true};
constexpr TShiftState kBoth{true, true};
constexpr TShiftState kNone{};

/// Answers each Execute with the next scripted reply and keeps what it was shown.
class TScriptedDialog : public TConnectionDialog {
public:
    struct Reply {
        bool ok;
        TColor color;
        bool checked;
    };
    std::deque<Reply> Replies;
    std::vector<TConnectionProps> Shown;

    bool Execute(TConnectionProps& Props) override {
        Shown.push_back(Props);
        if (Replies.empty()) return false;
        const Reply r = Replies.front();
        Replies.pop_front();
        Props.Color = r.color;
        Props.TraceChecked = r.checked;
        return r.ok;
    }
};

struct Fixture {
    std::unique_ptr<TLinkage> lk = MakeDefaultLinkage();
    int repaints = 0;
    Fixture() {
        lk->OnInvalidate = [this] { ++repaints; };
    }
    TConnection& joint(const char* Name) { return *lk->FindConnection(Name); }
    TRod& rod(int I) { return *lk->Rods[I]; }
};

void expectNear(TFloatPoint P, double X, double Y, double Tol = 5e-4) {
    EXPECT_NEAR(static_cast<double>(P.X), X, Tol);
    EXPECT_NEAR(static_cast<double>(P.Y), Y, Tol);
}

std::vector<TDragEnd> ends(std::initializer_list<TDragEnd> E) { return E; }
}  // namespace

TEST(LinkageMouseDown, HitTestAndDragEnds) {
    struct Case {
        int x, y;
        TShiftState shift;
        const char* dragged;  // nullptr: nothing taken
        std::vector<TDragEnd> dragEnds;
    };
    const Case cases[] = {
        {252, 297, kLeft, "Sw3", ends({{1, 2}, {2, 0}})},  // within 5 in both directions
        {256, 300, kLeft, nullptr, {}},                    // 6 to the right: out of reach
        {250, 306, kLeft, nullptr, {}},
        {245, 195, kLeft, "Sw5", ends({{2, 2}})},  // exactly 5 away in both directions
        {100, 350, kBoth, "Sw1", ends({{0, 1}})},  // left wins over right
        {250, 350, kLeft, "Sw4", ends({{2, 1}})},  // fixed joints are dragged like any other
        {100, 315, kLeft, "Sw2", ends({{0, 2}, {1, 1}})},
        {100, 315, kNone, nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        Fixture f;
        f.lk->LinkageMouseDown(c.shift, c.x, c.y);
        if (c.dragged)
            EXPECT_EQ(f.lk->Dragged, &f.joint(c.dragged));
        else
            EXPECT_EQ(f.lk->Dragged, nullptr);
        EXPECT_EQ(f.lk->DragEnds, c.dragEnds);
        EXPECT_EQ(f.repaints, 0);
    }
}

TEST(LinkageMouseDown, FirstJointHitInNameOrderAndEachPressRebuilds) {
    TLinkage lk;
    lk.AddConnection("B", {10, 10}, 1, 0);
    lk.AddConnection("A", {13, 13}, 1, 0);
    lk.AddRod("R0", {10, 10}, {13, 13}, {"A", "B", "A", "b"},
              0);  // named twice: two entries; "b" differs in case: none

    lk.LinkageMouseDown(kLeft, 11, 11);
    EXPECT_EQ(lk.Dragged, lk.FindConnection("A"));
    EXPECT_EQ(lk.DragEnds, ends({{0, 2}, {0, 2}}));

    lk.LinkageMouseDown(kLeft, 6, 6);  // only B within reach: the new press replaces the drag
    EXPECT_EQ(lk.Dragged, lk.FindConnection("B"));
    EXPECT_EQ(lk.DragEnds, ends({{0, 1}}));

    lk.LinkageMouseDown(kLeft, 100, 100);  // a press that hits nothing keeps the state
    EXPECT_EQ(lk.Dragged, lk.FindConnection("B"));
    EXPECT_EQ(lk.DragEnds, ends({{0, 1}}));

    lk.LinkageMouseUp(kNone, 100, 100);
    EXPECT_EQ(lk.Dragged, nullptr);
    EXPECT_TRUE(lk.DragEnds.empty());
}

TEST(LinkageMouseDown, EmptyLinkageDoesNothing) {
    TLinkage lk;
    TScriptedDialog dlg;
    lk.ConnectDlg = &dlg;
    lk.LinkageMouseDown(kBoth, 0, 0);
    lk.LinkageMouseDown(kRight, 0, 0);
    EXPECT_EQ(lk.Dragged, nullptr);
    EXPECT_TRUE(dlg.Shown.empty());
}

TEST(MoveConnection, DragSw3ByOneAndTwoMoves) {
    Fixture f;
    f.joint("Sw2").Trace = {{100, 315}, {101, 315}};
    f.lk->LinkageMouseDown(kLeft, 250, 300);
    f.lk->LinkageMouseMove(kLeft, 255, 300);
    EXPECT_EQ(f.repaints, 1);

    EXPECT_EQ(f.joint("Sw3").Position, (TFloatPoint{255, 300}));
    // Rod 2 turns about Sw4 through Sw3; Sw5 lies 100.125 beyond Sw3 along that line.
    expectNear(f.joint("Sw5").Position, 264.963, 200.372);
    expectNear(f.rod(2).P2, 264.963, 200.372);
    EXPECT_EQ(f.rod(2).P1, (TFloatPoint{250, 350}));
    EXPECT_NEAR(static_cast<double>(f.rod(2).Length), 150.374300, 5e-7);
    EXPECT_NEAR(static_cast<double>(f.rod(2).Angle), -1.471128, 5e-7);
    EXPECT_EQ(f.rod(1).P2, (TFloatPoint{255, 300}));
    // Rod 1 holds Sw3 at an end: its Length and Angle describe it as it was before the move.
    EXPECT_NEAR(static_cast<double>(f.rod(1).Length), 150.748134, 5e-7);
    EXPECT_NEAR(static_cast<double>(f.rod(1).Angle), -0.099669, 5e-7);
    EXPECT_NEAR(static_cast<double>(PointDistance(f.rod(1).P1, f.rod(1).P2)), 155.724115, 5e-7);
    EXPECT_TRUE(f.joint("Sw2").Trace.empty());

    f.lk->LinkageMouseMove(kLeft, 256, 300);
    EXPECT_NEAR(static_cast<double>(f.rod(1).Length), 155.724115, 5e-7);
    EXPECT_NEAR(static_cast<double>(f.rod(1).Angle), -0.096474, 5e-7);
    expectNear(f.joint("Sw5").Position, 267.918, 200.682);
    EXPECT_EQ(f.repaints, 2);

    // Released: further moves repaint but move nothing.
    f.lk->LinkageMouseUp(kNone, 256, 300);
    f.lk->LinkageMouseMove(kLeft, 200, 200);
    EXPECT_EQ(f.joint("Sw3").Position, (TFloatPoint{256, 300}));
    EXPECT_EQ(f.repaints, 3);
}

TEST(MoveConnection, DragSw5MovesTheMiddleJointOnTheOldLine) {
    Fixture f;
    f.lk->LinkageMouseDown(kLeft, 250, 200);
    ASSERT_EQ(f.lk->DragEnds, ends({{2, 2}}));
    f.lk->LinkageMouseMove(kLeft, 260, 200);
    EXPECT_NEAR(static_cast<double>(f.rod(2).Length), 150.333, 5e-4);
    EXPECT_EQ(f.rod(2).Angle, -Pi / 2);
    expectNear(f.joint("Sw3").Position, 250, 199.667);
    expectNear(f.rod(1).P2, 250, 199.667);
    EXPECT_EQ(f.rod(2).P2, (TFloatPoint{260, 200}));

    f.lk->LinkageMouseMove(kLeft, 261, 200);
    expectNear(f.joint("Sw3").Position, 260.005, 199.930);
}

TEST(MoveConnection, DragFixedSw4) {
    Fixture f;
    f.lk->LinkageMouseDown(kLeft, 250, 350);
    ASSERT_EQ(f.lk->DragEnds, ends({{2, 1}}));
    f.lk->LinkageMouseMove(kLeft, 255, 350);
    EXPECT_EQ(f.rod(2).Length, 5);
    expectNear(f.joint("Sw3").Position, 250, 345, 1e-12);
    EXPECT_EQ(f.rod(2).P1, (TFloatPoint{255, 350}));
    expectNear(f.rod(1).P2, 250, 345, 1e-12);
    EXPECT_EQ(f.joint("Sw4").Kind, 0);
}

TEST(MoveConnection, JointNoRodNamesMovesAloneAndTracesAtRodEndsClear) {
    Fixture f;
    TConnection* lone = f.lk->Connections.Objects(f.lk->AddConnection("X", {400, 400}, 2, clRed));
    lone->Trace = {{400, 400}};
    f.joint("Sw2").Trace = {{100, 315}};
    f.lk->LinkageMouseDown(kLeft, 401, 399);
    EXPECT_EQ(f.lk->Dragged, lone);
    EXPECT_TRUE(f.lk->DragEnds.empty());
    f.lk->LinkageMouseMove(kLeft, 410, 420);
    EXPECT_EQ(lone->Position, (TFloatPoint{410, 420}));
    EXPECT_EQ(lone->Trace.size(), 1u);  // at no rod end: its trace stays
    EXPECT_TRUE(f.joint("Sw2").Trace.empty());
    EXPECT_EQ(f.joint("Sw3").Position, (TFloatPoint{250, 300}));
    EXPECT_NEAR(static_cast<double>(f.rod(1).Length), 150.748134, 5e-7);
}

TEST(MoveConnection, MovingWithoutTheLeftButtonOrWithoutAJointOnlyRepaints) {
    Fixture f;
    f.lk->LinkageMouseMove(kLeft, 250, 300);  // nothing taken
    f.lk->LinkageMouseDown(kLeft, 250, 300);
    f.lk->LinkageMouseMove(kRight, 260, 300);  // left button up
    f.lk->LinkageMouseMove(kNone, 260, 300);
    EXPECT_EQ(f.joint("Sw3").Position, (TFloatPoint{250, 300}));
    EXPECT_EQ(f.rod(2).P2, (TFloatPoint{250, 200}));
    EXPECT_EQ(f.repaints, 3);
}

TEST(MoveConnection, RodNamingTheJointInAnotherCaseOnlyFollowsItsEnds) {
    Fixture f;
    f.rod(1).Connections = {"Sw2", "sw3"};
    f.lk->LinkageMouseDown(kLeft, 250, 300);
    EXPECT_EQ(f.lk->DragEnds, ends({{2, 0}}));
    f.lk->LinkageMouseMove(kLeft, 255, 300);
    // Not in DragEnds: Length and Angle untouched, but its end follows through the lookup.
    EXPECT_EQ(f.rod(1).P2, (TFloatPoint{255, 300}));
    EXPECT_NEAR(static_cast<double>(f.rod(1).Length), 150.748134, 5e-7);
}

TEST(MoveConnection, UnresolvedNamesAndRodsWithoutNamesAreSkipped) {
    Fixture f;
    // Rod 3 names no joint; rod 4 holds Sw3 at its P1 but its second and last names resolve nowhere;
    // rod 5 holds Sw3 in the middle, with a last name that resolves nowhere.
    auto add = [&](TFloatPoint P1, TFloatPoint P2, std::vector<TShortName> Names) {
        f.lk->AddRod("", P1, P2, std::move(Names), 0);
    };
    add({1, 2}, {3, 4}, {});
    add({250, 300}, {300, 300}, {"Sw3", "No1", "No2"});
    add({200, 300}, {300, 300}, {"Zz", "Sw3", "No3"});
    f.lk->LinkageMouseDown(kLeft, 250, 300);
    ASSERT_EQ(f.lk->DragEnds, ends({{1, 2}, {2, 0}, {4, 1}, {5, 0}}));
    f.lk->LinkageMouseMove(kLeft, 255, 300);

    EXPECT_EQ(f.rod(3).P1, (TFloatPoint{1, 2}));
    EXPECT_EQ(f.rod(3).P2, (TFloatPoint{3, 4}));
    EXPECT_EQ(f.rod(4).P1, (TFloatPoint{255, 300}));
    EXPECT_EQ(f.rod(4).P2, (TFloatPoint{300, 300}));  // its last joint resolves nowhere: the end stays
    EXPECT_EQ(f.rod(4).Length, 5);                    // measured to the mouse, as with any middle joint
    EXPECT_EQ(f.rod(5).P1, (TFloatPoint{200, 300}));
    expectNear(f.rod(5).P2, 300, 300, 1e-12);  // turned through (255, 300): the same line
    EXPECT_EQ(f.joint("Sw3").Position, (TFloatPoint{255, 300}));
}

TEST(RightClick, DialogPerJointInReachInNameOrder) {
    TLinkage lk;
    lk.AddConnection("B", {10, 10}, 1, clBlue);
    lk.AddConnection("A", {12, 12}, 2, clLime);
    lk.AddConnection("C", {30, 30}, 1, clRed);
    lk.FindConnection("A")->Trace = {{12, 12}};
    TScriptedDialog dlg;
    dlg.Replies = {{false, clFuchsia, false}, {true, clGreen, true}};
    lk.ConnectDlg = &dlg;
    lk.LinkageMouseDown(kRight, 11, 11);

    ASSERT_EQ(dlg.Shown.size(), 2u);
    EXPECT_EQ(dlg.Shown[0].Color, clLime);  // "A" first
    EXPECT_TRUE(dlg.Shown[0].TraceVisible);
    EXPECT_TRUE(dlg.Shown[0].TraceChecked);
    EXPECT_EQ(dlg.Shown[1].Color, clBlue);
    EXPECT_TRUE(dlg.Shown[1].TraceVisible);
    EXPECT_FALSE(dlg.Shown[1].TraceChecked);

    // Cancelled: unchanged, trace kept. Confirmed: colour and Kind taken from the dialog.
    EXPECT_EQ(lk.FindConnection("A")->Color, clLime);
    EXPECT_EQ(lk.FindConnection("A")->Kind, 2);
    EXPECT_EQ(lk.FindConnection("A")->Trace.size(), 1u);
    EXPECT_EQ(lk.FindConnection("B")->Color, clGreen);
    EXPECT_EQ(lk.FindConnection("B")->Kind, 2);
    EXPECT_EQ(lk.Dragged, nullptr);
}

TEST(RightClick, ConfirmingAndTheFixedJoint) {
    Fixture f;
    TScriptedDialog dlg;
    f.lk->ConnectDlg = &dlg;
    f.joint("Sw2").Trace = {{100, 315}, {101, 315}};
    f.joint("Sw2").TraceClosed = true;

    // Confirming a traced joint unchanged still empties its trace.
    dlg.Replies = {{true, clLime, true}};
    f.lk->LinkageMouseDown(kRight, 100, 315);
    EXPECT_TRUE(f.joint("Sw2").Trace.empty());
    EXPECT_FALSE(f.joint("Sw2").TraceClosed);
    EXPECT_EQ(f.joint("Sw2").Kind, 2);

    // Unchecking makes it a plain moving joint.
    dlg.Replies = {{true, clLime, false}};
    f.lk->LinkageMouseDown(kRight, 100, 315);
    EXPECT_EQ(f.joint("Sw2").Kind, 1);

    // A fixed joint shows no check box; even a checked answer leaves Kind 0.
    dlg.Shown.clear();
    dlg.Replies = {{true, clWhite, true}};
    f.lk->LinkageMouseDown(kRight, 100, 350);
    ASSERT_EQ(dlg.Shown.size(), 1u);
    EXPECT_FALSE(dlg.Shown[0].TraceVisible);
    EXPECT_EQ(dlg.Shown[0].Color, clMaroon);
    EXPECT_EQ(f.joint("Sw1").Color, clWhite);
    EXPECT_EQ(f.joint("Sw1").Kind, 0);
    EXPECT_EQ(f.repaints, 0);  // the press does not repaint; the next move does

    // With the left button down as well the press drags instead.
    dlg.Shown.clear();
    f.lk->LinkageMouseDown(kBoth, 100, 350);
    EXPECT_TRUE(dlg.Shown.empty());
    EXPECT_EQ(f.lk->Dragged, &f.joint("Sw1"));

    // Without a dialog a right click changes nothing.
    f.lk->ConnectDlg = nullptr;
    f.lk->LinkageMouseDown(kRight, 100, 350);
    EXPECT_EQ(f.joint("Sw1").Color, clWhite);
}

TEST(LinkageMouseDown, ModelPositionsAndReachOfAZoomedView) {
    // A zoomed view hands the model point under the pointer and the 5 screen pixels of reach in model
    // units: 2.5 at zoom 2, 10 at zoom 0.5.
    struct Case {
        TFloatPoint at;
        extended reach;
        const char* dragged;
    };
    const Case cases[] = {
        {{252.5L, 297.5L}, 2.5L, "Sw3"},
        {{252.51L, 300}, 2.5L, nullptr},
        {{250, 302.51L}, 2.5L, nullptr},
        {{260, 290}, 10, "Sw3"},
        {{260.01L, 290}, 10, nullptr},
        {{100, 332}, 20, "Sw1"},  // zoom 1/4: Sw1 and Sw2 both within reach, the first in name order taken
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<double>(c.at.X) << "," << static_cast<double>(c.at.Y));
        Fixture f;
        f.lk->LinkageMouseDown(kLeft, c.at, c.reach);
        EXPECT_EQ(f.lk->Dragged, c.dragged ? &f.joint(c.dragged) : nullptr);
        EXPECT_EQ(f.lk->ConnectionAt(c.at, c.reach), c.dragged ? &f.joint(c.dragged) : nullptr);
    }
    // The drag puts the joint on the real position, by the rules of a whole pixel.
    Fixture f;
    f.lk->LinkageMouseDown(kLeft, {250.25L, 300}, 2.5L);
    f.lk->LinkageMouseMove(kLeft, {255.25L, 300.5L});
    EXPECT_EQ(f.joint("Sw3").Position, (TFloatPoint{255.25L, 300.5L}));
    EXPECT_EQ(f.rod(1).P2, (TFloatPoint{255.25L, 300.5L}));
    f.lk->LinkageMouseUp(kNone, {255.25L, 300.5L});
    EXPECT_EQ(f.lk->Dragged, nullptr);
}
