#include "app/U_Morvane3.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>

#include "app/ActionTable.h"
#include "app/AnalysisMenu.h"
#include "app/AnimationExport.h"
#include "app/AppLook.h"
#include "app/ClickLabel.h"
#include "app/CrankControl.h"
#include "app/EditGestures.h"
#include "app/EditHistory.h"
#include "app/Exports.h"
#include "app/FileDialogs.h"
#include "app/ForcesOverlay.h"
#include "app/Guarded.h"
#include "app/LinkagePanel.h"
#include "app/LinkageView.h"
#include "app/Memo.h"
#include "app/MotionMenu.h"
#include "app/MotionRun.h"
#include "app/SynthesisDialog.h"
#include "app/U_ConnectDlg.h"
#include "app/ViewDrawings.h"
#include "linkage/editing/LinkageEditor.h"
#include "motion/Motion.h"

#ifndef MORVANE_HOMEPAGE
#define MORVANE_HOMEPAGE "https://morvane.example.org/"
#endif

namespace {

// The window's outer size as designed; the client area is what is left inside the frame.
constexpr int kOuterWidth = 870;
constexpr int kOuterHeight = 640;
// Frame assumed until the window system tells the real one: 8-pixel borders, 31-pixel title bar.
constexpr int kFrameWidth = 16;
constexpr int kFrameHeight = 39;

// The filter texts the user picks from, and the patterns they stand for: "*.*" means every file, as
// it does on the desktop these texts come from, so here it filters with "*" (names without a dot too).
const char* const kFilterText[] = {"Linkage definition  (*.stm)", "All files (*.*)"};
const char* const kFilterPattern[] = {"Linkage definition (*.stm)", "All files (*)"};

// The speed control. Qt's inverted controls turn the left and right keys round too; here they keep to
// the drawing: left lowers the position, right raises it.
class TSpeedbar final : public QSlider {
public:
    using QSlider::QSlider;

protected:
    void keyPressEvent(QKeyEvent* Event) override {
        if (Event->key() != Qt::Key_Left && Event->key() != Qt::Key_Right) return QSlider::keyPressEvent(Event);
        triggerAction(Event->key() == Qt::Key_Left ? SliderSingleStepSub : SliderSingleStepAdd);
        Event->accept();
    }
};

QPushButton* makeButton(QWidget* Parent, const char* Name, const char* Caption, QRect Place) {
    auto* Button = new QPushButton(Caption, Parent);
    Button->setObjectName(Name);
    Button->setGeometry(Place);
    return Button;
}

QFileDialog* makeFileDialog(QWidget* Parent, const char* Name, const char* Title, QFileDialog::AcceptMode Mode) {
    auto* Dialog = new QFileDialog(Parent, Title);
    TypeFilesByName(*Dialog);
    Dialog->setObjectName(Name);
    // Qt's own dialog, so that title, filter and folder are the program's on every desktop.
    Dialog->setOption(QFileDialog::DontUseNativeDialog);
    Dialog->setAcceptMode(Mode);
    Dialog->setDefaultSuffix("stm");
    Dialog->setNameFilters(QStringList{kFilterPattern[0], kFilterPattern[1]});
    // Qt would list the patterns' own texts, blanks tidied; the list shows the texts as written.
    if (auto* Types = Dialog->findChild<QComboBox*>("fileTypeCombo"))
        for (int i = 0; i < Types->count() && i < 2; ++i) Types->setItemText(i, kFilterText[i]);
    if (Mode == QFileDialog::AcceptSave) {
        Dialog->setOption(QFileDialog::DontConfirmOverwrite);
    } else {
        // A name that does not exist is accepted; loading it then reports the file error.
        Dialog->setFileMode(QFileDialog::AnyFile);
    }
    return Dialog;
}

/// Runs a file dialog modally: the chosen name, or nothing when cancelled.
std::optional<QString> runFileDialog(QFileDialog& Dialog) {
    const QList<QLineEdit*> Edits = Dialog.findChildren<QLineEdit*>();
    // The completers get their fields back for the time the dialog shows (see below).
    for (QLineEdit* Edit : Edits)
        if (QCompleter* Completer = Edit->completer(); Completer && !Completer->widget()) Completer->setWidget(Edit);
    const bool Confirmed = Dialog.exec() == QDialog::Accepted;
    // Enter pressed while the name field's completion list shows accepts the dialog but can leave
    // the list open on the main window, where it would swallow the next click. And a completer that
    // found nothing for the name typed opens its list again as soon as the folder's listing changes
    // (once the file chosen has been written, say), dialog closed or not: while the dialog is closed,
    // its completers have no field to complete.
    for (QLineEdit* Edit : Edits) {
        QCompleter* Completer = Edit->completer();
        if (!Completer) continue;
        if (Completer->popup()) Completer->popup()->hide();
        Completer->setWidget(nullptr);
    }
    const QStringList Files = Dialog.selectedFiles();
    if (!Confirmed || Files.isEmpty()) return std::nullopt;
    return Files.first();
}

/// What a run of the motion does to the window: a halt or a lock stops the run loop (the button says "Run"
/// again); a reversal in the loop mirrors the speed control, so that it shows the way the crank now turns.
TMotionRun::THooks runHooks(TForm1& Form) {
    return {.Stop =
                [&Form] {
                    Form.Tag = 0;
                    Form.setRunCaption("Run");
                },
            .Mirror =
                [&Form] {
                    // The mirror of 0, which runs forwards, is the slowest backwards position.
                    const int Position = Form.Speedbar->value();
                    Form.Speedbar->setValue(Position == 0 ? -1 : -Position);
                }};
}

}  // namespace

