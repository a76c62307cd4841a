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

#include "linkage/model/Linkage.h"
#include "motion/AssemblyCheck.h"

class QAction;
class QFileDialog;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QUndoStack;
class TClickLabel;
class TConnectDlg;
class TConnectionDialog;
class TEditHistory;
class TLinkageEditor;
class TLinkageView;
struct TEditResult;
class TViewMenu;

/// What is selected for editing: joints by name, rods by their place in the linkage's rod list.
struct TEditSelection {
    std::vector<std::string> Joints;
    std::vector<size_t> Rods;

    bool Empty() const { return Joints.empty() && Rods.empty(); }
    bool operator==(const TEditSelection&) const = default;
};

class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(QWidget* Parent = nullptr);
    ~TForm1() override;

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
    /// The file name last chosen in the save or load dialog.
    QString FileName;
    /// The linkage shown: made at the first activation and kept while the window lives. A load,
    /// "Draw default linkage" and their undo exchange its content, never the linkage itself.
    std::unique_ptr<TLinkage> Linkage;

    /// The editing of the linkage shown, made with it and kept as long (a load or "New linkage" exchanges the
    /// linkage's content; the editor follows the names by itself).
    std::unique_ptr<TLinkageEditor> Editor;

    /// The connection dialog the right click on a joint opens, for this and every later linkage.
    void SetConnectDlg(TConnectDlg* Dialog);
    TConnectDlg* ConnectDlg = nullptr;

    /// The motion loop's pause in milliseconds (0 to 100); tests replace it.
    std::function<void(int)> Sleep;
    /// Runs a file dialog modally and gives the chosen name, or nothing when cancelled; tests replace it.
    std::function<std::optional<QString>(QFileDialog&)> ExecFileDialog;
    /// What closing with unsaved edits of the editor asks: the question's text in, QMessageBox::Save,
    /// Discard or Cancel out; tests replace it.
    std::function<int(const QString&)> AskSaveChanges;

    /// The help text, one entry per line.
    static const char* const HelpText[21];

    void FormActivate();
    void BuildTestBtnClick();
    void RunBtnClick();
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
    /// Save: writes to the document's file without asking once it has one; without one, as "Save as...".
    /// True when the linkage was written.
    bool SaveClick();

    /// Takes the result of an edit of Editor: a record becomes one undo step (records of moves of one joint
    /// made one after the other merge), the linkage repaints; a switch to the general motion is said by
    /// ShowStatus. A refused edit changes nothing: its one-line reason is given back for the caller to show;
    /// empty when the edit was done or changed nothing.
    QString ApplyEdit(TEditResult Result);
    /// Says Text about the last edit: statusShown, and a tip by the view when the linkage panel is closed.
    void ShowStatus(const QString& Text);
    /// What is selected for editing; SetSelection emits selectionChanged when it changes. A single joint
    /// selected is also the one the plots' readout follows.
    const TEditSelection& selection() const { return Selection_; }
    void SetSelection(TEditSelection Selection);
    /// The linkage panel says when it shows and hides.
    bool linkagePanelShown() const { return PanelShown_; }
    void SetLinkagePanelShown(bool Shown);
    /// True when the view draws the editor's marks (the joint or rod a click would take, the selection,
    /// joints never placed): for a general linkage, or while the linkage panel is shown. Otherwise the
    /// view draws exactly the linkage.
    bool editorLook() const;
    /// What the motion can place of the linkage shown (Gruebler's count, joints never placed), checked once
    /// for each shape and names of it: the panel's status line and the view's dashed joints read it.
    /// Linkage must be made.
    const TAssemblyCheck& assembly() const;
    /// The name of the document shown: its file's name, or "Untitled".
    QString documentName() const;
    /// The window title for the document: the program's caption alone for no file and no change, else
    /// "NAME - " before it, with a "*" after NAME for a change not saved.
    QString DocumentTitle() const;
    /// True when the linkage differs from its file (or from how it began) by edits of the editor, which
    /// closing asks about; drags and the connection dialog alone never count.
    bool editorModified() const;
    TEditHistory& history() const { return *History_; }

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

    /// True once the start-up work of the first activation has run.
    bool activated() const { return Activated_; }
    /// Number of motion loops now on the stack (more than one after two clicks in one round).
    int runDepth() const { return RunDepth_; }

signals:
    /// The linkage shown asked for a repaint: a step, a drag's move, an edit, an undo, a load. Many come per
    /// second while running: receivers gather them.
    void linkageChanged();
    void selectionChanged();
    void statusShown(const QString& Text);
    /// editorLook() may have changed.
    void editorLookChanged();
    /// The document's file or its changes since saved changed (the title follows).
    void documentChanged();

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
    /// Fills the view menu, group by group.
    void setupViewMenu();
    // Each in ViewControls.cpp: the zoom keys' actions (from the constructor), the view menu's "View"
    // group, and the view's place as "Fill the window" has it.
    void setupViewKeys();
    void addViewItems();
    void layoutView();
    // Each in FormDesktop.cpp, called once from the constructor.
    void setupKeyboard();
    void setupUndo();
    /// The view menu's "Undo" and "Redo", showing the keys of the window's own.
    void addHistoryItems();
    /// The view menu's "New linkage" and "Save".
    void addDocumentItems();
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
    /// After each change of the history: the title, the selection kept to what exists, a repaint.
    void historyChanged();
    /// Closing with unsaved edits of the editor: true when the window may close (saved or discarded).
    bool confirmClose();

    TViewMenu* Menu_ = nullptr;
    TEditHistory* History_ = nullptr;
    std::unique_ptr<TConnectionDialog> ConnectDlgAdapter_;
    bool Activated_ = false;
    bool Shown_ = false;
    bool Closing_ = false;
    bool ClosePending_ = false;
    bool CloseConfirmed_ = false;
    TEditSelection Selection_;
    mutable TCached<TAssemblyCheck> Assembly_{TDependsOn::Shape};
    bool PanelShown_ = false;
    int RunDepth_ = 0;
    bool FillWindow_ = false;
    /// The controls under the view and their designed places, which "Fill the window" moves down.
    std::vector<std::pair<QWidget*, QRect>> BelowView_;
};
