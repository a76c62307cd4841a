// The window on the desktop: keyboard commands, undo and redo through the real widgets, Enter on the
// buttons, files dropped on the window, the pen of a new linkage's first frame, and the window kept on
// a small screen.
#include <QAction>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSlider>
#include <QUndoStack>
#include <QUrl>

#include "AppFixture.h"
#include "motion/Motion.h"

// Works the main form by key presses, mouse drags and sent drop events, then looks at the linkage,
// the undo stack and the painted view. A click on RunBtn returns only when the run loop has ended,
// so input meant for a running loop is given from W.Sleep, which the loop calls as it turns, and
// one of those turns has to stop it. Undo is told by joint positions after a drag and by joint
// addresses after a rebuild or load, since these replace the joints inside the same linkage.
// windowMovedOntoSmallScreen needs no form, as it only calls a static function.
class DesktopTest : public TWindowTest {
    Q_OBJECT
public:
    DesktopTest()
        : TWindowTest({"quitClosesAlsoWhileRunning", "saveDialogAvoidsReadOnlySamples", "windowMovedOntoSmallScreen"}) {
    }

private slots:
    void dragUndoneAndRedoneByKeys();
    void dragWhileRunningIsOneEntry();
    void rebuildAndLoadUndone();
    void historyKeepsAHundred();
    void viewMenuUndoes();
    void shortcutsOpenTheDialogs();
    void quitClosesAlsoWhileRunning();
    void enterPressesFocusedButton();
    void newLinkageStartsWithTheInitialPen();
    void dropsLoadOneLinkageFile();
    void saveDialogAvoidsReadOnlySamples();
    void windowMovedOntoSmallScreen_data();
    void windowMovedOntoSmallScreen();
};

namespace {
/// Drags a joint with real mouse events on the view, from From through To.
void drag(TLinkageView* View, QPoint From, QPoint To) {
    QTest::mousePress(View, Qt::LeftButton, {}, From);
    // The stop halfway gives each drag more than one move, so a count of one on the undo stack
    // shows that the moves are joined into one entry.
    QTest::mouseMove(View, (From + To) / 2);
    QTest::mouseMove(View, To);
    QTest::mouseRelease(View, Qt::LeftButton, {}, To);
}
void ctrl(QWidget* W, Qt::Key Key, Qt::KeyboardModifiers More = {}) {
    QTest::keyClick(W, Key, Qt::ControlModifier | More);
}
}  // namespace

void DesktopTest::dragUndoneAndRedoneByKeys() {
    TForm1& W = window();
    // Shortcuts work only in the active window, so keys sent earlier could go unheard.
    QVERIFY(QTest::qWaitForWindowActive(&W));
    drag(W.LinkageView, {250, 300}, {270, 280});
    QCOMPARE(positionOf(*W.Linkage, "Sw3"), MakeFloatPoint(270, 280));
    QCOMPARE(W.UndoStack->count(), 1);
    ctrl(&W, Qt::Key_Z);
    QCOMPARE(positionOf(*W.Linkage, "Sw3"), MakeFloatPoint(250, 300));
    QCOMPARE(W.Linkage->Rods[1]->P2, MakeFloatPoint(250, 300));
    ctrl(&W, Qt::Key_Z, Qt::ShiftModifier);
    QCOMPARE(positionOf(*W.Linkage, "Sw3"), MakeFloatPoint(270, 280));
    ctrl(&W, Qt::Key_Z);
    ctrl(&W, Qt::Key_Y);
    QCOMPARE(positionOf(*W.Linkage, "Sw3"), MakeFloatPoint(270, 280));
    // A new edit drops what could be redone.
    ctrl(&W, Qt::Key_Z);
    drag(W.LinkageView, {250, 350}, {240, 360});
    QCOMPARE(W.UndoStack->count(), 1);
    QVERIFY(!W.UndoStack->canRedo());
}