const char* const TForm1::HelpText[21] = {
    "This is a program to allow some manipulation and ",
    "study of simulated 4-bar mechanical linkages.",
    "",
    "Button fucntions are self explanatory.   Left click and ",
    "drag to move any connection point.  Right click any ",
    "connecton to set its color or \"trace\" option.  ",
    "",
    "Several sample linkage files are included (use ",
    "the\"Load\" button to try them).  ",
    "",
    "Rods will currently \"stretch\": rather than halt or reverse",
    "when bind points are encounterd..",
    "",
    "Future versions may add more sophisticated linkage ",
    "types, movement type options, and options for ",
    "handling \"lock-up' situations.",
    "",
    "In the initial default \"windshield wiper\" linkage only ",
    "three bars are shown.  The fourth bar is an implied ",
    "connection between the to two fixed base connection ",
    "points , ",
};

TForm1::TForm1(QWidget* Parent)
    : QWidget(Parent),
      Document_(new TDocument(this)),
      FileName(Document_->FileName),
      Linkage(Document_->Linkage_),
      Editor(Document_->Editor_) {
    setObjectName("Form1");
    setWindowTitle("Morvane - Version 3");
    setFont(arialFont(11));
    setButtonFaceBackground(this);
    move(201, 134);
    resize(kOuterWidth - kFrameWidth, kOuterHeight - kFrameHeight);

    // The form as designed lies in Client, below the menu bar and above the status bar: every control keeps
    // its designed place and size there, and the window is taller by the bars.
    Client = new QWidget(this);
    Client->setObjectName("Client");
    Client->setGeometry(0, 0, width(), height());

    Memo1 = new TMemo(Client);
    Memo1->setObjectName("Memo1");
    Memo1->setGeometry(24, 8, 329, 449);
    Memo1->setFont(arialFont(13));
    {
        QPalette P = Memo1->palette();
        P.setColor(QPalette::Base, QColor(0xFF, 0xFF, 0xDD));
        Memo1->setPalette(P);
    }
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setTabChangesFocus(true);
    {
        QStringList Lines;
        for (const char* Line : HelpText) Lines << QString::fromLatin1(Line);
        Memo1->setPlainText(Lines.join('\n'));
    }

    PaintBox1 = new QWidget(Client);
    PaintBox1->setObjectName("PaintBox1");
    PaintBox1->setGeometry(384, 16, 457, 457);

    // The linkage view lies exactly over its template, with the same parent.
    LinkageView = new TLinkageView(PaintBox1->parentWidget());
    LinkageView->setObjectName("LinkageView");
    LinkageView->setGeometry(PaintBox1->geometry());
    LinkageView->raise();

    LoadBtn = makeButton(Client, "LoadBtn", "Load...", {24, 504, 75, 25});
    Savebtn = makeButton(Client, "Savebtn", "Save as...", {136, 504, 75, 25});
    BuildTestBtn = makeButton(Client, "BuildTestBtn", "Draw default linkage", {392, 504, 153, 25});
    BuildTestBtn->setFont(arialFont(13));
    RunBtn = makeButton(Client, "RunBtn", "Run", {608, 504, 75, 25});
    RunBtn->setFont(arialFont(13));

    Speedbar = new TSpeedbar(Qt::Horizontal, Client);
    Speedbar->setObjectName("Speedbar");
    Speedbar->setGeometry(688, 504, 150, 45);
    Speedbar->setRange(-100, 100);
    Speedbar->setValue(80);
    Speedbar->setSingleStep(3);
    Speedbar->setPageStep(2);
    Speedbar->setTickPosition(QSlider::TicksBelow);
    Speedbar->setTickInterval(6);
    // Up and page up lower the position, down and page down raise it, as on the desktop the control
    // comes from; so does the mouse wheel turned away from the user.
    Speedbar->setInvertedControls(true);

    Label1 = new QLabel("Speed and direction", Client);
    Label1->setObjectName("Label1");
    Label1->setGeometry(704, 488, 115, 16);
    Label1->setFont(arialFont(13));
    for (QWidget* Below : std::initializer_list<QWidget*>{LoadBtn, Savebtn, BuildTestBtn, RunBtn, Speedbar, Label1})
        BelowView_.emplace_back(Below, Below->geometry());

    StaticText1 = new TClickLabel("Morvane 3 - project page", Client);
    StaticText1->setObjectName("StaticText1");
    StaticText1->setAlignment(Qt::AlignCenter);
    StaticText1->setCursor(Qt::PointingHandCursor);
    {
        QFont Font = arialFont(13, true);
        Font.setUnderline(true);
        StaticText1->setFont(Font);
        QPalette P = StaticText1->palette();
        P.setColor(QPalette::WindowText, Qt::blue);
        StaticText1->setPalette(P);
    }
    StaticText1->setFocusPolicy(Qt::NoFocus);
    StaticText1->setGeometry(0, Client->height() - 20, Client->width(), 20);

    // The view's own menu, opened by a right click where no joint is within reach; filled from the window's
    // commands once every feature has added its own.
    Actions_ = new TActionTable(*this);
    ViewMenu = new QMenu(this);
    ViewMenu->setObjectName("ViewMenu");
    LinkageView->OnEmptyRightClick = [this](QPoint GlobalPos) { ShowViewMenu(GlobalPos); };

    OpenDialog1 =
        makeFileDialog(this, "OpenDialog1", "Select linkage definition file to load", QFileDialog::AcceptOpen);
    SaveDialog1 = makeFileDialog(this, "SaveDialog1", "Save linkage definition as...", QFileDialog::AcceptSave);

    setTabOrder(BuildTestBtn, RunBtn);
    setTabOrder(RunBtn, Speedbar);
    setTabOrder(Speedbar, Memo1);
    setTabOrder(Memo1, Savebtn);
    setTabOrder(Savebtn, LoadBtn);
    BuildTestBtn->setFocus();

    Sleep = [](int Ms) {
        if (Ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(Ms));
    };
    ExecFileDialog = runFileDialog;

    connect(BuildTestBtn, &QPushButton::clicked, this, [this] { BuildTestBtnClick(); });
    connect(RunBtn, &QPushButton::clicked, this, [this] { RunBtnClick(); });
    connect(Savebtn, &QPushButton::clicked, this, [this] { SavebtnClick(); });
    connect(LoadBtn, &QPushButton::clicked, this, [this] { LoadBtnClick(); });
    connect(StaticText1, &TClickLabel::clicked, this, [this] { StaticText1Click(); });

    setupKeyboard();
    setupUndo();
    setupViewMenu();
    setupBars();
    setupDrops();
    setupRefocus();
}

