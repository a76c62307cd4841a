// The main window: its controls as designed, the start-up work of the first activation, the file
// dialogs, saving and loading through the handlers, the error boundary and the credit link.
#include <QAbstractFileIconProvider>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontInfo>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSlider>
#include <QStatusBar>
#include <QUndoStack>
#include <QUrl>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "AppFixture.h"
#include "app/ClickLabel.h"
#include "app/FileDialogs.h"
#include "motion/Motion.h"

/// Fills the dialog's file name field with Name and presses Enter, as a user would (without the
/// completion list that typing opens, which would take the Enter).
void typeFileName(QFileDialog* D, const QString& Name) {
    auto* Edit = D->findChild<QLineEdit*>("fileNameEdit");
    QVERIFY(Edit);
    Edit->setText(Name);
    QTest::keyClick(Edit, Qt::Key_Return);
}

/// Ends the test program with Message when it has not been dropped within Seconds: a window that stops
/// answering fails at once instead of holding the test until its time runs out.
class TWatchdog {
public:
    TWatchdog(int Seconds, const char* Message)
        : Thread_([this, Seconds, Message] {
              std::unique_lock Lock(Mutex_);
              if (!Done_.wait_for(Lock, std::chrono::seconds(Seconds), [this] { return Dropped_; })) {
                  std::fprintf(stderr, "FAIL: %s (nothing for %d s)\n", Message, Seconds);
                  std::_Exit(1);
              }
          }) {}
    ~TWatchdog() {
        {
            std::lock_guard Lock(Mutex_);
            Dropped_ = true;
        }
        Done_.notify_one();
        Thread_.join();
    }

private:
    std::mutex Mutex_;
    std::condition_variable Done_;
    bool Dropped_ = false;
    std::thread Thread_;
};

class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> Urls;
public slots:
    void open(const QUrl& Url) { Urls << Url; }
};

class MainWindowTest : public TWindowTest {
    Q_OBJECT
public:
    MainWindowTest()
        : TWindowTest({"controlsAsDesigned", "helpText", "speedbarAndTabOrder", "startupBuildsOnceOnFirstActivation",
                       "creditLineOpensHomepage"}) {}

private slots:
    void controlsAsDesigned();
    void helpText();
    void speedbarAndTabOrder();
    void startupBuildsOnceOnFirstActivation();
    void buildReplacesEditedLinkage();
    void fileDialogsAsDesigned();
    void fileDialogsTypeFilesByName();
    void saveAndLoadThroughRealDialogs();
    void cancelChangesNothing();
    void fileErrorsReachMessageBox_data();
    void fileErrorsReachMessageBox();
    void saveErrorReachesMessageBox();
    void creditLineOpensHomepage();
};

