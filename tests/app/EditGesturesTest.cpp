// The view's editing gestures driven by real mouse and key events: joints from the view's menu, rods by
// Shift-drags, the rod menu, the Delete key, and the outlines of what a click would take; each one undo
// step, and a crank-rocker built by mouse that saves and runs as the same linkage packed by stmtool.
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QUndoStack>
#include <functional>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "app/EditGestures.h"
#include "app/LinkageCells.h"
#include "app/RodPropertiesDialog.h"
#include "linkage/editing/LinkageEditor.h"
#include "linkage/model/ExactNumber.h"
#include "linkage/view/LinkagePick.h"
#include "motion/Motion.h"
#include "tools/JsonReader.h"
#include "tools/LinkageFromJson.h"

namespace {
TEditGestures& gestures(TForm1& W) {
    for (TViewOverlay* O : W.LinkageView->overlays())
        if (auto* G = dynamic_cast<TEditGestures*>(O)) return *G;
    qFatal("no editing gestures on the view");
}

/// The view pixel a model point is drawn on.
QPoint pixelOf(const TLinkageView& V, TFloatPoint Model) {
    const TPoint P = RoundPoint(V.transform().ToScreen(Model));
    return {P.X, P.Y};
}

QPoint jointPixel(TForm1& W, const char* Name) { return pixelOf(*W.LinkageView, positionOf(*W.Linkage, Name)); }

/// Clicks the item Name of the open menu Menu with the mouse.
void choose(QMenu* Menu, const char* Name) {
    QTRY_VERIFY(Menu->isVisible());
    QAction* A = nullptr;
    for (QAction* Item : Menu->actions())
        if (Item->objectName() == Name) A = Item;
    QVERIFY2(A, Name);
    QVERIFY2(A->isEnabled(), Name);
    QTest::mouseClick(Menu, Qt::LeftButton, {}, Menu->actionGeometry(A).center());
    QTRY_VERIFY(!Menu->isVisible());
}

/// A right click at Pixel of the view, then the item Name of the menu it opens (the view's or the rod's).
void rightClickChoose(TForm1& W, QPoint Pixel, const char* Name, bool OnRod = false) {
    QTest::mouseClick(W.LinkageView, Qt::RightButton, {}, Pixel);
    choose(OnRod ? gestures(W).rodMenu() : W.ViewMenu, Name);
}

/// A Shift + left drag from From to To, moving through a point between them.
void shiftDrag(TLinkageView* V, QPoint From, QPoint To) {
    QTest::mousePress(V, Qt::LeftButton, Qt::ShiftModifier, From);
    QTest::mouseMove(V, (From + To) / 2);
    QTest::mouseMove(V, To);
    QTest::mouseRelease(V, Qt::LeftButton, Qt::ShiftModifier, To);
}

/// A key typed on the window, as the control with the focus leaves it to the window.
void keyOnWindow(TForm1& W, Qt::Key Key, Qt::KeyboardModifiers Modifiers = {}) { QTest::keyClick(&W, Key, Modifiers); }

/// A general linkage for the gestures to work on: fixed J1 (100, 300) and J2 (300, 300), moving J3
/// (100, 250); the crank R1 from J1 to J3 and the plain rod R2 from J3 to J2.
void startLinkage(TForm1& W) {
    keyOnWindow(W, Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(W.Linkage->MotionType, TMotionType::General);
    TLinkageEditor& E = *W.Editor;
    for (const QString& Why : {W.ApplyEdit(E.AddJoint(true, {100, 300})), W.ApplyEdit(E.AddJoint(true, {300, 300})),
                               W.ApplyEdit(E.AddRodToNewJoint("J1", {100, 250})), W.ApplyEdit(E.AddRod("J3", "J2")),
                               W.ApplyEdit(E.SetRodKind(0, TRodKind::Crank))})
        QCOMPARE(Why, QString());
    W.LinkageView->repaint();
}

QImage frameWithPointerAt(TForm1& W, QPoint Pixel) {
    QTest::mouseMove(W.LinkageView, Pixel);
    W.LinkageView->repaint();
    return W.LinkageView->frame().copy();
}

/// Pixels in Box that are mostly red (the dashed outline of a joint never placed).
int reddish(const QImage& Frame, QRect Box) {
    int N = 0;
    for (int y = Box.top(); y <= Box.bottom(); ++y)
        for (int x = Box.left(); x <= Box.right(); ++x) {
            const QColor C = Frame.pixelColor(x, y);
            if (C.red() > 150 && C.green() < 120 && C.blue() < 120) ++N;
        }
    return N;
}

std::vector<TFloatPoint> places(const TLinkage& L) {
    std::vector<TFloatPoint> P;
    for (int i = 0; i < L.Connections.Count(); ++i) P.push_back(L.Connections.Objects(i)->Position);
    return P;
}

int runStmtool(const QStringList& Arguments) {
    QProcess P;
    P.start(STMTOOL_PATH, Arguments);
    if (!P.waitForFinished(60000) || P.exitStatus() != QProcess::NormalExit) return -1;
    return P.exitCode();
}
}  // namespace

class EditGesturesTest : public TWindowTest {
    Q_OBJECT
public:
    EditGesturesTest() : TWindowTest({"undoRedoOfEveryGesture"}) {}

private slots:
    void crankRockerByMouse();
    void rubberBand();
    void undoRedoOfEveryGesture();
    void rodMenuAtEveryZoom();
    void deleteKey();
    void rodProperties();
    void outlinesOnlyInTheEditorsLook();
    void pressSelects();
};

// Ctrl+N, two fixed joints from the view's menu, the crank, coupler and rocker drawn by Shift-drags, the
// first rod made a crank from its menu; saved through the save dialog, it is the file stmtool packs from
// the same linkage in JSON; it moves as that linkage does in the core, step for step, and after 360 steps
// it saves as stmtool's run of the packed file leaves it.
void EditGesturesTest::crankRockerByMouse() {
    TForm1& W = window();
    TLinkageView* V = W.LinkageView;
    keyOnWindow(W, Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(V->transform(), TViewTransform{});
    rightClickChoose(W, {110, 300}, "AddFixedJoint");
    rightClickChoose(W, {300, 300}, "AddFixedJoint");
    shiftDrag(V, {110, 300}, {110, 255});  // the crank to a new joint J3
    shiftDrag(V, {111, 256}, {260, 180});  // the coupler to J4
    shiftDrag(V, {259, 181}, {300, 300});  // the rocker to J2
    rightClickChoose(W, {110, 277}, "RodCrank", true);
    if (QTest::currentTestFailed()) return;
    QCOMPARE(W.UndoStack->count(), 7);  // New linkage and six gestures

    const auto joint = [](const char* Name, int X, int Y, int Kind, TColor Color) {
        return QString(R"({"name": "%1", "x": %2, "y": %3, "kind": %4, "color": %5})")
            .arg(Name)
            .arg(X)
            .arg(Y)
            .arg(Kind)
            .arg(Color);
    };
    const auto rod = [](const char* Name, const char* From, const char* To, TColor Color, const char* Drive) {
        return QString(R"({"name": "%1", "connections": ["%2", "%3"], "color": %4, "width": 8, "drive": %5})")
            .arg(Name, From, To)
            .arg(Color)
            .arg(Drive);
    };
    const QString Json = "{\"joints\": [" + joint("J1", 110, 300, 0, kNewFixedJointColor) + ", " +
                         joint("J2", 300, 300, 0, kNewFixedJointColor) + ", " +
                         joint("J3", 110, 255, 1, kNewMovingJointColor) + ", " +
                         joint("J4", 260, 180, 1, kNewMovingJointColor) + "], \"rods\": [" +
                         rod("R1", "J1", "J3", kRodPalette[0], R"({"kind": 1, "step": 1, "magnitude": 1})") + ", " +
                         rod("R2", "J3", "J4", kRodPalette[1], R"({"kind": 2, "step": 0, "magnitude": 0})") + ", " +
                         rod("R3", "J4", "J2", kRodPalette[2], R"({"kind": 2, "step": 0, "magnitude": 0})") +
                         "], \"motion\": {\"type\": \"general\", \"onBind\": \"reverse\"}}";
    QTemporaryDir Dir;
    writeBytes(Dir.filePath("crank-rocker.json"), Json.toUtf8());
    QCOMPARE(runStmtool({"pack", Dir.filePath("crank-rocker.json"), "-o", Dir.filePath("packed.stm")}), 0);

    // Saved through the dialog (the document has no file yet), it is pack's file byte for byte.
    const QString Saved = Dir.filePath("built.stm");
    int Asked = 0;
    W.ExecFileDialog = [&](QFileDialog&) -> std::optional<QString> {
        ++Asked;
        return Saved;
    };
    keyOnWindow(W, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(Asked, 1);
    QCOMPARE(fileBytes(Saved), fileBytes(Dir.filePath("packed.stm")));

    // 360 steps by hand, each placing every joint where the JSON's linkage stepped in the core places it.
    const std::string JsonText = Json.toStdString();
    TJsonTextSource Source(JsonText);
    std::unique_ptr<TLinkage> Core = ReadLinkageJson(Source);
    for (int i = 0; i < 360; ++i) {
        W.StepByHand(1);
        const TStepResult R = StepLinkage(*Core, {});
        QCOMPARE(R.Outcome, TStepResult::TOutcome::Moved);
        QVERIFY2(places(*W.Linkage) == places(*Core), qPrintable(QString("step %1").arg(i)));
    }
    keyOnWindow(W, Qt::Key_S, Qt::ControlModifier);  // to the document's file now, without asking
    QCOMPARE(Asked, 1);
    QCOMPARE(runStmtool({"run", Dir.filePath("packed.stm"), "--steps", "360", "-o", Dir.filePath("ran.stm")}), 0);
    QCOMPARE(fileBytes(Saved), fileBytes(Dir.filePath("ran.stm")));
    QCOMPARE(fileBytes(Saved), savedBytes(*Core));
}

// The rubber band: Escape or a release on the joint it started from change nothing; a release on empty
// space makes a joint and a rod, at every zoom, snapped when snapping is on; Shift on empty space does
// nothing new; in the four-bar stages the first rod so drawn makes the linkage general, in one step.
void EditGesturesTest::rubberBand() {
    TForm1& W = window();
    TLinkageView* V = W.LinkageView;
    startLinkage(W);
    const QByteArray Start = savedBytes(*W.Linkage);
    const int Steps = W.UndoStack->count();

    QTest::mousePress(V, Qt::LeftButton, Qt::ShiftModifier, jointPixel(W, "J2"));
    QVERIFY(gestures(W).banding());
    QTest::mouseMove(V, {250, 100});
    keyOnWindow(W, Qt::Key_Escape);
    QTest::mouseMove(V, jointPixel(W, "J1"));
    QTest::mouseRelease(V, Qt::LeftButton, Qt::ShiftModifier, jointPixel(W, "J1"));
    QVERIFY(!gestures(W).banding());
    shiftDrag(V, jointPixel(W, "J2"), {250, 100});
    QTest::mousePress(V, Qt::LeftButton, Qt::ShiftModifier, jointPixel(W, "J1"));
    QTest::mouseMove(V, {200, 200});
    QTest::mouseMove(V, jointPixel(W, "J1") + QPoint(2, -1));
    QTest::mouseRelease(V, Qt::LeftButton, Qt::ShiftModifier, jointPixel(W, "J1") + QPoint(2, -1));
    // Undone, the rod to the new joint leaves only the two that were cancelled behind: nothing.
    QCOMPARE(W.UndoStack->count(), Steps + 1);
    W.UndoEdit();
    QCOMPARE(savedBytes(*W.Linkage), Start);
    // A release that goes elsewhere (a window that took the mouse) ends the band at the next move: nothing.
    QTest::mousePress(V, Qt::LeftButton, Qt::ShiftModifier, jointPixel(W, "J1"));
    QVERIFY(gestures(W).banding());
    QTest::mouseRelease(W.Memo1, Qt::LeftButton, Qt::ShiftModifier, {5, 5});
    QTest::mouseMove(V, {250, 120});
    QVERIFY(!gestures(W).banding());
    QTest::mouseClick(V, Qt::LeftButton, {}, {250, 120});
    QCOMPARE(W.UndoStack->index(), Steps);
    // Shift + left on empty space: no band, no drag, no edit.
    shiftDrag(V, {400, 50}, {420, 80});
    QCOMPARE(W.UndoStack->index(), Steps);

    // At every zoom the new joint lands on the model point of the release's pixel.
    for (const TViewTransform& T : {TViewTransform{2.5L, -100, -400}, TViewTransform{0.4L, 50, 60}}) {
        V->SetTransform(T);
        const QPoint To(300, 150);
        shiftDrag(V, jointPixel(W, "J3"), To);
        QCOMPARE(W.Linkage->Rods.back()->Connections.back().str(), std::string("J4"));
        QCOMPARE(positionOf(*W.Linkage, "J4"), T.ToModel(MakeFloatPoint(To.x(), To.y())));
        W.UndoEdit();
    }
    // Snapping: onto the grid, or onto a joint close by, which the rod then reaches.
    V->ActualSize();
    V->SetSnapping(true);
    shiftDrag(V, jointPixel(W, "J3"), {203, 147});
    QCOMPARE(positionOf(*W.Linkage, "J4"), SnapToGrid(MakeFloatPoint(203, 147), GridSpacing(1)));
    W.UndoEdit();
    shiftDrag(V, jointPixel(W, "J3"), jointPixel(W, "J2") + QPoint(7, 0));
    QCOMPARE(W.Linkage->Connections.Count(), 3);
    QCOMPARE(W.Linkage->Rods.back()->Connections.back().str(), std::string("J2"));
    W.UndoEdit();
    QCOMPARE(savedBytes(*W.Linkage), Start);

    // The built-in linkage: the first rod drawn makes it general, and its undo takes both back.
    W.BuildTestBtnClick();
    const QByteArray BuiltIn = savedBytes(*W.Linkage);
    shiftDrag(V, jointPixel(W, "Sw1"), {30, 30});
    QCOMPARE(W.Linkage->MotionType, TMotionType::General);
    QCOMPARE(W.Linkage->Rods.size(), size_t(4));
    W.UndoEdit();
    QCOMPARE(savedBytes(*W.Linkage), BuiltIn);
    QCOMPARE(W.Linkage->MotionType, TMotionType::FourBarStages);
}

// Every gesture is one undo step that its undo takes back and its redo puts back exactly.
void EditGesturesTest::undoRedoOfEveryGesture() {
    struct Case {
        const char* What;
        std::function<void(TForm1&)> Gesture;
    };
    const QPoint OnR1(100, 275), OnR2(200, 275), Away(420, 60);
    const std::vector<Case> Cases = {
        {"add fixed joint",
         [](TForm1& W) {
             rightClickChoose(W, {400, 400}, "AddFixedJoint");
         }},
        {"add moving joint",
         [](TForm1& W) {
             rightClickChoose(W, {30, 40}, "AddMovingJoint");
         }},
        {"rod between joints", [](TForm1& W) { shiftDrag(W.LinkageView, jointPixel(W, "J1"), jointPixel(W, "J2")); }},
        {"rod to a new joint",
         [](TForm1& W) {
             shiftDrag(W.LinkageView, jointPixel(W, "J2"), {350, 200});
         }},
        {"plain rod", [=](TForm1& W) { rightClickChoose(W, OnR1, "RodPlain", true); }},
        {"crank", [=](TForm1& W) { rightClickChoose(W, OnR2, "RodCrank", true); }},
        {"guide", [=](TForm1& W) { rightClickChoose(W, OnR2, "RodGuide", true); }},
        {"turn about the other end", [=](TForm1& W) { rightClickChoose(W, OnR1, "RodTurn", true); }},
        {"a point on the rod", [=](TForm1& W) { rightClickChoose(W, OnR1, "RodAddPoint", true); }},
        {"delete rod", [=](TForm1& W) { rightClickChoose(W, OnR2, "RodDelete", true); }},
        {"rod properties",
         [=](TForm1& W) {
             whenModal<TRodPropertiesDialog>([](TRodPropertiesDialog* D) {
                 D->NameEdit->setText("Arm");
                 D->WidthEdit->setText("5");
                 D->StepEdit->setText("-3");
                 QTest::mouseClick(D->OkButton, Qt::LeftButton);
             });
             rightClickChoose(W, OnR1, "RodProperties", true);
         }},
        {"the view menu's Rod submenu on the rod selected",
         [=](TForm1& W) {
             W.SetSelection({{}, {1}});
             QTest::mouseClick(W.LinkageView, Qt::RightButton, {}, Away);
             QTRY_VERIFY(W.ViewMenu->isVisible());
             QMenu* Sub = W.ViewMenu->findChild<QMenu*>("RodSubmenu");
             QVERIFY(Sub->menuAction()->isEnabled());
             QTest::mouseClick(W.ViewMenu, Qt::LeftButton, {}, W.ViewMenu->actionGeometry(Sub->menuAction()).center());
             choose(Sub, "RodCrank");
             W.ViewMenu->hide();
         }},
        {"Delete on a joint",
         [](TForm1& W) {
             QTest::mouseMove(W.LinkageView, jointPixel(W, "J3"));
             keyOnWindow(W, Qt::Key_Delete);
         }},
        {"Delete on a rod",
         [=](TForm1& W) {
             QTest::mouseMove(W.LinkageView, OnR2);
             keyOnWindow(W, Qt::Key_Delete);
         }},
        {"Delete of the selection",
         [=](TForm1& W) {
             W.SetSelection({{"J2"}, {0}});
             QTest::mouseMove(W.LinkageView, Away);
             keyOnWindow(W, Qt::Key_Delete);
         }},
        {"the view menu's Delete",
         [=](TForm1& W) {
             W.SetSelection({{"J1"}, {}});
             rightClickChoose(W, Away, "DeleteHere");
         }},
    };
    for (const Case& C : Cases) {
        TForms F;
        QVERIFY(F.show());
        TForm1& W = F.Form1;
        startLinkage(W);
        const QByteArray Before = savedBytes(*W.Linkage);
        const int Steps = W.UndoStack->count();
        C.Gesture(W);
        QVERIFY2(!QTest::currentTestFailed(), C.What);
        QVERIFY2(W.UndoStack->count() == Steps + 1, C.What);
        const QByteArray After = savedBytes(*W.Linkage);
        QVERIFY2(After != Before, C.What);
        W.UndoEdit();
        QVERIFY2(savedBytes(*W.Linkage) == Before, C.What);
        W.RedoEdit();
        QVERIFY2(savedBytes(*W.Linkage) == After, C.What);
    }
}

// A right click on a rod's bar opens the rod's menu, its kind checked, at every zoom within half the bar's
// width and a few pixels; beyond that the view's menu opens, and on a joint the connection dialog.
void EditGesturesTest::rodMenuAtEveryZoom() {
    TForm1& W = window();
    TLinkageView* V = W.LinkageView;
    startLinkage(W);
    QMenu* RodMenu = gestures(W).rodMenu();
    for (const TViewTransform& T : {TViewTransform{}, TViewTransform{2.5L, -50, -500}, TViewTransform{0.4L, 100, 80}}) {
        V->SetTransform(T);
        // R2 runs from J3 (100, 250) to J2 (300, 300): its middle, and the normal to it on the screen.
        const QPoint Mid = pixelOf(*V, {200, 275});
        const int Reach = static_cast<int>(std::trunc(8 * static_cast<double>(T.Scale) / 2)) + kRodReachSlack;
        const QPointF Normal = QPointF(-50, 200) / std::hypot(50.0, 200.0);
        for (const auto& [Off, OnRod] : {std::pair{Reach - 1, true}, std::pair{Reach + 2, false}}) {
            const QPoint At = Mid + (Normal * Off).toPoint();
            QTest::mouseClick(V, Qt::RightButton, {}, At);
            QMenu* Opened = OnRod ? RodMenu : W.ViewMenu;
            QTRY_VERIFY(Opened->isVisible());
            QVERIFY(!(OnRod ? W.ViewMenu : RodMenu)->isVisible());
            if (OnRod) QVERIFY(RodMenu->findChild<QAction*>("RodPlain")->isChecked());
            Opened->hide();
        }
    }
    // The menu takes the release of the press that opened it, as a real mouse's goes to it; the next press
    // after the menu closes goes on to the linkage as ever: a drag moves J3.
    V->ActualSize();
    QTest::mousePress(V, Qt::RightButton, {}, {200, 275});
    QTRY_VERIFY(RodMenu->isVisible());
    QTest::mouseRelease(RodMenu, Qt::RightButton, {}, {-5, -5});
    RodMenu->hide();
    QTest::mousePress(V, Qt::LeftButton, {}, jointPixel(W, "J3"));
    QTest::mouseMove(V, {90, 240});
    QTest::mouseRelease(V, Qt::LeftButton, {}, {90, 240});
    QCOMPARE(positionOf(*W.Linkage, "J3"), MakeFloatPoint(90, 240));
    // On a joint the connection dialog opens, not a menu.
    bool Dialog = false;
    whenModal<QDialog>([&](QDialog* D) {
        Dialog = true;
        D->reject();
    });
    QTest::mouseClick(V, Qt::RightButton, {}, jointPixel(W, "J3"));
    QTRY_VERIFY(Dialog);
    QVERIFY(!RodMenu->isVisible());
    QVERIFY(!W.ViewMenu->isVisible());
}

// The Delete key takes the joint under the pointer, else the rod, else what is selected; nothing when none
// is, and nothing while a text field has the focus.
void EditGesturesTest::deleteKey() {
    TForm1& W = window();
    startLinkage(W);
    const int Steps = W.UndoStack->count();
    QTest::mouseMove(W.LinkageView, {420, 60});
    keyOnWindow(W, Qt::Key_Delete);
    QCOMPARE(W.UndoStack->count(), Steps);

    auto* Field = new QLineEdit("text", &W);
    Field->show();
    Field->setFocus();
    QTest::mouseMove(W.LinkageView, jointPixel(W, "J3"));
    QTest::keyClick(Field, Qt::Key_Delete);
    QCOMPARE(W.UndoStack->count(), Steps);
    delete Field;

    // A joint first, over the rods that name it; deleting it takes the rods left with one joint.
    QTest::mouseMove(W.LinkageView, jointPixel(W, "J3"));
    keyOnWindow(W, Qt::Key_Delete);
    QCOMPARE(W.Linkage->Connections.Count(), 2);
    QVERIFY(W.Linkage->Rods.empty());
    W.UndoEdit();
    // The rod under the pointer, the selection elsewhere, in one step.
    QTest::mouseMove(W.LinkageView, {200, 276});
    keyOnWindow(W, Qt::Key_Delete);
    QCOMPARE(W.Linkage->Rods.size(), size_t(1));
    QCOMPARE(W.Linkage->Rods[0]->Name, std::string("R1"));
    W.UndoEdit();
    W.SetSelection({{"J2"}, {0}});
    QTest::mouseMove(W.LinkageView, {420, 60});
    keyOnWindow(W, Qt::Key_Delete);
    QCOMPARE(W.UndoStack->count(), Steps + 1);
    QVERIFY(!W.Linkage->FindConnection("J2"));
    QVERIFY(W.Linkage->Rods.empty());
}

// The properties dialog shows the rod's values; a value the editor refuses is said in the dialog, which
// stays open; OK with good values is one edit.
void EditGesturesTest::rodProperties() {
    TForm1& W = window();
    startLinkage(W);
    const int Steps = W.UndoStack->count();
    QStringList Said;
    bool Shown = false;
    bool FocusBack = true;
    whenModal<TRodPropertiesDialog>([&](TRodPropertiesDialog* D) {
        Shown = D->NameEdit->text() == "R1" && D->WidthEdit->text() == "8" && D->StepEdit &&
                D->StepEdit->text() == "1" && D->ColorEdit->text() == QString::fromStdString(ColorText(kRodPalette[0]));
        const std::vector<std::pair<QLineEdit*, const char*>> Bad = {{D->WidthEdit, "wide"},
                                                                     {D->WidthEdit, "0"},
                                                                     {D->StepEdit, "400"},
                                                                     {D->ColorEdit, "red"},
                                                                     {D->NameEdit, "R2"}};
        for (const auto& [Field, Text] : Bad) {
            const QString Was = Field->text();
            Field->setFocus();
            Field->setText(Text);
            QTest::mouseClick(D->OkButton, Qt::LeftButton);
            Said << (D->isVisible() ? D->Refusal->text() : QString("closed"));
            // The focus is back in the field typed in, its text selected.
            FocusBack = FocusBack && D->focusWidget() == Field && Field->selectedText() == Text;
            Field->setText(Was);
        }
        D->NameEdit->setText("Arm");
        D->ColorEdit->setText("#00ff80");
        D->WidthEdit->setText(" 12 ");
        D->StepEdit->setText("-2");
        QTest::mouseClick(D->OkButton, Qt::LeftButton);
    });
    rightClickChoose(W, {100, 275}, "RodProperties", true);
    QVERIFY(Shown);
    QCOMPARE(Said, (QStringList{"A width is a whole number of pixels from 1 to 100",
                                "A width is a whole number of pixels from 1 to 100",
                                "A step is a whole number of degrees from -360 to 360",
                                "A colour is a value from #000000 to #FFFFFF", "\"R2\" is already the name of a rod"}));
    QVERIFY(FocusBack);
    QCOMPARE(W.UndoStack->count(), Steps + 1);
    const TRod& R = *W.Linkage->Rods[0];
    QCOMPARE(R.Name, std::string("Arm"));
    QCOMPARE(ColorText(R.Color), std::string("#00FF80"));
    QCOMPARE(R.Width, 12);
    QCOMPARE(R.Force->StepDegrees, -2);
    QCOMPARE(R.Force->Magnitude, extended(1));
}

// Outlines show only in the editor's look: the built-in linkage's frame is the same with the pointer on a
// joint as away from it; a general linkage outlines the joint or rod a click would take, the selection,
// and, while the panel shows, the joints never placed, dashed.
void EditGesturesTest::outlinesOnlyInTheEditorsLook() {
    TForm1& W = window();
    const QPoint Away(440, 20);
    const QImage Plain = frameWithPointerAt(W, Away);
    QCOMPARE(frameWithPointerAt(W, jointPixel(W, "Sw1")), Plain);
    QCOMPARE(frameWithPointerAt(W, Away), Plain);
    W.SetLinkagePanelShown(true);
    QVERIFY(frameWithPointerAt(W, jointPixel(W, "Sw1")) != Plain);
    QCOMPARE(frameWithPointerAt(W, Away), Plain);
    W.SetLinkagePanelShown(false);

    startLinkage(W);
    const QImage Base = frameWithPointerAt(W, Away);
    const QImage OnJoint = frameWithPointerAt(W, jointPixel(W, "J3"));
    const QImage OnRod = frameWithPointerAt(W, {200, 276});
    QVERIFY(OnJoint != Base);
    QVERIFY(OnRod != Base);
    QVERIFY(OnRod != OnJoint);
    QCOMPARE(gestures(W).hovered().Rod, 1);
    W.SetSelection({{"J3"}, {}});
    const QImage Selected = frameWithPointerAt(W, Away);
    QVERIFY(Selected != Base);
    QVERIFY(Selected != OnJoint);
    W.SetSelection({});

    // A lone moving joint is never placed: dashed while the panel shows.
    QCOMPARE(W.ApplyEdit(W.Editor->AddJoint(false, {350, 100})), QString());
    const QRect Round(335, 85, 31, 31);
    const QRect AtJ3(80, 230, 40, 40);
    const QImage Closed = frameWithPointerAt(W, Away);
    QCOMPARE(reddish(Closed, Round), 0);
    W.SetLinkagePanelShown(true);
    const QImage Open = frameWithPointerAt(W, Away);
    QVERIFY(reddish(Open, Round) > 10);
    QCOMPARE(Open.copy(AtJ3), Closed.copy(AtJ3));  // J3 is placed
}

// A left press on a joint or rod selects it (Ctrl adds or takes away), on empty space clears; the press on a
// joint still drags it.
void EditGesturesTest::pressSelects() {
    TForm1& W = window();
    TLinkageView* V = W.LinkageView;
    startLinkage(W);
    QTest::mouseClick(V, Qt::LeftButton, {}, {200, 276});
    QCOMPARE(W.selection(), (TEditSelection{{}, {1}}));
    QTest::mouseClick(V, Qt::LeftButton, Qt::ControlModifier, jointPixel(W, "J2"));
    QCOMPARE(W.selection(), (TEditSelection{{"J2"}, {1}}));
    QTest::mouseClick(V, Qt::LeftButton, Qt::ControlModifier, {200, 276});
    QCOMPARE(W.selection(), (TEditSelection{{"J2"}, {}}));
    QTest::mousePress(V, Qt::LeftButton, {}, jointPixel(W, "J3"));
    QCOMPARE(W.selection(), (TEditSelection{{"J3"}, {}}));
    QTest::mouseMove(V, {120, 230});
    QTest::mouseRelease(V, Qt::LeftButton, {}, {120, 230});
    QCOMPARE(positionOf(*W.Linkage, "J3"), MakeFloatPoint(120, 230));
    QTest::mouseClick(V, Qt::LeftButton, {}, {420, 60});
    QVERIFY(W.selection().Empty());
}

QTEST_MAIN(EditGesturesTest)
#include "EditGesturesTest.moc"
