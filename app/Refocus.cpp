// Keyboard focus after a modal window closes. A desktop's window manager gives the focus back to the
// window below a dialog that closes; without one (a bare X server, a kiosk session) the focus goes to
// the screen's root, and the window takes no key until it is clicked. So, when one of the program's
// modal windows hides and the focus leaves the program, the window the user returns to takes it: the
// modal window still open below (the connection dialog under its colour chooser), else the form.
#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include "app/U_Morvane3.h"

namespace {
class TRefocus final : public QObject {
public:
    explicit TRefocus(TForm1& Form) : QObject(&Form), Form_(Form) {
        qApp->installEventFilter(this);
        connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* Now) {
            if (Now) {
                Pending_ = false;
                return;
            }
            if (Pending_) giveBack();
        });
    }
    ~TRefocus() override {
        if (qApp) qApp->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Event->type() == QEvent::Hide && Watched->isWidgetType()) {
            auto* Widget = static_cast<QWidget*>(Watched);
            if (Widget->isWindow() && Widget->isModal() && Widget->window() != &Form_) {
                Pending_ = true;
                // The focus may have left already, before the hide reached this filter.
                if (!QGuiApplication::focusWindow() || QGuiApplication::focusWindow() == Widget->windowHandle())
                    QMetaObject::invokeMethod(
                        this,
                        [this] {
                            if (Pending_ && !QGuiApplication::focusWindow()) giveBack();
                        },
                        Qt::QueuedConnection);
            }
        }
        return QObject::eventFilter(Watched, Event);
    }

private:
    void giveBack() {
        Pending_ = false;
        QWidget* Target = QApplication::activeModalWidget();
        if (!Target) Target = &Form_;
        if (Target->isVisible()) Target->activateWindow();
    }
    TForm1& Form_;
    bool Pending_ = false;
};
}  // namespace

void TForm1::setupRefocus() { new TRefocus(*this); }
