// The view menu's exports: the items, their save dialogs, the files they write (the picture exactly as the
// view shows it, the traced paths as CSV) and their errors, with the dialogs answered as a user would.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QXmlStreamReader>

#include "AppFixture.h"
#include "app/Exports.h"
#include "motion/Motion.h"

// Plays the user's part against the main window: a test triggers a menu item, and the export runs
// to its end inside that call. The answers must therefore be in place first, either through
// ExecFileDialog, which stands in for running a file dialog and returns a path or nothing for
// Cancel, or through whenModal, which acts on the real box or dialog. The bytes on disk or in the
// pipe are then compared with what ViewPicture, TracedPathsCsv, SaveToFile or the joints' own
// traces give for the same linkage.
class ExportsTest : public TWindowTest {
    Q_OBJECT
private slots:
    void itemsAndDialogs();
    void pictureIsWhatTheViewShows();
    void tracedPathsAsCsv();
    void errorsAndCancelWriteNothing();
    void aPipeIsFedNotReplaced();
    void throughTheRealDialog();
};

namespace {
// Finds the item by its exact text, submenus included since findChildren is recursive. A missing
// item gives nullptr, which callers other than the checks in itemsAndDialogs dereference directly.
QAction* item(TForm1& W, const char* Text) {
    for (QAction* A : W.ViewMenu->findChildren<QAction*>())
        if (A->text() == Text) return A;
    return nullptr;
}

void runSteps(TForm1& W, int Steps) {
    for (int i = 0; i < Steps; ++i) StepMotion(*W.Linkage, 1);
    W.Linkage->Invalidate();
}
}  // namespace

void ExportsTest::itemsAndDialogs() {
    TForm1& W = window();
    QVERIFY(item(W, "Export picture..."));
    QVERIFY(item(W, "Export traced paths..."));
    QTemporaryDir Dir;
    // The folder is moved away from its start value, so the comparison below proves that the
    // export dialogs take theirs from SaveDialog1.
    W.SaveDialog1->setDirectory(Dir.path());  // where "Save as..." is now

    struct Expected {
        QAction* Item;
        const char* Title;
        QStringList Filters;
    };
    const Expected Cases[] = {
        {item(W, "Export picture..."),
         "Export picture",
         {"PNG picture (*.png)", "SVG picture, pixels (*.svg)", "SVG drawing, vector shapes (*.svg)",
          "DXF drawing (*.dxf)"}},
        {item(W, "Export traced paths..."), "Export traced paths", {"CSV table (*.csv)", "All files (*)"}},
    };
    for (const Expected& E : Cases) {
        QFileDialog* Asked = nullptr;
        QString Folder;
        // Answering with an empty optional cancels, so the dialog's settings can be looked at
        // without a file being written. Asked is read after the trigger returns, which needs the
        // dialog to outlive the call.
        W.ExecFileDialog = [&](QFileDialog& D) {
            Asked = &D;
            // Both sides are made canonical because the temporary folder may be reached through a
            // symbolic link.
            Folder = QDir(D.directory()).canonicalPath();
            return std::optional<QString>();
        };
        E.Item->trigger();
        QVERIFY(Asked);
        QCOMPARE(Folder, QDir(Dir.path()).canonicalPath());
        QCOMPARE(Asked->windowTitle(), QString(E.Title));
        QCOMPARE(Asked->acceptMode(), QFileDialog::AcceptSave);
        QCOMPARE(Asked->nameFilters(), E.Filters);
        QVERIFY(Asked->testOption(QFileDialog::DontUseNativeDialog));
        QVERIFY(!Asked->testOption(QFileDialog::DontConfirmOverwrite));
    }
    // A bare name takes the suffix of the picture form picked.
    auto* Picture = W.findChild<QFileDialog*>("ExportPictureDialog");
    QCOMPARE(Picture->defaultSuffix(), QString("png"));
    Picture->selectNameFilter("DXF drawing (*.dxf)");
    // Selecting a filter from code does not emit filterSelected, as a user's pick would, so the
    // signal is sent by hand to make the suffix follow.
    emit Picture->filterSelected("DXF drawing (*.dxf)");
    QCOMPARE(Picture->defaultSuffix(), QString("dxf"));
}

