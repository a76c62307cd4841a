// The window's edit history: every change of the linkage shown is one entry that Undo takes back and
// Redo puts back, at most kLimit of them, newest last. A mouse edit keeps the record of what it changed,
// a load the content it replaced, and "Draw default linkage" the content and the view's canvas it
// replaced (a new default linkage starts on a fresh canvas; its undo brings back the pen and brush the
// old content was drawn with).
#pragma once

#include <QObject>
#include <memory>

#include "linkage/LinkageUndo.h"

class QUndoStack;
class TLinkageView;
class TQPainterCanvas;

class TEditHistory : public QObject {
public:
    static constexpr int kLimit = 100;

    /// The history of the linkage View shows; its stack is a child named "UndoStack".
    TEditHistory(QObject* Parent, TLinkageView& View);

    QUndoStack* stack() const { return Stack_; }

    /// Each puts an edit already made to Linkage into the history. The linkage must outlive the history.
    void PushMouseEdit(TLinkage& Linkage, std::unique_ptr<TLinkageEdit> Edit);
    void PushLoad(TLinkage& Linkage, TLinkageContent Replaced);
    void PushRebuild(TLinkage& Linkage, TLinkageContent Replaced, std::unique_ptr<TQPainterCanvas> ReplacedCanvas);

    /// Takes back the newest entry, or puts back the newest one taken back; nothing while the view records
    /// a mouse edit (the history waits for the drag to end).
    void Undo();
    void Redo();

private:
    TLinkageView& View_;
    QUndoStack* Stack_;
};
