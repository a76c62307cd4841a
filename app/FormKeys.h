// The window's keys: actions that the keyboard triggers anywhere in a window, and menu items that show
// the keys of such an action without taking them.
#pragma once

#include <QKeySequence>
#include <QList>
#include <functional>

class QAction;
class QWidget;

/// The sequences of a standard key on this desktop, with Extra added where missing.
QList<QKeySequence> KeysOf(QKeySequence::StandardKey Key, const QList<QKeySequence>& Extra = {});

/// An action of Window named Name that Keys trigger wherever the focus is in the window; it runs Work.
QAction* AddWindowAction(QWidget& Window, const char* Name, const QList<QKeySequence>& Keys,
                         std::function<void()> Work);

/// Shows Keys beside a menu item. Bound to the menu alone, which never has the focus while closed, they
/// take no key from the window's own actions.
void ShowKeys(QAction* Item, const QList<QKeySequence>& Keys);