void ExportsTest::pictureIsWhatTheViewShows() {
    TForm1& W = window();
    runSteps(W, 90);
    QTemporaryDir Dir;
    struct Case {
        const char* Filter;
        const char* Name;
        TPictureFormat Format;
    };
    const Case Cases[] = {
        {"PNG picture (*.png)", "p.png", TPictureFormat::Png},
        {"SVG picture, pixels (*.svg)", "p.svg", TPictureFormat::PixelSvg},
        {"SVG drawing, vector shapes (*.svg)", "v.svg", TPictureFormat::VectorSvg},
        {"DXF drawing (*.dxf)", "d.dxf", TPictureFormat::Dxf},
    };
    for (const Case& C : Cases) {
        W.ExecFileDialog = [&](QFileDialog& D) {
            // Two forms share the .svg suffix, so the filter has to decide: p.svg must come out as
            // pixels and v.svg as vector shapes.
            D.selectNameFilter(C.Filter);
            return std::optional<QString>(Dir.filePath(C.Name));
        };
        item(W, "Export picture...")->trigger();
        // The linkage does not step between the export and this call, so the two must agree byte
        // for byte.
        QCOMPARE(fileBytes(Dir.filePath(C.Name)), ViewPicture(*W.Linkage, C.Format, W.LinkageView->viewState()));
    }
    // The PNG is the view's own pixels, traces and the frame in the pen the last repaint left included.
    QImage Shown = W.LinkageView->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QImage Exported = QImage(Dir.filePath("p.png")).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(Exported.size(), QSize(457, 457));
    QVERIFY(Exported == Shown);
    QCOMPARE(QColor(Exported.pixel(0, 0)), QColor(0, 0x80, 0));  // the rocker's green, not the first paint's black
    // The vector SVG has the frame in the same colour and Sw2's trace as polylines.
    QXmlStreamReader Xml(fileBytes(Dir.filePath("v.svg")));
    int Polylines = 0;
    QString FrameStroke;
    while (!Xml.atEnd()) {
        if (Xml.readNext() != QXmlStreamReader::StartElement) continue;
        if (Xml.name() == QLatin1String("polyline")) ++Polylines;
        // Keeps the stroke of the first rect that has one; later rects cannot overwrite it.
        if (Xml.name() == QLatin1String("rect") && FrameStroke.isEmpty())
            FrameStroke = Xml.attributes().value("stroke").toString();
    }
    // atEnd() also turns true on a parse error, so without this check a broken file could pass as
    // a short one.
    QVERIFY(!Xml.hasError());
    QCOMPARE(Polylines, 2);  // drawn by R0 and R1, which both name Sw2
    QCOMPARE(FrameStroke, QString("#008000"));
    QVERIFY(fileBytes(Dir.filePath("d.dxf")).contains("Path Sw2"));
}

void ExportsTest::tracedPathsAsCsv() {
    TForm1& W = window();
    // Set before the steps, so that Sw5 gathers a trace during them and the file has a second
    // joint to list after Sw2.
    W.Linkage->FindConnection("Sw5")->Kind = 2;
    runSteps(W, 30);
    QTemporaryDir Dir;
    W.ExecFileDialog = [&](QFileDialog&) { return std::optional<QString>(Dir.filePath("paths.csv")); };
    item(W, "Export traced paths...")->trigger();
    // Lines end in CR LF, so splitting at the line feed leaves "\r" on each row and one empty
    // element after the last, which Expected repeats.
    const QList<QByteArray> Lines = fileBytes(Dir.filePath("paths.csv")).split('\n');
    QCOMPARE(Lines.first(), QByteArray("joint,index,x,y\r"));
    QByteArrayList Expected{"joint,index,x,y\r"};
    for (const char* Name : {"Sw2", "Sw5"}) {
        const std::vector<TPoint>& Trace = W.Linkage->FindConnection(Name)->Trace;
        // Guards against an empty trace, for which the comparison would prove nothing.
        QVERIFY(Trace.size() > 10);
        // The index starts again at 0 for each joint.
        for (size_t K = 0; K < Trace.size(); ++K)
            Expected << QByteArray(Name) + ',' + QByteArray::number(qulonglong(K)) + ',' +
                            QByteArray::number(Trace[K].X) + ',' + QByteArray::number(Trace[K].Y) + '\r';
    }
    Expected << "";
    QCOMPARE(Lines, Expected);
}

