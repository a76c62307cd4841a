// The window under hostile input: a file whose crank angle lies 1e20 rad out with the report and the plots open,
// a job that never looks at its cancel flag, a pipe given to Load, a huge paste into the memo, and undo and redo
// while a cell of the linkage panel is being edited. Nothing may freeze the window or make Qt warn.
#include <sys/stat.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTreeWidget>
#include <QUndoStack>
#include <atomic>
#include <chrono>
#include <thread>

#include "AppFixture.h"
#include "app/BackgroundJob.h"
#include "app/LinkagePanel.h"
#include "app/LinkageTables.h"
#include "app/Memo.h"
#include "app/PlotWindow.h"
#include "app/ReportPanel.h"
#include "motion/Motion.h"

class HostileInputTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void reportAndPlotsOfAFarOutCrank();
    void cancelNeverWaitsForTheJob();
    void loadRefusesAPipe();
    void memoTakesABoundedPaste();
    void cellEditorsCloseOnUndoAndRedo();
};

namespace {
/// Qt's warnings since init().
QStringList& warnings() {
    static QStringList list;
    return list;
}
QtMessageHandler previousHandler = nullptr;

void collect(QtMsgType Type, const QMessageLogContext& Context, const QString& Message) {
    // The offscreen platform's own notes (it cannot raise a window, say) are no fault of the program's.
    if ((Type == QtWarningMsg || Type == QtCriticalMsg) && !Message.startsWith("This plugin does not support"))
        warnings() << Message;
    if (previousHandler) previousHandler(Type, Context, Message);
}

QAction* item(TForm1& W, const char* Name) { return W.ViewMenu->findChild<QAction*>(Name); }

/// The cell editors View shows.
int editorsShown(const QTableView& View) {
    int Shown = 0;
    for (const QWidget* Editor : View.viewport()->findChildren<QWidget*>())
        if ((qobject_cast<const QLineEdit*>(Editor) || qobject_cast<const QComboBox*>(Editor)) && Editor->isVisible())
            ++Shown;
    return Shown;
}

/// The default linkage with its crank's angle Angle rad, saved to Path as a V1 file (the save keeps the
/// angle as it is; the load reduces it).
void saveWithCrankAngle(const QString& Path, extended Angle) {
    const auto L = MakeDefaultLinkage();
    L->Rods[0]->Angle = Angle;
    L->SaveToFile(Path.toStdString());
}
}  // namespace

void HostileInputTest::init() {
    warnings().clear();
    previousHandler = qInstallMessageHandler(collect);
}

void HostileInputTest::cleanup() {
    qInstallMessageHandler(previousHandler);
    dropModalAnswers();
}

// The crank's angle is read within one turn: the report is worked out and the plots drawn, both follow "Draw
// default linkage", and the window closes with them open.
void HostileInputTest::reportAndPlotsOfAFarOutCrank() {
    QTemporaryDir Dir;
    const QString File = Dir.filePath("far.stm");
    saveWithCrankAngle(File, 1e20L);
    TForms F;
    QVERIFY(F.show());
    TForm1& W = F.Form1;
    W.LoadFile(File);
    QVERIFY(std::fabs(W.Linkage->Rods[0]->Angle) < 2 * Pi);

    item(W, "ReportAction")->trigger();
    auto* Report = W.findChild<TReportPanel*>("ReportPanel");
    QVERIFY(Report);
    QVERIFY(Report->WaitForReport(60000));
    item(W, "PlotsAction")->trigger();
    auto* Plots = W.findChild<TPlotWindow*>("PlotWindow");
    QVERIFY(Plots);
    QVERIFY(Plots->WaitForCurves(60000));
    QVERIFY(Report->Tree->topLevelItemCount() > 0);

    W.BuildTestBtn->click();
    QTRY_VERIFY_WITH_TIMEOUT(!Report->Working(), 60000);
    QVERIFY(Plots->WaitForCurves(60000));
    W.close();
    QVERIFY(!W.isVisible());
}

