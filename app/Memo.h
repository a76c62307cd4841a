// The window's memo: a plain text editor that holds at most kMaxMemoCharacters. Laying out one long line takes
// time that grows with the square of its length (a million characters pasted at once froze the window for half
// a minute); a paste or a drop that would pass the bound is cut to it.
#pragma once

#include <QPlainTextEdit>

/// The most characters (UTF-16 code units) the memo holds.
inline constexpr int kMaxMemoCharacters = 32768;

class TMemo : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    void insertFromMimeData(const QMimeData* Source) override;
    void keyPressEvent(QKeyEvent* Event) override;

private:
    /// How many characters may still come in place of the selection.
    int room() const;
};
