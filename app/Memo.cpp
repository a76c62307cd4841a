#include "app/Memo.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <algorithm>

int TMemo::room() const {
    const QTextCursor Cursor = textCursor();
    // The document counts one character more than its text: the paragraph separator at its end.
    const int Held = document()->characterCount() - 1 - (Cursor.selectionEnd() - Cursor.selectionStart());
    return std::max(0, kMaxMemoCharacters - Held);
}

void TMemo::insertFromMimeData(const QMimeData* Source) {
    if (!Source || !Source->hasText()) return QPlainTextEdit::insertFromMimeData(Source);
    QString Text = Source->text();
    const int Room = room();
    if (Text.size() <= Room) return QPlainTextEdit::insertFromMimeData(Source);
    // Not between the halves of a surrogate pair.
    int Cut = Room;
    if (Cut > 0 && Text.at(Cut - 1).isHighSurrogate()) --Cut;
    Text.truncate(Cut);
    if (!Text.isEmpty()) textCursor().insertText(Text);
    ensureCursorVisible();
}

void TMemo::keyPressEvent(QKeyEvent* Event) {
    // A typed character past the bound is dropped; keys that move, delete or copy still work.
    const QString Text = Event->text();
    const bool Adds = !Text.isEmpty() && (Text.at(0).isPrint() || Text == "\r");
    if (Adds && room() < Text.size()) {
        Event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(Event);
}
