// The window's readable numbers, its crank-angle control and the drawings that explain a linkage: the
// display precision chosen under View, "Go to crank angle..." and the scrubber (through the motion, one
// undo step each), the drawings' check items (the view and its exported pictures draw them; New turns the
// ground hatching on).
#include <QAction>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QToolTip>
#include <QTreeWidget>
#include <QUndoStack>

#include "AppFixture.h"
#include "analysis/CrankAngle.h"
#include "app/CrankControl.h"
#include "app/DisplayPrecision.h"
#include "app/Document.h"
#include "app/LinkagePanel.h"
#include "app/LinkageView.h"
#include "app/PlotWindow.h"
#include "app/ReportPanel.h"
#include "bench/Ladder.h"
#include "linkage/editing/LinkageUndo.h"
#include "motion/Motion.h"
#include "render/LinkagePicture.h"

namespace {
QAction* item(TForm1& W, const char* Name) { return W.ViewMenu->findChild<QAction*>(Name); }

extended crankDegrees(const TForm1& W) { return CrankDegrees(W.Linkage->Rods[0]->Angle); }
}  // namespace

class NumbersAndDrawingsTest : public TWindowTest {
    Q_OBJECT
private slots:
    void precisionFromTheViewMenu();
    void reportShowsThePrecisionAndTipsEveryDigit();
    void goToCrankAngleIsOneUndoStep();
    void goToRefusesWhatTheCrankCannotReach();
    void goToRefusalShowsOnceTheDialogHasClosed();
    void scrubberDragIsOneUndoStep();
    void plotsHaveAScrubberAndTheirCursorFollows();
    void largeWalkRunsOffTheUiThread();
    void drawingsShowInTheViewAndItsPictures();
};

void NumbersAndDrawingsTest::precisionFromTheViewMenu() {
    TForm1& W = window();
    QAction* nine = item(W, "DisplayPrecision9");
    QVERIFY(nine);
    QCOMPARE(nine->text(), QString("9 digits"));
    QVERIFY(item(W, "DisplayPrecision3") && item(W, "DisplayPrecision21") && !item(W, "DisplayPrecision22"));
    emit W.ViewMenu->aboutToShow();
    QVERIFY(item(W, "DisplayPrecision6")->isChecked());
    nine->trigger();
    QCOMPARE(TDisplayPrecision::Instance().Digits(), 9);
    QCOMPARE(DisplayNumber(std::sqrt(22725.0L)), QString("150.748134"));
    // The lengths the view draws follow it.
    QCOMPARE(W.LinkageView->drawings().Digits, 9);
    // Angles are read against a whole turn: a crank a rounding's width past 0 is at 0.
    const struct {
        int Digits;
        extended Degrees;
        const char* Shown;
    } angles[] = {
        {6, 1.2672543e-15L, "0\u00b0"},
        {6, -0.0004L, "0\u00b0"},
        {6, 0.001L, "0.001\u00b0"},
        {6, 359.9996L, "360\u00b0"},
        {6, -58.41186L, "-58.4119\u00b0"},
        {21, 1.2672543e-15L, "1.2672543e-15\u00b0"},
        {3, 0.4L, "0\u00b0"},
        {3, 0.6L, "0.6\u00b0"},
    };
    for (const auto& a : angles) {
        TDisplayPrecision::Instance().SetDigits(a.Digits);
        QCOMPARE(DisplayDegrees(a.Degrees), QString::fromUtf8(a.Shown));
    }
    TDisplayPrecision::Instance().SetDigits(9);
    item(W, "DisplayPrecision6")->trigger();
    QCOMPARE(W.LinkageView->drawings().Digits, 6);
}

void NumbersAndDrawingsTest::reportShowsThePrecisionAndTipsEveryDigit() {
    TForm1& W = window();
    W.LoadFile(QStringLiteral(MORVANE_APP_DIR "/Rocking.stm"));
    item(W, "ReportAction")->trigger();
    auto* panel = W.findChild<TReportPanel*>("ReportPanel");
    QVERIFY(panel);
    panel->WaitForReport(60000);
    QTreeWidgetItem* limits = nullptr;
    for (int s = 0; s < panel->Tree->topLevelItemCount(); ++s)
        if (panel->Tree->topLevelItem(s)->text(0) == "Limit positions") limits = panel->Tree->topLevelItem(s);
    QVERIFY(limits && limits->childCount() == 2);
    QCOMPARE(limits->child(0)->text(0), QStringLiteral("C at crank -58.4119\u00b0"));
    QVERIFY2(limits->child(0)->toolTip(0).startsWith(QStringLiteral("C at crank -58.41186449478846")),
             qPrintable(limits->child(0)->toolTip(0)));
    // A text that shows every digit already has no tip.
    QCOMPARE(panel->Tree->topLevelItem(0)->child(0)->toolTip(0), QString());
}

