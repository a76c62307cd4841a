// The motion loop inside RunBtnClick, driven by real clicks on the button. The loop's pause goes
// through TForm1::Sleep, which the tests replace: it records each pause and posts the user's next
// input, which the loop's event processing then delivers as it would a real click.
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QUndoStack>
#include <vector>

#include "AppFixture.h"
#include "motion/Motion.h"

namespace {

/// The default linkage after Steps forward steps, stepped by the core alone.
std::unique_ptr<TLinkage> steppedDefault(int Steps, int Direction = 1) {
    auto L = MakeDefaultLinkage();
    for (int i = 0; i < Steps; ++i) StepMotion(*L, Direction);
    return L;
}

/// Answers every message box that opens while it lives, keeping their texts.
struct TBoxAnswers {
    QStringList Texts;
    QTimer Poll;
    TBoxAnswers() {
        Poll.setInterval(2);
        QObject::connect(&Poll, &QTimer::timeout, [this] {
            auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!Box || !Box->isVisible()) return;
            Texts << Box->text();
            Box->accept();
        });
        Poll.start();
    }
};

}  // namespace

class RunLoopTest : public TWindowTest {
    Q_OBJECT
public:
    RunLoopTest() : TWindowTest({"loadWhileRunning"}) {}

private slots:
    void runsUntilStopClick();
    void pauseAndDirectionFromSpeedbar_data();
    void pauseAndDirectionFromSpeedbar();
    void idleDriveStillRepaints();
    void questionMarksShownOncePerRun();
    void generalRunSaysWhatWillNotMove();
    void twoClicksInOneRoundNest();
    void closingWhileRunningEndsLoop();
    void rebuildWhileRunning();
    void loadWhileRunning();
    void dragWhileRunning();
};

void RunLoopTest::runsUntilStopClick() {
    TForm1& W = window();
    QStringList Captions;
    int Turns = 0;
    W.Sleep = [&](int) {
        Captions << W.RunBtn->text();
        if (++Turns == 90) postClick(W.RunBtn);
    };
    QTest::mouseClick(W.RunBtn, Qt::LeftButton);  // returns when the loop has ended
    QCOMPARE(Turns, 90);
    QCOMPARE(Captions.first(), QString("Stop"));
    QCOMPARE(Captions.last(), QString("Stop"));
    QCOMPARE(W.RunBtn->text(), QString("Run"));
    QCOMPARE(W.Tag, 0);
    QCOMPARE(W.runDepth(), 0);
    // The core's figures after step 90.
    QVERIFY(near3(W.Linkage->Rods[0]->Angle, 0));
    QVERIFY(near3(positionOf(*W.Linkage, "Sw2").X, 135));
    QVERIFY(near3(positionOf(*W.Linkage, "Sw2").Y, 350));
    QVERIFY(near3(positionOf(*W.Linkage, "Sw5").X, 341.304));
    QVERIFY(near3(positionOf(*W.Linkage, "Sw5").Y, 230.989));

    // A second run goes on from there.
    Turns = 0;
    W.Sleep = [&](int) {
        if (++Turns == 1) postClick(W.RunBtn);
    };
    QTest::mouseClick(W.RunBtn, Qt::LeftButton);
    QCOMPARE(Turns, 1);
    const auto Expected = steppedDefault(91);
    QVERIFY(near3(positionOf(*W.Linkage, "Sw3").X, positionOf(*Expected, "Sw3").X));
}

void RunLoopTest::pauseAndDirectionFromSpeedbar_data() {
    QTest::addColumn<int>("Position");
    QTest::addColumn<int>("Pause");
    QTest::addColumn<int>("Direction");
    QTest::newRow("80") << 80 << 20 << 1;
    QTest::newRow("-80") << -80 << 20 << -1;
    QTest::newRow("-1") << -1 << 99 << -1;
    QTest::newRow("0 runs forwards") << 0 << 100 << 1;
    QTest::newRow("100") << 100 << 0 << 1;
    QTest::newRow("-100") << -100 << 0 << -1;
}

void RunLoopTest::pauseAndDirectionFromSpeedbar() {
    QFETCH(int, Position);
    QFETCH(int, Pause);
    QFETCH(int, Direction);
    TForm1& W = window();
    W.Speedbar->setValue(Position);
    std::vector<int> Pauses;
    W.Sleep = [&](int Ms) {
        Pauses.push_back(Ms);
        if (Pauses.size() == 2) postClick(W.RunBtn);
    };
    QTest::mouseClick(W.RunBtn, Qt::LeftButton);
    QCOMPARE(Pauses, std::vector<int>({Pause, Pause}));
    const auto Expected = steppedDefault(2, Direction);
    QCOMPARE(W.Linkage->Rods[0]->Angle, Expected->Rods[0]->Angle);
    QVERIFY(near3(positionOf(*W.Linkage, "Sw5").X, positionOf(*Expected, "Sw5").X));
}

