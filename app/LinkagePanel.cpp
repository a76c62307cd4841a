#include "app/LinkagePanel.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QUndoStack>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "app/ActionTable.h"
#include "app/CrankControl.h"
#include "app/DisplayPrecision.h"
#include "app/EditHistory.h"
#include "app/LinkageTables.h"
#include "app/LinkageView.h"
#include "app/MechanicsPanel.h"
#include "app/ToolWindowPlace.h"
#include "linkage/editing/LinkageEditor.h"

namespace {
/// The panel follows the linkage at most this often: once a frame.
constexpr int kTickMs = 16;
/// Room between the panel and the window's other controls, and around its own.
constexpr int kMargin = 6;

/// The motion types and bind policies in the order the boxes list them, with the view menu's words.
constexpr TMotionType kMotionTypes[] = {TMotionType::FourBarStages, TMotionType::General};
// Each word list must keep the order and length of the array above it: a box's index picks the
// value on a user's choice, and Refresh turns the value back into an index.
const char* const kMotionWords[] = {"Four-bar stages", "General linkage"};
constexpr TBindPolicy kBindPolicies[] = {TBindPolicy::Stretch, TBindPolicy::Halt, TBindPolicy::Reverse};
const char* const kBindWords[] = {"Stretch", "Halt", "Reverse"};

QTableView* makeTable(QWidget* Parent, const char* Name, QAbstractItemModel* Model,
                      std::vector<std::vector<QString>> Choices, const std::vector<int>& Widths) {
    auto* view = new QTableView(Parent);
    view->setObjectName(Name);
    view->setModel(Model);
    view->setItemDelegate(new TCellDelegate(std::move(Choices), view));
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
    view->setWordWrap(false);
    view->setTextElideMode(Qt::ElideRight);
    view->setAlternatingRowColors(true);
    // Every row is as high as the font makes it: the view lays out a hundred thousand rows without
    // measuring one.
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
    view->verticalHeader()->setSectionsClickable(true);
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    view->horizontalHeader()->setHighlightSections(false);
    view->horizontalHeader()->setStretchLastSection(true);
    // Widths are set after the model, which gives the header its columns. The last column
    // stretches, so its width gives way to the room left.
    for (size_t c = 0; c < Widths.size(); ++c) view->setColumnWidth(static_cast<int>(c), Widths[c]);
    return view;
}

QPushButton* makeButton(QWidget* Parent, const char* Name, const char* Caption) {
    auto* button = new QPushButton(Caption, Parent);
    button->setObjectName(Name);
    button->setAutoDefault(false);
    return button;
}

/// The rows of View's selection, in ascending order.
std::vector<int> selectedRows(const QTableView& View) {
    std::vector<int> rows;
    // A row may be covered by more than one range, and the ranges come in no promised order, hence
    // the sort and the removal of repeats.
    for (const QItemSelectionRange& range : View.selectionModel()->selection())
        for (int r = range.top(); r <= range.bottom(); ++r) rows.push_back(r);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

/// Selects Rows in View alone; the current row moves to the first when Scroll (and it is shown).
void selectRows(QTableView& View, std::vector<int> Rows, bool Scroll) {
    std::sort(Rows.begin(), Rows.end());
    QItemSelection selection;
    const int last = View.model()->columnCount() - 1;
    // Neighbouring rows are joined into one range, which keeps a large selection cheap: rows 2, 3,
    // 4 and 7 give the ranges 2 to 4 and 7 to 7. The test with <= also takes in a repeated row.
    for (size_t i = 0; i < Rows.size();) {
        size_t j = i;
        while (j + 1 < Rows.size() && Rows[j + 1] <= Rows[j] + 1) ++j;
        selection.select(View.model()->index(Rows[i], 0), View.model()->index(Rows[j], last));
        i = j + 1;
    }
    QItemSelectionModel* model = View.selectionModel();
    // Leaving here also skips the scrolling, so a pull that changes nothing does not move the
    // table under the user.
    if (selection == model->selection()) return;
    model->select(selection, QItemSelectionModel::ClearAndSelect);
    if (Scroll && !Rows.empty()) {
        const QModelIndex first = View.model()->index(Rows.front(), 0);
        // NoUpdate moves the current row without touching the selection just made.
        model->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
        View.scrollTo(first);
    }
}
}  // namespace

TLinkagePanel::TLinkagePanel(TDocument& Document, TLinkageView& View)
    : QWidget(View.parentWidget()), Document_(Document), View_(View), Window_(*View.window()), Tick_(new QTimer(this)) {
    setObjectName("LinkagePanel");
    setAutoFillBackground(true);
    hide();
    const TTableLink link{[&Document] { return Document.editor(); },
                          [&Document](TEditResult Result) { return Document.ApplyEdit(std::move(Result)); }};
    Joints = new TJointTableModel(link, this);
    Rods = new TRodTableModel(link, this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    layout->setSpacing(4);

    auto* title = new QHBoxLayout;
    auto* heading = new QLabel("Joints", this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    title->addWidget(heading, 1);
    auto* closeButton = new QToolButton(this);
    closeButton->setObjectName("LinkagePanelClose");
    closeButton->setText(QString::fromUtf8("\u00D7"));
    closeButton->setToolTip("Close the linkage panel (Ctrl+L)");
    closeButton->setAutoRaise(true);
    closeButton->setFocusPolicy(Qt::NoFocus);
    connect(closeButton, &QToolButton::clicked, this, [this] { SetOpen(false); });
    title->addWidget(closeButton);
    layout->addLayout(title);

    // The two tables share the height between them; the user moves the line between them.
    auto* split = new QSplitter(Qt::Vertical, this);
    split->setObjectName("PanelSplitter");
    split->setChildrenCollapsible(false);
    const auto makePart = [split] {
        auto* part = new QWidget(split);
        auto* column = new QVBoxLayout(part);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        split->addWidget(part);
        return std::pair{part, column};
    };
    const auto [jointsPart, jointsColumn] = makePart();
    JointsView = makeTable(jointsPart, "JointsView", Joints, {{}, {}, {}, {"fixed", "moving"}, {"yes", "no"}, {}},
                           {40, 84, 84, 54, 46, 80});
    // Joints are known by name: their place in the list is only the name order.
    JointsView->verticalHeader()->hide();
    jointsColumn->addWidget(JointsView, 1);
    auto* jointButtons = new QHBoxLayout;
    AddJointButton = makeButton(jointsPart, "AddJointButton", "Add joint");
    DeleteJointsButton = makeButton(jointsPart, "DeleteJointsButton", "Delete joints");
    jointButtons->addWidget(AddJointButton);
    jointButtons->addWidget(DeleteJointsButton);
    jointButtons->addStretch(1);
    jointsColumn->addLayout(jointButtons);

    const auto [rodsPart, rodsColumn] = makePart();
    auto* rodsHeading = new QLabel("Rods", rodsPart);
    rodsHeading->setFont(bold);
    rodsColumn->addWidget(rodsHeading);
    RodsView = makeTable(rodsPart, "RodsView", Rods, {{}, {}, {"plain", "crank", "guide"}, {}, {}, {}, {}},
                         {34, 58, 44, 34, 76, 74, 40, 60, 120, 90});
    rodsColumn->addWidget(RodsView, 1);
    auto* rodButtons = new QHBoxLayout;
    AddRodButton = makeButton(rodsPart, "AddRodButton", "Add rod");
    AddRodButton->setToolTip("A rod between the two joints selected");
    DeleteRodsButton = makeButton(rodsPart, "DeleteRodsButton", "Delete rods");
    rodButtons->addWidget(AddRodButton);
    rodButtons->addWidget(DeleteRodsButton);
    rodButtons->addStretch(1);
    rodsColumn->addLayout(rodButtons);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);
    layout->addWidget(split, 1);
    // The mechanics below the tables, closed to their heading unless the linkage has some: the tables keep
    // the panel's height.
    Mechanics = new TMechanicsPart(
        Document, [this](const QString& Why) { showRefusal(Why); }, this);
    layout->addWidget(Mechanics);

    auto* settings = new QFormLayout;
    settings->setContentsMargins(0, 2, 0, 0);
    MotionBox = new QComboBox(this);
    MotionBox->setObjectName("PanelMotionBox");
    for (const char* word : kMotionWords) MotionBox->addItem(word);
    BindBox = new QComboBox(this);
    BindBox->setObjectName("PanelBindBox");
    for (const char* word : kBindWords) BindBox->addItem(word);
    settings->addRow("Motion", MotionBox);
    settings->addRow("When rods bind", BindBox);
    if (TCrankControl* const crank = CrankControlOf(Document)) settings->addRow(new TCrankScrubber(*crank, this));
    layout->addLayout(settings);

    const auto makeLine = [this, layout](const char* Name) {
        auto* line = new QLabel(this);
        line->setObjectName(Name);
        line->setWordWrap(true);
        line->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(line);
        return line;
    };
    Refusal = makeLine("PanelRefusal");
    {
        QPalette p = Refusal->palette();
        p.setColor(QPalette::WindowText, QColor(0xC0, 0, 0));
        Refusal->setPalette(p);
    }
    Status = makeLine("PanelStatus");
    Notice = makeLine("PanelNotice");
    // The refusal's line keeps its room, so that the tables do not jump when a reason shows.
    Refusal->setMinimumHeight(Refusal->fontMetrics().height());
    Notice->hide();

    connect(AddJointButton, &QPushButton::clicked, this, [this] { AddJoint(); });
    connect(AddRodButton, &QPushButton::clicked, this, [this] { AddRod(); });
    connect(DeleteJointsButton, &QPushButton::clicked, this, [this] { DeleteJoints(); });
    connect(DeleteRodsButton, &QPushButton::clicked, this, [this] { DeleteRods(); });
    connect(MotionBox, &QComboBox::activated, this, [this](int I) {
        if (Document_.editor() && I >= 0 && I < 2)
            apply(Document_.ApplyEdit(Document_.editor()->SetMotionType(kMotionTypes[I])));
    });
    connect(BindBox, &QComboBox::activated, this, [this](int I) {
        if (Document_.editor() && I >= 0 && I < 3)
            apply(Document_.ApplyEdit(Document_.editor()->SetBindPolicy(kBindPolicies[I])));
    });

    for (auto [model, view] : {std::pair<TLinkageTableModel*, QTableView*>{Joints, JointsView},
                               std::pair<TLinkageTableModel*, QTableView*>{Rods, RodsView}}) {
        // A refusal shows under the tables, and as a tip at the cell.
        connect(model, &TLinkageTableModel::refused, this, [this, view](const QModelIndex& Index, const QString& Why) {
            showRefusal(Why);
            const QRect cell = view->visualRect(Index);
            if (view->isVisible() && !cell.isEmpty())
                QToolTip::showText(view->viewport()->mapToGlobal(cell.bottomLeft()), Why, view->viewport(), cell);
        });
        connect(model, &TLinkageTableModel::edited, this, [this] { showRefusal({}); });
        // A list made anew forgets its selection: the window's is shown again.
        connect(model, &QAbstractItemModel::modelReset, this, [this] { pullSelection(false); });
    }
    // A renamed joint stays selected under its new name.
    connect(Joints, &TLinkageTableModel::aboutToEdit, this, [this](const QModelIndex&, const QString& Before) {
        Before_ = Document_.selection();
        BeforeName_ = Before.toStdString();
    });
    connect(Joints, &TLinkageTableModel::edited, this, [this](const QModelIndex& Index, const QString& Typed) {
        if (Index.column() != static_cast<int>(TJointColumn::Name) || BeforeName_.empty()) return;
        const std::string renamed = Typed.toStdString();
        const bool selected =
            std::find(Before_.Joints.begin(), Before_.Joints.end(), BeforeName_) != Before_.Joints.end();
        BeforeName_.clear();
        if (!selected || !Document_.linkage() || !Document_.linkage()->FindConnection(renamed)) return;
        TEditSelection selection = Document_.selection();
        if (std::find(selection.Joints.begin(), selection.Joints.end(), renamed) == selection.Joints.end())
            selection.Joints.push_back(renamed);
        Document_.SetSelection(std::move(selection));
        pullSelection(true);
    });
    for (QTableView* view : {JointsView, RodsView}) {
        connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { pushSelection(); });
        view->installEventFilter(this);
    }

    Tick_->setSingleShot(true);
    Tick_->setInterval(kTickMs);
    connect(Tick_, &QTimer::timeout, this, [this] { Refresh(); });
    connect(&Document, &TDocument::positionsChanged, this, [this] { linkageChanged(); });
    // The rows on screen read again at the new precision.
    connect(&TDisplayPrecision::Instance(), &TDisplayPrecision::changed, this, [this] { linkageChanged(); });
    // Undo and redo close a cell editor left open; what it held is dropped.
    connect(Document.history().stack(), &QUndoStack::indexChanged, this, [this] { closeEditors(); });
    connect(&Document, &TDocument::selectionChanged, this, [this] { pullSelection(true); });
    connect(&Document, &TDocument::statusShown, this, [this](const QString& Text) {
        Notice->setText(Text);
        Notice->setVisible(!Text.isEmpty());
    });
}

void TLinkagePanel::Place() {
    if (!Open_) return;
    // In the form beside the view, which spans the window's width below its menu bar.
    const QWidget& form = *parentWidget();
    const int bottom = Bottom ? Bottom() : form.height();
    setGeometry(form.width() - Width_, 0, Width_, std::max(0, bottom));
}

void TLinkagePanel::SetOpen(bool Open) {
    if (Open == Open_) return;
    if (Open) {
        // As wide as asked, less where the screen has no room for the window so widened.
        Width_ = kWidth;
        if (const QScreen* screen = Window_.screen()) {
            const int frame = Window_.frameGeometry().width() - Window_.width();
            const int spare = screen->availableGeometry().width() - frame - Window_.width();
            Width_ = std::clamp(spare, kMinWidth, kWidth);
        }
        Open_ = true;
        Refresh();
        pullSelection(true);
        Window_.resize(Window_.width() + Width_, Window_.height());
        Place();
        show();
        raise();
        // Kept on its screen, as at the start; the shift is taken back when the panel closes.
        Shifted_ = {};
        if (const QScreen* screen = Window_.screen(); screen && Window_.isVisible()) {
            const QRect frame = Window_.frameGeometry();
            const QPoint fitted = FittedPosition(frame, screen->availableGeometry());
            Shifted_ = fitted - frame.topLeft();
            if (!Shifted_.isNull()) Window_.move(Window_.pos() + Shifted_);
        }
    } else {
        Open_ = false;
        hide();
        Window_.resize(std::max(1, Window_.width() - Width_), Window_.height());
        if (!Shifted_.isNull()) Window_.move(Window_.pos() - Shifted_);
        Shifted_ = {};
        Tick_->stop();
    }
    Document_.SetLinkagePanelShown(Open_);
    if (OnOpenChanged) OnOpenChanged();
}

TLinkagePanelDock::TLinkagePanelDock(TDocument& Document, TLinkageView& View, TActionTable& Actions,
                                     std::function<int()> Bottom)
    : QObject(View.window()), Document_(Document), View_(View), Actions_(Actions), Bottom_(std::move(Bottom)) {
    // The panel follows the action's state, never the other way round: a toggle made by the panel itself
    // (its close button) sets the state without coming back here.
    Actions.Add({.Id = "LinkagePanelItem",
                 .Text = "Linkage panel",
                 .Run = [this] { Toggle(); },
                 .Group = "windows",
                 .MenuBar = TMenuBarMenu::Edit,
                 .Keys = {QKeySequence("Ctrl+L")},
                 .WindowAction = "LinkagePanelAction",
                 .Checked = [this] { return room() > 0; }});
}

void TLinkagePanelDock::Place() {
    if (Panel_) Panel_->Place();
}

void TLinkagePanelDock::Toggle() {
    if (!Panel_) {
        Panel_ = new TLinkagePanel(Document_, View_);
        Panel_->Bottom = Bottom_;
        Panel_->OnOpenChanged = [this] { Actions_.Refresh("LinkagePanelItem"); };
    }
    Panel_->SetOpen(!Panel_->open());
}

void TLinkagePanel::linkageChanged() {
    // A running timer is left alone. Restarting it would put the tick off with each change, and a
    // linkage changing every 5 ms would never reach the 16 ms.
    if (Open_ && !Tick_->isActive()) Tick_->start();
}

void TLinkagePanel::Refresh() {
    Tick_->stop();
    if (!Open_) return;
    if (syncRows()) pushSelection();
    refreshVisible(*JointsView);
    refreshVisible(*RodsView);
    if (const TLinkage* const L = Joints->linkage()) {
        const auto at = [](const auto& Values, auto Value) {
            return static_cast<int>(std::find(std::begin(Values), std::end(Values), Value) - std::begin(Values));
        };
        const bool editing = Document_.editor() != nullptr;
        MotionBox->setEnabled(editing);
        BindBox->setEnabled(editing);
        if (MotionBox->currentIndex() != at(kMotionTypes, L->MotionType))
            MotionBox->setCurrentIndex(at(kMotionTypes, L->MotionType));
        if (BindBox->currentIndex() != at(kBindPolicies, L->BindPolicy))
            BindBox->setCurrentIndex(at(kBindPolicies, L->BindPolicy));
    }
    Mechanics->Refresh(Document_.editor() ? Joints->linkage() : nullptr);
    refreshStatus();
}

// Only the rows in view are refreshed, so the cost of a tick depends on the table's height and not
// on the size of the linkage. The cast needs View to hold one of the panel's own models.
void TLinkagePanel::refreshVisible(QTableView& View) {
    auto* model = static_cast<TLinkageTableModel*>(View.model());
    const int rows = model->rowCount();
    if (rows == 0) return;
    int first = View.rowAt(0);
    if (first < 0) first = 0;
    int last = View.rowAt(View.viewport()->height() - 1);
    // rowAt gives -1 below the last row: with 5 rows in a tall table, last becomes 4.
    if (last < 0) last = rows - 1;
    model->RefreshRows(first, last);
}

void TLinkagePanel::refreshStatus() {
    TLinkage* const L = Joints->linkage();
    if (!L) {
        Status->clear();
        StatusOf_ = nullptr;
        return;
    }
    if (StatusOf_ == L && Status_.Fresh(*L)) return;
    StatusOf_ = L;
    Status_.Made(*L);
    Status->setText(QString::fromStdString(Document_.assembly().StatusLine()));
}

void TLinkagePanel::pushSelection() {
    if (Syncing_ || !Open_ || Joints->syncing() || Rods->syncing()) return;
    // Rows and names agree only once the rows follow the lists.
    syncRows();
    const TLinkage* const L = Joints->linkage();
    if (!L) return;
    TEditSelection selection;
    for (int row : selectedRows(*JointsView))
        if (row < L->Connections.Count()) selection.Joints.push_back(L->Connections.Strings(row));
    for (int row : selectedRows(*RodsView))
        if (static_cast<size_t>(row) < L->Rods.size()) selection.Rods.push_back(static_cast<size_t>(row));
    Syncing_ = true;
    Document_.SetSelection(std::move(selection));
    Syncing_ = false;
}

void TLinkagePanel::closeEditors() {
    // The panel's own edit closes its editor as it ends.
    if (Joints->applying() || Rods->applying()) return;
    CloseCellEditor(*JointsView);
    CloseCellEditor(*RodsView);
}

void TLinkagePanel::pullSelection(bool Scroll) {
    if (Syncing_ || !Open_ || Joints->syncing() || Rods->syncing()) return;
    // A selection from elsewhere (an undo, a redo): a cell still being edited would commit as the current
    // cell moves, into a row that may show something else by now.
    closeEditors();
    // Rods moved in their list: the rows selected moved with them, and the window's places follow them.
    if (syncRows()) return pushSelection();
    const TEditSelection& selection = Document_.selection();
    std::vector<int> joints, rods;
    for (const std::string& name : selection.Joints)
        if (const int row = Joints->RowOf(name); row >= 0) joints.push_back(row);
    for (size_t rod : selection.Rods)
        if (rod < static_cast<size_t>(Rods->rowCount())) rods.push_back(static_cast<int>(rod));
    Syncing_ = true;
    selectRows(*JointsView, joints, Scroll);
    selectRows(*RodsView, rods, Scroll);
    Syncing_ = false;
}

// Only the rods' result is returned: their selection is by place and goes stale when rows move,
// while joints are selected by name and can be looked up again.
bool TLinkagePanel::syncRows() {
    Joints->SyncRows();
    return Rods->SyncRows() == TLinkageTableModel::TRowChange::Rows;
}

void TLinkagePanel::showRefusal(const QString& Text) { Refusal->setText(Text); }

// An empty text clears the reason left by an earlier refusal. Refresh runs at once instead of
// waiting for the tick, so that the tables and boxes show the result, or go back to the old
// values.
void TLinkagePanel::apply(const QString& RefusalText) {
    showRefusal(RefusalText);
    Refresh();
}

void TLinkagePanel::AddJoint() {
    TLinkageEditor* const editor = Document_.editor();
    if (!editor) return;
    const TLinkage& L = editor->Linkage();
    // The middle of the view in model units, whole; a joint there already sends the new one a step down and
    // to the right, until a place is free.
    const TViewTransform& view = View_.transform();
    const TFloatPoint middle =
        view.ToModel({static_cast<extended>(View_.width()) / 2, static_cast<extended>(View_.height()) / 2});
    const extended step = std::max<extended>(1, std::nearbyint(20 / view.Scale));
    TFloatPoint at{std::nearbyint(middle.X), std::nearbyint(middle.Y)};
    for (int tries = 0; tries < 64 && L.ConnectionAt(at, step / 2); ++tries) at = {at.X + step, at.Y + step};
    TEditResult result = editor->AddJoint(false, at);
    const std::string name = result.Joint;
    const QString refusal = Document_.ApplyEdit(std::move(result));
    apply(refusal);
    if (!refusal.isEmpty() || name.empty()) return;
    TEditSelection selection;
    selection.Joints.push_back(name);
    Document_.SetSelection(std::move(selection));
    pullSelection(true);
}

void TLinkagePanel::AddRod() {
    TLinkageEditor* const editor = Document_.editor();
    if (!editor) return;
    const std::vector<std::string> joints = Document_.selection().Joints;
    if (joints.size() != 2) {
        showRefusal("Select two joints to join them by a rod");
        return;
    }
    TEditResult result = editor->AddRod(joints[0], joints[1]);
    const QString refusal = Document_.ApplyEdit(std::move(result));
    apply(refusal);
    if (!refusal.isEmpty()) return;
    // The new rod is the last: selected with its two joints, so that a second rod can follow at once.
    TEditSelection selection;
    selection.Joints = joints;
    selection.Rods.push_back(editor->Linkage().Rods.size() - 1);
    Document_.SetSelection(std::move(selection));
    pullSelection(true);
}

bool TLinkagePanel::eventFilter(QObject* Watched, QEvent* Event) {
    // The Delete key in a table (not in a cell being edited, which keeps its keys) deletes what is selected,
    // joints and rods, in one undo step, as it does in the view.
    // With the pointer over the view the key is the view's: it deletes what lies under the pointer.
    if ((Watched == JointsView || Watched == RodsView) && Event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(Event);
        if (key->key() == Qt::Key_Delete && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            if (View_.pointer()) {
                QKeyEvent copy(QEvent::KeyPress, key->key(), key->modifiers());
                QCoreApplication::sendEvent(View_.window(), &copy);
            } else {
                DeleteSelected();
            }
            return true;
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

void TLinkagePanel::DeleteSelected() {
    TLinkageEditor* const editor = Document_.editor();
    if (!editor) return;
    const TEditSelection selection = Document_.selection();
    if (selection.Empty()) return;
    apply(Document_.ApplyEdit(editor->Delete(selection.Joints, selection.Rods)));
}

void TLinkagePanel::DeleteJoints() {
    TLinkageEditor* const editor = Document_.editor();
    if (!editor) return;
    const std::vector<std::string> joints = Document_.selection().Joints;
    if (joints.empty()) return showRefusal("Select the joints to delete");
    apply(Document_.ApplyEdit(editor->Delete(joints, {})));
}

void TLinkagePanel::DeleteRods() {
    TLinkageEditor* const editor = Document_.editor();
    if (!editor) return;
    const std::vector<size_t> rods = Document_.selection().Rods;
    if (rods.empty()) return showRefusal("Select the rods to delete");
    apply(Document_.ApplyEdit(editor->Delete({}, rods)));
}
