#include "app/Startup.h"

#include <QApplication>
#include <QIcon>
#include <QSettings>
#include <QTemporaryDir>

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

int MorvaneMain(int& argc, char** argv, const std::function<void(TForm1&)>& OnCreated) {
    KeepNoSettings();
    QApplication App(argc, argv);
    QApplication::setApplicationName("Morvane3");
    QApplication::setWindowIcon(QIcon(":/morvane3/morvane3.svg"));
    QApplication::setDesktopFileName("morvane3");

    TForm1 Form1;
    // Created once, hidden, and shown modally at each right click on a joint.
    auto* ConnectDlg = new TConnectDlg(&Form1);
    Form1.SetConnectDlg(ConnectDlg);
    if (OnCreated) OnCreated(Form1);
    Form1.show();
    // Returns only when every handler has unwound, so the form outlives them all.
    return App.exec();
}
