// The main window: help text, the linkage view over PaintBox1, the buttons and the speed control,
// and the handlers that tie them together: start-up on first activation, the default linkage, the
// motion loop, saving and loading, and the credit link.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/Document.h"
#include "linkage/model/Linkage.h"
#include "motion/AssemblyCheck.h"

class QAction;
class QFileDialog;
class QLabel;
class QMenu;
class QMenuBar;
class QStatusBar;
class QToolBar;
class TViewTools;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QUndoStack;
class TActionTable;
class TClickLabel;
class TConnectDlg;
class TConnectionDialog;
class TEditGestures;
class TEditHistory;
class TLinkageEditor;
class TLinkagePanel;
class TLinkagePanelDock;
class TLinkageView;
struct TEditResult;

class TForm1 : public QWidget {
    Q_OBJECT
    /// The document shown; made first, as the fields below that are its own refer to it.
    TDocument* const Document_;

public:
    explicit TForm1(QWidget* Parent = nullptr);
    ~TForm1() override;

    /// The form's client area as designed, below the menu bar and above the status bar: the parent of every
    /// control below, each at its designed place in it.
    QWidget* Client;
    /// The menu bar above the form, filled from the action table, with the toolbar of tools at its right.
    QMenuBar* MenuBar = nullptr;
    QToolBar* ToolBar = nullptr;
    /// The status bar below the form: the pointer's position, the zoom, the degrees of freedom, the tool's hint.
    QStatusBar* StatusBar = nullptr;
    /// The tools of the toolbar and their clicks on the view.
    TViewTools* Tools = nullptr;

    QPlainTextEdit* Memo1;
    QWidget* PaintBox1;  ///< template of the linkage view's place; draws nothing itself
    TLinkageView* LinkageView;
    QPushButton* LoadBtn;
    QPushButton* Savebtn;
    QPushButton* BuildTestBtn;
    QPushButton* RunBtn;
    QSlider* Speedbar;
    QLabel* Label1;
    TClickLabel* StaticText1;
    /// The linkage view's context menu (right click where no joint is within reach).
    QMenu* ViewMenu;
    QFileDialog* OpenDialog1;
    QFileDialog* SaveDialog1;
    /// The edits that can be undone and redone (at most TEditHistory::kLimit), newest last.
    QUndoStack* UndoStack;
    /// The keyboard's commands on the form: Open, Save As, Save, New linkage, Undo, Redo, Quit.
    QAction* OpenAction;
    QAction* SaveAsAction;
    QAction* SaveAction;
    QAction* NewAction;
    QAction* UndoAction;
    QAction* RedoAction;
    QAction* QuitAction;
    /// The view's zoom keys on the form: Ctrl++ (and Ctrl+=), Ctrl+- and Ctrl+0. The view's other keys (F,
    /// G, the arrows and Space) are the form's when the control with the focus has no use for them.
    QAction* ZoomInAction;
    QAction* ZoomOutAction;
    QAction* ActualSizeAction;

    /// The running flag of the motion loop: 0 stopped, 1 running.
    int Tag = 0;
    /// The file name last chosen in the save or load dialog: the document's.
    QString& FileName;
    /// The linkage shown, the document's: made at the first activation and kept while the window lives. A
    /// load, "Draw default linkage" and their undo exchange its content, never the linkage itself.
    std::unique_ptr<TLinkage>& Linkage;

    /// The editing of the linkage shown, the document's, made with it and kept as long (a load or "New
    /// linkage" exchanges the linkage's content; the editor follows the names by itself).
    std::unique_ptr<TLinkageEditor>& Editor;

    /// The document shown, which the window's features work on.
    TDocument& document() const { return *Document_; }
    /// The window's commands, which its menus read.
    TActionTable& actionTable() const { return *Actions_; }
    /// The linkage panel, or null before it first opened.
    TLinkagePanel* linkagePanel() const;

    /// The connection dialog the right click on a joint opens, for this and every later linkage.
    void SetConnectDlg(TConnectDlg* Dialog);
    TConnectDlg* ConnectDlg = nullptr;

    /// The motion loop's pause in milliseconds (0 to 100); tests replace it.
    std::function<void(int)> Sleep;
    /// Runs a file dialog modally and gives the chosen name, or nothing when cancelled; tests replace it.
    std::function<std::optional<QString>(QFileDialog&)> ExecFileDialog;
    /// What closing, loading or "New linkage" with unsaved edits of the editor asks: the question's text in,
    /// QMessageBox::Save, Discard or Cancel out; tests replace it.
    std::function<int(const QString&)> AskSaveChanges;

    /// The help text, one entry per line.
    static const char* const HelpText[21];

    void FormActivate();
    void BuildTestBtnClick();
    void RunBtnClick();
    /// Sets the Run button's caption ("Run" or "Stop"), which the toolbar's run button follows.
    void setRunCaption(const char* Caption);
    void SavebtnClick();
    void LoadBtnClick();
    void FormCloseQuery();
    void StaticText1Click();
    /// Opens ViewMenu at GlobalPos, when it has items.
    void ShowViewMenu(QPoint GlobalPos);
    /// Loads Path as LoadBtnClick does once its dialog is confirmed: FileName becomes Path, errors go to
    /// a message box and the linkage shown stays. A load that succeeds can be undone.
    void LoadFile(const QString& Path);
    /// Makes the content of Fresh (its joints, rods and motion setting, taken out of it) the linkage shown:
    /// one undo step, as a load is, but the view keeps its zoom and place.
    void ReplaceLinkage(TLinkage& Fresh);
    /// Takes back the newest edit, or puts back the newest one taken back; nothing during a drag.
    void UndoEdit();
    void RedoEdit();

