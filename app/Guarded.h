// The edge between Qt's event loop and our handlers: Qt cannot carry an exception through its
// event loop, so every handler runs its work inside guarded(), which shows the error's message in a
// message box and lets the program go on.
#pragma once

#include <QString>
#include <exception>
#include <utility>

class QWidget;

/// Shows Text in a modal message box over Parent (or over no window), with an OK button.
void ShowMessage(QWidget* Parent, const QString& Text);

/// Runs Work; an exception that leaves it has its what() shown by ShowMessage.
template <class F>
void guarded(QWidget* Parent, F&& Work) {
    try {
        std::forward<F>(Work)();
    } catch (const std::exception& e) {
        ShowMessage(Parent, QString::fromLocal8Bit(e.what()));
    }
}
