// The main form's bars: the menu bar above the form (its menus filled from the action table, the toolbar of
// tools at its right), the status bar below it (the pointer's position, the zoom, the degrees of freedom,
// the active tool's hint, the last message), and the help's commands. The form's controls keep their
// designed places in the client area between the bars; the window is taller by the bars.
#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "analysis/Sweep.h"
#include "app/ActionTable.h"
#include "app/BackgroundJob.h"
#include "app/DisplayPrecision.h"
#include "app/EditGestures.h"
#include "app/LinkageView.h"
#include "app/ToolIcons.h"
#include "app/U_Morvane3.h"
#include "app/ViewTools.h"
#include "linkage/editing/LinkageEditor.h"
#include "linkage/model/Linkage.h"
#include "linkage/view/ViewTransform.h"
#include "motion/Motion.h"

#ifndef MORVANE_VERSION
// The About box hands this macro to QStringLiteral, which accepts only a string literal, so a
// build that defines it must define it with its quotes.
#define MORVANE_VERSION ""
#endif

namespace {
// The outer size as designed, and the frame assumed until the window system tells the real one.
constexpr int kDesignedOuterWidth = 870;
constexpr int kDesignedOuterHeight = 640;
// The designed outer size less this frame is the client area: 870 - 16 = 854 wide and 640 - 39 =
// 601 high. setupBars adds the height of the bars to the latter, so the controls keep the room
// they were designed for.
constexpr int kAssumedFrameWidth = 16;
constexpr int kAssumedFrameHeight = 39;
/// How long a message stays in the status bar, in milliseconds.
constexpr int kMessageMs = 8000;

// One checkable tool button. Id becomes the object name of its action, by which the toolChanged
// handler in setupBars finds the button again; the menu's items for the same tools have ids of
// their own, ending in "Item".
struct TToolEntry {
    TTool Tool;
    const char* Id;
    TToolIcon Icon;
};
// The order here is the order of the buttons. A tool without an entry could still be taken up from
// the menu, but the toolbar would then go on showing the previous tool as checked.
const TToolEntry kToolEntries[] = {
    {TTool::Select, "ToolSelect", TToolIcon::Select},
    {TTool::FixedJoint, "ToolFixedJoint", TToolIcon::FixedJoint},
    {TTool::MovingJoint, "ToolMovingJoint", TToolIcon::MovingJoint},
    {TTool::Rod, "ToolRod", TToolIcon::Rod},
    {TTool::Crank, "ToolCrank", TToolIcon::Crank},
    {TTool::Slider, "ToolSlider", TToolIcon::Slider},
    {TTool::Point, "ToolPoint", TToolIcon::Point},
    {TTool::Delete, "ToolDelete", TToolIcon::Delete},
};

// Read as UTF-8 and shown as HTML, so a literal angle bracket has to be written as an entity. The
// command names and keys quoted here are plain text, not taken from the action table: renaming a
// command there means changing it here as well.
const char* const kGettingStarted = R"(<h3>Getting started</h3>
<p><b>A four-bar in a minute.</b> <i>File &gt; New linkage</i> (Ctrl+N). Pick <i>Add fixed joint</i> in the
toolbar and click two places for the base pivots. Pick <i>Rod</i>: click the left pivot, then empty space
above it (a rod to a new moving joint, the crank's pin); click that pin, then empty space to the right (the
coupler); click the coupler's end, then the right pivot (the rocker). Pick <i>Crank</i> and click the first
rod. Press <b>Run</b>. Escape takes you back to <i>Select and drag</i>, which drags joints.</p>
<p><b>A coupler curve.</b> Pick <i>Point on a rod</i> and click the coupler: a traced point goes there and
draws its path as the linkage runs. <i>View &gt; Fit linkage</i> (F) shows all of it.</p>
<p><b>A report.</b> <i>Analysis &gt; Report...</i> lists the degrees of freedom, the Grashof class, the
transmission angles, the rockers' swings and the time ratio; <i>Analysis &gt; Plots...</i> draws any joint's
or rod's quantities against the crank angle.</p>
<p><b>A synthesis.</b> <i>Synthesis &gt; Path through points...</i>: click 5 points on the view, press
<b>Find</b>, and <b>Use</b> the four-bar you like; it becomes a new untitled linkage.</p>
<p>Every command is in the menus, with its keys beside it (<i>Help &gt; Keyboard shortcuts</i>); a right click
on empty space opens the same commands by the view, on a joint its colour and tracing, on a rod its kind.</p>)";

