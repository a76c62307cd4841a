#include "app/EditHistory.h"

#include <QUndoCommand>
#include <QUndoStack>

#include "app/LinkageView.h"
#include "render/QPainterCanvas.h"

namespace {

/// An edit already done when it is pushed: the push's own redo does nothing, every later one Redo().
class TDoneCommand : public QUndoCommand {
public:
    void redo() final {
        if (Done_) {
            Done_ = false;
            return;
        }
        Redo();
    }

protected:
    virtual void Redo() = 0;

private:
    bool Done_ = true;
};

/// A mouse edit: the record of what it changed.
class TMouseEditCommand final : public TDoneCommand {
public:
    TMouseEditCommand(TLinkage& Linkage, std::unique_ptr<TLinkageEdit> Edit)
        : Linkage_(Linkage), Edit_(std::move(Edit)) {}
    void undo() override { Edit_->Undo(Linkage_); }

private:
    void Redo() override { Edit_->Redo(Linkage_); }
    TLinkage& Linkage_;
    std::unique_ptr<TLinkageEdit> Edit_;
};

/// A load or a rebuild: the content it replaced, exchanged with the linkage's at each undo and redo; a
/// rebuild exchanges the view's canvas too.
class TContentCommand final : public TDoneCommand {
public:
    TContentCommand(TLinkage& Linkage, TLinkageContent Replaced, TLinkageView* View,
                    std::unique_ptr<TQPainterCanvas> Canvas)
        : Linkage_(Linkage), Other_(std::move(Replaced)), View_(View), Canvas_(std::move(Canvas)) {}
    void undo() override { swap(); }

private:
    void Redo() override { swap(); }
    void swap() {
        if (View_) View_->SwapCanvas(Canvas_);
        SwapContent(Linkage_, Other_);
    }
    TLinkage& Linkage_;
    TLinkageContent Other_;
    TLinkageView* View_;
    std::unique_ptr<TQPainterCanvas> Canvas_;
};

}  // namespace

TEditHistory::TEditHistory(QObject* Parent, TLinkageView& View)
    : QObject(Parent), View_(View), Stack_(new QUndoStack(this)) {
    Stack_->setObjectName("UndoStack");
    Stack_->setUndoLimit(kLimit);
}

void TEditHistory::PushMouseEdit(TLinkage& Linkage, std::unique_ptr<TLinkageEdit> Edit) {
    Stack_->push(new TMouseEditCommand(Linkage, std::move(Edit)));
}

void TEditHistory::PushLoad(TLinkage& Linkage, TLinkageContent Replaced) {
    Stack_->push(new TContentCommand(Linkage, std::move(Replaced), nullptr, nullptr));
}

void TEditHistory::PushRebuild(TLinkage& Linkage, TLinkageContent Replaced,
                               std::unique_ptr<TQPainterCanvas> ReplacedCanvas) {
    Stack_->push(new TContentCommand(Linkage, std::move(Replaced), &View_, std::move(ReplacedCanvas)));
}

void TEditHistory::Undo() {
    if (!View_.editing()) Stack_->undo();
}

void TEditHistory::Redo() {
    if (!View_.editing()) Stack_->redo();
}
