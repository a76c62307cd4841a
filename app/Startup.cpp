#include "app/Startup.h"

#include <QApplication>
#include <QIcon>

#include "app/U_ConnectDlg.h"
#include "app/U_Morvane3.h"

int MorvaneMain(int& argc, char** argv, const std::function<void(TForm1&)>& OnCreated) {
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