/// The tips of the buttons of the window's panels and dialogs, by the window they lie in (its object name) and
/// their own object name; a button that has a tip of its own keeps it.
struct TButtonTip {
    // Compared with the name of the button's top-level window, not of its direct parent. That is
    // why the buttons of the linkage panel inside the main form stand under "Form1".
    const char* Window;
    const char* Button;
    const char* Tip;
};
// Both names must match exactly, and the window is needed because a button's name alone is
// ambiguous: "CancelBtn" occurs in SynthesisDialog and in ConnectDlg. An entry that matches no
// button has no effect and gives no error, so renaming a widget silently loses its tip.
const TButtonTip kButtonTips[] = {
    {"Form1", "AddJointButton", "Put a moving joint at the middle of the view"},
    {"Form1", "AddRodButton", "Join the two joints selected by a rod"},
    {"Form1", "DeleteJointsButton", "Delete the joints selected, and the rods left with fewer than two"},
    {"Form1", "DeleteRodsButton", "Delete the rods selected"},
    {"Form1", "LinkagePanelClose", "Close the linkage panel (Ctrl+L)"},
    {"SynthesisDialog", "FindBtn", "Search for four-bars that do what is asked, on threads of their own"},
    {"SynthesisDialog", "CancelBtn", "Stop the search: the candidates listed stay as they were"},
    {"SynthesisDialog", "UseBtn", "Make the candidate selected the linkage shown, a new untitled one"},
    {"SynthesisDialog", "CloseBtn", "Close the dialog: a search stops, the points stay for the next opening"},
    {"SynthesisDialog", "AddPointBtn", "Add a target point at the middle of the view, to type over"},
    {"SynthesisDialog", "RemovePointBtn", "Remove the points selected"},
    {"SynthesisDialog", "ClearPointsBtn", "Remove every point"},
    {"SynthesisDialog", "AddPairBtn", "Add a pair of crank and rocker angles"},
    {"SynthesisDialog", "RemovePairBtn", "Remove the pairs selected"},
    {"PlotWindow", "PlotExport", "Write the plot as PNG or SVG, or its data as CSV, by the suffix typed"},
    {"PlotWindow", "PlotCancel", "Stop working out the curves"},
    {"ReportPanel", "ReportCancel", "Stop working out the report"},
    {"ConnectDlg", "Button1", "Choose the joint's colour"},
    {"ConnectDlg", "OKBtn", "Apply the colour and the tracing"},
    {"ConnectDlg", "CancelBtn", "Close, changing nothing"},
    {"RodPropertiesDialog", "RodColorButton", "Choose the rod's colour"},
};

/// Gives a button its tip from kButtonTips the first time one is asked for.
class TButtonTips final : public QObject {
public:
    using QObject::QObject;

protected:
    // Installed on the application, this sees the events of every object in the UI thread, so the
    // cheap test of the event's type comes first. Once a tip is set, the button's toolTip() is no
    // longer empty and later requests skip the search.
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Event->type() != QEvent::ToolTip) return false;
        auto* Button = qobject_cast<QAbstractButton*>(Watched);
        if (!Button || !Button->toolTip().isEmpty()) return false;
        const QString Window = Button->window()->objectName();
        for (const TButtonTip& T : kButtonTips)
            if (Window == QLatin1String(T.Window) && Button->objectName() == QLatin1String(T.Button))
                Button->setToolTip(T.Tip);
        // False also after a tip was set: the same event then goes on to the button, which shows
        // the text it has just been given. Returning true would swallow the event, and the first
        // hover would show nothing.
        return false;
    }
};

