// A run of the program leaves no settings file: the window, the file dialogs, the connection dialog and
// the colour chooser are all used in a child process whose configuration folder starts empty.
#include <QColorDialog>
#include <QCoreApplication>
#include <QDirIterator>
#include <QFileDialog>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>

#include "app/Startup.h"
#include "tests/app/AppFixture.h"

namespace {
// The child: the real start, then every dialog that might keep settings, then the window closes.
int runChild(char** argv) {
    // The program sees its own name alone: "--child" is the test's, not a command line it takes.
    int argc = 1;
    return MorvaneMain(argc, argv, [](TForm1& Form) {
        post([&Form] {
            for (QFileDialog* Dialog : {Form.OpenDialog1, Form.SaveDialog1}) {
                whenModal<QFileDialog>([](QFileDialog* D) {
                    D->setDirectory(QDir::tempPath());  // a folder visited, which Qt would remember
                    D->reject();
                });
                Form.ExecFileDialog(*Dialog);
            }
            whenModal<TConnectDlg>([](TConnectDlg* D) {
                whenModal<QColorDialog>([](QColorDialog* C) {
                    QColorDialog::setCustomColor(0, QColor(1, 2, 3));  // a custom colour, which Qt would keep
                    C->setCurrentColor(QColor(1, 2, 3));
                    C->accept();
                });
                D->DlgColorClick();
                D->accept();
            });
            Form.ConnectDlg->ShowModal();
            Form.close();
        });
    });
}

QStringList entriesUnder(const QString& Folder) {
    QStringList Found;
    QDirIterator It(Folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (It.hasNext()) Found << It.next();
    return Found;
}
}  // namespace

class NoSettingsTest : public QObject {
    Q_OBJECT
private slots:
    void runLeavesNoSettingsFile();
};

void NoSettingsTest::runLeavesNoSettingsFile() {
    QTemporaryDir Config, Temp, Runtime;
    QVERIFY(Config.isValid() && Temp.isValid() && Runtime.isValid());
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    Env.insert("XDG_CONFIG_HOME", Config.path());
    Env.insert("TMPDIR", Temp.path());              // the run's own folder goes too
    Env.insert("XDG_RUNTIME_DIR", Runtime.path());  // else Qt would make one in TMPDIR
    Env.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess Child;
    Child.setProcessEnvironment(Env);
    Child.setProcessChannelMode(QProcess::ForwardedChannels);
    Child.start(QCoreApplication::applicationFilePath(), {"--child"});
    QVERIFY(Child.waitForFinished(60000));
    QCOMPARE(Child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(Child.exitCode(), 0);
    QCOMPARE(entriesUnder(Config.path()), QStringList());
    QCOMPARE(entriesUnder(Temp.path()), QStringList());
}

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--child") == 0) return runChild(argv);
    QCoreApplication App(argc, argv);
    NoSettingsTest Test;
    return QTest::qExec(&Test, argc, argv);
}

#include "NoSettingsTest.moc"
