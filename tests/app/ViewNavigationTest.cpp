// The view as a window onto the plane, driven through the real window: the wheel, the zoom keys, pans by
// the mouse and the arrows, "Fit linkage" and "Actual size", drags at other zooms, the grid and snapping,
// the view filling the window, and the keys staying with the controls that use them.
#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSlider>
#include <QWheelEvent>
#include <cmath>
#include <functional>

#include "AppFixture.h"
#include "app/ClickLabel.h"
#include "app/Exports.h"
#include "linkage/view/ViewTransform.h"
#include "motion/Motion.h"

class ViewNavigationTest : public TWindowTest {
    Q_OBJECT
public:
    ViewNavigationTest()
        : TWindowTest(
              {"actualSizeAfterAnyZoomAndPanIsAFreshStart", "dragsAtOtherZooms", "fitShowsALinkageFarOffTheView"}) {}

private slots:
    void actualSizeAfterAnyZoomAndPanIsAFreshStart();
    void wheelZoomKeepsThePointUnderThePointer();
    void dragsAtOtherZooms();
    void fitShowsALinkageFarOffTheView();
    void snapping();
    void fillTheWindow();
    void keysStayWithTheControlsThatUseThem();
    void menuItemsAndExports();
};

namespace {
void wheel(TLinkageView& V, QPoint At, int Delta, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
    QWheelEvent E(QPointF(At), QPointF(V.mapToGlobal(At)), QPoint(), QPoint(0, Delta), Qt::NoButton, Modifiers,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(&V, &E);
}

void mouse(TLinkageView& V, QEvent::Type Type, QPoint At, Qt::MouseButton Button, Qt::MouseButtons Buttons,
           Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
    QMouseEvent E(Type, QPointF(At), QPointF(V.mapToGlobal(At)), Button, Buttons, Modifiers);
    QApplication::sendEvent(&V, &E);
}

/// A press with Button at From, a move to To and the release there; the move carries Modifiers.
void drag(TLinkageView& V, Qt::MouseButton Button, QPoint From, QPoint To,
          Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
    mouse(V, QEvent::MouseButtonPress, From, Button, Button);
    mouse(V, QEvent::MouseMove, To, Qt::NoButton, Button, Modifiers);
    mouse(V, QEvent::MouseButtonRelease, To, Button, Qt::NoButton, Modifiers);
}

void key(TForm1& W, Qt::Key Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
    QTest::keyClick(W.windowHandle(), Key, Modifiers);
}

/// The view's picture after a few repaints, when the frame's outline has the pen the drawing leaves.
QImage settledFrame(TLinkageView& V) {
    for (int i = 0; i < 3; ++i) V.repaint();
    return V.frame();
}

/// The screen pixel of a model point, rounded as the drawing rounds it.
QPoint pixelOf(const TLinkageView& V, TFloatPoint Model) {
    const TPoint P = RoundPoint(V.transform().ToScreen(Model));
    return {P.X, P.Y};
}

QAction* item(TForm1& W, const char* Name) { return W.ViewMenu->findChild<QAction*>(Name); }

/// What the menu shows once opened: every item's state brought up to date.
void openMenu(TForm1& W) { QMetaObject::invokeMethod(W.ViewMenu, "aboutToShow"); }
}  // namespace

void ViewNavigationTest::actualSizeAfterAnyZoomAndPanIsAFreshStart() {
    QImage Fresh;
    {
        TForms F;
        QVERIFY(F.show());
        Fresh = settledFrame(*F.Form1.LinkageView);
    }
    using TSteps = std::function<void(TForm1&)>;
    const struct {
        const char* What;
        TSteps Steps;
    } Cases[] = {
        {"wheel in and out at two places",
         [](TForm1& W) {
             wheel(*W.LinkageView, {100, 350}, 360);
             wheel(*W.LinkageView, {400, 20}, -600);
         }},
        {"a middle-button pan and the arrows",
         [](TForm1& W) {
             drag(*W.LinkageView, Qt::MiddleButton, {10, 10}, {200, 123});
             W.LinkageView->setFocus();
             key(W, Qt::Key_Left);
             key(W, Qt::Key_Down);
         }},
        {"the zoom keys, a fine wheel, then a pan with Space held",
         [](TForm1& W) {
             key(W, Qt::Key_Plus, Qt::ControlModifier);
             key(W, Qt::Key_Minus, Qt::ControlModifier);
             key(W, Qt::Key_Minus, Qt::ControlModifier);
             for (int i = 0; i < 5; ++i) wheel(*W.LinkageView, {300, 300}, 15);
             QTest::keyPress(W.windowHandle(), Qt::Key_Space);
             drag(*W.LinkageView, Qt::LeftButton, {100, 350}, {150, 200});
             QTest::keyRelease(W.windowHandle(), Qt::Key_Space);
         }},
        {"fit, the grid shown and hidden, up against both zoom limits",
         [](TForm1& W) {
             key(W, Qt::Key_F);
             key(W, Qt::Key_G);
             wheel(*W.LinkageView, {5, 450}, 120 * 40);
             wheel(*W.LinkageView, {450, 5}, -120 * 80);
             key(W, Qt::Key_G);
         }},
    };
    for (const auto& C : Cases) {
        TForms F;
        QVERIFY(F.show());
        TForm1& W = F.Form1;
        C.Steps(W);
        QVERIFY2(!W.LinkageView->transform().Identity(), C.What);
        key(W, Qt::Key_0, Qt::ControlModifier);
        QVERIFY2(W.LinkageView->transform().Identity(), C.What);
        QVERIFY2(settledFrame(*W.LinkageView) == Fresh, C.What);
        // Nothing of the linkage moved on the way: the Space pan took no joint.
        QCOMPARE(positionOf(*W.Linkage, "Sw1"), MakeFloatPoint(100, 350));
    }
}

void ViewNavigationTest::wheelZoomKeepsThePointUnderThePointer() {
    TForm1& W = window();
    TLinkageView& V = *W.LinkageView;
    const struct {
        QPoint At;
        int Delta;  // eighths of a degree; 120 to a notch
    } Cases[] = {{{100, 350}, 120}, {{0, 0}, 120 * 3},    {{456, 456}, -120},    {{228, 17}, -120 * 7},
                 {{333, 101}, 41},  {{1, 455}, 120 * 30}, {{40, 300}, -120 * 50}};
    for (const auto& C : Cases) {
        const TFloatPoint Before = V.transform().ToModel(MakeFloatPoint(C.At.x(), C.At.y()));
        const extended Scale = V.transform().Scale;
        wheel(V, C.At, C.Delta);
        QCOMPARE(static_cast<double>(V.transform().Scale),
                 static_cast<double>(ClampZoom(Scale * std::exp2(C.Delta / 480.0L))));
        const TFloatPoint After = V.transform().ToScreen(Before);
        QVERIFY(std::abs(static_cast<double>(After.X) - C.At.x()) <= 0.5);
        QVERIFY(std::abs(static_cast<double>(After.Y) - C.At.y()) <= 0.5);
    }
    // Parts of notches add up: eight of 15 are one notch, four notches double the zoom exactly.
    V.ActualSize();
    for (int i = 0; i < 8; ++i) wheel(V, {100, 350}, 15);
    QCOMPARE(static_cast<double>(V.transform().Scale), static_cast<double>(std::exp2(0.25L)));
    wheel(V, {100, 350}, 360);
    QCOMPARE(V.transform().Scale, 2.0L);
    QVERIFY(std::abs(static_cast<double>(V.transform().OffsetX) + 100) < 1e-12);
    QVERIFY(std::abs(static_cast<double>(V.transform().OffsetY) + 350) < 1e-12);
    // At a limit the next notch back leaves it.
    wheel(V, {0, 0}, 120 * 100);
    QCOMPARE(static_cast<double>(V.transform().Scale), 64.0);
    wheel(V, {0, 0}, -120);
    QCOMPARE(static_cast<double>(V.transform().Scale), static_cast<double>(64 / std::exp2(0.25L)));
}

void ViewNavigationTest::dragsAtOtherZooms() {
    // Zoomed about the view's middle from actual size: Sw3 (250, 300) shows at (272, 372) at zoom 2 and at
    // (239, 264) at zoom 0.5.
    const struct {
        extended Zoom;
        QPoint Sw3;
        TFloatPoint Lands;  // the model point under Sw3 + (37, -21)
    } Cases[] = {{2, {272, 372}, {268.5L, 289.5L}}, {0.5L, {239, 264}, {324, 258}}};
    for (const auto& C : Cases) {
        TForms F;
        QVERIFY(F.show());
        TForm1& W = F.Form1;
        TLinkageView& V = *W.LinkageView;
        V.SetTransform(ZoomedAbout({}, {228, 228}, C.Zoom));
        QCOMPARE(pixelOf(V, {250, 300}), C.Sw3);
        // Within 5 screen pixels in x and y, at every zoom: 6 is out of reach.
        drag(V, Qt::LeftButton, C.Sw3 + QPoint(6, 0), C.Sw3 + QPoint(40, 40));
        QCOMPARE(positionOf(*W.Linkage, "Sw3"), MakeFloatPoint(250, 300));
        drag(V, Qt::LeftButton, C.Sw3 + QPoint(5, -5), C.Sw3 + QPoint(37, -21));
        QCOMPARE(positionOf(*W.Linkage, "Sw3"), C.Lands);
        // The drag is one undo step; the view stays where it is.
        const TViewTransform Zoomed = V.transform();
        key(W, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(positionOf(*W.Linkage, "Sw3"), MakeFloatPoint(250, 300));
        QCOMPARE(V.transform(), Zoomed);
    }
}

void ViewNavigationTest::fitShowsALinkageFarOffTheView() {
    QTemporaryDir Dir;
    const QString Path = Dir.filePath("far.stm");
    {
        TLinkage Far;
        Far.AddConnection("A", {4800, -3100}, JointKind::Fixed, clNavy);
        Far.AddConnection("B", {5300, -2950}, JointKind::Moving, clLime);
        Far.AddConnection("C", {5050, -2800}, JointKind::Fixed, clPurple);
        Far.AddRod("R0", {4800, -3100}, {5300, -2950}, {"A", "B"}, clRed);
        Far.AddRod("R1", {5300, -2950}, {5050, -2800}, {"B", "C"}, clBlue);
        Far.SaveToFile(Path.toStdString());
    }
    TForms F;
    QVERIFY(F.show());
    TForm1& W = F.Form1;
    W.LinkageView->SetTransform({3, 1, 2});
    W.LoadFile(Path);
    // A load opens at actual size, where nothing of it shows.
    QVERIFY(W.LinkageView->transform().Identity());
    const QRgb White = qRgb(255, 255, 255);
    {
        const QImage Frame = settledFrame(*W.LinkageView);
        for (int y = 1; y < Frame.height() - 1; ++y)
            for (int x = 1; x < Frame.width() - 1; ++x) QCOMPARE(Frame.pixel(x, y), White);
    }
    key(W, Qt::Key_F);
    const QImage Frame = settledFrame(*W.LinkageView);
    const struct {
        const char* Name;
        QRgb Fill;
    } Markers[] = {{"A", qRgb(0, 0, 0x80)}, {"B", qRgb(0, 0xFF, 0)}, {"C", qRgb(0x80, 0, 0x80)}};
    for (const auto& M : Markers) {
        const QPoint P = pixelOf(*W.LinkageView, positionOf(*W.Linkage, M.Name));
        // The whole marker lies inside the view; its middle shows its fill.
        QVERIFY2(QRect(5, 5, Frame.width() - 10, Frame.height() - 10).contains(P), M.Name);
        QCOMPARE(Frame.pixel(P), M.Fill);
    }
}

void ViewNavigationTest::snapping() {
    TForm1& W = window();
    TLinkageView& V = *W.LinkageView;
    V.SetTransform({2, -100, -300});  // zoom 2: a grid of 10
    V.SetSnapping(true);
    // Four-bar stages: the drag keeps its rules exactly.
    drag(V, Qt::LeftButton, pixelOf(V, {250, 200}), pixelOf(V, {250, 200}) + QPoint(7, 9));
    QCOMPARE(positionOf(*W.Linkage, "Sw5"), MakeFloatPoint(253.5L, 204.5L));
    key(W, Qt::Key_Z, Qt::ControlModifier);

    W.Linkage->MotionType = TMotionType::General;
    // Sw3 off the grid, at (253, 297): on the screen (406, 294), Sw5 at (400, 100).
    W.Linkage->FindConnection("Sw3")->Position = {253, 297};
    const struct {
        const char* What;
        QPoint To;  // screen pixels from Sw5
        Qt::KeyboardModifiers Modifiers;
        TFloatPoint Lands;
    } Cases[] = {
        {"onto the grid", {7, 9}, Qt::NoModifier, {250, 200}},
        {"onto the nearest grid point", {13, 9}, Qt::NoModifier, {260, 200}},
        {"Shift held: where the pointer is", {13, 9}, Qt::ShiftModifier, {256.5L, 204.5L}},
        {"within 8 screen pixels of Sw3: onto it", {11, 199}, Qt::NoModifier, {253, 297}},
        {"within 8 of Sw3, Shift held", {11, 199}, Qt::ShiftModifier, {255.5L, 299.5L}},
        {"9 pixels right of Sw3: the grid", {15, 194}, Qt::NoModifier, {260, 300}},
        {"9 pixels above Sw3: the grid", {6, 185}, Qt::NoModifier, {250, 290}},
    };
    for (const auto& C : Cases) {
        drag(V, Qt::LeftButton, pixelOf(V, {250, 200}), pixelOf(V, {250, 200}) + C.To, C.Modifiers);
        QVERIFY2(positionOf(*W.Linkage, "Sw5") == C.Lands, C.What);
        key(W, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(positionOf(*W.Linkage, "Sw5"), MakeFloatPoint(250, 200));
    }
    // The menu item turns it off.
    openMenu(W);
    QVERIFY(item(W, "SnapToGrid")->isChecked());
    item(W, "SnapToGrid")->trigger();
    QVERIFY(!V.snapping());
    drag(V, Qt::LeftButton, pixelOf(V, {250, 200}), pixelOf(V, {250, 200}) + QPoint(7, 9));
    QCOMPARE(positionOf(*W.Linkage, "Sw5"), MakeFloatPoint(253.5L, 204.5L));
}

void ViewNavigationTest::fillTheWindow() {
    TForm1& W = window();
    QWidget* const Row[] = {W.LoadBtn, W.Savebtn, W.BuildTestBtn, W.RunBtn, W.Speedbar, W.Label1};
    QList<QRect> Designed;
    for (QWidget* R : Row) Designed << R->geometry();
    const QRect Memo = W.Memo1->geometry();
    const QRect View(384, 16, 457, 457);
    W.LinkageView->SetTransform({1.5L, -20, 35});
    const TFloatPoint TopLeft = W.LinkageView->transform().ToModel({0, 0});

    // Off (the default): a larger window keeps every control in its place. The sizes are the form's, between
    // the window's bars.
    QVERIFY(!W.fillsWindow());
    W.resize(1600, 1000 + W.barsHeight());
    QCOMPARE(W.LinkageView->geometry(), View);
    for (int i = 0; i < Designed.size(); ++i) QCOMPARE(Row[i]->geometry(), Designed[i]);

    // On: the view takes the room to its right and below, the row under it follows its bottom edge.
    item(W, "FillWindow")->trigger();
    QVERIFY(W.fillsWindow());
    QCOMPARE(W.LinkageView->geometry(), QRect(384, 16, 1600 - 384 - 13, 1000 - 16 - 128));
    const int Down = W.LinkageView->geometry().bottom() - View.bottom();
    for (int i = 0; i < Designed.size(); ++i) QCOMPARE(Row[i]->geometry(), Designed[i].translated(0, Down));
    QCOMPARE(W.Memo1->geometry(), Memo);
    QCOMPARE(W.StaticText1->geometry(), QRect(0, 980, 1600, 20));
    QCOMPARE(QSize(W.LinkageView->viewState().Width, W.LinkageView->viewState().Height), W.LinkageView->size());
    QCOMPARE(W.LinkageView->transform().ToModel({0, 0}), TopLeft);
    // The larger view draws all of its area: its frame's right and bottom edges too.
    const QImage Large = settledFrame(*W.LinkageView);
    QCOMPARE(Large.size(), W.LinkageView->size());
    QCOMPARE(Large.pixel(Large.width() - 1, Large.height() / 2), Large.pixel(0, Large.height() / 2));
    QCOMPARE(Large.pixel(Large.width() / 2, Large.height() - 2), qRgb(255, 255, 255));
    // A window smaller than designed leaves the view its designed size.
    W.resize(700, 500 + W.barsHeight());
    QCOMPARE(W.LinkageView->geometry(), View);

    // Off again: the designed layout exactly.
    W.resize(1600, 1000 + W.barsHeight());
    item(W, "FillWindow")->trigger();
    QVERIFY(!W.fillsWindow());
    QCOMPARE(W.LinkageView->geometry(), View);
    for (int i = 0; i < Designed.size(); ++i) QCOMPARE(Row[i]->geometry(), Designed[i]);
    QCOMPARE(QSize(W.LinkageView->viewState().Width, W.LinkageView->viewState().Height), QSize(457, 457));
}

void ViewNavigationTest::keysStayWithTheControlsThatUseThem() {
    TForm1& W = window();
    QVERIFY(QTest::qWaitForWindowActive(&W));
    TLinkageView& V = *W.LinkageView;

    // In the memo F and G are text, the arrows move the cursor.
    W.Memo1->setFocus();
    W.Memo1->moveCursor(QTextCursor::Start);
    for (const Qt::Key K : {Qt::Key_F, Qt::Key_G, Qt::Key_Right, Qt::Key_Down}) key(W, K);
    QVERIFY(W.Memo1->toPlainText().startsWith("fgThis"));
    QVERIFY(V.transform().Identity());
    QVERIFY(!V.gridShown());
    // Ctrl+0 and the zoom keys mean nothing there: they are the view's.
    key(W, Qt::Key_Plus, Qt::ControlModifier);
    QCOMPARE(static_cast<double>(V.transform().Scale), static_cast<double>(std::exp2(0.25L)));
    key(W, Qt::Key_0, Qt::ControlModifier);
    QVERIFY(V.transform().Identity());

    // On the speed control the arrows move it; F and G, unused there, are the view's.
    W.Speedbar->setFocus();
    key(W, Qt::Key_Left);
    QCOMPARE(W.Speedbar->value(), 77);
    QVERIFY(V.transform().Identity());
    key(W, Qt::Key_G);
    QVERIFY(V.gridShown());
    key(W, Qt::Key_F);
    QVERIFY(!V.transform().Identity());
    key(W, Qt::Key_0, Qt::ControlModifier);

    // On a button Space presses it, and the arrows move the focus on.
    int Clicks = 0;
    connect(W.BuildTestBtn, &QPushButton::clicked, [&] { ++Clicks; });
    W.BuildTestBtn->setFocus();
    key(W, Qt::Key_Space);
    QCOMPARE(Clicks, 1);
    key(W, Qt::Key_Right);
    QCOMPARE(QApplication::focusWidget(), W.RunBtn);
    QVERIFY(V.transform().Identity());

    // The wheel gives the view the keyboard: the arrows pan it by a tenth of the view, in whole pixels.
    wheel(V, {228, 228}, 120);
    QCOMPARE(QApplication::focusWidget(), &V);
    const TViewTransform Zoomed = V.transform();
    key(W, Qt::Key_Right);
    QCOMPARE(V.transform(), Panned(Zoomed, -46, 0));
    key(W, Qt::Key_Up);
    QCOMPARE(V.transform(), Panned(Zoomed, -46, 46));
    // Space held there: a left drag pans and takes no joint.
    const QPoint Sw3 = pixelOf(V, {250, 300});
    QTest::keyPress(W.windowHandle(), Qt::Key_Space);
    drag(V, Qt::LeftButton, Sw3, Sw3 + QPoint(30, 10));
    QTest::keyRelease(W.windowHandle(), Qt::Key_Space);
    QCOMPARE(V.transform(), Panned(Zoomed, -16, 56));
    QCOMPARE(positionOf(*W.Linkage, "Sw3"), MakeFloatPoint(250, 300));
    // Let go, the same drag moves the joint.
    drag(V, Qt::LeftButton, pixelOf(V, {250, 300}), pixelOf(V, {250, 300}) + QPoint(30, 10));
    QVERIFY(!(positionOf(*W.Linkage, "Sw3") == MakeFloatPoint(250, 300)));

    // A middle press never reaches the linkage: a drag with the left button goes on through it.
    const QPoint Sw5 = pixelOf(V, positionOf(*W.Linkage, "Sw5"));
    mouse(V, QEvent::MouseButtonPress, Sw5, Qt::LeftButton, Qt::LeftButton);
    mouse(V, QEvent::MouseButtonPress, Sw5, Qt::MiddleButton, Qt::LeftButton | Qt::MiddleButton);
    mouse(V, QEvent::MouseButtonRelease, Sw5, Qt::MiddleButton, Qt::LeftButton);
    mouse(V, QEvent::MouseMove, Sw5 + QPoint(4, 0), Qt::NoButton, Qt::LeftButton);
    mouse(V, QEvent::MouseButtonRelease, Sw5 + QPoint(4, 0), Qt::LeftButton, Qt::NoButton);
    QCOMPARE(positionOf(*W.Linkage, "Sw5"), V.transform().ToModel(MakeFloatPoint(Sw5.x() + 4, Sw5.y())));
}

void ViewNavigationTest::menuItemsAndExports() {
    TForm1& W = window();
    TLinkageView& V = *W.LinkageView;
    openMenu(W);
    QCOMPARE(item(W, "ActualSize")->text(), QString("Actual size (currently 100%)"));
    QVERIFY(!item(W, "ActualSize")->isEnabled());
    QCOMPARE(item(W, "ActualSize")->shortcut(), QKeySequence("Ctrl+0"));
    QCOMPARE(item(W, "FitLinkage")->shortcut(), QKeySequence("F"));
    QCOMPARE(item(W, "ShowGrid")->shortcut(), QKeySequence("G"));
    for (const char* Name : {"ShowGrid", "SnapToGrid", "FillWindow"}) {
        QVERIFY2(item(W, Name)->isCheckable(), Name);
        QVERIFY2(!item(W, Name)->isChecked(), Name);
    }
    const struct {
        extended Scale;
        const char* Text;
    } Zooms[] = {{2.5L, "Actual size (currently 250%)"},
                 {std::exp2(0.25L), "Actual size (currently 119%)"},
                 {kMinZoom, "Actual size (currently 1.6%)"},
                 {kMaxZoom, "Actual size (currently 6400%)"}};
    for (const auto& Z : Zooms) {
        V.SetTransform({Z.Scale, 0, 0});
        openMenu(W);
        QCOMPARE(item(W, "ActualSize")->text(), QString(Z.Text));
        QVERIFY(item(W, "ActualSize")->isEnabled());
    }
    QVERIFY(!item(W, "ZoomIn")->isEnabled());
    QVERIFY(item(W, "ZoomOut")->isEnabled());
    item(W, "ZoomOut")->trigger();
    QCOMPARE(static_cast<double>(V.transform().Scale), static_cast<double>(64 / std::exp2(0.25L)));
    item(W, "ActualSize")->trigger();
    QVERIFY(V.transform().Identity());
    item(W, "PanRight")->trigger();
    item(W, "PanDown")->trigger();
    QCOMPARE(V.transform(), (TViewTransform{1, -46, -46}));
    item(W, "FitLinkage")->trigger();
    QCOMPARE(V.transform(), FitTransform(DrawnBox(*W.Linkage), 457, 457));

    // The export shows what the view shows: its transform, and its grid only while shown.
    item(W, "ShowGrid")->trigger();
    QVERIFY(V.gridShown());
    const QImage Shown = settledFrame(V);
    QImage Exported = QImage::fromData(ViewPicture(*W.Linkage, TPictureFormat::Png, V.viewState()));
    QVERIFY(Exported.convertToFormat(QImage::Format_RGB32) == Shown);
    const auto hasGrid = [](const QImage& I) {
        for (int y = 0; y < I.height(); ++y)
            for (int x = 0; x < I.width(); ++x)
                if (I.pixel(x, y) == qRgb(0xEB, 0xEB, 0xEB)) return true;
        return false;
    };
    QVERIFY(hasGrid(Exported));
    // In a DXF the grid has a layer of its own.
    QVERIFY(ViewPicture(*W.Linkage, TPictureFormat::Dxf, V.viewState()).contains("\n  2\nGrid\n"));
    key(W, Qt::Key_G);
    QVERIFY(!V.gridShown());
    Exported = QImage::fromData(ViewPicture(*W.Linkage, TPictureFormat::Png, V.viewState()));
    QVERIFY(Exported.convertToFormat(QImage::Format_RGB32) == settledFrame(V));
    QVERIFY(!hasGrid(Exported));
    QVERIFY(!ViewPicture(*W.Linkage, TPictureFormat::Dxf, V.viewState()).contains("\n  2\nGrid\n"));

    // "Draw default linkage" opens at actual size, as a load does.
    QTest::mouseClick(W.BuildTestBtn, Qt::LeftButton);
    QVERIFY(V.transform().Identity());
}

QTEST_MAIN(ViewNavigationTest)
#include "ViewNavigationTest.moc"