void RunLoopTest::idleDriveStillRepaints() {
    TForm1& W = window();
    W.Linkage->Rods[0]->Force->Kind = 2;
    QTRY_VERIFY(W.LinkageView->paintCount() > 0);
    const long long Before = W.LinkageView->paintCount();
    int Turns = 0;
    W.Sleep = [&](int) {
        if (++Turns == 5) postClick(W.RunBtn);
    };
    QTest::mouseClick(W.RunBtn, Qt::LeftButton);
    QCOMPARE(Turns, 5);
    QVERIFY(W.LinkageView->paintCount() >= Before + 4);
    QCOMPARE(positionOf(*W.Linkage, "Sw2").X, extended(100));
    QCOMPARE(positionOf(*W.Linkage, "Sw2").Y, extended(315));
    QCOMPARE(W.Linkage->Rods[0]->Angle, -Pi / 2);
}

void RunLoopTest::questionMarksShownOncePerRun() {
    TForm1& W = window();
    W.Linkage->Rods[2]->Connections.pop_back();  // a rocker with two names only: "???" at every step
    TBoxAnswers Boxes;
    int Turns = 0;
    W.Sleep = [&](int) {
        if (++Turns == 5) postClick(W.RunBtn);
    };
    QTest::mouseClick(W.RunBtn, Qt::LeftButton);
    QCOMPARE(Turns, 5);
    // Five turns each raised it; the run showed it once.
    QCOMPARE(Boxes.Texts, QStringList({"???"}));
    QCOMPARE(W.RunBtn->text(), QString("Run"));
    // The next run shows it again, once; each step by hand is a run of its own.
    Turns = 0;
    QTest::mouseClick(W.RunBtn, Qt::LeftButton);
    QCOMPARE(Turns, 5);
    W.StepByHand(+1);
    W.StepByHand(+1);
    QCOMPARE(Boxes.Texts, QStringList({"???", "???", "???", "???"}));
}

void RunLoopTest::generalRunSaysWhatWillNotMove() {
    TForms F;
    QVERIFY(F.show());
    TForm1& W = F.Form1;
    W.Linkage->SetMotionType(TMotionType::General);
    W.Linkage->SetDrive(0, DriveKind::None, 1);
    TBoxAnswers Boxes;
    int Turns = 0;
    W.Sleep = [&](int) {
        if (++Turns == 3) postClick(W.RunBtn);
    };
    // No crank: the run does not start.
    QTest::mouseClick(W.RunBtn, Qt::LeftButton);
    QCOMPARE(Turns, 0);
    QCOMPARE(W.Tag, 0);
    QCOMPARE(W.RunBtn->text(), QString("Run"));
    QCOMPARE(Boxes.Texts, QStringList({"No rod is a crank: nothing drives the linkage"}));
    // A crank, and two joints nothing places: said once, and the rest runs.
    W.Linkage->SetDrive(0, DriveKind::Crank, 1);
    W.Linkage->AddConnection("J7", {300, 100}, 1, 0);
    W.Linkage->AddConnection("J8", {320, 120}, 1, 0);
    const TFloatPoint Pin = positionOf(*W.Linkage, "Sw2");
    QTest::mouseClick(W.RunBtn, Qt::LeftButton);
    QCOMPARE(Turns, 3);
    QVERIFY(!(positionOf(*W.Linkage, "Sw2") == Pin));
    QCOMPARE(Boxes.Texts.size(), 2);
    QVERIFY(Boxes.Texts[1].startsWith("J7 and J8 are never placed"));
}

void RunLoopTest::twoClicksInOneRoundNest() {
    TForm1& W = window();
    std::vector<int> Depths;
    W.Sleep = [&](int) {
        Depths.push_back(W.runDepth());
        if (Depths.size() == 2) {
            postClick(W.RunBtn);
            postClick(W.RunBtn);
        } else if (Depths.size() == 4) {
            postClick(W.RunBtn);
        }
    };
    QTest::mouseClick(W.RunBtn, Qt::LeftButton);
    // The second pair starts a loop inside the first; one click ends the inner, and the outer with it.
    QCOMPARE(Depths, std::vector<int>({1, 1, 2, 2}));
    QCOMPARE(W.Tag, 0);
    QCOMPARE(W.RunBtn->text(), QString("Run"));
    const auto Expected = steppedDefault(4);
    QVERIFY(near3(positionOf(*W.Linkage, "Sw5").X, positionOf(*Expected, "Sw5").X));
}

