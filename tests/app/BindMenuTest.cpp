// The view menu's "When rods bind" choices and steps by hand, and what the run loop does when the
// linkage binds: a halt stops it with a message box, a reversal mirrors the slider, a lock stops it.
#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <vector>

#include "AppFixture.h"
#include "motion/Motion.h"

namespace {

QAction* item(TForm1& W, const char* Name) {
    auto* A = W.ViewMenu->findChild<QAction*>(Name);
    if (!A) A = W.ViewMenu->findChild<QMenu*>("BindMenu")->findChild<QAction*>(Name);
    return A;
}

/// Opens the view menu with a right click on empty space in the view and closes it again, so that
/// it shows what it would show the user now.
void openAndCloseMenu(TForm1& W) {
    QTest::mouseClick(W.LinkageView, Qt::RightButton, {}, QPoint(10, 10));
    QTRY_VERIFY(W.ViewMenu->isVisible());
    W.ViewMenu->hide();
}

QStringList checkedChoices(TForm1& W) {
    QStringList Checked;
    for (const char* Name : {"BindStretch", "BindHalt", "BindReverse"})
        if (item(W, Name)->isChecked()) Checked << item(W, Name)->text();
    return Checked;
}

void loadSample(TForm1& W, const char* Name) {
    QVERIFY(W.Linkage->LoadFromFile(std::string(MORVANE_APP_DIR) + "/" + Name));
}

}  // namespace

class BindMenuTest : public TWindowTest {
    Q_OBJECT
private slots:
    void menuItemsFollowTheLinkageShown();
    void rightClickOnAJointOpensOnlyItsProperties();
    void stepsByHandOnlyWhileStopped();
    void haltStopsTheLoopAndSaysWhere_data();
    void haltStopsTheLoopAndSaysWhere();
    void reverseMirrorsTheSlider_data();
    void reverseMirrorsTheSlider();
    void lockStopsTheLoop();
};

void BindMenuTest::menuItemsFollowTheLinkageShown() {
    TForm1& W = window();
    auto* BindMenu = W.ViewMenu->findChild<QMenu*>("BindMenu");
    QVERIFY(BindMenu);
    QCOMPARE(BindMenu->title(), QString("When rods bind"));
    QStringList Captions;
    for (QAction* A : BindMenu->actions()) {
        Captions << A->text();
        QVERIFY(A->isCheckable());
        QVERIFY(A->actionGroup() && A->actionGroup()->isExclusive());
    }
    QCOMPARE(Captions, QStringList({"Stretch", "Halt", "Reverse"}));
    QCOMPARE(item(W, "StepForward")->text(), QString("Step forward"));
    QCOMPARE(item(W, "StepBack")->text(), QString("Step back"));

    openAndCloseMenu(W);
    QCOMPARE(checkedChoices(W), QStringList{"Stretch"});
    QVERIFY(item(W, "StepForward")->isEnabled() && item(W, "StepBack")->isEnabled());

    item(W, "BindHalt")->trigger();
    QVERIFY(W.Linkage->BindPolicy == TBindPolicy::Halt);
    openAndCloseMenu(W);
    QCOMPARE(checkedChoices(W), QStringList{"Halt"});

    // A rebuild and a V1 load each give a linkage that stretches; a V2 file brings its own choice; the
    // menu says so.
    W.BuildTestBtnClick();
    openAndCloseMenu(W);
    QCOMPARE(checkedChoices(W), QStringList{"Stretch"});
    item(W, "BindReverse")->trigger();
    QVERIFY(W.Linkage->BindPolicy == TBindPolicy::Reverse);
    loadSample(W, "DeadPoint.stm");
    QVERIFY(W.Linkage->BindPolicy == TBindPolicy::Stretch);
    openAndCloseMenu(W);
    QCOMPARE(checkedChoices(W), QStringList{"Stretch"});
    loadSample(W, "Rocking.stm");
    QVERIFY(W.Linkage->BindPolicy == TBindPolicy::Reverse);
    openAndCloseMenu(W);
    QCOMPARE(checkedChoices(W), QStringList{"Reverse"});
}

void BindMenuTest::rightClickOnAJointOpensOnlyItsProperties() {
    TForm1& W = window();
    bool MenuShown = false;
    connect(W.ViewMenu, &QMenu::aboutToShow, [&] { MenuShown = true; });
    int Dialogs = 0;
    whenModal<QDialog>([&](QDialog* D) {
        ++Dialogs;
        D->reject();
    });
    QTest::mouseClick(W.LinkageView, Qt::RightButton, {}, QPoint(100, 350));  // on Sw1
    QTRY_COMPARE(Dialogs, 1);
    QVERIFY(!MenuShown);
}

