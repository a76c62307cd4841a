// The view menu's "Motion" submenu: its radio items show and set the shown linkage's motion.
#include <QAction>
#include <QMenu>
#include <QPushButton>

#include "AppFixture.h"
#include "motion/GeneralMotion.h"

namespace {
QAction* action(TForm1& W, const char* Name) { return W.ViewMenu->findChild<QAction*>(Name); }

/// What the items show once the menu opens.
void open(TForm1& W) { emit W.ViewMenu->aboutToShow(); }
}  // namespace

class MotionMenuTest : public TWindowTest {
    Q_OBJECT
private slots:
    void itemsFollowTheShownLinkage();
    void generalLinkageRunsInTheLoop();
};

void MotionMenuTest::itemsFollowTheShownLinkage() {
    TForm1& W = window();
    auto* Motion = W.ViewMenu->findChild<QMenu*>("MotionMenu");
    QVERIFY(Motion);
    QCOMPARE(Motion->title(), QString("Motion"));
    QAction* Stages = action(W, "FourBarStagesAction");
    QAction* General = action(W, "GeneralLinkageAction");
    QVERIFY(Stages && General);
    QCOMPARE(Stages->text(), QString("Four-bar stages"));
    QCOMPARE(General->text(), QString("General linkage"));
    QVERIFY(Stages->actionGroup() && Stages->actionGroup() == General->actionGroup());

    open(W);
    QVERIFY(Stages->isChecked() && !General->isChecked());

    // Choosing the general motion makes it start from the linkage's shape as it stands.
    const uint64_t Shape = W.Linkage->ShapeVersion();
    General->trigger();
    QCOMPARE(W.Linkage->MotionType, TMotionType::General);
    QVERIFY(W.Linkage->ShapeVersion() != Shape);
    open(W);
    QVERIFY(General->isChecked() && !Stages->isChecked());

    // A new default linkage runs with the four-bar stages again, and the menu says so when it opens.
    QTest::mouseClick(W.BuildTestBtn, Qt::LeftButton);
    QCOMPARE(W.Linkage->MotionType, TMotionType::FourBarStages);
    General->setChecked(true);
    open(W);
    QVERIFY(Stages->isChecked());

    General->trigger();
    QVERIFY(GeneralPlan(*W.Linkage).ShapeVersion == W.Linkage->ShapeVersion());
    Stages->trigger();
    QCOMPARE(W.Linkage->MotionType, TMotionType::FourBarStages);
    QVERIFY(!KeptGeneralMotion(*W.Linkage));
}

void MotionMenuTest::generalLinkageRunsInTheLoop() {
    TForm1& W = window();
    action(W, "GeneralLinkageAction")->trigger();
    int Turns = 0;
    W.Sleep = [&](int) {
        if (++Turns == 30) post([&] { QTest::mouseClick(W.RunBtn, Qt::LeftButton); });
    };
    QTest::mouseClick(W.RunBtn, Qt::LeftButton);
    QCOMPARE(Turns, 30);
    // Thirty degrees round (the general crank's angle kept within one turn), and the rocker's tip exactly
    // its length from the pivot: the general rods are rigid, where the stages round the tip's remainder
    // to the pixel.
    const TLinkage& L = *W.Linkage;
    QVERIFY(std::abs(static_cast<double>(L.Rods[0]->Angle - (3 * Pi / 2 + 30 * Pi / 180))) < 1e-12);
    const extended Tip = PointDistance(L.FindConnection("Sw4")->Position, L.FindConnection("Sw5")->Position);
    QVERIFY(std::abs(static_cast<double>(Tip - 150)) < 1e-12);
}

QTEST_MAIN(MotionMenuTest)
#include "MotionMenuTest.moc"