TForm1::~TForm1() {
    // The linkage panel goes first: a cell editor still open commits as it loses the focus. Then the
    // document, with the linkage, before the view, a child widget: neither may reach the other any more.
    delete linkagePanel();
    LinkageView->SetLinkage(nullptr);
    delete Document_;
}

void TForm1::setupViewMenu() {
    // The window's commands, group by group in the view menu's order: the edit gestures (first: their
    // items act where the menu was opened), the history (its items show the keys the keyboard's actions
    // take), the document, the steps by hand, the motion settings, the view, the windows that work on the
    // linkage (synthesis, the report, the plots, the linkage panel), the exports (which show what the view
    // shows).
    TDocument& Document = *Document_;
    Gestures_ = new TEditGestures(Document, *LinkageView, *Actions_);
    addHistoryItems();
    addDocumentItems();
    AddStepItems(
        *Actions_, [this] { return Tag == 0; }, [this](int Direction) { StepByHand(Direction); });
    AddCrankAngleItem(*Actions_, *new TCrankControl(Document, *this, [this] { return Tag == 0; }), *this);
    AddMotionSettings(*Actions_, Document, *this);
    addViewItems();
    AddDrawingItems(*Actions_, *LinkageView);
    new TForcesOverlay(Document, *LinkageView, *Actions_);  // "Show forces", with the view's items
    AddSynthesisItem(*Actions_, Document, *LinkageView, [this](QFileDialog& D) { return askSaveName(D); });
    new TAnalysisWindows(Document, *LinkageView, *Actions_, [this](QFileDialog& D) { return askSaveName(D); });
    Panel_ = new TLinkagePanelDock(Document, *LinkageView, *Actions_, [this] { return StaticText1->y(); });
    new TExports(Document, *LinkageView, *Actions_, [this](QFileDialog& D) { return askSaveName(D); });
    new TAnimationExport(
        Document, *LinkageView, *Actions_, [this](QFileDialog& D) { return askSaveName(D); },
        [this] { return DirectionOf(Speedbar->value()); });
    addBarItems();
    addQuitItem();
    // The view menu opens at the pointer, short: what acts there or on the linkage stays in it; the view's
    // settings, the precision and the drawings, the windows, the document's and the exports' items go into
    // submenus below.
    Actions_->FoldInViewMenu("ViewSubmenu", "View", {"view"});
    Actions_->FoldInViewMenu("DrawingsSubmenu", "Drawings", {"drawings"});
    Actions_->FoldInViewMenu("WindowsSubmenu", "Windows", {"windows"});
    Actions_->FoldInViewMenu("FileSubmenu", "File", {"document", "exports"});
    Actions_->FillViewMenu(*ViewMenu);
    Actions_->Refresh("ViewMenuUndo");
    Actions_->Refresh("ViewMenuRedo");
}

