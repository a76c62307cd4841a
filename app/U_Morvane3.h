// The main window: help text, the linkage view over PaintBox1, the buttons and the speed control,
// and the handlers that tie them together: start-up on first activation, the default linkage, the
// motion loop, saving and loading, and the credit link.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "linkage/Linkage.h"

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
class TLinkageView;
class TViewMenu;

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
    /// The keyboard's commands on the form: Open, Save As, Save, Undo, Redo, Quit.
    QAction* OpenAction;
    QAction* SaveAsAction;
    QAction* SaveAction;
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

    /// The connection dialog the right click on a joint opens, for this and every later linkage.
    void SetConnectDlg(TConnectDlg* Dialog);
    TConnectDlg* ConnectDlg = nullptr;

    /// The motion loop's pause in milliseconds (0 to 100); tests replace it.
    std::function<void(int)> Sleep;
    /// Runs a file dialog modally and gives the chosen name, or nothing when cancelled; tests replace it.
    std::function<std::optional<QString>(QFileDialog&)> ExecFileDialog;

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
    void setupDrops();
    /// Gives the keyboard focus back to the form, or the modal window below, when a modal window closes
    /// and nothing else takes it (Refocus.cpp).
    void setupRefocus();
    /// Makes the linkage shown, wired to the view and this form.
    void makeLinkage();
    /// Moves the window as little as needed so that all of it lies on its screen's available area.
    void fitToScreen();

    TViewMenu* Menu_ = nullptr;
    TEditHistory* History_ = nullptr;
    std::unique_ptr<TConnectionDialog> ConnectDlgAdapter_;
    bool Activated_ = false;
    bool Shown_ = false;
    bool Closing_ = false;
    bool ClosePending_ = false;
    int RunDepth_ = 0;
    bool FillWindow_ = false;
    /// The controls under the view and their designed places, which "Fill the window" moves down.
    std::vector<std::pair<QWidget*, QRect>> BelowView_;
};