/// A help window of its own, not modal, made once and shown again.
QDialog* helpWindow(QWidget& Parent, const char* Name, const char* Title) {
    // The object name is the key to the window made earlier, so two help pages must not share one.
    // The caller gets the old window with its contents and has to check for them before adding
    // any.
    if (auto* Made = Parent.findChild<QDialog*>(Name)) return Made;
    auto* Dialog = new QDialog(&Parent);
    Dialog->setObjectName(Name);
    Dialog->setWindowTitle(Title);
    // The callers cast this layout back to QVBoxLayout and insert their page at index 0, above the
    // buttons; a layout of another class here would break those casts.
    auto* Layout = new QVBoxLayout(Dialog);
    auto* Buttons = new QDialogButtonBox(QDialogButtonBox::Close, Dialog);
    // The Close button has the reject role, hence this signal. The window is hidden, not deleted,
    // so that the next call finds it again with its size and contents.
    QObject::connect(Buttons, &QDialogButtonBox::rejected, Dialog, &QDialog::hide);
    Layout->addWidget(Buttons);
    return Dialog;
}

QString keysText(const QList<QKeySequence>& Keys) {
    QStringList Texts;
    for (const QKeySequence& K : Keys) Texts << K.toString(QKeySequence::NativeText);
    return Texts.join(", ");
}

/// The turns "Fit the whole motion" runs: one turn of the first crank, twice that when it may rock back.
long long turnsOfTheMotion(const TLinkage& Linkage) {
    // Without a crank the step stays 1, which gives 360 turns of the loop, or 720 under the
    // Reverse policy.
    int Step = 1;
    for (const auto& R : Linkage.Rods)
        if (R->Force->Kind == DriveKind::Crank) {
            // The step may be negative for a crank turning the other way, and only its size
            // matters here. The lower bound of 1 keeps a step of 0 from dividing by zero below.
            Step = std::max(1, std::abs(R->Force->StepDegrees));
            break;
        }
    // Rounded up, so that the last step reaches or passes the full circle: a step of 7 gives (360
    // + 6) / 7 = 52 steps, which is 364 degrees, where rounding down would stop at 51 steps and
    // 357 degrees.
    const long long Turn = (360 + Step - 1) / Step;
    return Linkage.BindPolicy == TBindPolicy::Reverse ? 2 * Turn : Turn;
}
}  // namespace

int TForm1::barsHeight() const { return TopBar_ + BottomBar_; }

// Splits the window by hand from TopBar_ and BottomBar_. With bars of 28 and 22 in a window 600
// high, Client starts at y = 28 and is 550 high. The two bars may still be null, but Client must
// exist. In a window lower than the bars together, Client gets height 0 and not a negative one.
void TForm1::layoutBars() {
    if (MenuBar) MenuBar->setGeometry(0, 0, width(), TopBar_);
    if (StatusBar) StatusBar->setGeometry(0, height() - BottomBar_, width(), BottomBar_);
    Client->setGeometry(0, TopBar_, width(), std::max(0, height() - TopBar_ - BottomBar_));
}

// Keeps the Run button and its twin in the toolbar in step, so a change of caption should go
// through here. Exactly "Stop" selects the stop icon and tip; any other caption counts as Run.
// Before setupBars has made the toolbar, only the button is changed.
void TForm1::setRunCaption(const char* Caption) {
    RunBtn->setText(Caption);
    if (!ToolBar) return;
    if (QAction* Run = ToolBar->findChild<QAction*>("ToolRun")) {
        const bool Stop = qstrcmp(Caption, "Stop") == 0;
        Run->setIcon(ToolIcon(Stop ? TToolIcon::Stop : TToolIcon::Run));
        Run->setText(Caption);
        Run->setToolTip(Stop ? "Stop the motion (as the Stop button)" : "Run the motion (as the Run button)");
    }
}

// The selection holds joints by name but rods by their index in Linkage->Rods, so the rod part
// holds good only as long as the order of the rods does not change.
void TForm1::SelectAll() {
    if (!Linkage) return;
    TEditSelection All;
    for (int i = 0; i < Linkage->Connections.Count(); ++i) All.Joints.push_back(Linkage->Connections.Strings(i));
    for (size_t r = 0; r < Linkage->Rods.size(); ++r) All.Rods.push_back(r);
    SetSelection(std::move(All));
}

