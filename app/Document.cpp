/*
 * Keeps one linkage for the document's life and turns each change to it into a history entry and
 * signals. Changes of the whole content build the new content apart, swap it into that linkage and
 * hand what the swap gives back to the history; editor edits arrive with records that are pushed
 * there. The history answers through historyChanged(), which tidies the selection and asks the
 * linkage to repaint. That request comes back through invalidated(), where it becomes signals.
 * MakeLinkage comes first: until then the changes do nothing, and assembly() may not be called.
 */
#include "app/Document.h"

#include <QFileInfo>

#include "app/EditHistory.h"
#include "linkage/editing/LinkageEditor.h"
#include "linkage/editing/LinkageUndo.h"
#include "qtshared/LocalFileName.h"
#include "render/QPainterCanvas.h"

namespace {
/// The caption of the window, as designed.
const char* const kCaption = "Morvane - Version 3";
}  // namespace

TDocument::TDocument(QObject* Parent) : QObject(Parent), History_(new TEditHistory(this)) {
    History_->OnDocumentChanged = [this] { historyChanged(); };
}

// The members, editor and linkage among them, are destroyed before the QObject base deletes its
// child, the history. Both callbacks are cleared first, so neither can call into a half-destroyed
// document.
TDocument::~TDocument() {
    // The history goes after the editor its entries name: none may be undone from now on.
    History_->OnDocumentChanged = nullptr;
    if (Linkage_) Linkage_->OnInvalidate = nullptr;
}

TLinkage& TDocument::MakeLinkage() {
    if (Linkage_) return *Linkage_;
    Linkage_ = std::make_unique<TLinkage>();
    Linkage_->OnInvalidate = [this] { invalidated(); };
    Editor_ = std::make_unique<TLinkageEditor>(*Linkage_);
    // Takes the empty linkage's shape as already told, so the first repaint request alone does not
    // emit shapeChanged.
    Seen_.Made(*Linkage_);
    return *Linkage_;
}

void TDocument::invalidated() {
    if (Linkage_ && !Seen_.Fresh(*Linkage_)) {
        // Marked before the signal: a receiver that asks for a repaint while handling shapeChanged
        // does not set it off again for the same shape.
        Seen_.Made(*Linkage_);
        emit shapeChanged();
    }
    emit positionsChanged();
}

// FileName takes Path even when the read then fails; the document's own file, file(), comes from
// the history. Without a linkage nothing is read and the answer is still true.
bool TDocument::Load(const QString& Path) {
    FileName = Path;
    TLinkage* const Current = Linkage_.get();
    if (!Current) return true;
    // Read into a linkage of its own, all or nothing; the content it replaces goes into the history.
    TLinkage Fresh;
    bool Loaded = false;
    try {
        Loaded = Fresh.LoadFromFile(LocalFileName(FileName));
    } catch (...) {
        Current->Invalidate();
        throw;
    }
    if (!Loaded) {
        Current->Invalidate();
        return false;
    }
    // Emitted only once the read has succeeded, so a failed load does not drop a drag in progress.
    emit contentReplacing();
    TLinkageContent Content = TakeContent(Fresh);
    SwapContent(*Current, Content);
    History_->PushLoad(*Current, std::move(Content), FileName);
    return true;
}

void TDocument::ReplaceContent(TLinkage& Fresh) {
    TLinkage* const Current = Linkage_.get();
    if (!Current) return;
    emit contentReplacing();
    TLinkageContent Content = TakeContent(Fresh);
    SwapContent(*Current, Content);
    // A linkage of its own, not the file's: Save asks for a name rather than write over the file loaded.
    History_->PushNew(*Current, std::move(Content));
}

void TDocument::Rebuild(TLinkage& Fresh) {
    TLinkage* const Current = Linkage_.get();
    if (!Current) return;
    // As a load does, but the new content is drawn on a new canvas; the content and the canvas it replaces go
    // into the history.
    emit contentReplacing();
    TLinkageContent Content = TakeContent(Fresh);
    SwapContent(*Current, Content);
    auto Canvas = std::make_unique<TQPainterCanvas>();
    if (History_->SwapCanvas) History_->SwapCanvas(Canvas);
    History_->PushRebuild(*Current, std::move(Content), std::move(Canvas));
}