TLinkagePanel* TForm1::linkagePanel() const { return Panel_ ? Panel_->panel() : nullptr; }

std::optional<QString> TForm1::askSaveName(QFileDialog& Dialog) {
    Dialog.setDirectory(SaveDialog1->directory());
    return ExecFileDialog(Dialog);
}

void TForm1::SetConnectDlg(TConnectDlg* Dialog) {
    ConnectDlg = Dialog;
    // Qt's backing store does not repaint the view a closing dialog uncovers: the view repaints once
    // the dialog has returned, whatever its answer.
    TLinkageView* View = LinkageView;
    ConnectDlgAdapter_ = Dialog ? std::make_unique<TConnectDlgAdapter>(*Dialog, [View] { View->update(); }) : nullptr;
    if (Linkage) Linkage->ConnectDlg = ConnectDlgAdapter_.get();
}

void TForm1::makeLinkage() {
    Document_->MakeLinkage();
    Linkage->ConnectDlg = ConnectDlgAdapter_.get();
    LinkageView->SetLinkage(Linkage.get());
}

bool TForm1::event(QEvent* Event) {
    if (Event->type() == QEvent::WindowActivate) FormActivate();
    // A Space let go in another window never comes back here.
    if (Event->type() == QEvent::WindowDeactivate) LinkageView->SetSpaceHeld(false);
    return QWidget::event(Event);
}

void TForm1::showEvent(QShowEvent* Event) {
    QWidget::showEvent(Event);
    if (Shown_) return;
    Shown_ = true;
    fitToScreen();
    // A desktop without a window manager never activates a window by itself: the program does,
    // and the start-up work runs now so that the very first frame shows the linkage.
    activateWindow();
    FormActivate();
    // Once the window system knows its frame, make the outer size the designed one; without a frame
    // (none drawn, or none reported) the client area takes the whole outer size.
    QTimer::singleShot(0, this, [this] {
        const QSize Frame = frameGeometry().size() - size();
        if (Frame.width() != kFrameWidth || Frame.height() != kFrameHeight)
            resize(kOuterWidth - Frame.width(), kOuterHeight + barsHeight() - Frame.height());
        fitToScreen();
    });
}

void TForm1::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    layoutBars();
    // The credit line follows the form: along its bottom edge, across the full width. The other controls
    // keep their places unless the view fills the window.
    StaticText1->setGeometry(0, Client->height() - 20, Client->width(), 20);
    layoutView();
}

void TForm1::FormActivate() {
    if (Activated_) return;
    Activated_ = true;
    guarded(this, [&] {
        // Qt paints every widget through an off-screen buffer already: that is the form's double buffering.
        // Both dialogs start in the samples' folder; a save starts in the home folder when that
        // folder cannot be written (an installed tree), so that the first save can succeed.
        const QString Folder = SamplesFolder();
        OpenDialog1->setDirectory(Folder);
        SaveDialog1->setDirectory(SaveDialogFolder(Folder));
        BuildTestBtnClick();
    });
}

void TForm1::BuildTestBtnClick() {
    guarded(this, [&] {
        // Every new linkage opens at actual size.
        LinkageView->ActualSize();
        if (!Linkage) {
            makeLinkage();
            BuildDefaultLinkage(*Linkage);
            return;
        }
        // As a load does, but the new content is drawn on a new canvas; the content and the canvas it
        // replaces go into the history.
        TLinkage Fresh;
        BuildDefaultLinkage(Fresh);
        Document_->Rebuild(Fresh);
    });
}