void DesktopTest::dragWhileRunningIsOneEntry() {
    TForm1& W = window();
    int Turns = 0;
    TFloatPoint Sw2AtUndo;
    // The drag lasts from turn 2 to turn 5, with the motion stepping between its events. The undo
    // comes at turn 8, after further steps, and the click at turn 9 ends the loop and lets the
    // outer click return.
    W.Sleep = [&](int) {
        ++Turns;
        if (Turns == 2) QTest::mousePress(W.LinkageView, Qt::LeftButton, {}, {250, 350});
        if (Turns == 3) QTest::mouseMove(W.LinkageView, {240, 352});
        if (Turns == 4) QTest::mouseMove(W.LinkageView, {230, 355});
        if (Turns == 5) QTest::mouseRelease(W.LinkageView, Qt::LeftButton, {}, {230, 355});
        if (Turns == 8) {
            ctrl(&W, Qt::Key_Z);
            Sw2AtUndo = positionOf(*W.Linkage, "Sw2");
        }
        if (Turns == 9) QTest::mouseClick(W.RunBtn, Qt::LeftButton);
    };
    QTest::mouseClick(W.RunBtn, Qt::LeftButton);
    QCOMPARE(W.UndoStack->count(), 1);
    // The dragged base is back; the motion went on stepping the crank meanwhile.
    QCOMPARE(positionOf(*W.Linkage, "Sw4"), MakeFloatPoint(250, 350));
    // One more step lies between the undo at turn 8 and the stop at turn 9, so Sw2 has to have
    // moved on.
    QVERIFY(!(positionOf(*W.Linkage, "Sw2") == Sw2AtUndo));
}

void DesktopTest::rebuildAndLoadUndone() {
    TForm1& W = window();
    // "Draw default linkage" keeps the linkage and replaces its content, as a load does: the joints tell
    // the contents apart.
    const TLinkage* const Shown = W.Linkage.get();
    const TConnection* const First = W.Linkage->FindConnection("Sw1");
    QTest::mouseClick(W.BuildTestBtn, Qt::LeftButton);
    const TConnection* const Second = W.Linkage->FindConnection("Sw1");
    // The history still holds the replaced joints, so the new ones cannot have been given the same
    // address.
    QVERIFY(Second != First);
    QCOMPARE(W.Linkage.get(), Shown);
    ctrl(&W, Qt::Key_Z);
    QCOMPARE(W.Linkage->FindConnection("Sw1"), First);
    QCOMPARE(W.LinkageView->linkage(), Shown);
    ctrl(&W, Qt::Key_Y);
    QCOMPARE(W.Linkage->FindConnection("Sw1"), Second);

    const QString Sample = QString(MORVANE_APP_DIR) + "/CrankRocker.stm";
    const TConnection* Sw1 = W.Linkage->FindConnection("Sw1");
    W.LoadFile(Sample);
    QCOMPARE(W.FileName, Sample);
    QCOMPARE(W.Linkage.get(), Shown);  // a load keeps the linkage and replaces its content
    TLinkage Expected;
    QVERIFY(Expected.LoadFromFile(Sample.toStdString()));
    QCOMPARE(W.Linkage->Connections.Count(), Expected.Connections.Count());
    ctrl(&W, Qt::Key_Z);
    QCOMPARE(W.Linkage->FindConnection("Sw1"), Sw1);  // the very joints come back
    QCOMPARE(W.Linkage->Rods.size(), size_t(3));
    QCOMPARE(W.FileName, Sample);
    // A load that fails is no edit.
    W.FileName.clear();
    whenModal<QMessageBox>([](QMessageBox* Box) { Box->accept(); });
    W.LoadFile(QString(MORVANE_APP_DIR) + "/no such file.stm");
    // The undone load can still be redone, hence count 2 with index 1. An entry pushed by the
    // failed load would drop that redo and again give count 2, but index 2, so it is the index
    // that tells.
    QCOMPARE(W.UndoStack->count(), 2);
    QCOMPARE(W.UndoStack->index(), 1);
}

