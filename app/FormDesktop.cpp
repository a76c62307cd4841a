// The main form's part of the desktop: keyboard commands, the history's items, files dropped on the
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

#include "app/ActionTable.h"
#include "app/FormKeys.h"
#include "app/Guarded.h"
#include "app/LinkageView.h"
#include "app/ToolWindowPlace.h"
#include "app/U_Morvane3.h"

#ifndef MORVANE_SAMPLES_RELATIVE
// Joined to the program's own folder by SamplesFolder, not to the working directory; a build that
// defines its own value first keeps it.
#define MORVANE_SAMPLES_RELATIVE "../share/morvane3/samples"
#endif

// UndoStack has to be set already, which setupUndo does: the two connects at the end use the
// pointer as it is now, while the Enabled lambdas read it each time they are asked.
void TForm1::addHistoryItems() {
    // The window's keys, shown beside the menu's items.
    UndoAction = Actions_->Add({.Id = "ViewMenuUndo",
                                .Text = "Undo",
                                .Run = [this] { UndoEdit(); },
                                .Group = "history",
                                .MenuBar = TMenuBarMenu::Edit,
                                .Keys = KeysOf(QKeySequence::Undo, {QKeySequence("Ctrl+Z")}),
                                .WindowAction = "UndoAction",
                                .Enabled = [this] { return UndoStack->canUndo(); }});
    // Two extra sequences, so that both common redo keys work whichever one the desktop calls
    // standard; KeysOf adds just those that are missing.
    RedoAction =
        Actions_->Add({.Id = "ViewMenuRedo",
                       .Text = "Redo",
                       .Run = [this] { RedoEdit(); },
                       .Group = "history",
                       .MenuBar = TMenuBarMenu::Edit,
                       .Keys = KeysOf(QKeySequence::Redo, {QKeySequence("Ctrl+Shift+Z"), QKeySequence("Ctrl+Y")}),
                       .WindowAction = "RedoAction",
                       .Enabled = [this] { return UndoStack->canRedo(); }});
    // Their items follow the history at once, not only when the menu opens.
    connect(UndoStack, &QUndoStack::canUndoChanged, Actions_, [this] { Actions_->Refresh("ViewMenuUndo"); });
    // Refresh finds the item by its Id, so this text must stay equal to the Id given above. With
    // Actions_ as the context object, the connection ends when Actions_ is destroyed.
    connect(UndoStack, &QUndoStack::canRedoChanged, Actions_, [this] { Actions_->Refresh("ViewMenuRedo"); });
}

// New goes through NewClick, which asks about unsaved edits before it replaces the linkage.
void TForm1::addDocumentItems() {
    NewAction = Actions_->Add({.Id = "ViewMenuNew",
                               .Text = "New linkage",
                               .Run = [this] { NewClick(); },
                               .Group = "document",
                               .MenuBar = TMenuBarMenu::File,
                               .Keys = KeysOf(QKeySequence::New, {QKeySequence("Ctrl+N")}),
                               .WindowAction = "NewAction"});
    // The window's own keys for what the buttons do; the view menu does not show them.
    OpenAction = Actions_->Add({.Id = "Open",
                                .Text = "Load...",
                                .Run = [this] { LoadBtnClick(); },
                                .Group = "document",
                                .ViewMenu = false,
                                .MenuBar = TMenuBarMenu::File,
                                .Keys = KeysOf(QKeySequence::Open, {QKeySequence("Ctrl+O")}),
                                .WindowAction = "OpenAction"});
    // While the document has no file, SaveClick turns into saveAs and shows the file dialog. Its
    // bool result matters to MayReplaceDocument and is dropped here.
    SaveAction = Actions_->Add({.Id = "ViewMenuSave",
                                .Text = "Save",
                                .Run = [this] { SaveClick(); },
                                .Group = "document",
                                .MenuBar = TMenuBarMenu::File,
                                .Keys = KeysOf(QKeySequence::Save, {QKeySequence("Ctrl+S")}),
                                .WindowAction = "SaveAction"});
    // Shows the dialog even when the document already has a file, unlike Save.
    SaveAsAction = Actions_->Add({.Id = "SaveAs",
                                  .Text = "Save as...",
                                  .Run = [this] { SavebtnClick(); },
                                  .Group = "document",
                                  .ViewMenu = false,
                                  .MenuBar = TMenuBarMenu::File,
                                  .Keys = KeysOf(QKeySequence::SaveAs, {QKeySequence("Ctrl+Shift+S")}),
                                  .WindowAction = "SaveAsAction"});
}

// close() sends a close event that the window may refuse, so choosing Quit does not by itself end
// the program.
void TForm1::addQuitItem() {
    // As the close button: the motion loop stops first, then the window closes.
    QuitAction = Actions_->Add({.Id = "Quit",
                                .Text = "Quit",
                                .Run = [this] { close(); },
                                .Group = "quit",
                                .ViewMenu = false,
                                .MenuBar = TMenuBarMenu::File,
                                .Keys = KeysOf(QKeySequence::Quit, {QKeySequence("Ctrl+Q")}),
                                .WindowAction = "QuitAction"});
}

