// Shared by the window tests: the forms made as the program makes them, and answers to modal
// dialogs given from inside their event loops.
#pragma once

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include "app/LinkageView.h"
#include "app/U_ConnectDlg.h"
#include "app/U_Morvane3.h"

/// The main form and its hidden connection dialog, as the program's start creates them.
struct TForms {
    TForms() {
        ConnectDlg = new TConnectDlg(&Form1);
        Form1.SetConnectDlg(ConnectDlg);
    }
    /// Shows the main form as the program does and waits until it is exposed.
    bool show() {
        Form1.show();
        return QTest::qWaitForWindowExposed(&Form1);
    }
    TForm1 Form1;
    TConnectDlg* ConnectDlg;
};

/// Parent of the answers still waiting for their dialog.
inline QObject& modalAnswers();
/// Drops the answers whose dialog never came, so that they cannot answer another test's dialog.
inline void dropModalAnswers();

/// The window tests' fixture: before each test function the forms are made as the program makes them and the
/// main window is shown (init); after it they go, and so do the answers whose dialog never came (cleanup). The
/// test functions named at construction get no forms from the fixture: they make their own (to see them
/// before they show, or several) or need none, and another window would take the focus they watch.
class TWindowTest : public QObject {
    Q_OBJECT
public:
    explicit TWindowTest(std::initializer_list<const char*> NoForms = {}) : NoForms_(NoForms) {}

protected:
    /// The forms and the main window the fixture made for the test running.
    TForms& forms() { return *Forms_; }
    TForm1& window() { return Forms_->Form1; }
    TConnectDlg* connectDlg() { return Forms_->ConnectDlg; }

private slots:
    void init() {
        for (const char* Name : NoForms_)
            if (std::strcmp(Name, QTest::currentTestFunction()) == 0) return;
        Forms_ = std::make_unique<TForms>();
        QVERIFY(Forms_->show());
    }
    void cleanup() {
        Forms_.reset();
        dropModalAnswers();
    }

private:
    std::vector<const char*> NoForms_;
    std::unique_ptr<TForms> Forms_;
};

inline QObject& modalAnswers() {
    static QObject Answers;
    return Answers;
}

inline void dropModalAnswers() { qDeleteAll(modalAnswers().children()); }

/// Once a modal widget of type W is on top, runs Answer on it (from inside its event loop).
template <class W>
void whenModal(std::function<void(W*)> Answer) {
    auto* Poll = new QTimer(&modalAnswers());
    Poll->setInterval(2);
    QObject::connect(Poll, &QTimer::timeout, [Poll, Answer] {
        if (auto* Widget = qobject_cast<W*>(QApplication::activeModalWidget())) {
            Poll->stop();
            Poll->deleteLater();
            Answer(Widget);
        }
    });
    Poll->start();
}

/// Posts Work to run at the next round of event processing, as a user's input would arrive.
inline void post(std::function<void()> Work) { QTimer::singleShot(0, qApp, std::move(Work)); }

/// Clicks Button at the next round of event processing.
inline void postClick(QPushButton* Button) {
    post([Button] { QTest::mouseClick(Button, Qt::LeftButton); });
}

inline TFloatPoint positionOf(const TLinkage& Linkage, const char* Name) {
    const TConnection* C = Linkage.FindConnection(Name);
    return C ? C->Position : TFloatPoint{-1e9L, -1e9L};
}

/// Rounds to thousandths, the precision the figures below are given in.
inline bool near3(extended A, extended B) { return std::abs(static_cast<double>(A - B)) < 0.0005; }

/// The bytes of the file at Path; empty when it cannot be read.
inline QByteArray fileBytes(const QString& Path) {
    QFile F(Path);
    return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
}

/// The linkage's definition file's bytes, as a save writes them: its joints, rods and motion setting.
inline QByteArray savedBytes(const TLinkage& Linkage) {
    QTemporaryDir Dir;
    const QString Path = Dir.filePath("saved.stm");
    Linkage.SaveToFile(QFile::encodeName(Path).toStdString());
    return fileBytes(Path);
}

inline void writeBytes(const QString& Path, const QByteArray& Bytes) {
    QFile F(Path);
    QVERIFY(F.open(QIODevice::WriteOnly));
    F.write(Bytes);
}