void DesktopTest::historyKeepsAHundred() {
    TForm1& W = window();
    // Sw5 goes to and fro by one pixel: even values of i take it from 200 to 201, odd ones from
    // 201 to 200, so each press lands where the drag before left the joint.
    for (int i = 0; i < 105; ++i) drag(W.LinkageView, {250, 200 + i % 2}, {250, 201 - i % 2});
    QCOMPARE(W.UndoStack->count(), 100);
    for (int i = 0; i < 100; ++i) ctrl(&W, Qt::Key_Z);
    QVERIFY(!W.UndoStack->canUndo());
    // The five oldest went: Sw5 stays where the fifth drag (200 to 201) left it.
    QCOMPARE(positionOf(*W.Linkage, "Sw5"), MakeFloatPoint(250, 201));
}

void DesktopTest::viewMenuUndoes() {
    TForm1& W = window();
    auto* Undo = W.ViewMenu->findChild<QAction*>("ViewMenuUndo");
    auto* Redo = W.ViewMenu->findChild<QAction*>("ViewMenuRedo");
    QVERIFY(Undo && Redo);
    QVERIFY(W.ViewMenu->actions().contains(Undo));
    QCOMPARE(Undo->text(), QString("Undo"));
    QCOMPARE(Redo->text(), QString("Redo"));
    QVERIFY(!Undo->isEnabled());
    drag(W.LinkageView, {250, 200}, {200, 150});
    QVERIFY(Undo->isEnabled());
    Undo->trigger();
    QCOMPARE(positionOf(*W.Linkage, "Sw5"), MakeFloatPoint(250, 200));
    QVERIFY(Redo->isEnabled());
    Redo->trigger();
    QCOMPARE(positionOf(*W.Linkage, "Sw5"), MakeFloatPoint(200, 150));
}

void DesktopTest::shortcutsOpenTheDialogs() {
    TForm1& W = window();
    QStringList Opened;
    // An empty answer stands for cancel: the keys get as far as the dialog, and no file is chosen.
    W.ExecFileDialog = [&](QFileDialog& D) -> std::optional<QString> {
        Opened << D.objectName();
        return std::nullopt;
    };
    ctrl(&W, Qt::Key_O);
    ctrl(&W, Qt::Key_S);
    ctrl(&W, Qt::Key_S, Qt::ShiftModifier);
    QCOMPARE(Opened, QStringList({"OpenDialog1", "SaveDialog1", "SaveDialog1"}));
    // Keys of the standard kinds, and the captions stay as they are.
    QVERIFY(W.OpenAction->shortcuts().contains(QKeySequence("Ctrl+O")));
    QVERIFY(W.RedoAction->shortcuts().contains(QKeySequence("Ctrl+Shift+Z")));
    QVERIFY(W.RedoAction->shortcuts().contains(QKeySequence("Ctrl+Y")));
    QCOMPARE(W.LoadBtn->text(), QString("Load..."));
    QCOMPARE(W.Savebtn->text(), QString("Save as..."));
}

void DesktopTest::quitClosesAlsoWhileRunning() {
    {
        TForms F;
        QVERIFY(F.show());
        ctrl(&F.Form1, Qt::Key_Q);
        QVERIFY(!F.Form1.isVisible());
    }
    TForms F;
    QVERIFY(F.show());
    TForm1& W = F.Form1;
    int Turns = 0;
    W.Sleep = [&](int) {
        // Posted, so that Ctrl+Q arrives as typed input would, when events are next processed, and
        // not from inside Sleep.
        if (++Turns == 3) post([&] { ctrl(&W, Qt::Key_Q); });
        if (Turns > 1000) W.Tag = 0;  // a loop that never stops would hang the test
    };
    // A direct click would not return before the loop had ended. Queued, it runs inside
    // QTRY_VERIFY's event processing, and the window is looked at again once the loop has let go.
    QTimer::singleShot(0, W.RunBtn, [&] { QTest::mouseClick(W.RunBtn, Qt::LeftButton); });
    QTRY_VERIFY(!W.isVisible());
    QCOMPARE(W.Tag, 0);
    QVERIFY(Turns < 1000);
}

