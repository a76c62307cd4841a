#include "app/EditHistory.h"

#include <QUndoCommand>
#include <QUndoStack>

#include "linkage/editing/LinkageEditor.h"
#include "render/QPainterCanvas.h"

/// An entry of the history, already done when it is pushed: the push's own redo does nothing, every later
/// one Redo(). Each has the number of the state after it.
class THistoryEntry : public QUndoCommand {
public:
    explicit THistoryEntry(TEditHistory& History) : History_(History) {}

    void redo() final {
        if (Done_) {
            Done_ = false;
            return;
        }
        Redo();
        exchanged();
    }
    void undo() final {
        Undo();
        exchanged();
    }

    uint64_t Id = 0;
    /// An edit of the linkage editor: what closing the window asks about.
    bool Editor = false;
    /// An entry that starts a document of its own keeps the document it replaced, and the other one
    /// while it is undone: each undo and redo exchanges it with the history's.
    bool StartsDocument = false;
    TDocumentState Other;

protected:
    virtual void Redo() = 0;
    virtual void Undo() = 0;

protected:
    void merged() { History_.Merged_ = true; }

private:
    void exchanged() {
        if (StartsDocument) std::swap(History_.Document_, Other);
        if (Editor) History_.Document_.EditorSinceSave = true;
    }
    TEditHistory& History_;
    bool Done_ = true;
};

namespace {

/// An edit of the linkage editor: its record, which the editor takes back and puts back.
class TEditorCommand final : public THistoryEntry {
public:
    TEditorCommand(TEditHistory& History, TLinkageEditor& Editor, std::unique_ptr<TEditRecord> Record)
        : THistoryEntry(History), Editor_(Editor), Record_(std::move(Record)) {
        setText(QString::fromStdString(Record_->Text()));
        THistoryEntry::Editor = Record_->AsksToSave();
    }

    /// Every editor entry may merge with the next: the records say whether they do (moves of one joint).
    int id() const override { return kEditorId; }
    bool mergeWith(const QUndoCommand* Other) override {
        auto* Later = dynamic_cast<const TEditorCommand*>(Other);
        if (!Later || !Record_->MergeWith(*Later->Record_)) return false;
        // The merged entry leads to the later state, which has a number of its own.
        Id = Later->Id;
        merged();
        return true;
    }

private:
    static constexpr int kEditorId = 1;
    void Undo() override { Editor_.Undo(*Record_); }
    void Redo() override { Editor_.Redo(*Record_); }
    TLinkageEditor& Editor_;
    std::unique_ptr<TEditRecord> Record_;
};

/// Edits of the linkage editor made one after the other as one gesture: taken back newest first, put back
/// oldest first.
class TEditorGroupCommand final : public THistoryEntry {
public:
    TEditorGroupCommand(TEditHistory& History, TLinkageEditor& Editor,
                        std::vector<std::unique_ptr<TEditRecord>> Records)
        : THistoryEntry(History), Editor_(Editor), Records_(std::move(Records)) {
        setText(QString::fromStdString(Records_.front()->Text()));
        THistoryEntry::Editor = true;
    }

private:
    void Undo() override {
        for (auto R = Records_.rbegin(); R != Records_.rend(); ++R) Editor_.Undo(**R);
    }
    void Redo() override {
        for (auto& R : Records_) Editor_.Redo(*R);
    }
    TLinkageEditor& Editor_;
    std::vector<std::unique_ptr<TEditRecord>> Records_;
};

/// A load or a rebuild: the content it replaced, exchanged with the linkage's at each undo and redo; a
/// rebuild exchanges the view's canvas too.
class TContentCommand final : public THistoryEntry {
public:
    TContentCommand(TEditHistory& History, TLinkage& Linkage, TLinkageContent Replaced,
                    std::unique_ptr<TQPainterCanvas> Canvas)
        : THistoryEntry(History),
          History_(History),
          Linkage_(Linkage),
          Other_(std::move(Replaced)),
          Canvas_(std::move(Canvas)) {}

private:
    void Undo() override { swap(); }
    void Redo() override { swap(); }
    void swap() {
        if (Canvas_ && History_.SwapCanvas) History_.SwapCanvas(Canvas_);
        SwapContent(Linkage_, Other_);
    }
    TEditHistory& History_;
    TLinkage& Linkage_;
    TLinkageContent Other_;
    /// The canvas a rebuild replaced (null for a load).
    std::unique_ptr<TQPainterCanvas> Canvas_;
};

}  // namespace