void ExportsTest::errorsAndCancelWriteNothing() {
    TForm1& W = window();
    QTemporaryDir Dir;
    // Into a folder that does not exist: the message box says why, and no file appears.
    for (const char* Item : {"Export picture...", "Export traced paths..."}) {
        const QString Path = Dir.filePath("none/out.png");
        W.ExecFileDialog = [&](QFileDialog&) { return std::optional<QString>(Path); };
        QString Shown;
        // Has to be set before the trigger, which does not return until the box is closed. If no
        // box appears, Shown stays empty and the check below fails.
        whenModal<QMessageBox>([&](QMessageBox* Box) {
            Shown = Box->text();
            Box->accept();
        });
        item(W, Item)->trigger();
        QVERIFY2(Shown.startsWith("Cannot create file"), qPrintable(Shown));
        QCOMPARE(QDir(Dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }
    // Cancelled: nothing happens.
    W.ExecFileDialog = [](QFileDialog&) { return std::optional<QString>(); };
    item(W, "Export picture...")->trigger();
    item(W, "Export traced paths...")->trigger();
    QCOMPARE(QDir(Dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

// Saving by writing a new file and renaming it over the target would turn the pipe into a plain
// file, so the file type is checked after the failed attempt and after the successful one.
void ExportsTest::aPipeIsFedNotReplaced() {
    TForm1& W = window();
    runSteps(W, 20);
    QTemporaryDir Dir;
    const QString Fifo = Dir.filePath("out");
    QVERIFY(::mkfifo(QFile::encodeName(Fifo).constData(), 0644) == 0);
    auto isFifo = [&] {
        struct stat St {};
        return ::lstat(QFile::encodeName(Fifo).constData(), &St) == 0 && S_ISFIFO(St.st_mode);
    };
    W.ExecFileDialog = [&](QFileDialog&) { return std::optional<QString>(Fifo); };
    W.Linkage->SaveToFile(QFile::encodeName(Dir.filePath("saved.stm")).toStdString());
    struct Case {
        const char* What;
        std::function<void()> Do;
        QByteArray Bytes;
    };
    // The expected bytes are computed here, while the table is built; the actions run later, from
    // Do.
    const Case Cases[] = {
        {"Save as...", [&] { W.SavebtnClick(); }, fileBytes(Dir.filePath("saved.stm"))},
        {"Export picture...", [&] { item(W, "Export picture...")->trigger(); },
         ViewPicture(*W.Linkage, TPictureFormat::Png, W.LinkageView->viewState())},
        {"Export traced paths...", [&] { item(W, "Export traced paths...")->trigger(); }, TracedPathsCsv(*W.Linkage)},
    };
    for (const Case& C : Cases) {
        // Nobody reads: the message box says so at once (the window does not wait), and the pipe stays.
        QString Shown;
        whenModal<QMessageBox>([&](QMessageBox* Box) {
            Shown = Box->text();
            Box->accept();
        });
        C.Do();
        QCOMPARE(Shown, "Cannot create file \"" + Fifo + "\". No process is reading the pipe");
        QVERIFY2(isFifo(), C.What);
        dropModalAnswers();

        // A reader gets the file.
        const int Reader = ::open(QFile::encodeName(Fifo).constData(), O_RDONLY | O_NONBLOCK);
        // With O_NONBLOCK the read end opens at once although nobody is writing yet.
        QVERIFY(Reader >= 0);
        // Writer and reader share this thread, and reading starts after Do returns, so the pipe
        // must hold the whole output. The call returns the capacity really set, or -1 on failure,
        // which fails the check too.
        QVERIFY(::fcntl(Reader, F_SETPIPE_SZ, 1 << 20) >= C.Bytes.size());
        C.Do();
        // One spare byte exposes surplus output: with 1000 bytes expected, a longer file would
        // read as 1001 and fail the count.
        QByteArray Got(C.Bytes.size() + 1, '\0');
        const ssize_t N = ::read(Reader, Got.data(), static_cast<size_t>(Got.size()));
        ::close(Reader);
        QVERIFY2(N == C.Bytes.size(), C.What);
        Got.resize(N);
        QCOMPARE(Got, C.Bytes);
        QVERIFY2(isFifo(), C.What);
    }
}

void ExportsTest::throughTheRealDialog() {
    TForm1& W = window();
    QTemporaryDir Dir;
    W.SaveDialog1->setDirectory(Dir.path());
    // A bare name typed in the dialog opened at the "Save as..." folder: the PNG filter adds ".png".
    whenModal<QFileDialog>([&](QFileDialog* D) {
        // ExecFileDialog is left alone here, so the dialog really runs. The line edit can be found
        // by this name because Qt's own dialog is used, not the native one.
        auto* Edit = D->findChild<QLineEdit*>("fileNameEdit");
        QVERIFY(Edit);
        Edit->setText("shot");
        QTest::keyClick(Edit, Qt::Key_Return);
    });
    item(W, "Export picture...")->trigger();
    QCOMPARE(fileBytes(Dir.filePath("shot.png")),
             ViewPicture(*W.Linkage, TPictureFormat::Png, W.LinkageView->viewState()));
}

// The class with Q_OBJECT is declared in this .cpp, so its moc output is included here, after the
// full declaration.
QTEST_MAIN(ExportsTest)
#include "ExportsTest.moc"
