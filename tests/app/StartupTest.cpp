// The program's command line: Morvane3 [FILE], --help, --version and usage errors. The program itself
// answers the option checks; a file argument is checked through the program's own start-up, run in a
// child process of this test.
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>

#include "AppFixture.h"
#include "app/Startup.h"

namespace {
// Marks a second start of this same test executable. fileArgumentIsLoaded puts it first, with the
// file after it, and main looks for it before anything else.
const char* const kChildFlag = "--start-with-file-child";

// Status is the exit code, or -1 when the process did not start, did not finish in time or
// crashed, so such a run never equals an expected 0 or 2.
struct Run {
    int Status;
    QString Out, Err;
};

// Blocks until the process ends. The child inherits this environment, except that Qt's offscreen
// platform is forced, so its windows need no display.
Run run(const QString& Program, const QStringList& Arguments) {
    QProcess P;
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    Env.insert("QT_QPA_PLATFORM", "offscreen");
    P.setProcessEnvironment(Env);
    P.start(Program, Arguments);
    // False both for a program that failed to start and for one still running after 60 seconds; in
    // the second case the QProcess destructor kills it on return.
    if (!P.waitForFinished(60000)) return {-1, {}, {}};
    // exitCode means something only after a normal exit, so a crash is mapped to -1.
    return {P.exitStatus() == QProcess::NormalExit ? P.exitCode() : -1,
            QString::fromLocal8Bit(P.readAllStandardOutput()), QString::fromLocal8Bit(P.readAllStandardError())};
}

QString program() { return QString(MORVANE_APP_DIR) + "/Morvane3"; }

/// The child: the program's start-up with the file argument; once the form shows the file, prints its
/// name and joint count, then closes the window.
int child(int argc, char** argv) {
    // The callback only sets up a timer, since the file may not be loaded yet when it runs. If the
    // form never gets a file name and a linkage, the window stays open and the time limit in run
    // ends the child. The timer belongs to the form and is destroyed with it.
    return MorvaneMain(argc, argv, [](TForm1& Form1) {
        auto* Poll = new QTimer(&Form1);
        QObject::connect(Poll, &QTimer::timeout, &Form1, [&Form1, Poll] {
            if (Form1.FileName.isEmpty() || !Form1.Linkage) return;
            // Stopped first so that no later tick prints a second line; the parent compares the
            // whole output.
            Poll->stop();
            std::printf("%s %d\n", qPrintable(Form1.FileName), Form1.Linkage->Connections.Count());
            // Standard output is a pipe here and therefore buffered, so the line is pushed out
            // before the window closes.
            std::fflush(stdout);
            Form1.close();
        });
        Poll->start(5);
    });
}
}  // namespace

class StartupTest : public QObject {
    Q_OBJECT
private slots:
    void optionsAnswerAndExit_data();
    void optionsAnswerAndExit();
    void fileArgumentIsLoaded();
};

// Each row gives the arguments, the exact exit status and a piece of text to be found in each
// stream. Rows may repeat the arguments to look for another piece of the same output.
void StartupTest::optionsAnswerAndExit_data() {
    QTest::addColumn<QStringList>("Arguments");
    QTest::addColumn<int>("Status");
    QTest::addColumn<QString>("Out");
    QTest::addColumn<QString>("Err");
    QTest::newRow("help") << QStringList{"--help"} << 0 << "[FILE]"
                          << "";
    QTest::newRow("version") << QStringList{"--version"} << 0 << "Morvane3 3.0"
                             << "";
    QTest::newRow("unknown option") << QStringList{"--frobnicate"} << 2 << ""
                                    << "Unknown option 'frobnicate'";
    QTest::newRow("two files") << QStringList{"a.stm", "b.stm"} << 2 << ""
                               << "one file at most";
    // The help names the program, also on a usage error; Qt's --help-all answers as --help does.
    QTest::newRow("help names the program") << QStringList{"--help"} << 0 << "Usage: Morvane3 [options] [FILE]"
                                            << "";
    QTest::newRow("help-all") << QStringList{"--help-all"} << 0 << "Usage: Morvane3 [options] [FILE]"
                              << "";
    QTest::newRow("help-all names Qt's options") << QStringList{"--help-all"} << 0 << "-platform NAME"
                                                 << "";
    QTest::newRow("usage error names the program") << QStringList{"--frobnicate"} << 2 << ""
                                                   << "Usage: Morvane3 [options] [FILE]";
}

// The status must match exactly, but the texts only have to occur somewhere, so wording around
// them can change. On a mismatch the whole stream is shown.
void StartupTest::optionsAnswerAndExit() {
    QFETCH(QStringList, Arguments);
    QFETCH(int, Status);
    QFETCH(QString, Out);
    QFETCH(QString, Err);
    const Run R = run(program(), Arguments);
    QCOMPARE(R.Status, Status);
    QVERIFY2(R.Out.contains(Out), qPrintable(R.Out));
    QVERIFY2(R.Err.contains(Err), qPrintable(R.Err));
}

// The expected joint count comes from loading the same sample in this process, so editing the
// sample needs no change here. The name must come back just as it was passed, followed by a space
// and the count.
void StartupTest::fileArgumentIsLoaded() {
    const QString Sample = QString(MORVANE_APP_DIR) + "/ClosingChain.stm";
    TLinkage Expected;
    QVERIFY(Expected.LoadFromFile(Sample.toStdString()));
    const Run R = run(QCoreApplication::applicationFilePath(), {kChildFlag, Sample});
    QCOMPARE(R.Status, 0);
    QCOMPARE(R.Out.trimmed(), QString("%1 %2").arg(Sample).arg(Expected.Connections.Count()));
}

int main(int argc, char** argv) {
    // Checked before the QApplication below is made, so the child enters MorvaneMain with no
    // application object from this function.
    if (argc > 1 && std::strcmp(argv[1], kChildFlag) == 0) {
        // Drops the flag while keeping the program name in front: {test, flag, file} with a count
        // of 3 becomes {test, file} with a count of 2.
        argv[1] = argv[0];
        int ChildArgc = argc - 1;
        return child(ChildArgc, argv + 1);
    }
    QApplication App(argc, argv);
    StartupTest Test;
    return QTest::qExec(&Test, argc, argv);
}
#include "StartupTest.moc"