void NumbersAndDrawingsTest::goToCrankAngleIsOneUndoStep() {
    TForm1& W = window();
    TCrankControl* control = CrankControlOf(W.document());
    QVERIFY(control);
    const QByteArray before = savedBytes(*W.Linkage);
    const int entries = W.UndoStack->count();
    // Asked through the menu's dialog, typed exactly.
    whenModal<QInputDialog>([](QInputDialog* D) {
        QCOMPARE(D->textValue(), QString("270"));  // where the wiper's crank stands
        D->setTextValue("137.5");
        D->accept();
    });
    QAction* go = item(W, "GoToCrankAngle");
    QVERIFY(go);
    QCOMPARE(go->text(), QString("Go to crank angle..."));
    go->trigger();
    QVERIFY(control->Wait(10000));
    QCOMPARE(control->lastRefusal(), QString());
    QCOMPARE(W.Linkage->Rods[0]->Angle, DegreesToRadians(137.5L - 360));
    QCOMPARE(W.UndoStack->count(), entries + 1);
    // The pose the motion has there, the rocker's tip included.
    auto stepped = MakeDefaultLinkage();
    const TKinematicModel model(*stepped);
    const TCrankWalk walk = WalkToCrankAngle(model, TBindPolicy::Stretch, ModelPose(model), 137.5L);
    QVERIFY(walk.Reached);
    for (const char* joint : {"Sw2", "Sw3", "Sw5"}) {
        int index = 0;
        QVERIFY(stepped->Connections.Find(joint, index));
        QCOMPARE(positionOf(*W.Linkage, joint).X, walk.Pose.Positions[static_cast<size_t>(index)].X);
    }
    W.UndoEdit();
    QCOMPARE(savedBytes(*W.Linkage), before);
    W.RedoEdit();
    QCOMPARE(crankDegrees(W), 137.5L);
}

// With the linkage panel closed a refusal shows as a tip by the view. A refusal of what the dialog was given
// is said once the dialog has gone and the window has the focus again, which would hide a tip shown before.
void NumbersAndDrawingsTest::goToRefusalShowsOnceTheDialogHasClosed() {
    TForm1& W = window();
    QVERIFY(!W.document().linkagePanelShown());
    W.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&W));
    const QByteArray before = savedBytes(*W.Linkage);
    whenModal<QInputDialog>([](QInputDialog* D) {
        D->setTextValue("abc");
        D->accept();
    });
    item(W, "GoToCrankAngle")->trigger();
    const QString said = QStringLiteral("\"abc\" is not a number of degrees.");
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), said);
    // It stays for the user to read.
    QTest::qWait(300);
    QVERIFY(QToolTip::isVisible());
    QCOMPARE(savedBytes(*W.Linkage), before);
    QToolTip::hideText();
}

void NumbersAndDrawingsTest::goToRefusesWhatTheCrankCannotReach() {
    TForm1& W = window();
    W.LoadFile(QStringLiteral(MORVANE_APP_DIR "/Rocking.stm"));
    TCrankControl* control = CrankControlOf(W.document());
    // The scrubber's range is the rocking range, through 0.
    QVERIFY(control->WaitForRange(10000));
    const TCrankControl::TRange& range = control->range();
    QVERIFY(range.Driven);
    QVERIFY(std::abs(static_cast<double>(range.From + 58.4119)) < 1e-4);
    QVERIFY(std::abs(static_cast<double>(range.To - 58.4119)) < 1e-4);
    const QByteArray before = savedBytes(*W.Linkage);
    const int entries = W.UndoStack->count();
    QString said;
    connect(&W.document(), &TDocument::statusShown, this, [&](const QString& Text) { said = Text; });
    control->GoTo(180);
    QVERIFY(control->Wait(10000));
    QVERIFY2(said.startsWith("The crank cannot reach 180\u00b0 from where it stands"), qPrintable(said));
    QCOMPARE(control->lastRefusal(), said);
    QCOMPARE(savedBytes(*W.Linkage), before);
    QCOMPARE(W.UndoStack->count(), entries);
    // Not while the motion runs.
    W.Sleep = [&](int) {
        control->GoTo(10);
        post([&] { QTest::mouseClick(W.RunBtn, Qt::LeftButton); });
        W.Sleep = nullptr;
    };
    QTest::mouseClick(W.RunBtn, Qt::LeftButton);
    QVERIFY(control->lastRefusal().startsWith("Stop the motion first"));
}

