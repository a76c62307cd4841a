/*
 * Builds lists of key sequences and binds them to actions, either window-wide with work to run or
 * on a menu item for display.
 */
#include "app/FormKeys.h"

#include <QAction>
#include <QWidget>

QList<QKeySequence> KeysOf(QKeySequence::StandardKey Key, const QList<QKeySequence>& Extra) {
    QList<QKeySequence> Keys = QKeySequence::keyBindings(Key);
    // Only missing sequences are appended, so the desktop's own bindings stay first and none
    // repeats.
    for (const QKeySequence& K : Extra)
        if (!Keys.contains(K)) Keys << K;
    return Keys;
}

QAction* AddWindowAction(QWidget& Window, const char* Name, const QList<QKeySequence>& Keys,
                         std::function<void()> Work) {
    auto* Action = new QAction(&Window);
    Action->setObjectName(Name);
    Action->setShortcuts(Keys);
    Action->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(Action, &QAction::triggered, &Window, std::move(Work));
    Window.addAction(Action);
    return Action;
}

void ShowKeys(QAction* Item, const QList<QKeySequence>& Keys) {
    Item->setShortcuts(Keys);
    Item->setShortcutContext(Qt::WidgetShortcut);
}