void MainWindowTest::controlsAsDesigned() {
    TForms F;
    TForm1& W = F.Form1;
    QCOMPARE(W.windowTitle(), QString("Morvane - Version 3"));
    // The window icon the program sets, the same picture the desktop entry installs.
    QVERIFY(!QIcon(":/morvane3/morvane3.svg").pixmap(32, 32).isNull());

    struct Control {
        QWidget* Widget;
        QRect Place;
        const char* Caption;  // nullptr: no caption to check
        int FontPixels;
    };
    const Control Controls[] = {
        {W.Memo1, {24, 8, 329, 449}, nullptr, 13},
        {W.PaintBox1, {384, 16, 457, 457}, nullptr, 11},
        {W.LinkageView, {384, 16, 457, 457}, nullptr, 11},
        {W.LoadBtn, {24, 504, 75, 25}, "Load...", 11},
        {W.Savebtn, {136, 504, 75, 25}, "Save as...", 11},
        {W.BuildTestBtn, {392, 504, 153, 25}, "Draw default linkage", 13},
        {W.RunBtn, {608, 504, 75, 25}, "Run", 13},
        {W.Speedbar, {688, 504, 150, 45}, nullptr, 11},
        {W.Label1, {704, 488, 115, 16}, "Speed and direction", 13},
    };
    for (const Control& C : Controls) {
        const QByteArray Name = C.Widget->objectName().toLatin1();
        QVERIFY2(C.Widget->parentWidget() == W.Client, Name);
        QCOMPARE(C.Widget->geometry(), C.Place);
        QCOMPARE(C.Widget->font().family(), QString("Arial"));
        QCOMPARE(C.Widget->font().pixelSize(), C.FontPixels);
        if (C.Caption) {
            const QString Text = qobject_cast<QPushButton*>(C.Widget) ? qobject_cast<QPushButton*>(C.Widget)->text()
                                                                      : qobject_cast<QLabel*>(C.Widget)->text();
            QCOMPARE(Text, QString(C.Caption));
        }
    }
    // Arial resolves to a face with Arial's metrics.
    QCOMPARE(QFontInfo(W.Memo1->font()).pixelSize(), 13);

    QCOMPARE(W.Memo1->palette().color(QPalette::Base), QColor(0xFF, 0xFF, 0xDD));
    QVERIFY(!W.Memo1->isReadOnly());
    QCOMPARE(W.Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(W.Memo1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(W.Memo1->lineWrapMode(), QPlainTextEdit::WidgetWidth);

    // The credit line: blue, bold, underlined Arial 13 with a hand cursor, along the bottom edge.
    QVERIFY(!W.StaticText1->text().isEmpty());
    QVERIFY(W.StaticText1->font().bold());
    QVERIFY(W.StaticText1->font().underline());
    QCOMPARE(W.StaticText1->font().pixelSize(), 13);
    QCOMPARE(W.StaticText1->palette().color(QPalette::WindowText), QColor(Qt::blue));
    QCOMPARE(W.StaticText1->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(W.StaticText1->alignment(), Qt::AlignCenter);
    QVERIFY(F.show());
    // The outer size as designed, once the window system has told the frame, and taller by the bars; the form
    // lies between them, across the window's width.
    QTRY_COMPARE(W.frameGeometry().size(), QSize(870, 640 + W.barsHeight()));
    QCOMPARE(W.Client->geometry(), QRect(0, W.MenuBar->height(), W.width(), W.height() - W.barsHeight()));
    QCOMPARE(W.StatusBar->geometry().top(), W.Client->geometry().bottom() + 1);
    for (const QSize Size : {QSize(854, 601), QSize(1000, 700), QSize(500, 300)}) {
        W.resize(Size + QSize(0, W.barsHeight()));
        QCOMPARE(W.StaticText1->geometry(), QRect(0, Size.height() - 20, Size.width(), 20));
        QCOMPARE(W.RunBtn->geometry(), QRect(608, 504, 75, 25));
    }
}

void MainWindowTest::helpText() {
    const QStringList Expected = {
        "This is a program to allow some manipulation and ",
        "study of simulated 4-bar mechanical linkages.",
        "",
        "Button fucntions are self explanatory.   Left click and ",
        "drag to move any connection point.  Right click any ",
        "connecton to set its color or \"trace\" option.  ",
        "",
        "Several sample linkage files are included (use ",
        "the\"Load\" button to try them).  ",
        "",
        "Rods will currently \"stretch\": rather than halt or reverse",
        "when bind points are encounterd..",
        "",
        "Future versions may add more sophisticated linkage ",
        "types, movement type options, and options for ",
        "handling \"lock-up' situations.",
        "",
        "In the initial default \"windshield wiper\" linkage only ",
        "three bars are shown.  The fourth bar is an implied ",
        "connection between the to two fixed base connection ",
        "points , ",
    };
    TForms F;
    QCOMPARE(F.Form1.Memo1->toPlainText().split('\n'), Expected);
    QCOMPARE(F.Form1.Memo1->document()->blockCount(), 21);
}

void MainWindowTest::speedbarAndTabOrder() {
    TForms F;
    QSlider* S = F.Form1.Speedbar;
    QCOMPARE(S->orientation(), Qt::Horizontal);
    QCOMPARE(S->minimum(), -100);
    QCOMPARE(S->maximum(), 100);
    QCOMPARE(S->value(), 80);
    QCOMPARE(S->singleStep(), 3);
    QCOMPARE(S->pageStep(), 2);
    QCOMPARE(S->tickPosition(), QSlider::TicksBelow);
    QCOMPARE(S->tickInterval(), 6);

    QVERIFY(F.show());
    QVERIFY(QTest::qWaitForWindowActive(&F.Form1));
    QCOMPARE(QApplication::focusWidget(), F.Form1.BuildTestBtn);
    const QWidget* Order[] = {F.Form1.BuildTestBtn, F.Form1.RunBtn,  F.Form1.Speedbar,    F.Form1.Memo1,
                              F.Form1.Savebtn,      F.Form1.LoadBtn, F.Form1.BuildTestBtn};
    for (size_t i = 1; i < std::size(Order); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), Order[i]);
    }
    QCOMPARE(F.Form1.StaticText1->focusPolicy(), Qt::NoFocus);

    // Up and page up lower the position, down and page down raise it; left and right as drawn.
    S->setFocus();
    const std::pair<Qt::Key, int> Keys[] = {{Qt::Key_Up, 77},       {Qt::Key_PageUp, 75}, {Qt::Key_Down, 78},
                                            {Qt::Key_PageDown, 80}, {Qt::Key_Left, 77},   {Qt::Key_Right, 80}};
    for (const auto& [Key, Value] : Keys) {
        QTest::keyClick(S, Key);
        QCOMPARE(S->value(), Value);
    }
}

void MainWindowTest::startupBuildsOnceOnFirstActivation() {
    TForms F;
    QVERIFY(!F.Form1.Linkage);
    QVERIFY(F.show());
    QVERIFY(F.Form1.activated());
    QVERIFY(F.Form1.Linkage);
    QCOMPARE(F.Form1.LinkageView->linkage(), F.Form1.Linkage.get());
    const TLinkage* First = F.Form1.Linkage.get();
    QCOMPARE(First->Rods.size(), size_t(3));
    // The view that shows it lies over the template, and its drawing fills the template's area.
    QCOMPARE(F.Form1.LinkageView->geometry(), QRect(384, 16, 457, 457));
    QCOMPARE(F.Form1.LinkageView->viewState().Width, 457);
    QCOMPARE(F.Form1.LinkageView->viewState().Height, 457);
    QVERIFY(First->ConnectDlg != nullptr);

    // An edit, then the window loses and regains activation (another window, a dialog closing).
    First->FindConnection("Sw3")->Position = {260, 290};
    QWidget Other;
    Other.show();
    Other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&Other));
    F.Form1.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&F.Form1));
    QEvent Activate(QEvent::WindowActivate);
    QApplication::sendEvent(&F.Form1, &Activate);
    QCOMPARE(F.Form1.Linkage.get(), First);
    QVERIFY(near3(positionOf(*First, "Sw3").X, 260));

    // The first frame already shows the linkage.
    QTRY_VERIFY(F.Form1.LinkageView->paintCount() > 0);
    const QImage Shot = F.Form1.LinkageView->grab().toImage();
    QCOMPARE(QColor(Shot.pixel(100, 350)), QColor(0x80, 0, 0));  // inside the maroon square of Sw1
}