    /// "New linkage": an empty linkage with the general motion that rocks when rods bind, without a file,
    /// at actual size; one undo step, as a load is.
    void NewLinkage();
    /// The command "New linkage": asks first about unsaved edits (MayReplaceDocument), then NewLinkage.
    void NewClick();
    /// Before the document is closed or replaced: with edits of the editor not saved, asks "Save changes to
    /// NAME?"; true when the work may go on (saved, discarded, or nothing to ask about), false on Cancel.
    bool MayReplaceDocument();
    /// "Select all": every joint and rod of the linkage shown.
    void SelectAll();
    /// Save: writes to the document's file without asking once it has one; without one, as "Save as...".
    /// True when the linkage was written.
    bool SaveClick();

    // The document's, as TDocument says. A status is also shown as a tip by the view while the linkage panel
    // is closed; a single joint selected is the one the plots' readout follows.
    QString ApplyEdit(TEditResult Result);
    void ShowStatus(const QString& Text) { Document_->ShowStatus(Text); }
    const TEditSelection& selection() const { return Document_->selection(); }
    void SetSelection(TEditSelection Selection) { Document_->SetSelection(std::move(Selection)); }
    bool linkagePanelShown() const { return Document_->linkagePanelShown(); }
    void SetLinkagePanelShown(bool Shown) { Document_->SetLinkagePanelShown(Shown); }
    bool editorLook() const { return Document_->editorLook(); }
    const TAssemblyCheck& assembly() const { return Document_->assembly(); }
    QString documentName() const { return Document_->documentName(); }
    QString DocumentTitle() const { return Document_->DocumentTitle(); }
    bool editorModified() const { return Document_->editorModified(); }
    TEditHistory& history() const { return Document_->history(); }

    /// Where the sample files are: share/morvane3/samples in an installed tree, else beside the program.
    static QString SamplesFolder();
    /// The save dialog's first folder: Samples, or the home folder when Samples cannot be written.
    static QString SaveDialogFolder(const QString& Samples);
    /// Place of a window whose outer rectangle is Frame, moved as little as needed into Available.
    static QPoint FittedPosition(QRect Frame, QRect Available);

    /// One step in Direction (+1 or -1) as a turn of the run loop makes it, a run of its own; only while
    /// stopped.
    void StepByHand(int Direction);

    /// Fill the window: the view takes the room to its right and below as the window grows beyond its
    /// designed size, the row of controls under it following its bottom edge; off, the designed layout.
    bool fillsWindow() const { return FillWindow_; }
    void SetFillWindow(bool On);

    /// The height the bars above and below the form take together.
    int barsHeight() const;
    /// True once the start-up work of the first activation has run.
    bool activated() const { return Activated_; }
    /// Number of motion loops now on the stack (more than one after two clicks in one round).
    int runDepth() const { return RunDepth_; }

protected:
    bool event(QEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void keyReleaseEvent(QKeyEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dragMoveEvent(QDragMoveEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    /// Adds the window's commands to the table, group by group, and fills the view menu from it.
    void setupViewMenu();
    // In FormBars.cpp: the menu bar, the toolbar and the status bar, made once every command is in the table,
    // the help's commands, and their places as the window's size changes.
    void setupBars();
    void addHelpItems();
    /// The commands the bars bring: the tools, "Select all", "Fit the whole motion", the synthesis' tabs, the
    /// help (before the view menu is filled, so that it shows what it holds of them).
    void addBarItems();

    void layoutBars();
    void updateStatusBar();
    // Each in ViewControls.cpp: the view's commands (its group in the view menu, the zoom keys), and the
    // view's place as "Fill the window" has it.
    void addViewItems();
    void layoutView();
    // In FormDesktop.cpp and FormDocument.cpp, called once from the constructor: the buttons' keys, and the
    // document wired to the view and the title.
    void setupKeyboard();
    void setupUndo();
    /// The view menu's "Undo" and "Redo", showing the keys of the window's own.
    void addHistoryItems();
    /// The view menu's "New linkage" and "Save", and the keys of Open and Save as.
    void addDocumentItems();
    /// Quit, last of the file's commands.
    void addQuitItem();
    /// Asks for the name of a file to write in Dialog, opened in the folder "Save as..." shows now.
    std::optional<QString> askSaveName(QFileDialog& Dialog);
    void setupDrops();
    /// Gives the keyboard focus back to the form, or the modal window below, when a modal window closes
    /// and nothing else takes it (Refocus.cpp).
    void setupRefocus();
    /// Makes the linkage shown, wired to the view and this form.
    void makeLinkage();
    /// Moves the window as little as needed so that all of it lies on its screen's available area.
    void fitToScreen();
    /// "Save as...": asks for the file and writes it; true when written.
    bool saveAs();
    /// Closing with unsaved edits of the editor: true when the window may close (saved or discarded).
    bool confirmClose();

    TActionTable* Actions_ = nullptr;
    TEditGestures* Gestures_ = nullptr;
    int TopBar_ = 0, BottomBar_ = 0;
    TLinkagePanelDock* Panel_ = nullptr;
    std::unique_ptr<TConnectionDialog> ConnectDlgAdapter_;
    bool Activated_ = false;
    bool Shown_ = false;
    bool Closing_ = false;
    bool ClosePending_ = false;
    bool CloseConfirmed_ = false;
    int RunDepth_ = 0;
    bool FillWindow_ = false;
    /// The controls under the view and their designed places, which "Fill the window" moves down.
    std::vector<std::pair<QWidget*, QRect>> BelowView_;
};

/// The linkage panel of Form, or null before it first opened.
TLinkagePanel* LinkagePanelOf(const TForm1& Form);
/// Opens Form's linkage panel when closed, closes it when open (as Ctrl+L does).
void ToggleLinkagePanel(TForm1& Form);