// Has to run before setupBars, which fills the menu bar from the table completed here and connects
// to the signals of Tools.
void TForm1::addBarItems() {
    TActionTable& Table = *Actions_;
    Tools = new TViewTools(*Document_, *LinkageView);
    // From the menu bar, "Add ... joint here" has no place: it takes up the tool, whose click places it.
    Gestures_->NoPlaceForJoint = [this](bool Fixed) { Tools->SetTool(Fixed ? TTool::FixedJoint : TTool::MovingJoint); };

    Table.Add({.Id = "SelectAll",
               .Text = "Select all",
               .Run = [this] { SelectAll(); },
               .Group = "select",
               .ViewMenu = false,
               .MenuBar = TMenuBarMenu::Edit,
               .Keys = {QKeySequence(QKeySequence::SelectAll)},
               .Scope = TKeyScope::Unused});

    // The tools, also as exclusive choices of the Linkage menu.
    Table.AddChoices<TTool>(
        {.Id = "ToolsMenu", .Text = "Tools", .Group = "tools", .ViewMenu = false, .MenuBar = TMenuBarMenu::Linkage},
        {{{"Select and drag", "ToolSelectItem"}, TTool::Select},
         {{"Add fixed joint", "ToolFixedJointItem"}, TTool::FixedJoint},
         {{"Add moving joint", "ToolMovingJointItem"}, TTool::MovingJoint},
         {{"Rod", "ToolRodItem"}, TTool::Rod},
         {{"Crank", "ToolCrankItem"}, TTool::Crank},
         {{"Slider on a guide", "ToolSliderItem"}, TTool::Slider},
         {{"Point on a rod", "ToolPointItem"}, TTool::Point},
         {{"Delete", "ToolDeleteItem"}, TTool::Delete}},
        [this] { return Tools->tool(); }, [this](TTool T) { Tools->SetTool(T); });

    // Fit the whole motion: every place the joints take over one turn of the crank (both ways when it may
    // rock), worked out on a copy off the UI thread.
    auto* FitJob = new TBackgroundJob(this);
    Table.Add(
        {.Id = "FitMotion",
         .Text = "Fit the whole motion",
         .Run =
             [this, FitJob] {
                 // A second request while a job runs is dropped, neither queued nor started
                 // afresh.
                 if (!Linkage || FitJob->Running()) return;
                 // Copied on the UI thread before the job starts, so the worker never reads a
                 // linkage the user may be editing. It is shared because the job's function must
                 // be copyable.
                 std::shared_ptr<TLinkage> Copy = CopyLinkage(*Linkage);
                 // Read here because a widget may be asked only on the UI thread; the worker gets
                 // the plain number. A later move of the speed bar does not affect a job already
                 // started.
                 const int Direction = DirectionOf(Speedbar->value());
                 TLinkageView* View = LinkageView;
                 // The function does the long work and touches no widget. It carries View along
                 // only for the closure it returns, which changes the view and so belongs on the
                 // UI thread.
                 FitJob->Start([Copy, Direction, View](const TSweepControl& Control) -> std::function<void()> {
                     // Starts with the present pose, so there is a box to fit even when the very
                     // first step halts.
                     TModelBox Box = DrawnBox(*Copy);
                     const long long Turns = turnsOfTheMotion(*Copy);
                     int Dir = Direction;
                     for (long long i = 0; i < Turns; ++i) {
                         // Looked at once per step, so a cancel waits for one step at most. The
                         // exception leaves without a closure to run, and so the view keeps its
                         // transform.
                         if (Control.Cancel && Control.Cancel->load()) throw TSweepCancelled();
                         const TStepResult R = StepLinkage(*Copy, {.Direction = Dir, .ShowMessage = {}});
                         // A motion that cannot go on ends the loop early but is no failure: the
                         // view is fitted to the poses reached until then.
                         if (R.Outcome == TStepResult::TOutcome::Halted || R.Outcome == TStepResult::TOutcome::Locked)
                             break;
                         // The step may come back with the other direction; carrying it over lets
                         // the rest of the steps follow the crank as it rocks back, which is what
                         // the doubled count of turns is for.
                         Dir = R.Direction;
                         Box.Add(DrawnBox(*Copy));
                         if (Control.Progress) Control.Progress(static_cast<double>(i + 1) / Turns);
                     }
                     // The box is captured by value, since the worker's variables are gone when
                     // this runs. The view's size and scale are read only then, so a window
                     // resized during the job is still fitted correctly.
                     return [Box, View] {
                         View->SetTransform(FitTransform(Box, View->width(), View->height(), View->transform().Scale));
                     };
                 });
             },
         .Group = "view",
         .MenuBar = TMenuBarMenu::View,
         .Enabled = [this] { return LinkageView->canFit(); }});

    // The synthesis dialog's tabs, each from the menu bar.
    const auto synthesisTab = [this, &Table](const char* Id, const char* Text, const char* Tab) {
        // The command keeps the pointer Tab, not a copy of the text, so the arguments must be
        // string literals or live as long as the command. Tab is compared with the beginning of
        // the tabs' titles: if a title is changed and no longer matches, the item still opens the
        // dialog but leaves the tab as it was.
        Table.Add({.Id = Id,
                   .Text = Text,
                   .Run =
                       [this, Tab] {
                           // The dialog is opened first, as its tabs may not exist before that.
                           // This counts on Run returning while the dialog is still open. The
                           // command is looked up at the click, so the order in which the two are
                           // added to the table does not matter.
                           if (const TCommand* Open = Actions_->Find("SynthesisAction"); Open && Open->Run) Open->Run();
                           for (auto* Tabs : findChildren<QTabWidget*>("SynthesisTabs"))
                               for (int i = 0; i < Tabs->count(); ++i)
                                   if (Tabs->tabText(i).startsWith(QString::fromUtf8(Tab))) Tabs->setCurrentIndex(i);
                       },
                   .Group = "synthesis",
                   .ViewMenu = false,
                   .MenuBar = TMenuBarMenu::Synthesis});
    };
    synthesisTab("SynthesisPath", "Path through points...", "Path");
    synthesisTab("SynthesisFunction", "Function...", "Function");
    synthesisTab("SynthesisMotion", "Motion...", "Motion");

    addHelpItems();
}