void MainWindowTest::buildReplacesEditedLinkage() {
    TForm1& W = window();
    TLinkage& L = *W.Linkage;
    L.Rods.pop_back();
    const TConnection* const OldSw2 = L.FindConnection("Sw2");
    QTest::mouseClick(W.BuildTestBtn, Qt::LeftButton);
    // The linkage stays and takes new content; only the undo history keeps the replaced content, which
    // an undo brings back as it was.
    QCOMPARE(W.Linkage.get(), &L);
    QVERIFY(L.FindConnection("Sw2") != OldSw2);
    QCOMPARE(W.UndoStack->count(), 1);
    W.UndoEdit();
    QCOMPARE(L.Rods.size(), size_t(2));
    QCOMPARE(L.FindConnection("Sw2"), OldSw2);
    W.RedoEdit();
    W.UndoStack->clear();
    QCOMPARE(W.Linkage->Rods.size(), size_t(3));
    QCOMPARE(W.LinkageView->linkage(), W.Linkage.get());
    QVERIFY(W.Linkage->FindConnection("Sw2")->Trace.empty());
}

void MainWindowTest::fileDialogsAsDesigned() {
    TForm1& W = window();
    const QString Folder = QDir(QCoreApplication::applicationDirPath()).canonicalPath();
    struct Dialog {
        QFileDialog* D;
        const char* Title;
        QFileDialog::AcceptMode Mode;
    };
    for (const Dialog& E : {Dialog{W.OpenDialog1, "Select linkage definition file to load", QFileDialog::AcceptOpen},
                            Dialog{W.SaveDialog1, "Save linkage definition as...", QFileDialog::AcceptSave}}) {
        QCOMPARE(E.D->windowTitle(), QString(E.Title));
        QCOMPARE(E.D->acceptMode(), E.Mode);
        QCOMPARE(E.D->defaultSuffix(), QString("stm"));
        // The list the user picks from shows the filter texts as written, double blank included.
        auto* Types = E.D->findChild<QComboBox*>("fileTypeCombo");
        QVERIFY(Types);
        QCOMPARE(Types->count(), 2);
        QCOMPARE(Types->itemText(0), QString("Linkage definition  (*.stm)"));
        QCOMPARE(Types->itemText(1), QString("All files (*.*)"));
        // "All files" shows every file, names without a dot included.
        QCOMPARE(E.D->nameFilters().value(1), QString("All files (*)"));
        QCOMPARE(QDir(E.D->directory()).canonicalPath(), Folder);
        QVERIFY(E.D->testOption(QFileDialog::DontUseNativeDialog));
    }
    QVERIFY(W.SaveDialog1->testOption(QFileDialog::DontConfirmOverwrite));
    QCOMPARE(W.OpenDialog1->fileMode(), QFileDialog::AnyFile);
}