void DesktopTest::enterPressesFocusedButton() {
    TForm1& W = window();
    for (const Qt::Key Key : {Qt::Key_Return, Qt::Key_Enter}) {
        const TConnection* const Before = W.Linkage->FindConnection("Sw1");
        W.BuildTestBtn->setFocus();
        QTest::keyClick(W.BuildTestBtn, Key, Key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        QVERIFY(W.Linkage->FindConnection("Sw1") != Before);  // a new default linkage
    }
    int Turns = 0;
    W.Sleep = [&](int) {
        // The same key on the same button stops the loop: the first Return starts it, the one at
        // turn 2 ends it, and two turns are counted.
        if (++Turns == 2) QTest::keyClick(W.RunBtn, Qt::Key_Return);
    };
    W.RunBtn->setFocus();
    QTest::keyClick(W.RunBtn, Qt::Key_Return);
    QCOMPARE(Turns, 2);
    QCOMPARE(W.Tag, 0);
    QCOMPARE(W.RunBtn->text(), QString("Run"));
}

void DesktopTest::newLinkageStartsWithTheInitialPen() {
    TForm1& W = window();
    // grab paints the view anew, so each call of Corner draws one more frame. Two calls in a row
    // thus show a frame and the one after it: black, then green once the first has left the
    // rocker's pen behind.
    const auto Corner = [&] { return QColor(W.LinkageView->grab().toImage().pixel(0, 0)); };
    QTRY_VERIFY(W.LinkageView->paintCount() > 0);
    W.LinkageView->repaint();
    // From the second frame on, the outline has the last rod's pen: the rocker's green.
    QCOMPARE(Corner(), QColor(0, 0x80, 0));
    QTest::mouseClick(W.BuildTestBtn, Qt::LeftButton);
    QCOMPARE(Corner(), QColor(Qt::black));
    QCOMPARE(Corner(), QColor(0, 0x80, 0));
    // A load keeps the linkage, and so the pen.
    W.LoadFile(QString(MORVANE_APP_DIR) + "/Wiper.stm");
    QCOMPARE(Corner(), QColor(0, 0x80, 0));
    // The linkage an undo brings back finds its own pen.
    ctrl(&W, Qt::Key_Z);
    ctrl(&W, Qt::Key_Z);
    QCOMPARE(Corner(), QColor(0, 0x80, 0));
    // Also where its pen differs from the default linkage's: the closing chain's last rod is olive.
    W.LoadFile(QString(MORVANE_APP_DIR) + "/ClosingChain.stm");
    W.LinkageView->repaint();
    QCOMPARE(Corner(), QColor(0x80, 0x80, 0));
    QTest::mouseClick(W.BuildTestBtn, Qt::LeftButton);
    QCOMPARE(Corner(), QColor(Qt::black));
    ctrl(&W, Qt::Key_Z);
    // The rebuilt linkage has drawn a frame, so its own pen is green by now. Olive here shows that
    // the undo brought the closing chain's pen back.
    QCOMPARE(Corner(), QColor(0x80, 0x80, 0));
}

void DesktopTest::dropsLoadOneLinkageFile() {
    TForm1& W = window();
    const QString Sample = QString(MORVANE_APP_DIR) + "/CrankRocker.stm";
    // Builds the drag data and sends the enter event straight to the form; an empty list or text
    // is left out, so that the event carries just the kind of data being tried.
    const auto accepted = [&](const QList<QUrl>& Urls, const QString& Text = {}) {
        QMimeData Data;
        if (!Urls.isEmpty()) Data.setUrls(Urls);
        if (!Text.isEmpty()) Data.setText(Text);
        QDragEnterEvent Enter(QPoint(500, 200), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&W, &Enter);
        return Enter.isAccepted();
    };
    QVERIFY(accepted({QUrl::fromLocalFile(Sample)}));
    QVERIFY(!accepted({QUrl::fromLocalFile(Sample), QUrl::fromLocalFile(Sample)}));
    QVERIFY(!accepted({}, "Sw1"));
    QVERIFY(!accepted({QUrl::fromLocalFile(QString(MORVANE_APP_DIR) + "/Morvane3")}));
    // This address ends in .stm as well, so the ending alone is not enough: the file has to be a
    // local one.
    QVERIFY(!accepted({QUrl("https://morvane.example.org/x.stm")}));

    QMimeData Data;
    Data.setUrls({QUrl::fromLocalFile(Sample)});
    QDropEvent Drop(QPointF(500, 200), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&W, &Drop);
    QVERIFY(Drop.isAccepted());
    // Waits, since the load may come after the drop event has been answered.
    QTRY_COMPARE(W.FileName, Sample);
    TLinkage Expected;
    QVERIFY(Expected.LoadFromFile(Sample.toStdString()));
    QCOMPARE(W.Linkage->Connections.Count(), Expected.Connections.Count());
    QCOMPARE(W.UndoStack->count(), 1);
}

void DesktopTest::saveDialogAvoidsReadOnlySamples() {
    // In the build tree the samples lie beside the program: the dialogs open there, the save dialog
    // only when it may write there.
    TForms F;
    QVERIFY(F.show());
    const QString Samples = TForm1::SamplesFolder();
    QCOMPARE(F.Form1.OpenDialog1->directory().absolutePath(), QDir(Samples).absolutePath());
    QCOMPARE(F.Form1.SaveDialog1->directory().absolutePath(),
             QDir(QFileInfo(Samples).isWritable() ? Samples : QDir::homePath()).absolutePath());
    QTemporaryDir Dir;
    QVERIFY(QFile::setPermissions(Dir.path(), QFile::ReadOwner | QFile::ExeOwner));
    // A user who can write despite the permissions gets the folder itself, so the expected value
    // follows what the system reports. The fall back to the home folder is then not seen, and the
    // test ends as skipped, not passed.
    const bool Writable = QFileInfo(Dir.path()).isWritable();
    QCOMPARE(TForm1::SaveDialogFolder(Dir.path()), Writable ? Dir.path() : QDir::homePath());
    QFile::setPermissions(Dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (Writable) QSKIP("the superuser may write any folder");
}

void DesktopTest::windowMovedOntoSmallScreen_data() {
    QTest::addColumn<QRect>("Frame");
    QTest::addColumn<QRect>("Available");
    QTest::addColumn<QPoint>("Fitted");
    const QRect Designed(201, 134, 870, 640);
    QTest::newRow("fits") << Designed << QRect(0, 0, 1280, 800) << QPoint(201, 134);
    // The right and bottom edges, 201 + 870 = 1071 and 134 + 640 = 774, lie past 1024 and 768, so
    // the frame moves back to 1024 - 870 = 154 and 768 - 640 = 128.
    QTest::newRow("1024x768") << Designed << QRect(0, 0, 1024, 768) << QPoint(154, 128);
    QTest::newRow("panel on the left") << Designed << QRect(250, 0, 1670, 1080) << QPoint(250, 134);
    QTest::newRow("panel at the top") << Designed << QRect(0, 160, 1920, 920) << QPoint(201, 160);
    // Fitting the right edge would give 800 - 870 = -70 for x; the left and top limits win over
    // the right and bottom ones, which leaves 0 and 30.
    QTest::newRow("too small: top left shows") << Designed << QRect(0, 30, 800, 600) << QPoint(0, 30);
    QTest::newRow("second screen") << Designed << QRect(1920, 0, 1280, 1024) << QPoint(1920, 134);
}

void DesktopTest::windowMovedOntoSmallScreen() {
    QFETCH(QRect, Frame);
    QFETCH(QRect, Available);
    QFETCH(QPoint, Fitted);
    QCOMPARE(TForm1::FittedPosition(Frame, Available), Fitted);
}

QTEST_MAIN(DesktopTest)
#include "DesktopTest.moc"
