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
#include <QUndoCommand>
#include <QUndoStack>
#include <QUrl>

#include "app/Guarded.h"
#include "app/LinkageView.h"
#include "app/U_Morvane3.h"

#ifndef MORVANE_SAMPLES_RELATIVE
#define MORVANE_SAMPLES_RELATIVE "../share/morvane3/samples"
#endif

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

/// A mouse edit: the record of what it changed, applied to whatever linkage the form shows then
/// (the history is a stack, so that is the linkage the edit was made on).
class TMouseEditCommand : public TDoneCommand {
public:
    TMouseEditCommand(TForm1& Form, std::unique_ptr<TLinkageEdit> Edit) : Form_(Form), Edit_(std::move(Edit)) {}
    void undo() override {
        if (Form_.Linkage) Edit_->Undo(*Form_.Linkage);
    }

protected:
    void Redo() override {
        if (Form_.Linkage) Edit_->Redo(*Form_.Linkage);
    }

private:
    TForm1& Form_;
    std::unique_ptr<TLinkageEdit> Edit_;
};

/// An edit that exchanges what is shown with what it keeps, the same way at each undo and redo.
class TSwapCommand : public TDoneCommand {
public:
    void undo() override { swap(); }

protected:
    void Redo() override { swap(); }
    virtual void swap() = 0;
};

/// A successful load: the content it replaced, exchanged with the linkage's at each undo and redo.
class TLoadCommand : public TSwapCommand {
public:
    TLoadCommand(TForm1& Form, TLinkageContent Replaced) : Form_(Form), Other_(std::move(Replaced)) {}

private:
    void swap() override {
        if (Form_.Linkage) SwapContent(*Form_.Linkage, Other_);
    }
    TForm1& Form_;
    TLinkageContent Other_;
};

}  // namespace

/// "Draw default linkage": the linkage it replaced, exchanged with the form's at each undo and redo.
class TRebuildCommand : public TSwapCommand {
public:
    TRebuildCommand(TForm1& Form, std::shared_ptr<TLinkage> Replaced) : Form_(Form), Other_(std::move(Replaced)) {}

private:
    void swap() override {
        std::shared_ptr<TLinkage> Shown = std::move(Form_.Linkage);
        Form_.showLinkage(std::move(Other_));
        Other_ = std::move(Shown);
        Form_.Linkage->Invalidate();
    }
    TForm1& Form_;
    std::shared_ptr<TLinkage> Other_;
};

void TForm1::showLinkage(std::shared_ptr<TLinkage> Shown) {
    TLinkageView* View = LinkageView;
    Shown->OnInvalidate = [View] { View->update(); };
    Shown->ConnectDlg = ConnectDlgAdapter_.get();
    Linkage = std::move(Shown);
    LinkageView->SetLinkage(Linkage);
}

void TForm1::setupUndo() {
    UndoStack = new QUndoStack(this);
    UndoStack->setObjectName("UndoStack");
    UndoStack->setUndoLimit(kUndoLimit);
    LinkageView->OnEdit = [this](std::unique_ptr<TLinkageEdit> Edit) {
        UndoStack->push(new TMouseEditCommand(*this, std::move(Edit)));
    };
    // The view's menu offers them too.
    QAction* MenuUndo = ViewMenu->addAction("Undo", this, [this] { UndoEdit(); });
    MenuUndo->setObjectName("ViewMenuUndo");
    QAction* MenuRedo = ViewMenu->addAction("Redo", this, [this] { RedoEdit(); });
    MenuRedo->setObjectName("ViewMenuRedo");
    // They show the keys that do the same in the window. Bound to the menu alone, which never has the
    // focus while closed, they take no key from the window's own actions.
    for (auto [Item, Keys] : {std::pair{MenuUndo, UndoAction}, std::pair{MenuRedo, RedoAction}}) {
        Item->setShortcuts(Keys->shortcuts());
        Item->setShortcutContext(Qt::WidgetShortcut);
    }
    connect(UndoStack, &QUndoStack::canUndoChanged, MenuUndo, &QAction::setEnabled);
    connect(UndoStack, &QUndoStack::canRedoChanged, MenuRedo, &QAction::setEnabled);
    MenuUndo->setEnabled(false);
    MenuRedo->setEnabled(false);
}

void TForm1::pushRebuild(std::shared_ptr<TLinkage> Replaced) {
    UndoStack->push(new TRebuildCommand(*this, std::move(Replaced)));
}

void TForm1::pushLoad(TLinkageContent Replaced) { UndoStack->push(new TLoadCommand(*this, std::move(Replaced))); }

void TForm1::UndoEdit() {
    // While the mouse edits the linkage, the history waits for the edit to end.
    if (LinkageView->editing()) return;
    guarded(this, [&] { UndoStack->undo(); });
}

void TForm1::RedoEdit() {
    if (LinkageView->editing()) return;
    guarded(this, [&] { UndoStack->redo(); });
}

namespace {
/// The sequences of a standard key on this desktop, with Extra added where missing.
QList<QKeySequence> keysOf(QKeySequence::StandardKey Key, const QList<QKeySequence>& Extra = {}) {
    QList<QKeySequence> Keys = QKeySequence::keyBindings(Key);
    for (const QKeySequence& K : Extra)
        if (!Keys.contains(K)) Keys << K;
    return Keys;
}
}  // namespace

void TForm1::setupKeyboard() {
    const auto makeAction = [this](const char* Name, const QList<QKeySequence>& Keys, auto Work) {
        auto* Action = new QAction(this);
        Action->setObjectName(Name);
        Action->setShortcuts(Keys);
        Action->setShortcutContext(Qt::WindowShortcut);
        connect(Action, &QAction::triggered, this, Work);
        addAction(Action);
        return Action;
    };
    OpenAction =
        makeAction("OpenAction", keysOf(QKeySequence::Open, {QKeySequence("Ctrl+O")}), [this] { LoadBtnClick(); });
    SaveAsAction = makeAction("SaveAsAction", keysOf(QKeySequence::SaveAs, {QKeySequence("Ctrl+Shift+S")}),
                              [this] { SavebtnClick(); });
    SaveAction =
        makeAction("SaveAction", keysOf(QKeySequence::Save, {QKeySequence("Ctrl+S")}), [this] { SavebtnClick(); });
    UndoAction = makeAction("UndoAction", keysOf(QKeySequence::Undo, {QKeySequence("Ctrl+Z")}), [this] { UndoEdit(); });
    RedoAction =
        makeAction("RedoAction", keysOf(QKeySequence::Redo, {QKeySequence("Ctrl+Shift+Z"), QKeySequence("Ctrl+Y")}),
                   [this] { RedoEdit(); });
    // As the close button: the motion loop stops first, then the window closes.
    QuitAction = makeAction("QuitAction", keysOf(QKeySequence::Quit, {QKeySequence("Ctrl+Q")}), [this] { close(); });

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