void TForm1::addHelpItems() {
    TActionTable& Table = *Actions_;
    Table.Add({.Id = "HelpGettingStarted",
               .Text = "Getting started",
               .Run =
                   [this] {
                       QDialog* Page = helpWindow(*this, "GettingStarted", "Getting started");
                       // The text browser's presence tells a new page from one made earlier. Only
                       // a new one is filled and sized, so a size the user has chosen survives
                       // closing the page.
                       if (!Page->findChild<QTextBrowser*>()) {
                           auto* Text = new QTextBrowser(Page);
                           Text->setObjectName("GettingStartedText");
                           Text->setHtml(QString::fromUtf8(kGettingStarted));
                           static_cast<QVBoxLayout*>(Page->layout())->insertWidget(0, Text);
                           Page->resize(520, 480);
                       }
                       Page->show();
                       // show() does nothing for a page that is already open, perhaps behind
                       // another window; raise() brings it to the front.
                       Page->raise();
                   },
               .Group = "help",
               .ViewMenu = false,
               .MenuBar = TMenuBarMenu::Help});
    Table.Add({.Id = "HelpShortcuts",
               .Text = "Keyboard shortcuts",
               .Run =
                   [this] {
                       QDialog* Page = helpWindow(*this, "KeyboardShortcuts", "Keyboard shortcuts");
                       auto* Keys = Page->findChild<QTableWidget*>();
                       // Only the table widget is made once; its rows are filled again below each
                       // time the item runs.
                       if (!Keys) {
                           Keys = new QTableWidget(Page);
                           Keys->setObjectName("ShortcutsTable");
                           Keys->setColumnCount(2);
                           Keys->setHorizontalHeaderLabels({"Command", "Keys"});
                           Keys->verticalHeader()->hide();
                           Keys->horizontalHeader()->setStretchLastSection(true);
                           Keys->setEditTriggers(QAbstractItemView::NoEditTriggers);
                           static_cast<QVBoxLayout*>(Page->layout())->insertWidget(0, Keys);
                           Page->resize(460, 520);
                       }
                       // The table's own list, read each time: it cannot fall behind the commands. A command
                       // of a submenu is named with it ("Pan > Left").
                       std::vector<std::pair<QString, QString>> Rows;
                       for (const TCommand& C : Actions_->commands()) {
                           // Commands without keys are left out, so the list is shorter than the
                           // menus.
                           if (C.Keys.isEmpty()) continue;
                           QString Text = QString::fromUtf8(C.Text);
                           // Find is asked only when the command names a submenu. If no command
                           // has that id, the row shows the bare text.
                           if (const TCommand* Sub = C.Submenu ? Actions_->Find(C.Submenu) : nullptr)
                               Text = QString::fromUtf8(Sub->Text) + " > " + Text;
                           // The ampersands mark mnemonics in menus and would show as plain
                           // characters in a table cell. remove() changes Text in place and
                           // returns it.
                           Rows.emplace_back(Text.remove('&'), keysText(C.Keys));
                       }
                       // Set before the items, since setItem ignores a row beyond the count. On a
                       // later opening it also drops surplus rows, and setItem deletes the item it
                       // replaces, so nothing piles up.
                       Keys->setRowCount(static_cast<int>(Rows.size()));
                       for (int Row = 0; Row < static_cast<int>(Rows.size()); ++Row) {
                           Keys->setItem(Row, 0, new QTableWidgetItem(Rows[static_cast<size_t>(Row)].first));
                           Keys->setItem(Row, 1, new QTableWidgetItem(Rows[static_cast<size_t>(Row)].second));
                       }
                       Keys->resizeRowsToContents();
                       Keys->resizeColumnToContents(0);
                       Page->show();
                       Page->raise();
                   },
               .Group = "help",
               .ViewMenu = false,
               .MenuBar = TMenuBarMenu::Help});
    Table.Add({.Id = "HelpAbout",
               .Text = "About Morvane",
               .Run =
                   [this] {
                       // Unlike the help pages, this box is modal: exec() returns only when it is
                       // closed, so it can live on the stack and is made anew each time.
                       QMessageBox Box(QMessageBox::NoIcon, "About Morvane",
                                       QStringLiteral("<b>Morvane %1</b><p>Planar linkages: build them, run them, "
                                                      "measure them, and find the four-bar for a wish.</p><p>Free "
                                                      "software under the GNU General Public License, version 3 "
                                                      "or (at your option) any later version.</p>")
                                           .arg(QStringLiteral(MORVANE_VERSION)),
                                       QMessageBox::Ok, this);
                       Box.setObjectName("AboutBox");
                       Box.setIconPixmap(windowIcon().pixmap(64, 64));
                       Box.exec();
                   },
               .Group = "about",
               .ViewMenu = false,
               .MenuBar = TMenuBarMenu::Help});
}

