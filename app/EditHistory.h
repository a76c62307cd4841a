// The window's edit history: every change of the linkage shown is one entry that Undo takes back and
// Redo puts back, at most kLimit of them, newest last. An edit keeps the linkage editor's record of it (the
// view's gestures too: a drag, the connection dialog's OK), a load the content it replaced, and "Draw default linkage"
// the content and the view's canvas it replaced (a new default linkage starts on a fresh canvas; its undo
// brings back the pen and brush the old content was drawn with).
//
// The history also knows the document the linkage shown belongs to: the file it was loaded from or saved
// to (none for a new linkage), and whether it has changed since, and how. Each state of the history has a
// number of its own (the number of the entry just below it), so that "saved" is the number of the state
// the file holds. A load, "New linkage" and "Draw default linkage" start a document of their own; their
// entries keep the document they replaced and give it back on undo, so that undoing a load also gives
// back the file the linkage before it belonged to, and what was saved of it.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "linkage/editing/LinkageUndo.h"

class QUndoStack;
class TEditRecord;
class THistoryEntry;
class TLinkageEditor;
class TQPainterCanvas;

/// The document a history's states belong to: its file and what of it is saved.
struct TDocumentState {
    /// The file the linkage was loaded from or last saved to; empty for none.
    QString File;
    /// The state the file holds (or, without a file, the state the document began with).
    uint64_t Saved = 0;
    /// An edit of the linkage editor was made, undone or redone since the last save.
    bool EditorSinceSave = false;
};

class TEditHistory : public QObject {
public:
    static constexpr int kLimit = 100;

    /// An empty history; its stack is a child named "UndoStack".
    explicit TEditHistory(QObject* Parent);

    QUndoStack* stack() const { return Stack_; }

    /// Each puts an edit already made to Linkage into the history. The linkage must outlive the history.
    /// A change of the whole content within the document (the synthesis dialog's "Use").
    void PushLoad(TLinkage& Linkage, TLinkageContent Replaced);
    /// A load of File: the document is File's, unchanged.
    void PushLoad(TLinkage& Linkage, TLinkageContent Replaced, const QString& File);
    /// "Draw default linkage": a document of its own without a file.
    void PushRebuild(TLinkage& Linkage, TLinkageContent Replaced, std::unique_ptr<TQPainterCanvas> ReplacedCanvas);
    /// "New linkage": a document of its own without a file.
    void PushNew(TLinkage& Linkage, TLinkageContent Replaced);
    /// An edit of Editor, whose linkage it changed; the editor must outlive the history.
    void PushEditorEdit(TLinkageEditor& Editor, std::unique_ptr<TEditRecord> Record);
    /// Edits of Editor made one after the other as one gesture, oldest first: one entry.
    void PushEditorEdits(TLinkageEditor& Editor, std::vector<std::unique_ptr<TEditRecord>> Records);

    /// Takes back the newest entry, or puts back the newest one taken back; nothing while the view records
    /// a mouse edit (the history waits for the drag to end).
    void Undo();
    void Redo();

    /// The document of the linkage shown.
    const TDocumentState& document() const { return Document_; }
    /// The file the document holds now is File, as it stands now (a save).
    void MarkSaved(const QString& File);
    /// True when the linkage shown is not the state its document's file holds (or, without a file, the state
    /// it began with).
    bool modified() const;
    /// True when it differs from there by an edit of the linkage editor (joints or rods added, deleted,
    /// renamed, retyped; the panel's cells) or a drag of a general linkage's joint: what closing, loading and
    /// "New linkage" ask about. The four-bar stages' drags and the connection dialog alone never count.
    bool editorModified() const;
    /// Called whenever the document or its state changes: an entry pushed, undone or redone, a save.
    std::function<void()> OnDocumentChanged;
    /// True while a mouse edit is being recorded (a drag): Undo and Redo wait for it to end.
    std::function<bool()> Busy;
    /// Exchanges the canvas the linkage is drawn with for Other (a rebuild's entry brings its canvas back).
    std::function<void(std::unique_ptr<TQPainterCanvas>& Other)> SwapCanvas;

private:
    /// The number of the state the history stands at.
    uint64_t state() const;
    /// The number of the state after Count entries of the stack, 0 <= Count <= its count.
    uint64_t stateAt(int Count) const;
    /// Pushes Command, numbering it, and keeps the number of the state below the stack when the oldest
    /// entry goes.
    void push(THistoryEntry* Entry);
    void changed();
    /// The entry at Index of the stack, 0 <= Index < its count.
    const THistoryEntry& entry(int Index) const;

    friend class THistoryEntry;

    QUndoStack* Stack_;
    TDocumentState Document_;
    uint64_t Next_ = 1;    ///< the number the next entry gets
    uint64_t Bottom_ = 0;  ///< the number of the state below the oldest entry
    bool Merged_ = false;  ///< the last push merged into the entry on top
};
