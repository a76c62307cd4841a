// The main form's part of the editor and the document: edits of the linkage editor taken into the history,
// the selection, "New linkage", Save, the window title, and the question closing asks about unsaved edits.
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QToolTip>
#include <QUndoStack>
#include <algorithm>

#include "app/AnalysisMenu.h"
#include "app/EditHistory.h"
#include "app/Guarded.h"
#include "app/LinkageView.h"
#include "app/U_Morvane3.h"
#include "linkage/editing/LinkageEditor.h"
#include "linkage/editing/LinkageUndo.h"
#include "qtshared/LocalFileName.h"

namespace {
/// The caption of the window, as designed.
const char* const kCaption = "Morvane - Version 3";
/// How long a status tip by the view stays, in milliseconds.
constexpr int kStatusTipMs = 5000;
}  // namespace

QString TForm1::ApplyEdit(TEditResult Result) {
    if (Result.Refused()) return QString::fromStdString(Result.Refusal);
    if (!Result.Record || !Editor) return {};
    History_->PushEditorEdit(*Editor, std::move(Result.Record));
    if (Result.SwitchedToGeneral)
        ShowStatus(
            QString::fromUtf8(kSwitchedToGeneralText.data(), static_cast<qsizetype>(kSwitchedToGeneralText.size())));
    return {};
}

void TForm1::ShowStatus(const QString& Text) {
    emit statusShown(Text);
    if (!PanelShown_ && isVisible())
        QToolTip::showText(LinkageView->mapToGlobal(QPoint(8, LinkageView->height() - 24)), Text, LinkageView, {},
                           kStatusTipMs);
}

void TForm1::SetSelection(TEditSelection Selection) {
    if (Selection == Selection_) return;
    Selection_ = std::move(Selection);
    if (Selection_.Joints.size() == 1 && Selection_.Rods.empty()) SetReadoutJoint(*this, Selection_.Joints.front());
    LinkageView->update();
    emit selectionChanged();
}

void TForm1::SetLinkagePanelShown(bool Shown) {
    if (Shown == PanelShown_) return;
    PanelShown_ = Shown;
    LinkageView->update();
    emit editorLookChanged();
}

const TAssemblyCheck& TForm1::assembly() const {
    return Assembly_.Get(*Linkage, [&] { return CheckAssembly(*Linkage); });
}

bool TForm1::editorLook() const { return PanelShown_ || (Linkage && Linkage->MotionType == TMotionType::General); }

void TForm1::historyChanged() {
    setWindowTitle(DocumentTitle());
    // The selection keeps what still exists: a joint by its name, a rod by its place.
    if (Linkage && !Selection_.Empty()) {
        TEditSelection Kept;
        for (const std::string& Name : Selection_.Joints)
            if (int Index = 0; Linkage->Connections.Find(Name, Index)) Kept.Joints.push_back(Name);
        for (size_t Rod : Selection_.Rods)
            if (Rod < Linkage->Rods.size()) Kept.Rods.push_back(Rod);
        SetSelection(std::move(Kept));
    }
    if (Linkage) Linkage->Invalidate();
    emit documentChanged();
}

QString TForm1::documentName() const {
    const QString& File = History_->document().File;
    return File.isEmpty() ? QStringLiteral("Untitled") : QFileInfo(File).fileName();
}

QString TForm1::DocumentTitle() const {
    const bool Changed = History_->modified();
    if (History_->document().File.isEmpty() && !Changed) return kCaption;
    return documentName() + (Changed ? "*" : "") + " - " + kCaption;
}

bool TForm1::editorModified() const { return History_->editorModified(); }

void TForm1::NewLinkage() {
    guarded(this, [&] {
        if (!Linkage) return;
        LinkageView->CancelEdit();
        TLinkageContent Content = NewLinkageContent();
        SwapContent(*Linkage, Content);
        LinkageView->ActualSize();
        History_->PushNew(*Linkage, std::move(Content));
    });
}

bool TForm1::saveAs() {
    bool Saved = false;
    guarded(this, [&] {
        const std::optional<QString> Chosen = ExecFileDialog(*SaveDialog1);
        if (!Chosen) return;
        FileName = *Chosen;
        if (!Linkage) return;
        Linkage->SaveToFile(LocalFileName(FileName));
        History_->MarkSaved(FileName);
        Saved = true;
    });
    return Saved;
}

void TForm1::SavebtnClick() { saveAs(); }

bool TForm1::SaveClick() {
    const QString File = History_->document().File;
    if (File.isEmpty()) return saveAs();
    bool Saved = false;
    guarded(this, [&] {
        if (!Linkage) return;
        Linkage->SaveToFile(LocalFileName(File));
        History_->MarkSaved(File);
        Saved = true;
    });
    return Saved;
}

bool TForm1::confirmClose() {
    if (CloseConfirmed_ || !editorModified()) return true;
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
    if (Answer == QMessageBox::Save) return CloseConfirmed_ = SaveClick();
    return CloseConfirmed_ = Answer == QMessageBox::Discard;
}