// Runs inside guarded, so a std::exception thrown by the step ends in a message box instead of
// passing into Qt's event loop.
void TForm1::UndoEdit() {
    guarded(this, [&] { Document_->Undo(); });
}

void TForm1::RedoEdit() {
    guarded(this, [&] { Document_->Redo(); });
}

// The buttons must exist by now. As their event filter, the form sees their key presses before
// they do, in eventFilter.
void TForm1::setupKeyboard() {
    // Enter and Return press a focused button, as Space does.
    for (QPushButton* Button : {LoadBtn, Savebtn, BuildTestBtn, RunBtn}) Button->installEventFilter(this);
}

bool TForm1::eventFilter(QObject* Watched, QEvent* Event) {
    if (Event->type() == QEvent::KeyPress) {
        auto* Key = static_cast<QKeyEvent*>(Event);
        auto* Button = qobject_cast<QPushButton*>(Watched);
        // The keypad's Enter arrives with KeypadModifier set, so that bit is masked out first:
        // plain keypad Enter passes the test, while Ctrl+Enter leaves ControlModifier over and is
        // handled as usual.
        if (Button && (Key->key() == Qt::Key_Return || Key->key() == Qt::Key_Enter) &&
            (Key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            // A held key clicks once: its repeats are swallowed without a click. Returning true
            // for both keeps the press from going on to the button.
            if (!Key->isAutoRepeat()) Button->click();
            return true;
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

namespace {
/// The one local .stm file a drop carries, or an empty text.
QString droppedLinkage(const QMimeData* Data) {
    // The drag events and the drop share this test, so the cursor promises just what the drop will
    // take.
    if (!Data || !Data->hasUrls()) return {};
    const QList<QUrl> Urls = Data->urls();
    // The count is tested first, so first() is not called on an empty list. Two files dropped
    // together are refused, as is a web address.
    if (Urls.size() != 1 || !Urls.first().isLocalFile()) return {};
    const QString Path = Urls.first().toLocalFile();
    // suffix() is the text after the last dot: "arm.v2.STM" passes, "arm.stm.bak" does not. Just
    // the name is judged here; the content is left to LoadFile.
    if (QFileInfo(Path).suffix().compare("stm", Qt::CaseInsensitive) != 0) return {};
    return Path;
}
}  // namespace

// Without this Qt sends the window no drag or drop events, and the handlers below would not run.
void TForm1::setupDrops() { setAcceptDrops(true); }

// A drag enter event is also a drag move event, so one handler decides for both.
void TForm1::dragEnterEvent(QDragEnterEvent* Event) { dragMoveEvent(Event); }

void TForm1::dragMoveEvent(QDragMoveEvent* Event) {
    if (!droppedLinkage(Event->mimeData()).isEmpty())
        Event->acceptProposedAction();
    else
        Event->ignore();
}

void TForm1::dropEvent(QDropEvent* Event) {
    // Copied out now, because the mime data belongs to the drag and may be gone when the timer
    // fires.
    const QString Path = droppedLinkage(Event->mimeData());
    if (Path.isEmpty()) {
        Event->ignore();
        return;
    }
    // Accepted before the question about unsaved edits, so the drag's source sees a taken drop
    // even if the user then cancels the load.
    Event->acceptProposedAction();
    // Loaded once the drop is over: a message box must not open inside the drag and drop.
    QTimer::singleShot(0, this, [this, Path] {
        // Goes on when nothing is unsaved, on Discard, or on Save once the save has succeeded;
        // Cancel or a failed save keeps the present document. As the timer's context is the form,
        // nothing runs if the form is destroyed first.
        if (MayReplaceDocument()) LoadFile(Path);
    });
}

// With the default path, a program in /opt/m/bin gives /opt/m/share/morvane3/samples once
// cleanPath has folded the "..". If that is no folder, as in a build tree without an install, the
// program's own folder is returned.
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

// The leading :: picks the free function; without it the name would mean this member, which would
// call itself without end.
QPoint TForm1::FittedPosition(QRect Frame, QRect Available) { return ::FittedPosition(Frame, Available); }

// Moves the window without resizing it. The frame is measured with its title bar and borders, and
// the available area leaves out the desktop's panels.
void TForm1::fitToScreen() {
    QScreen* Screen = screen();
    if (!Screen) return;
    const QRect Frame = frameGeometry();
    const QPoint Fitted = FittedPosition(Frame, Screen->availableGeometry());
    // Shifts by the difference: a frame at (-20, 40) whose fitted corner is (0, 40) moves 20 to
    // the right. A window that already fits is not moved.
    if (Fitted != Frame.topLeft()) move(pos() + (Fitted - Frame.topLeft()));
}