void BindMenuTest::stepsByHandOnlyWhileStopped() {
    TForm1& W = window();
    const extended Start = W.Linkage->Rods[0]->Angle;
    const TConnection* Sw2 = W.Linkage->FindConnection("Sw2");
    item(W, "StepForward")->trigger();
    auto Expected = MakeDefaultLinkage();
    StepMotion(*Expected, +1);
    QCOMPARE(W.Linkage->Rods[0]->Angle, Expected->Rods[0]->Angle);
    QVERIFY(positionOf(*W.Linkage, "Sw5") == positionOf(*Expected, "Sw5"));
    QCOMPARE(Sw2->Trace.size(), size_t(1));  // traced joints record as in a run
    item(W, "StepBack")->trigger();
    item(W, "StepBack")->trigger();
    QVERIFY(near3(W.Linkage->Rods[0]->Angle, Start - Pi / 180));
    QCOMPARE(Sw2->Trace.size(), size_t(3));

    // While the loop runs the steps by hand are off, and the menu says so.
    bool ForwardEnabled = true, BackEnabled = true;
    extended AngleBefore = 0, AngleAfter = 0;
    W.Sleep = [&](int) {
        emit W.ViewMenu->aboutToShow();
        ForwardEnabled = item(W, "StepForward")->isEnabled();
        BackEnabled = item(W, "StepBack")->isEnabled();
        AngleBefore = W.Linkage->Rods[0]->Angle;
        W.StepByHand(+1);
        AngleAfter = W.Linkage->Rods[0]->Angle;
        postClick(W.RunBtn);
    };
    QTest::mouseClick(W.RunBtn, Qt::LeftButton);
    QVERIFY(!ForwardEnabled && !BackEnabled);
    QCOMPARE(AngleAfter, AngleBefore);
    openAndCloseMenu(W);
    QVERIFY(item(W, "StepForward")->isEnabled());
}

void BindMenuTest::haltStopsTheLoopAndSaysWhere_data() {
    QTest::addColumn<int>("Position");
    QTest::addColumn<QString>("Message");
    QTest::newRow("forwards") << 80 << QString("The linkage binds at crank angle 85.0°: stopped.");
    QTest::newRow("backwards") << -80 << QString("The linkage binds at crank angle 275.0°: stopped.");
}

void BindMenuTest::haltStopsTheLoopAndSaysWhere() {
    QFETCH(int, Position);
    QFETCH(QString, Message);
    TForm1& W = window();
    loadSample(W, "DeadPoint.stm");
    item(W, "BindHalt")->trigger();
    W.Speedbar->setValue(Position);
    QStringList Shown;
    QString CaptionWhenShown;
    int TagWhenShown = -1;
    whenModal<QMessageBox>([&](QMessageBox* Box) {
        Shown << Box->text();
        CaptionWhenShown = W.RunBtn->text();
        TagWhenShown = W.Tag;
        Box->accept();
    });
    int Turns = 0;
    W.Sleep = [&](int) {
        // A loop that failed to stop is stopped here, and the test fails on the count.
        if (++Turns == 500) postClick(W.RunBtn);
    };
    QTest::mouseClick(W.RunBtn, Qt::LeftButton);
    QCOMPARE(Shown, QStringList{Message});
    QCOMPARE(CaptionWhenShown, QString("Run"));
    QCOMPARE(TagWhenShown, 0);
    // 84 steps moved, the 85th refused: the crank stands where the 84th left it.
    QCOMPARE(Turns, 85);
    QCOMPARE(W.Tag, 0);
    QCOMPARE(W.RunBtn->text(), QString("Run"));
    QCOMPARE(W.runDepth(), 0);
    QVERIFY(near3(CrankDegrees(W.Linkage->Rods[0]->Angle), Position > 0 ? 84 : 276));
}

void BindMenuTest::reverseMirrorsTheSlider_data() {
    QTest::addColumn<int>("Position");
    QTest::addColumn<int>("Mirrored");
    QTest::newRow("80") << 80 << -80;
    QTest::newRow("-37") << -37 << 37;
    QTest::newRow("0 runs forwards, its mirror backwards") << 0 << -1;
}

void BindMenuTest::reverseMirrorsTheSlider() {
    QFETCH(int, Position);
    QFETCH(int, Mirrored);
    TForm1& W = window();
    loadSample(W, "DeadPoint.stm");
    item(W, "BindReverse")->trigger();
    W.Speedbar->setValue(Position);
    std::vector<int> Seen;
    std::vector<extended> Angles;
    W.Sleep = [&](int) {
        Seen.push_back(W.Speedbar->value());
        Angles.push_back(W.Linkage->Rods[0]->Angle);
        if (Seen.size() == 400) postClick(W.RunBtn);
    };
    QTest::mouseClick(W.RunBtn, Qt::LeftButton);
    QCOMPARE(Seen.size(), size_t(400));  // the loop went on through the binds
    int Flips = 0;
    for (size_t i = 1; i < Seen.size(); ++i) {
        if (Seen[i] == Seen[i - 1]) continue;
        ++Flips;
        QCOMPARE(Seen[i], Flips % 2 ? Mirrored : Position == 0 ? 1 : Position);
    }
    // 84 steps out, then 168 between the bind points each way: 400 turns see two reversals.
    QCOMPARE(Flips, 2);
    // The slider always shows the way the crank turns: the angle grows exactly while it is positive.
    for (size_t i = 1; i < Angles.size(); ++i) QCOMPARE(Angles[i] > Angles[i - 1], DirectionOf(Seen[i]) > 0);
}

void BindMenuTest::lockStopsTheLoop() {
    TForm1& W = window();
    loadSample(W, "DeadPoint.stm");
    W.Linkage->Rods[1]->Length = 10;  // a coupler that reaches nowhere
    item(W, "BindReverse")->trigger();
    QStringList Shown;
    whenModal<QMessageBox>([&](QMessageBox* Box) {
        Shown << Box->text();
        Box->accept();
    });
    int Turns = 0;
    W.Sleep = [&](int) {
        if (++Turns == 50) postClick(W.RunBtn);
    };
    QTest::mouseClick(W.RunBtn, Qt::LeftButton);
    QCOMPARE(Shown, QStringList{"The linkage is locked: it binds in both directions."});
    QCOMPARE(Turns, 1);
    QCOMPARE(W.RunBtn->text(), QString("Run"));
    QCOMPARE(W.Speedbar->value(), 80);
}

QTEST_MAIN(BindMenuTest)
#include "BindMenuTest.moc"