void NumbersAndDrawingsTest::scrubberDragIsOneUndoStep() {
    TForm1& W = window();
    W.LoadFile(QStringLiteral(MORVANE_APP_DIR "/Jansen.stm"));
    // In the linkage panel, beside the motion settings.
    item(W, "LinkagePanelItem")->trigger();
    auto* scrubber = W.findChild<TCrankScrubber*>("CrankScrubber");
    QVERIFY(scrubber);
    TCrankControl* control = CrankControlOf(W.document());
    QCOMPARE(scrubber->Slider->minimum(), 0);
    QCOMPARE(scrubber->Slider->maximum(), 36000);
    const int entries = W.UndoStack->count();
    const QByteArray before = savedBytes(*W.Linkage);
    // A drag: pressed, moved twice, let go.
    scrubber->Slider->setSliderDown(true);
    scrubber->Slider->setValue(9000);
    QVERIFY(control->Wait(10000));
    QCOMPARE(crankDegrees(W), 90);
    scrubber->Slider->setValue(12050);
    scrubber->Slider->setSliderDown(false);
    QVERIFY(control->Wait(10000));
    QCOMPARE(crankDegrees(W), 120.5L);
    QCOMPARE(W.UndoStack->count(), entries + 1);
    QCOMPARE(scrubber->Angle->text(), QStringLiteral("120.5\u00b0"));
    W.UndoEdit();
    QCOMPARE(savedBytes(*W.Linkage), before);
    // It follows the linkage as it moves.
    W.StepByHand(+1);
    QTRY_COMPARE(scrubber->Slider->value(), static_cast<int>(std::lrint(crankDegrees(W) * 100)));
}

void NumbersAndDrawingsTest::plotsHaveAScrubberAndTheirCursorFollows() {
    TForm1& W = window();
    W.LoadFile(QStringLiteral(MORVANE_APP_DIR "/Rocking.stm"));
    item(W, "PlotsAction")->trigger();
    auto* plots = W.findChild<TPlotWindow*>("PlotWindow");
    QVERIFY(plots);
    plots->WaitForCurves(60000);
    auto* scrubber = plots->findChild<TCrankScrubber*>("CrankScrubber");
    QVERIFY(scrubber);
    // Over the rocking range, through 0, as the plot's axis counts it.
    QVERIFY(CrankControlOf(W.document())->WaitForRange(10000));
    QCOMPARE(scrubber->Slider->minimum(), -5841);
    QCOMPARE(scrubber->Slider->maximum(), 5841);
    scrubber->Slider->setValue(-2000);
    QVERIFY(CrankControlOf(W.document())->Wait(10000));
    QCOMPARE(crankDegrees(W), 340);
    QTRY_VERIFY(plots->cursorX() && std::abs(*plots->cursorX() + 20) < 1e-9);
}

void NumbersAndDrawingsTest::largeWalkRunsOffTheUiThread() {
    TForm1& W = window();
    {
        std::unique_ptr<TLinkage> big = Ladder(80000);
        TLinkageContent content = TakeContent(*big);
        SwapContent(*W.Linkage, content);
    }
    const QByteArray before = savedBytes(*W.Linkage);
    const int entries = W.UndoStack->count();
    TCrankControl* control = CrankControlOf(W.document());
    control->GoTo(CrankDegrees(W.Linkage->Rods[0]->Angle) + 179);
    QVERIFY(control->working());
    QProgressDialog* progress = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((progress = W.findChild<QProgressDialog*>("CrankProgress")) && progress->isVisible(),
                             5000);
    // The window goes on meanwhile.
    int ticks = 0;
    QTimer tick;
    connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(10);
    QTest::qWait(100);
    QVERIFY(ticks >= 3);
    QVERIFY(control->working());
    QPushButton* cancel = progress->findChild<QPushButton*>();
    QVERIFY(cancel);
    QCOMPARE(cancel->text(), QString("Cancel"));
    QTest::mouseClick(cancel, Qt::LeftButton);
    QVERIFY(!control->working());
    QVERIFY(!progress->isVisible());
    QCOMPARE(savedBytes(*W.Linkage), before);
    QCOMPARE(W.UndoStack->count(), entries);
}

void NumbersAndDrawingsTest::drawingsShowInTheViewAndItsPictures() {
    TForm1& W = window();
    for (const char* name :
         {"ShowLabels", "ShowDimensions", "ShowSliderBlocks", "ShowGroundHatching", "ShowCrankArrows"})
        QVERIFY2(item(W, name) && item(W, name)->isCheckable(), name);
    // All off at start: the view draws today's picture.
    QCOMPARE(W.LinkageView->drawings(), TDrawings{});
    const QImage plain = LinkagePictureImage(*W.Linkage, {.Repainted = true, .View = W.LinkageView->viewState()});
    item(W, "ShowGroundHatching")->trigger();
    QVERIFY(W.LinkageView->drawings().GroundHatching);
    // The picture of the view shows the ground under Sw1 (100, 350).
    const QImage hatched = LinkagePictureImage(*W.Linkage, {.Repainted = true, .View = W.LinkageView->viewState()});
    QCOMPARE(plain.pixel(100, 359), 0xFFFFFFFFu);
    QCOMPARE(hatched.pixel(100, 359), 0xFF000000u);
    W.LinkageView->repaint();
    item(W, "ShowGroundHatching")->trigger();
    QCOMPARE(W.LinkageView->drawings(), TDrawings{});
    // New turns the hatching on.
    W.NewLinkage();
    QVERIFY(W.LinkageView->drawings().GroundHatching);
}

QTEST_MAIN(NumbersAndDrawingsTest)
#include "NumbersAndDrawingsTest.moc"