// Needs addBarItems to have run, and the view, its menu and the form's buttons to exist. The order
// inside matters too: the bars are filled before their size hints are read, and the heights are
// known before the window is resized and laid out.
void TForm1::setupBars() {
    MenuBar = new QMenuBar(this);
    MenuBar->setObjectName("MenuBar");
    // On a platform with a global menu bar, a native one would leave the window, while here it has
    // to stay at the top of the form and hold the toolbar in its corner.
    MenuBar->setNativeMenuBar(false);
    Actions_->FillMenuBar(*MenuBar);
    // Alt and the title's first letter opens its menu.
    for (QAction* Title : MenuBar->actions()) Title->setText('&' + Title->text());
    // Direct children only, so that a submenu nested in one of these menus does not count as
    // another opening of the bar.
    for (QMenu* Menu : MenuBar->findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
        connect(Menu, &QMenu::aboutToShow, this, [this] { Gestures_->BarMenuOpening(); });
    // A later item of the menu bar acts at no place of the view once the view's menu has closed (its own
    // item has run by then).
    connect(ViewMenu, &QMenu::aboutToHide, this,
            [this] { QTimer::singleShot(0, this, [this] { Gestures_->ForgetMenuPlace(); }); });

    ToolBar = new QToolBar(MenuBar);
    ToolBar->setObjectName("ToolBar");
    ToolBar->setIconSize(QSize(20, 20));
    // Exclusive by default: checking one tool's action unchecks the one before, so the code never
    // has to clear a button itself.
    auto* Exclusive = new QActionGroup(ToolBar);
    for (const TToolEntry& E : kToolEntries) {
        QAction* A = ToolBar->addAction(ToolIcon(E.Icon), TViewTools::Name(E.Tool));
        A->setObjectName(E.Id);
        A->setCheckable(true);
        A->setChecked(E.Tool == TTool::Select);
        A->setToolTip(QStringLiteral("%1: %2").arg(TViewTools::Name(E.Tool), TViewTools::Hint(E.Tool)) +
                      (E.Tool == TTool::Select ? QString() : QStringLiteral(" (Escape: back to Select)")));
        Exclusive->addAction(A);
        const TTool Tool = E.Tool;
        // The click only asks for the tool. The labels and the menu follow from toolChanged, the
        // same way as for a tool chosen in the menu.
        connect(A, &QAction::triggered, this, [this, Tool] { Tools->SetTool(Tool); });
    }
    ToolBar->addSeparator();
    // Adds a button that runs something at once and, unlike the tools, is neither checkable nor in
    // the exclusive group. setRunCaption finds "ToolRun" by the object name given here.
    const auto command = [this](const char* Id, TToolIcon Icon, const char* Text, const char* Tip,
                                std::function<void()> Run) {
        QAction* A = ToolBar->addAction(ToolIcon(Icon), Text);
        A->setObjectName(Id);
        A->setToolTip(Tip);
        connect(A, &QAction::triggered, this, std::move(Run));
        return A;
    };
    // Goes through the form's button, so both take the same path, and while RunBtn is disabled the
    // click does nothing.
    command("ToolRun", TToolIcon::Run, "Run", "Run the motion (as the Run button)", [this] { RunBtn->click(); });
    command("ToolStepBack", TToolIcon::StepBack, "Step back", "One step back (while stopped)",
            [this] { StepByHand(-1); });
    command("ToolStepForward", TToolIcon::StepForward, "Step forward", "One step forward (while stopped)",
            [this] { StepByHand(+1); });
    command("ToolFit", TToolIcon::Fit, "Fit linkage", "Fit linkage: show all of it (F)",
            [this] { LinkageView->FitLinkage(); });
    // The toolbar never takes the keyboard's focus: the form's tab order stays as designed.
    for (QToolButton* B : ToolBar->findChildren<QToolButton*>()) B->setFocusPolicy(Qt::NoFocus);
    MenuBar->setCornerWidget(ToolBar, Qt::TopRightCorner);
    // Brings the toolbar, the menu's choices and the hint into line, wherever the change came
    // from. setChecked does not emit triggered, so this cannot call SetTool again and go round in
    // a circle.
    connect(Tools, &TViewTools::toolChanged, this, [this] {
        for (const TToolEntry& E : kToolEntries)
            if (QAction* A = ToolBar->findChild<QAction*>(E.Id); A && E.Tool == Tools->tool()) A->setChecked(true);
        Actions_->Refresh("ToolsMenu");
        updateStatusBar();
    });

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName("StatusBar");
    StatusBar->setSizeGripEnabled(false);
    // The names are how updateStatusBar finds the labels. A permanent label stays visible at the
    // right while a message is shown; the other kind, here the hint, takes the remaining width and
    // is covered by the message until it expires.
    const auto label = [this](const char* Name, const char* Tip, bool Permanent) {
        auto* L = new QLabel(StatusBar);
        L->setObjectName(Name);
        L->setToolTip(Tip);
        if (Permanent)
            StatusBar->addPermanentWidget(L);
        else
            StatusBar->addWidget(L, 1);
        return L;
    };
    label("StatusHint", "What a click on the view does with the active tool", false);
    label("StatusPosition", "The pointer's place in the linkage's length unit", true);
    label("StatusZoom", "The view's zoom", true);
    label("StatusFreedom", "Degrees of freedom by Gruebler's count", true);
    connect(LinkageView, &TLinkageView::pointerMoved, this, [this] { updateStatusBar(); });
    connect(LinkageView, &TLinkageView::transformChanged, this, [this] { updateStatusBar(); });
    connect(Document_, &TDocument::shapeChanged, this, [this] { updateStatusBar(); });
    // A change of precision moves nothing, but the coordinates on show have to be written again
    // with the new number of digits.
    connect(&TDisplayPrecision::Instance(), &TDisplayPrecision::changed, this, [this] { updateStatusBar(); });
    connect(Document_, &TDocument::statusShown, this, [this](const QString& Text) {
        // An empty text does not clear the bar: a message shown before it stays for the rest of
        // its time.
        if (!Text.isEmpty()) StatusBar->showMessage(Text, kMessageMs);
    });
    // Tooltips on the form's buttons and control.
    LoadBtn->setToolTip("Open a linkage definition file (Ctrl+O)");
    Savebtn->setToolTip("Save the linkage under a name of your choice (Ctrl+Shift+S)");
    BuildTestBtn->setToolTip("Start again with the built-in windshield wiper");
    RunBtn->setToolTip("Run the motion, or stop it");
    Speedbar->setToolTip("Speed and direction: the further from the middle the faster, left turns backwards");
    // The filter is a child of the form, so it goes with the form, and Qt then drops it from the
    // application by itself.
    qApp->installEventFilter(new TButtonTips(this));

    // The bar's height a multiple of 4, so that at the screen scales 1.25, 1.5 and 2 the form below it starts on
    // a whole device pixel, as the window does: each of its logical pixels covers the device pixels it did.
    TopBar_ = (std::max(MenuBar->sizeHint().height(), ToolBar->sizeHint().height()) + 3) / 4 * 4;
    BottomBar_ = StatusBar->sizeHint().height();
    // The window grows by the bars instead of shrinking the form. If the taller hint above is 30,
    // the top bar is (30 + 3) / 4 * 4 = 32; with a status bar of 22 the window becomes 854 by 601
    // + 54 = 655. A hint of 28 stays 28.
    resize(kDesignedOuterWidth - kAssumedFrameWidth, kDesignedOuterHeight - kAssumedFrameHeight + barsHeight());
    // Called directly because a window not yet shown gets its resize event only when it is shown.
    layoutBars();
    updateStatusBar();
}

// Works out the four labels afresh from the present state, so it can be connected to any signal
// and called in any order. It also runs at each move of the pointer and should stay cheap. Before
// the status bar exists it does nothing.
void TForm1::updateStatusBar() {
    if (!StatusBar) return;
    if (auto* Hint = StatusBar->findChild<QLabel*>("StatusHint")) Hint->setText(Tools->hint());
    if (auto* Position = StatusBar->findChild<QLabel*>("StatusPosition")) {
        QString Text;
        if (const std::optional<QPoint> P = LinkageView->pointer()) {
            // In the linkage's length unit: ModelUnit of it to a model unit.
            const TFloatPoint M = LinkageView->transform().ToModel(MakeFloatPoint(P->x(), P->y()));
            // As one branch is a temporary, the result is a copy of the mechanics, kept alive by
            // the reference to the end of this block. Without a linkage, the default units apply.
            const TMechanics& Units = Linkage ? Linkage->Mechanics : TMechanics{};
            // The name comes with a length, which is passed on so that no terminating zero is
            // needed.
            const QString Unit = QString::fromLatin1(LengthUnitName(Units.LengthUnit).data(),
                                                     static_cast<qsizetype>(LengthUnitName(Units.LengthUnit).size()));
            // With a ModelUnit of 0.5, a pointer at model x = 120 reads 60 in the length unit. The
            // unit's name fills both places marked %3.
            Text = QStringLiteral("x %1 %3, y %2 %3")
                       .arg(DisplayNumber(M.X * Units.ModelUnit), DisplayNumber(M.Y * Units.ModelUnit), Unit);
        }
        // Set also when the view reports no pointer: the empty text then removes the last
        // position, which would otherwise stay on show.
        Position->setText(Text);
    }
    if (auto* Zoom = StatusBar->findChild<QLabel*>("StatusZoom"))
        Zoom->setText("Zoom " + TLinkageView::ZoomPercent(LinkageView->transform().Scale));
    // assembly() is asked only when there is a linkage; without one the label is emptied.
    if (auto* Freedom = StatusBar->findChild<QLabel*>("StatusFreedom"))
        Freedom->setText(Linkage ? QString::fromStdString(assembly().FreedomText()) : QString());
}
