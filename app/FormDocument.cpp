// The main form's part of the document: edits of the linkage editor handed to it, "New linkage", Save, the
// window title and the status tip that follow it, and the question closing asks about unsaved edits.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMessageBox>
#include <QTimer>
#include <QToolTip>
#include <QUndoStack>
#include <QWindow>
#include <memory>
#include <utility>

#include "app/EditHistory.h"
#include "app/Guarded.h"
#include "app/LinkageView.h"
#include "app/U_Morvane3.h"
#include "linkage/editing/LinkageEditor.h"

namespace {
/// How long a status tip by the view stays, in milliseconds.
constexpr int kStatusTipMs = 5000;
}  // namespace

void TForm1::setupUndo() {
    TEditHistory& History = Document_->history();
    UndoStack = History.stack();
    History.Busy = [this] { return LinkageView->editing(); };
    History.SwapCanvas = [this](std::unique_ptr<TQPainterCanvas>& Other) { LinkageView->SwapCanvas(Other); };
    LinkageView->OnEdit = [this](std::unique_ptr<TLinkageEdit> Edit) {
        if (Linkage && Editor) Document_->ApplyEdit(Editor->RecordGesture(std::move(Edit)));
    };
    TLinkageView* const View = LinkageView;
    connect(Document_, &TDocument::positionsChanged, View, [View] { View->update(); });
    connect(Document_, &TDocument::selectionChanged, View, [View] { View->update(); });
    connect(Document_, &TDocument::editorLookChanged, View, [View] { View->update(); });
    connect(Document_, &TDocument::contentReplacing, View, [View] { View->CancelEdit(); });
    connect(Document_, &TDocument::titleChanged, this, [this] { setWindowTitle(DocumentTitle()); });
    // A status shows as a tip by the view while the linkage panel, which has a line for it, is closed. One
    // said while another window has the focus (a dialog that has just closed: what it was given refused) is
    // shown again when the focus comes back to the window, which hides a tip shown before.
    struct TPendingTip {
        QString Text;
        QElapsedTimer Since;
    };
    auto pending = std::make_shared<TPendingTip>();
    const auto showTip = [this](const QString& Text) {
        if (!Document_->linkagePanelShown() && isVisible())
            QToolTip::showText(LinkageView->mapToGlobal(QPoint(8, LinkageView->height() - 24)), Text, LinkageView, {},
                               kStatusTipMs);
    };
    connect(Document_, &TDocument::statusShown, this, [this, pending, showTip](const QString& Text) {
        showTip(Text);
        pending->Text = QGuiApplication::focusWindow() == windowHandle() ? QString() : Text;
        pending->Since.start();
    });
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this, pending, showTip](QWindow* Now) {
        if (pending->Text.isEmpty() || !Now || Now != windowHandle()) return;
        const QString text = std::exchange(pending->Text, QString());
        if (pending->Since.elapsed() >= kStatusTipMs) return;
        // After the focus events, which would hide it again.
        QTimer::singleShot(0, this, [text, showTip] { showTip(text); });
    });
}

QString TForm1::ApplyEdit(TEditResult Result) { return Document_->ApplyEdit(std::move(Result)); }

void TForm1::NewLinkage() {
    guarded(this, [&] {
        if (!Linkage) return;
        Document_->NewLinkage();
        LinkageView->ActualSize();
        // A linkage built by hand shows its base pivots on hatched ground from the start.
        TDrawings Drawings = LinkageView->drawings();
        Drawings.GroundHatching = true;
        LinkageView->SetDrawings(Drawings);
    });
}

bool TForm1::saveAs() {
    bool Saved = false;
    guarded(this, [&] {
        const std::optional<QString> Chosen = ExecFileDialog(*SaveDialog1);
        if (!Chosen) return;
        FileName = *Chosen;
        if (!Linkage) return;
        Document_->SaveTo(FileName);
        Saved = true;
    });
    return Saved;
}

void TForm1::SavebtnClick() { saveAs(); }

bool TForm1::SaveClick() {
    const QString File = Document_->file();
    if (File.isEmpty()) return saveAs();
    bool Saved = false;
    guarded(this, [&] {
        if (!Linkage) return;
        Document_->SaveTo(File);
        Saved = true;
    });
    return Saved;
}

bool TForm1::confirmClose() {
    if (CloseConfirmed_) return true;
    return CloseConfirmed_ = MayReplaceDocument();
}

bool TForm1::MayReplaceDocument() {
    if (!editorModified()) return true;
    const QString Question = QStringLiteral("Save changes to %1?").arg(documentName());
    int Answer = QMessageBox::Cancel;
    if (AskSaveChanges) {
        Answer = AskSaveChanges(Question);
    } else {
        QMessageBox Box(QMessageBox::Question, windowTitle(), Question,
                        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
        Box.setDefaultButton(QMessageBox::Save);
        Answer = Box.exec();
    }
    if (Answer == QMessageBox::Save) return SaveClick();
    return Answer == QMessageBox::Discard;
}

void TForm1::NewClick() {
    if (MayReplaceDocument()) NewLinkage();
}