void RunLoopTest::closingWhileRunningEndsLoop() {
    TForm1& W = window();
    int Turns = 0;
    int DepthAtClose = -1;
    W.Speedbar->setValue(0);  // the longest pause: closing must not wait for another step
    W.Sleep = [&](int) {
        if (++Turns == 3)
            post([&] {
                W.close();
                DepthAtClose = W.runDepth();
            });
    };
    // Run is clicked from the program's own message loop, which must end once the window has closed.
    postClick(W.RunBtn);
    QApplication::exec();
    QCOMPARE(Turns, 3);
    QCOMPARE(DepthAtClose, 1);  // the close came while the loop was on the stack
    QCOMPARE(W.Tag, 0);
    QCOMPARE(W.runDepth(), 0);
    QVERIFY(!W.isVisible());
}

void RunLoopTest::rebuildWhileRunning() {
    TForm1& W = window();
    const TLinkage* const Shown = W.Linkage.get();
    const TConnection* const OldSw5 = W.Linkage->FindConnection("Sw5");
    int Turns = 0;
    bool Replaced = false;
    W.Sleep = [&](int) {
        ++Turns;
        if (Turns == 5) postClick(W.BuildTestBtn);
        // The loop steps the linkage shown, whose content the rebuild replaced; the history holds the old.
        if (Turns == 6)
            Replaced =
                W.Linkage.get() == Shown && W.Linkage->FindConnection("Sw5") != OldSw5 && W.UndoStack->count() == 1;
        if (Turns == 7) postClick(W.RunBtn);
    };
    QTest::mouseClick(W.RunBtn, Qt::LeftButton);
    QVERIFY(Replaced);
    // The loop went on with the new linkage: turns 6 and 7 stepped it.
    const auto Expected = steppedDefault(2);
    QVERIFY(near3(positionOf(*W.Linkage, "Sw5").X, positionOf(*Expected, "Sw5").X));
    QVERIFY(near3(positionOf(*W.Linkage, "Sw5").Y, positionOf(*Expected, "Sw5").Y));
}

void RunLoopTest::loadWhileRunning() {
    QTemporaryDir Dir;
    const QString Path = Dir.filePath("quarter.stm");
    steppedDefault(90)->SaveToFile(QFile::encodeName(Path).toStdString());

    TForms F;
    QVERIFY(F.show());
    TForm1& W = F.Form1;
    W.ExecFileDialog = [&](QFileDialog&) { return std::optional<QString>(Path); };
    int Turns = 0;
    W.Sleep = [&](int) {
        ++Turns;
        if (Turns == 3) postClick(W.LoadBtn);
        if (Turns == 4) postClick(W.RunBtn);
    };
    QTest::mouseClick(W.RunBtn, Qt::LeftButton);
    QCOMPARE(W.FileName, Path);
    // Turn 4 stepped the loaded linkage once.
    auto Expected = steppedDefault(90);
    StepMotion(*Expected, 1);
    QVERIFY(near3(positionOf(*W.Linkage, "Sw3").X, positionOf(*Expected, "Sw3").X));
    QVERIFY(near3(positionOf(*W.Linkage, "Sw3").Y, positionOf(*Expected, "Sw3").Y));
}

void RunLoopTest::dragWhileRunning() {
    TForm1& W = window();
    W.Linkage->Rods[0]->Force->Kind = 2;  // hold the crank so the joint stays where it is dragged
    int Turns = 0;
    W.Sleep = [&](int) {
        ++Turns;
        if (Turns == 2) post([&] { QTest::mousePress(W.LinkageView, Qt::LeftButton, {}, QPoint(250, 300)); });
        if (Turns == 3) post([&] { QTest::mouseMove(W.LinkageView, QPoint(255, 300)); });
        if (Turns == 4) post([&] { QTest::mouseRelease(W.LinkageView, Qt::LeftButton, {}, QPoint(255, 300)); });
        if (Turns == 5) postClick(W.RunBtn);
    };
    QTest::mouseClick(W.RunBtn, Qt::LeftButton);
    QCOMPARE(positionOf(*W.Linkage, "Sw3").X, extended(255));
    QVERIFY(near3(positionOf(*W.Linkage, "Sw5").X, 264.963));
    QVERIFY(W.Linkage->Dragged == nullptr);
}

QTEST_MAIN(RunLoopTest)
#include "RunLoopTest.moc"