TEditHistory::TEditHistory(QObject* Parent) : QObject(Parent), Stack_(new QUndoStack(this)) {
    Stack_->setObjectName("UndoStack");
    Stack_->setUndoLimit(kLimit);
    connect(Stack_, &QUndoStack::indexChanged, this, [this] { changed(); });
}

const THistoryEntry& TEditHistory::entry(int Index) const {
    return *static_cast<const THistoryEntry*>(Stack_->command(Index));
}

uint64_t TEditHistory::stateAt(int Count) const { return Count == 0 ? Bottom_ : entry(Count - 1).Id; }

uint64_t TEditHistory::state() const { return stateAt(Stack_->index()); }

void TEditHistory::push(THistoryEntry* Entry) {
    Entry->Id = Next_++;
    // The entries above the present state go, the new one comes on top, and with the stack full its oldest
    // entry goes too: the state below the stack is then the state after that entry.
    const bool Full = Stack_->index() + 1 > Stack_->undoLimit() && Stack_->count() > 0;
    const uint64_t Dropped = Full ? entry(0).Id : Bottom_;
    if (Entry->Editor) Document_.EditorSinceSave = true;
    Merged_ = false;
    Stack_->push(Entry);
    // A merge leaves the entries as they were, and Entry is gone.
    if (!Merged_)
        Bottom_ = Dropped;
    else
        changed();
}

void TEditHistory::changed() {
    if (OnDocumentChanged) OnDocumentChanged();
}

void TEditHistory::PushLoad(TLinkage& Linkage, TLinkageContent Replaced) {
    push(new TContentCommand(*this, Linkage, std::move(Replaced), nullptr));
}

namespace {
/// Makes Entry one that starts a document of its own, File's (empty: none), keeping Document.
THistoryEntry* startingDocument(THistoryEntry* Entry, const TDocumentState& Document) {
    Entry->StartsDocument = true;
    Entry->Other = Document;
    return Entry;
}
}  // namespace

void TEditHistory::PushLoad(TLinkage& Linkage, TLinkageContent Replaced, const QString& File) {
    THistoryEntry* Entry =
        startingDocument(new TContentCommand(*this, Linkage, std::move(Replaced), nullptr), Document_);
    push(Entry);
    Document_ = {File, Entry->Id, false};
    changed();
}

void TEditHistory::PushRebuild(TLinkage& Linkage, TLinkageContent Replaced,
                               std::unique_ptr<TQPainterCanvas> ReplacedCanvas) {
    THistoryEntry* Entry = startingDocument(
        new TContentCommand(*this, Linkage, std::move(Replaced), std::move(ReplacedCanvas)), Document_);
    push(Entry);
    Document_ = {QString(), Entry->Id, false};
    changed();
}

void TEditHistory::PushNew(TLinkage& Linkage, TLinkageContent Replaced) { PushLoad(Linkage, std::move(Replaced), {}); }

void TEditHistory::PushEditorEdit(TLinkageEditor& Editor, std::unique_ptr<TEditRecord> Record) {
    push(new TEditorCommand(*this, Editor, std::move(Record)));
}

void TEditHistory::PushEditorEdits(TLinkageEditor& Editor, std::vector<std::unique_ptr<TEditRecord>> Records) {
    if (Records.empty()) return;
    if (Records.size() == 1) return PushEditorEdit(Editor, std::move(Records.front()));
    push(new TEditorGroupCommand(*this, Editor, std::move(Records)));
}

void TEditHistory::Undo() {
    if (!Busy || !Busy()) Stack_->undo();
}

void TEditHistory::Redo() {
    if (!Busy || !Busy()) Stack_->redo();
}

void TEditHistory::MarkSaved(const QString& File) {
    Document_ = {File, state(), false};
    changed();
}

bool TEditHistory::modified() const { return state() != Document_.Saved; }

bool TEditHistory::editorModified() const {
    if (!modified()) return false;
    const int Now = Stack_->index();
    for (int Saved = 0; Saved <= Stack_->count(); ++Saved) {
        if (stateAt(Saved) != Document_.Saved) continue;
        // The entries between the state saved and the present one, either way.
        for (int i = std::min(Saved, Now); i < std::max(Saved, Now); ++i)
            if (entry(i).Editor) return true;
        return false;
    }
    // The state saved is no longer in the history (undone and replaced, or dropped as the oldest): what was
    // done since the save says.
    return Document_.EditorSinceSave;
}