// A job stuck where it never checks its flag (one placement of a huge linkage): Cancel and the job's end
// leave its thread running on its own, and the UI thread goes on at once.
void HostileInputTest::cancelNeverWaitsForTheJob() {
    auto Release = std::make_shared<std::atomic<bool>>(false);
    const int Before = TBackgroundJob::ThreadsRunning();
    {
        QObject Owner;
        auto* Job = new TBackgroundJob(&Owner);
        bool Delivered = false;
        Job->Start([Release, &Delivered](const TSweepControl&) -> std::function<void()> {
            while (!Release->load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return [&Delivered] { Delivered = true; };
        });
        QVERIFY(Job->Running());
        Job->Cancel();
        QVERIFY(!Job->Running());
        QCOMPARE(TBackgroundJob::ThreadsRunning(), Before + 1);
        // Started again while the first still runs: the second is the one that counts.
        Job->Start([Release, &Delivered](const TSweepControl&) -> std::function<void()> {
            while (!Release->load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return [&Delivered] { Delivered = true; };
        });
        QCOMPARE(TBackgroundJob::ThreadsRunning(), Before + 2);
        QVERIFY(!Delivered);
    }  // the owner goes with its job running
    Release->store(true);
    QTRY_COMPARE(TBackgroundJob::ThreadsRunning(), Before);
}

// Load of a pipe nobody writes to is refused at once, with its name and why, and changes nothing.
void HostileInputTest::loadRefusesAPipe() {
    QTemporaryDir Dir;
    const QString Fifo = Dir.filePath("x.stm");
    QVERIFY(::mkfifo(QFile::encodeName(Fifo).constData(), 0644) == 0);
    TForms F;
    QVERIFY(F.show());
    TForm1& W = F.Form1;
    const QByteArray Before = savedBytes(*W.Linkage);
    QString Shown;
    whenModal<QMessageBox>([&](QMessageBox* Box) {
        Shown = Box->text();
        Box->accept();
    });
    W.LoadFile(Fifo);
    QCOMPARE(Shown, "Cannot open file \"" + Fifo + "\". Is a pipe, not a regular file");
    QCOMPARE(savedBytes(*W.Linkage), Before);
}

// A million characters on one line pasted into the memo: it takes what it holds at most, the rest is cut, and
// a key typed at the bound adds nothing; keys that take text away still work.
void HostileInputTest::memoTakesABoundedPaste() {
    TForms F;
    QVERIFY(F.show());
    QPlainTextEdit* Memo = F.Form1.Memo1;
    Memo->setFocus();
    Memo->moveCursor(QTextCursor::End);
    const int Help = Memo->toPlainText().size();
    QApplication::clipboard()->setText(QString(1000000, QChar('x')));
    Memo->paste();
    QCOMPARE(Memo->toPlainText().size(), kMaxMemoCharacters);
    QVERIFY(Memo->toPlainText().endsWith(QString(kMaxMemoCharacters - Help, QChar('x'))));
    QTest::keyClick(Memo, Qt::Key_Y);
    QTest::keyClick(Memo, Qt::Key_Return);
    QCOMPARE(Memo->toPlainText().size(), kMaxMemoCharacters);
    QTest::keyClick(Memo, Qt::Key_Backspace);
    QTest::keyClick(Memo, Qt::Key_Y);
    QVERIFY(Memo->toPlainText().endsWith("xy"));
    QCOMPARE(Memo->toPlainText().size(), kMaxMemoCharacters);
    // A pasted surrogate pair is never cut in half.
    QTest::keyClick(Memo, Qt::Key_Backspace);
    QApplication::clipboard()->setText(QString::fromUtf8("\xF0\x9F\x98\x80"));  // U+1F600, two UTF-16 units
    Memo->paste();
    QVERIFY(Memo->toPlainText().endsWith("x"));
}

// A value typed into a cell and Enter, then undo and redo at once: the commit comes once Enter's event is over,
// after the burst has closed the editor (its row gone or remade). It is dropped, and Qt does not warn. Each
// table and each kind of editor (a line, a list of words); undo and redo alone with an editor open too.
void HostileInputTest::cellEditorsCloseOnUndoAndRedo() {
    TForms F;
    QVERIFY(F.show());
    TForm1& W = F.Form1;
    W.LoadFile(QString(MORVANE_APP_DIR) + "/Jansen.stm");
    if (!LinkagePanelOf(W) || !LinkagePanelOf(W)->open()) ToggleLinkagePanel(W);
    TLinkagePanel& P = *LinkagePanelOf(W);
    W.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&W));
    // Something to undo and redo that takes rows away and brings them back.
    P.AddJoint();
    P.AddRod();
    QTest::qWait(40);

    struct Cell {
        QTableView* View;
        int Column;
        const char* Typed;  // into a line editor; null for a list of words
        bool Enter;
    };
    const Cell Cells[] = {{P.JointsView, 0, "aa", true},    {P.JointsView, 1, "77", true},
                          {P.JointsView, 3, nullptr, true}, {P.RodsView, 0, "aa", true},
                          {P.RodsView, 2, nullptr, true},   {P.JointsView, 1, "77", false},
                          {P.RodsView, 2, nullptr, false}};
    for (const Cell& C : Cells) {
        const QModelIndex At = C.View->model()->index(1, C.Column);
        C.View->setFocus();
        C.View->setCurrentIndex(At);
        C.View->edit(At);
        QWidget* Editor = C.View->indexWidget(At);
        QVERIFY(Editor);
        Editor->setFocus();
        if (C.Typed) qobject_cast<QLineEdit*>(Editor)->setText(C.Typed);
        if (C.Enter) QTest::keyClick(Editor, Qt::Key_Return);
        W.UndoEdit();
        W.RedoEdit();
        W.UndoEdit();
        QTest::qWait(60);
        QCOMPARE(editorsShown(*C.View), 0);
        W.RedoEdit();
        QTest::qWait(60);
    }
    QVERIFY2(warnings().isEmpty(), qPrintable(warnings().join('\n')));
}

QTEST_MAIN(HostileInputTest)
#include "HostileInputTest.moc"