void MainWindowTest::fileDialogsTypeFilesByName() {
    TForm1& W = window();
    // Every file dialog of the program: load, save and the exports.
    QStringList Dialogs;
    for (QFileDialog* D : W.findChildren<QFileDialog*>()) {
        Dialogs << D->objectName();
        QCOMPARE(D->iconProvider(), FileTypesByName());
    }
    Dialogs.sort();
    QCOMPARE(Dialogs, QStringList({"ExportPathsDialog", "ExportPictureDialog", "OpenDialog1", "SaveDialog1"}));

    // Where the desktop has an icon theme, Qt's own provider reads each listed file to type it; for the
    // superuser, as CI runs, reading /proc/kmsg waits for the kernel's next message, for good. The load
    // dialog on /proc must list and draw it, go on for a second and still answer.
    const QString Theme = QIcon::themeName();
    QIcon::setThemeName("hicolor");
    W.OpenDialog1->setDirectory("/proc");
    W.OpenDialog1->setViewMode(QFileDialog::Detail);  // the type of every file shows too
    TWatchdog Dog(10, "the load dialog on /proc stopped answering");
    bool Answered = false;
    whenModal<QFileDialog>([&](QFileDialog* D) {
        const auto Close = qScopeGuard([D] { D->reject(); });
        auto* Model = D->findChild<QFileSystemModel*>();
        QVERIFY(Model);
        QTRY_VERIFY(Model->rowCount(Model->index("/proc")) > 3);
        D->grab();
        QTest::qWait(1000);
        D->grab();
        Answered = true;
    });
    QTest::mouseClick(W.LoadBtn, Qt::LeftButton);
    QIcon::setThemeName(Theme);
    QVERIFY(Answered);
}

void MainWindowTest::saveAndLoadThroughRealDialogs() {
    TForm1& W = window();
    QTemporaryDir Dir;
    W.Linkage->FindConnection("Sw3")->Color = clFuchsia;

    // Typed without extension: the dialog adds ".stm".
    QFileDialog* Asked = nullptr;
    whenModal<QFileDialog>([&](QFileDialog* D) {
        Asked = D;
        D->setDirectory(Dir.path());
        typeFileName(D, "saved");
    });
    QTest::mouseClick(W.Savebtn, Qt::LeftButton);
    QCOMPARE(Asked, W.SaveDialog1);
    const QString Saved = Dir.filePath("saved.stm");
    QCOMPARE(W.FileName, Saved);
    QVERIFY(QFile::exists(Saved));

    // Saving again over it asks nothing.
    bool Prompted = false;
    whenModal<QFileDialog>([&](QFileDialog* D) {
        whenModal<QMessageBox>([&](QMessageBox* Box) {
            Prompted = true;
            Box->accept();
        });
        typeFileName(D, Saved);
    });
    QTest::mouseClick(W.Savebtn, Qt::LeftButton);
    QVERIFY(!Prompted);
    QCOMPARE(W.FileName, Saved);

    QTest::mouseClick(W.BuildTestBtn, Qt::LeftButton);
    QCOMPARE(W.Linkage->FindConnection("Sw3")->Color, clBlue);
    const long long Painted = W.LinkageView->paintCount();
    whenModal<QFileDialog>([&](QFileDialog* D) {
        Asked = D;
        typeFileName(D, Saved);
    });
    QTest::mouseClick(W.LoadBtn, Qt::LeftButton);
    QCOMPARE(Asked, W.OpenDialog1);
    QCOMPARE(W.FileName, Saved);
    QCOMPARE(W.Linkage->FindConnection("Sw3")->Color, clFuchsia);
    QTRY_VERIFY(W.LinkageView->paintCount() > Painted);
}

