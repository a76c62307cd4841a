#include "app/Startup.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QIcon>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

#include "app/U_ConnectDlg.h"
#include "app/U_Morvane3.h"

void KeepNoSettings() {
    // Qt's file and colour dialogs keep what they last showed (folders, custom colours) in the user's
    // settings. The program keeps no settings, so theirs go to a folder that lives only for the run.
    // A static: Qt's colour dialog writes its custom colours while the program's statics go, after
    // this folder was made and so before it goes.
    static QTemporaryDir RunOnly;
    if (!RunOnly.isValid()) return;
    for (const QSettings::Format Format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(Format, QSettings::UserScope, RunOnly.path());
}

#ifndef MORVANE_VERSION
#define MORVANE_VERSION "3.0"
#endif

namespace {
constexpr int kExitUsage = 2;
}  // namespace

int MorvaneMain(int& argc, char** argv, const std::function<void(TForm1&)>& OnCreated) {
    KeepNoSettings();
    // The command line first, so that --help and --version answer without a display.
    QStringList Arguments;
    for (int i = 0; i < argc; ++i) Arguments << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser Parser;
    Parser.setApplicationDescription("Morvane: planar mechanical linkages to drag, trace, run, save and load.");
    const QCommandLineOption Help = Parser.addHelpOption();
    const QCommandLineOption Version = Parser.addVersionOption();
    Parser.addPositionalArgument("FILE", "A linkage definition file (.stm) to load at start.", "[FILE]");
    // Set before the application object exists, they hold for it too.
    QCoreApplication::setApplicationName("Morvane3");
    QCoreApplication::setApplicationVersion(MORVANE_VERSION);
    // Qt's own options (-platform, -style, ...) are the application's to take; everything else is ours.
    QStringList Ours{Arguments.value(0)};
    for (int i = 1; i < Arguments.size(); ++i) {
        static const QStringList QtValued{"-platform",
                                          "-platformpluginpath",
                                          "-platformtheme",
                                          "-plugin",
                                          "-qwindowgeometry",
                                          "-qwindowtitle",
                                          "-qwindowicon",
                                          "-style",
                                          "-stylesheet",
                                          "-display",
                                          "-geometry",
                                          "-title",
                                          "-name"};
        if (QtValued.contains(Arguments[i])) {
            ++i;
            continue;
        }
        if (Arguments[i] == "-reverse" || Arguments[i] == "-session" || Arguments[i] == "-widgetcount") continue;
        Ours << Arguments[i];
    }
    // Without an application object yet, Qt's help text names no program: it is the one started.
    QString Program = QFileInfo(Arguments.value(0)).fileName();
    if (Program.isEmpty()) Program = "Morvane3";
    const auto HelpText = [&] { return Parser.helpText().replace("<executable_name>", Program); };
    if (!Parser.parse(Ours)) {
        std::fprintf(stderr, "Morvane3: %s\n\n%s", qPrintable(Parser.errorText()), qPrintable(HelpText()));
        return kExitUsage;
    }
    // Qt adds --help-all beside --help; it answers too, naming the options that go on to Qt.
    if (Parser.isSet(Help) || Parser.isSet("help-all")) {
        std::fputs(qPrintable(HelpText()), stdout);
        if (Parser.isSet("help-all"))
            std::fputs(
                "\nQt's own options go on to Qt, among them -platform NAME, -display NAME, -style NAME,\n"
                "-stylesheet FILE, -geometry WxH+X+Y, -title TITLE and -reverse.\n",
                stdout);
        return 0;
    }
    if (Parser.isSet(Version)) {
        std::printf("Morvane3 %s\n", MORVANE_VERSION);
        return 0;
    }
    const QStringList Files = Parser.positionalArguments();
    if (Files.size() > 1) {
        std::fprintf(stderr, "Morvane3: one file at most\n\n%s", qPrintable(HelpText()));
        return kExitUsage;
    }

    QApplication App(argc, argv);
    QApplication::setWindowIcon(QIcon(":/morvane3/morvane3.svg"));
    QApplication::setDesktopFileName("morvane3");

    TForm1 Form1;
    // Created once, hidden, and shown modally at each right click on a joint.
    auto* ConnectDlg = new TConnectDlg(&Form1);
    Form1.SetConnectDlg(ConnectDlg);
    if (OnCreated) OnCreated(Form1);
    Form1.show();
    // The default linkage is built by now; the file replaces it once the loop runs, so that a message
    // box about it opens over the shown window.
    if (!Files.isEmpty()) {
        const QString File = Files.first();
        QTimer::singleShot(0, &Form1, [&Form1, File] { Form1.LoadFile(File); });
    }
    // Returns only when every handler has unwound, so the form outlives them all.
    return App.exec();
}
