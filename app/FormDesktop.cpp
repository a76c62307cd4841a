// The main form's part of the desktop: keyboard commands, the undo history, files dropped on the
// window, the samples' folder and keeping the window on a small screen.
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QUndoStack>
#include <QUrl>
#include <functional>

#include "app/EditHistory.h"
#include "app/FormKeys.h"
#include "app/Guarded.h"
#include "app/LinkageView.h"
#include "app/U_Morvane3.h"
#include "app/ViewMenu.h"
#include "linkage/editing/LinkageEditor.h"

#ifndef MORVANE_SAMPLES_RELATIVE
#define MORVANE_SAMPLES_RELATIVE "../share/morvane3/samples"
#endif

void TForm1::setupUndo() {
    History_ = new TEditHistory(this, *LinkageView);
    UndoStack = History_->stack();
    LinkageView->OnEdit = [this](std::unique_ptr<TLinkageEdit> Edit) {
        if (Linkage && Editor) ApplyEdit(Editor->RecordGesture(std::move(Edit)));
    };
    History_->OnDocumentChanged = [this] { historyChanged(); };
}

void TForm1::addHistoryItems() {
    QAction* MenuUndo = Menu_->Add({"Undo", "ViewMenuUndo", [this] { UndoEdit(); }, {}});
    QAction* MenuRedo = Menu_->Add({"Redo", "ViewMenuRedo", [this] { RedoEdit(); }, {}});
    // They show the keys that do the same in the window.
    ShowKeys(MenuUndo, UndoAction->shortcuts());
    ShowKeys(MenuRedo, RedoAction->shortcuts());
    connect(UndoStack, &QUndoStack::canUndoChanged, MenuUndo, &QAction::setEnabled);
    connect(UndoStack, &QUndoStack::canRedoChanged, MenuRedo, &QAction::setEnabled);
    MenuUndo->setEnabled(UndoStack->canUndo());
    MenuRedo->setEnabled(UndoStack->canRedo());
}

void TForm1::addDocumentItems() {
    ShowKeys(Menu_->Add({"New linkage", "ViewMenuNew", [this] { NewLinkage(); }, {}}), NewAction->shortcuts());
    ShowKeys(Menu_->Add({"Save", "ViewMenuSave", [this] { SaveClick(); }, {}}), SaveAction->shortcuts());
}

void TForm1::UndoEdit() {
    guarded(this, [&] { History_->Undo(); });
}

void TForm1::RedoEdit() {
    guarded(this, [&] { History_->Redo(); });
}

void TForm1::setupKeyboard() {
    const auto makeAction = [this](const char* Name, const QList<QKeySequence>& Keys, std::function<void()> Work) {
        return AddWindowAction(*this, Name, Keys, std::move(Work));
    };
    OpenAction =
        makeAction("OpenAction", KeysOf(QKeySequence::Open, {QKeySequence("Ctrl+O")}), [this] { LoadBtnClick(); });
    SaveAsAction = makeAction("SaveAsAction", KeysOf(QKeySequence::SaveAs, {QKeySequence("Ctrl+Shift+S")}),
                              [this] { SavebtnClick(); });
    SaveAction =
        makeAction("SaveAction", KeysOf(QKeySequence::Save, {QKeySequence("Ctrl+S")}), [this] { SaveClick(); });
    NewAction = makeAction("NewAction", KeysOf(QKeySequence::New, {QKeySequence("Ctrl+N")}), [this] { NewLinkage(); });
    UndoAction = makeAction("UndoAction", KeysOf(QKeySequence::Undo, {QKeySequence("Ctrl+Z")}), [this] { UndoEdit(); });
    RedoAction =
        makeAction("RedoAction", KeysOf(QKeySequence::Redo, {QKeySequence("Ctrl+Shift+Z"), QKeySequence("Ctrl+Y")}),
                   [this] { RedoEdit(); });
    // As the close button: the motion loop stops first, then the window closes.
    QuitAction = makeAction("QuitAction", KeysOf(QKeySequence::Quit, {QKeySequence("Ctrl+Q")}), [this] { close(); });

    // Enter and Return press a focused button, as Space does.
    for (QPushButton* Button : {LoadBtn, Savebtn, BuildTestBtn, RunBtn}) Button->installEventFilter(this);
}

bool TForm1::eventFilter(QObject* Watched, QEvent* Event) {
    if (Event->type() == QEvent::KeyPress) {
        auto* Key = static_cast<QKeyEvent*>(Event);
        auto* Button = qobject_cast<QPushButton*>(Watched);
        if (Button && (Key->key() == Qt::Key_Return || Key->key() == Qt::Key_Enter) &&
            (Key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            if (!Key->isAutoRepeat()) Button->click();
            return true;
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

namespace {
/// The one local .stm file a drop carries, or an empty text.
QString droppedLinkage(const QMimeData* Data) {
    if (!Data || !Data->hasUrls()) return {};
    const QList<QUrl> Urls = Data->urls();
    if (Urls.size() != 1 || !Urls.first().isLocalFile()) return {};
    const QString Path = Urls.first().toLocalFile();
    if (QFileInfo(Path).suffix().compare("stm", Qt::CaseInsensitive) != 0) return {};
    return Path;
}
}  // namespace

void TForm1::setupDrops() { setAcceptDrops(true); }

void TForm1::dragEnterEvent(QDragEnterEvent* Event) { dragMoveEvent(Event); }

void TForm1::dragMoveEvent(QDragMoveEvent* Event) {
    if (!droppedLinkage(Event->mimeData()).isEmpty())
        Event->acceptProposedAction();
    else
        Event->ignore();
}

void TForm1::dropEvent(QDropEvent* Event) {
    const QString Path = droppedLinkage(Event->mimeData());
    if (Path.isEmpty()) {
        Event->ignore();
        return;
    }
    Event->acceptProposedAction();
    // Loaded once the drop is over: a message box must not open inside the drag and drop.
    QTimer::singleShot(0, this, [this, Path] { LoadFile(Path); });
}

QString TForm1::SamplesFolder() {
    const QDir Program(QCoreApplication::applicationDirPath());
    const QString Installed = QDir::cleanPath(Program.filePath(QStringLiteral(MORVANE_SAMPLES_RELATIVE)));
    if (QFileInfo(Installed).isDir()) return Installed;
    return Program.path();
}

QString TForm1::SaveDialogFolder(const QString& Samples) {
    // An installed tree is the system's: a first save there would fail for lack of permission.
    return QFileInfo(Samples).isWritable() ? Samples : QDir::homePath();
}

QPoint TForm1::FittedPosition(QRect Frame, QRect Available) {
    QPoint Shift;
    if (Frame.right() > Available.right()) Shift.rx() = Available.right() - Frame.right();
    if (Frame.left() + Shift.x() < Available.left()) Shift.rx() = Available.left() - Frame.left();
    if (Frame.bottom() > Available.bottom()) Shift.ry() = Available.bottom() - Frame.bottom();
    if (Frame.top() + Shift.y() < Available.top()) Shift.ry() = Available.top() - Frame.top();
    return Frame.topLeft() + Shift;
}

void TForm1::fitToScreen() {
    QScreen* Screen = screen();
    if (!Screen) return;
    const QRect Frame = frameGeometry();
    const QPoint Fitted = FittedPosition(Frame, Screen->availableGeometry());
    if (Fitted != Frame.topLeft()) move(pos() + (Fitted - Frame.topLeft()));
}