void MainWindowTest::cancelChangesNothing() {
    TForm1& W = window();
    W.FileName = "before.stm";
    const TLinkage* Shown = W.Linkage.get();
    W.Linkage->FindConnection("Sw3")->Position = {251, 301};
    for (QPushButton* Button : {W.Savebtn, W.LoadBtn}) {
        whenModal<QFileDialog>([](QFileDialog* D) { D->reject(); });
        QTest::mouseClick(Button, Qt::LeftButton);
        QCOMPARE(W.FileName, QString("before.stm"));
        QCOMPARE(W.Linkage.get(), Shown);
        QVERIFY(near3(positionOf(*Shown, "Sw3").X, 251));
    }
}

void MainWindowTest::fileErrorsReachMessageBox_data() {
    QTest::addColumn<QByteArray>("Content");  // empty: the file does not exist
    QTest::addColumn<QString>("Message");     // %1: the path
    QTest::newRow("missing file") << QByteArray() << QString("Cannot open file \"%1\".");
    QTest::newRow("header V4") << QByteArray("\x02\x00\x00\x00V4", 6)
                               << QString("\"%1\" is not a linkage definition file");
    QTest::newRow("empty header") << QByteArray("\x00\x00\x00\x00", 4)
                                  << QString("\"%1\" is not a linkage definition file");
    QTest::newRow("ends early") << QByteArray("\x02\x00\x00\x00V1\x05", 7) << QString("Stream read error");
}

void MainWindowTest::fileErrorsReachMessageBox() {
    QFETCH(QByteArray, Content);
    QFETCH(QString, Message);
    TForm1& W = window();
    QTemporaryDir Dir;
    const QString Path = Dir.filePath("in.stm");
    if (!Content.isEmpty()) writeBytes(Path, Content);
    W.ExecFileDialog = [&](QFileDialog&) { return std::optional<QString>(Path); };
    QString Shown;
    whenModal<QMessageBox>([&](QMessageBox* Box) {
        Shown = Box->text();
        Box->accept();
    });
    QTest::mouseClick(W.LoadBtn, Qt::LeftButton);
    QVERIFY2(Shown.startsWith(Message.contains("%1") ? Message.arg(Path) : Message), qPrintable(Shown));
    // Loading is all or nothing: the linkage shown is still the default one.
    QCOMPARE(W.Linkage->Rods.size(), size_t(3));
    QCOMPARE(W.Linkage->Connections.Count(), 5);
    // The program goes on: the next click works.
    QTest::mouseClick(W.BuildTestBtn, Qt::LeftButton);
    QCOMPARE(W.Linkage->Rods.size(), size_t(3));
}

void MainWindowTest::saveErrorReachesMessageBox() {
    TForm1& W = window();
    QTemporaryDir Dir;
    const QString Path = QDir(Dir.path()).absoluteFilePath("no such folder/out.stm");
    W.ExecFileDialog = [&](QFileDialog&) { return std::optional<QString>(Path); };
    QString Shown;
    whenModal<QMessageBox>([&](QMessageBox* Box) {
        Shown = Box->text();
        Box->accept();
    });
    QTest::mouseClick(W.Savebtn, Qt::LeftButton);
    QCOMPARE(W.FileName, Path);
    QVERIFY2(Shown.startsWith(QString("Cannot create file \"%1\".").arg(Path)), qPrintable(Shown));
}

void MainWindowTest::creditLineOpensHomepage() {
    UrlCatcher Catcher;
    QDesktopServices::setUrlHandler("https", &Catcher, "open");
    QDesktopServices::setUrlHandler("http", &Catcher, "open");
    TForms F;
    QVERIFY(F.show());
    QTest::mouseClick(F.Form1.StaticText1, Qt::LeftButton);
    QCOMPARE(Catcher.Urls.size(), 1);
    QCOMPARE(Catcher.Urls.first(), QUrl(MORVANE_HOMEPAGE));
    QDesktopServices::unsetUrlHandler("https");
    QDesktopServices::unsetUrlHandler("http");
}

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