void TDocument::NewLinkage() {
    if (!Linkage_) return;
    emit contentReplacing();
    TLinkageContent Content = NewLinkageContent();
    SwapContent(*Linkage_, Content);
    History_->PushNew(*Linkage_, std::move(Content));
}

void TDocument::SaveTo(const QString& File) {
    if (!Linkage_) return;
    Linkage_->SaveToFile(LocalFileName(File));
    // Reached only when the write did not throw; after a file error the document keeps its file
    // and its unsaved mark.
    History_->MarkSaved(File);
}

QString TDocument::ApplyEdit(TEditResult Result) {
    if (Result.Refused()) return QString::fromStdString(Result.Refusal);
    if (!Result.Record || !Editor_) return {};
    History_->PushEditorEdit(*Editor_, std::move(Result.Record));
    if (Result.SwitchedToGeneral)
        ShowStatus(
            QString::fromUtf8(kSwitchedToGeneralText.data(), static_cast<qsizetype>(kSwitchedToGeneralText.size())));
    return {};
}

QString TDocument::ApplyEdits(const std::vector<TEditStep>& Steps) {
    if (!Editor_) return {};
    std::vector<std::unique_ptr<TEditRecord>> Done;
    bool Switched = false;
    for (const TEditStep& Step : Steps) {
        TEditResult Result = Step(*Editor_);
        if (Result.Refused()) {
            // Newest first, since each record was made on the state its predecessors left: if the
            // third step is refused, the second is undone, then the first. Nothing was pushed, so
            // the history does not ask for the repaint; the next line does.
            for (auto R = Done.rbegin(); R != Done.rend(); ++R) Editor_->Undo(**R);
            if (!Done.empty()) Linkage_->Invalidate();
            return QString::fromStdString(Result.Refusal);
        }
        Switched = Switched || Result.SwitchedToGeneral;
        if (Result.Record) Done.push_back(std::move(Result.Record));
    }
    if (Done.empty()) return {};
    History_->PushEditorEdits(*Editor_, std::move(Done));
    if (Switched)
        ShowStatus(
            QString::fromUtf8(kSwitchedToGeneralText.data(), static_cast<qsizetype>(kSwitchedToGeneralText.size())));
    return {};
}

void TDocument::Undo() { History_->Undo(); }

void TDocument::Redo() { History_->Redo(); }

void TDocument::ShowStatus(const QString& Text) { emit statusShown(Text); }

void TDocument::SetSelection(TEditSelection Selection) {
    if (Selection == Selection_) return;
    Selection_ = std::move(Selection);
    emit selectionChanged();
}

void TDocument::SetLinkagePanelShown(bool Shown) {
    if (Shown == PanelShown_) return;
    PanelShown_ = Shown;
    emit editorLookChanged();
}

bool TDocument::editorLook() const { return PanelShown_ || (Linkage_ && Linkage_->MotionType == TMotionType::General); }

const TAssemblyCheck& TDocument::assembly() const {
    return Assembly_.Get(*Linkage_, [&] { return CheckAssembly(*Linkage_); });
}

void TDocument::historyChanged() {
    // The selection keeps what still exists: a joint by its name, a rod by its place.
    if (Linkage_ && !Selection_.Empty()) {
        // Rods are only checked against the count: with places 1 and 4 selected and four rods
        // left, 1 stays and 4 goes. This precedes the repaint, which then draws the reduced
        // selection.
        TEditSelection Kept;
        for (const std::string& Name : Selection_.Joints)
            if (int Index = 0; Linkage_->Connections.Find(Name, Index)) Kept.Joints.push_back(Name);
        for (size_t Rod : Selection_.Rods)
            if (Rod < Linkage_->Rods.size()) Kept.Rods.push_back(Rod);
        SetSelection(std::move(Kept));
    }
    if (Linkage_) Linkage_->Invalidate();
    emit titleChanged();
}

QString TDocument::file() const { return History_->document().File; }

QString TDocument::documentName() const {
    const QString File = file();
    return File.isEmpty() ? QStringLiteral("Untitled") : QFileInfo(File).fileName();
}

// An edited document without a file reads "Untitled* - " before the caption. The star follows
// modified(), not the narrower editorModified().
QString TDocument::DocumentTitle() const {
    const bool Changed = History_->modified();
    if (file().isEmpty() && !Changed) return kCaption;
    return documentName() + (Changed ? "*" : "") + " - " + kCaption;
}

bool TDocument::editorModified() const { return History_->editorModified(); }