void TForm1::RunBtnClick() {
    guarded(this, [&] {
        Tag = (Tag + 1) % 2;
        if (Tag != 1) {
            setRunCaption("Run");
            return;
        }
        if (Closing_) {
            // A click that waited behind the close request starts nothing.
            Tag = 0;
            return;
        }
        if (Linkage) {
            // A general linkage says once what will not move: nothing at all without a crank (the run does
            // not start), else the joints nothing places (the rest runs).
            const TAssemblyCheck& Check = assembly();
            const std::string Notice = Check.RunNotice();
            if (Check.RunRefused()) Tag = 0;
            if (!Notice.empty()) ShowMessage(this, QString::fromLocal8Bit(Notice.c_str()));
            if (Tag != 1) return;
        }
        setRunCaption("Stop");
        struct Depth {
            int& Count;
            explicit Depth(int& C) : Count(C) { ++Count; }
            ~Depth() { --Count; }
        } InLoop(RunDepth_);
        // From this click to the one that stops it: one run.
        TMotionRun Run(*this, TMotionRun::TKind::Loop, runHooks(*this));
        try {
            do {
                // The linkage is the form's for good. A handler the event processing runs may replace
                // its content, but never in the middle of a step: no message box opens inside one.
                // While a joint of a general linkage is dragged, the motion waits for the drag to end: it
                // goes on from the positions the drag leaves.
                if (Linkage && !(LinkageView->editing() && Linkage->MotionType == TMotionType::General))
                    Run.Report(Run.Step(*Linkage, DirectionOf(Speedbar->value())));
                Sleep(PauseMilliseconds(Speedbar->value()));
                if (Linkage) Linkage->Invalidate();
                QCoreApplication::processEvents();
            } while (Tag != 0);
        } catch (...) {
            // A failed step leaves the loop; the button then says what a click will do.
            Tag = 0;
            setRunCaption("Run");
            throw;
        }
    });
    if (RunDepth_ == 0 && ClosePending_) {
        ClosePending_ = false;
        QTimer::singleShot(0, this, [this] { close(); });
    }
}

void TForm1::LoadBtnClick() {
    // Unsaved edits are asked about before the dialog: Cancel there leaves everything as it was.
    if (!MayReplaceDocument()) return;
    std::optional<QString> Chosen;
    guarded(this, [&] { Chosen = ExecFileDialog(*OpenDialog1); });
    if (Chosen) LoadFile(*Chosen);
}

void TForm1::LoadFile(const QString& Path) {
    guarded(this, [&] {
        if (!Document_->Load(Path)) {
            ShowMessage(this, QString::fromStdString(NotLinkageFileMessage(FileName.toStdString())));
            return;
        }
        // Every linkage loaded opens at actual size.
        LinkageView->ActualSize();
    });
}

void TForm1::ReplaceLinkage(TLinkage& Fresh) { Document_->ReplaceContent(Fresh); }

void TForm1::FormCloseQuery() {
    guarded(this, [&] {
        Closing_ = true;
        Tag = 0;
        QCoreApplication::processEvents();
    });
}

void TForm1::closeEvent(QCloseEvent* Event) {
    // Unsaved edits of the editor are asked about first; Cancel keeps the window, and a run, going.
    if (!confirmClose()) {
        Event->ignore();
        return;
    }
    FormCloseQuery();
    if (RunDepth_ > 0) {
        // The motion loop is still on the stack below this handler: it ends as soon as this returns,
        // and the window closes once it has unwound.
        ClosePending_ = true;
        Event->ignore();
        return;
    }
    Closing_ = false;
    CloseConfirmed_ = false;
    Event->accept();
}

void TForm1::ShowViewMenu(QPoint GlobalPos) {
    if (!ViewMenu->isEmpty()) ViewMenu->popup(GlobalPos);
}

void TForm1::StepByHand(int Direction) {
    guarded(this, [&] {
        if (Tag != 0 || !Linkage) return;
        TMotionRun Run(*this, TMotionRun::TKind::ByHand, runHooks(*this));
        const TStepResult Result = Run.Step(*Linkage, Direction);
        Linkage->Invalidate();
        Run.Report(Result);
    });
}

void TForm1::StaticText1Click() {
    guarded(this, [&] { QDesktopServices::openUrl(QUrl(QStringLiteral(MORVANE_HOMEPAGE))); });
}
