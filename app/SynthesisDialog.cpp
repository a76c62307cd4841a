/*
 * Finds four-bar linkages that fit target points, pairs of crank and rocker angles, or poses of
 * the coupler, and puts the chosen one into the document. The points and poses live in the overlay
 * drawn on the view and the tables are refilled from it; the turns and the angle pairs are kept by
 * the dialog. Find reads the current tab: path and motion searches run as a background job that
 * comes back through searchFinished, while the function search ends within the call. Results go
 * through showCandidates, whose selected row the overlay draws and Use builds afresh for the
 * document. Filling_ is set while a table is refilled, so that the table's own signals are not
 * taken for typing. The overlay is attached when the dialog is shown and detached when it is
 * closed, which also cancels a running search.
 */
#include "app/SynthesisDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <exception>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "app/ActionTable.h"
#include "app/BackgroundJob.h"
#include "app/DisplayPrecision.h"
#include "app/Document.h"
#include "app/FileDialogs.h"
#include "app/LinkageView.h"
#include "app/ToolWindowPlace.h"
#include "synthesis/FunctionSynthesis.h"
#include "synthesis/MotionSynthesis.h"
#include "synthesis/TargetPoints.h"

namespace {

/// The shortest decimal that reads back to V.
template <class T>
QString exact(T V) {
    // to_chars writes no terminating zero, so the length comes from R.ptr. Without a format it
    // picks the shorter of plain and scientific notation: 0.10 becomes 0.1 and 100000 becomes
    // 1e+05, which parseNumber reads back.
    char Buffer[64];
    const std::to_chars_result R = std::to_chars(Buffer, Buffer + sizeof Buffer, V);
    return QString::fromLatin1(Buffer, static_cast<qsizetype>(R.ptr - Buffer));
}

/// V as the window shows numbers (the display precision).
template <class T>
QString shown(T V) {
    return DisplayNumber(static_cast<extended>(V));
}

/// A candidate's columns to Digits digits: its error (with its unit), class and least transmission angle, both
/// measures of a path's candidate (blank for others), its lengths (ground, crank, coupler, rocker) and its
/// coupler point's place on the coupler (along, across; blank without one).
QStringList candidateColumns(int Digits, extended Error, const char* ErrorUnit, TGrashofClass Class,
                             extended LeastTransmission, std::optional<std::pair<extended, extended>> Measures,
                             const TFourBarDesign& D) {
    // Both the shown columns and their exact tips are made here, differing in Digits alone, so the
    // two lists stay the same length and in the same order.
    const auto n = [Digits](extended V) { return QString::fromStdString(DisplayText(V, Digits)); };
    // The order must match kCandidateHeaders, since a column is known by its place. Blanks keep
    // the places: a function's candidate without measures still has its ground length in the sixth
    // column.
    return {n(Error) + ErrorUnit,
            QString::fromLatin1(GrashofName(Class).data()),
            n(LeastTransmission) + "°",
            Measures ? n(Measures->first) : QString(),
            Measures ? n(Measures->second) : QString(),
            n(PointDistance(D.CrankPivot, D.RockerPivot)),
            n(D.Crank),
            n(D.Coupler),
            n(D.Rocker),
            D.HasCouplerPoint ? n(D.Along) : QString(),
            D.HasCouplerPoint ? n(D.Across) : QString()};
}

/// A number as typed: blanks around it and a leading '+' allowed, the rest read whole by from_chars;
/// nothing for anything else, or a number that is not finite.
std::optional<extended> parseNumber(const QString& Text) {
    // from_chars takes neither blanks nor a leading '+', so both are removed first. It also
    // ignores the locale: the decimal sign is a point whatever the system's language.
    const std::string S = Text.trimmed().toStdString();
    std::string_view V = S;
    if (!V.empty() && V.front() == '+') V.remove_prefix(1);
    extended Value = 0;
    const std::from_chars_result R = std::from_chars(V.data(), V.data() + V.size(), Value);
    // Reading must end at the last character: "3,5" stops at the comma and gives nothing, not 3.
    // from_chars also accepts "inf" and "nan", which the last test turns away.
    if (V.empty() || R.ec != std::errc() || R.ptr != V.data() + V.size() || !std::isfinite(Value)) return std::nullopt;
    return Value;
}

/// The model point at the middle of the view.
TFloatPoint viewCentre(const TLinkageView& View) {
    // The halves are whole pixels: a view 801 wide gives 400 before the change to model
    // coordinates.
    return View.transform().ToModel(MakeFloatPoint(View.width() / 2, View.height() / 2));
}

// Makes a named button that does not become the dialog's default by taking the focus. QDialog's
// buttons do so unless told otherwise, and Enter would then press whichever was last used instead
// of Find.
QPushButton* button(const char* Name, const char* Caption, QWidget* Parent) {
    auto* B = new QPushButton(Caption, Parent);
    B->setObjectName(Name);
    B->setAutoDefault(false);
    return B;
}

// Makes an empty table with one column per header, its rows selected whole. The fill methods set
// the row count and create the items, so a cell has no item until they have run.
QTableWidget* table(const char* Name, const QStringList& Headers, QWidget* Parent) {
    auto* T = new QTableWidget(0, static_cast<int>(Headers.size()), Parent);
    T->setObjectName(Name);
    T->setHorizontalHeaderLabels(Headers);
    T->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    T->setSelectionBehavior(QAbstractItemView::SelectRows);
    T->verticalHeader()->setDefaultSectionSize(22);
    T->setMinimumHeight(90);
    return T;
}

/// The worst transmission angle (degrees) of a function design over its inputs' range, at the samples'
/// positions: the angle at B between B -> A and B -> B0, folded into 0..90.
extended worstTransmission(const TFunctionDesign& D, extended From, extended To) {
    // Starts at the largest value a folded angle can have. Inputs at which the linkage does not
    // close are skipped, so a range where none closes gives 90.
    extended Worst = 90;
    // Takes 361 positions, both ends included: inputs from 45° to 105° are tried every sixth of a
    // degree.
    for (int i = 0; i <= 360; ++i) {
        const extended In = From + (To - From) * i / 360;
        const std::optional<extended> Out = FunctionOutputDeg(D, In);
        if (!Out) continue;
        const extended a = DegreesToRadians(In), b = DegreesToRadians(*Out);
        const TFloatPoint A{D.CrankPivot.X + D.Crank * std::cos(a), D.CrankPivot.Y + D.Crank * std::sin(a)};
        const TFloatPoint B{D.RockerPivot.X + D.Rocker * std::cos(b), D.RockerPivot.Y + D.Rocker * std::sin(b)};
        const extended ux = A.X - B.X, uy = A.Y - B.Y, vx = D.RockerPivot.X - B.X, vy = D.RockerPivot.Y - B.Y;
        // atan2 of the cross product's size and the dot product gives 0..180 without dividing by
        // the rods' lengths.
        const extended Mu = std::atan2(std::fabs(ux * vy - uy * vx), ux * vx + uy * vy) * 180 / Pi;
        // The smaller of the angle and its supplement counts: 120° is as poor as 60°, so it enters
        // as 60.
        Worst = std::min({Worst, Mu, 180 - Mu});
    }
    return Worst;
}

// The values are the tabs' indexes, so they must follow the order of the addTab calls in the
// constructor. Find and tabChanged choose by them.
enum TTab { kPathTab = 0, kFunctionTab = 1, kMotionTab = 2 };

/// The candidate list's columns after the first three: both measures, then the lengths.
const QStringList kCandidateHeaders{"Error",
                                    "Class",
                                    "Least transmission",
                                    "Largest distance",
                                    "Sum of squares",
                                    "Ground",
                                    "Crank",
                                    "Coupler",
                                    "Rocker",
                                    "Along",
                                    "Across"};

/// The most bytes "Load points..." reads: 500 rows take a few kilobytes.
constexpr qint64 kMaxPointsFileBytes = 1 << 20;

}  // namespace

/// The running search's counts, written by its thread and read by the window's for the status line.
struct TSynthesisDialog::TSearchStatus {
    // Each count is atomic by itself, not the three together, so a status line may pair a new
    // count with a slightly older best error. A budget of 0 means that the search has not reported
    // yet, and an infinite best error that nothing has been found so far.
    std::atomic<long long> Evaluations{0};
    std::atomic<long long> Budget{0};
    std::atomic<double> Best{std::numeric_limits<double>::infinity()};
};

/// A candidate listed: how to make its linkage, and what the overlay draws of it.
struct TSynthesisDialog::TCandidate {
    // Makes a new linkage at each call, apart from the one the overlay draws, so the document can
    // take it over. It may give null, which Use reports.
    std::function<std::unique_ptr<TLinkage>()> Build;
    std::shared_ptr<const TOverlayCandidate> Shown;
    QStringList Columns;  ///< at the display precision
    QStringList Exact;    ///< the same, every digit: the columns' tips
};

/// What a search's job hands back.
struct TSynthesisDialog::TOutcome {
    // IsMotion tells which of the two results was filled; the other keeps its defaults. Failure is
    // looked at first, and when it is not empty neither result is used.
    TPathSynthesisResult Result;
    TMotionSynthesisResult Motion;
    bool IsMotion = false;
    std::vector<TTracedPath> Paths;  ///< each candidate's, for the overlay
    QString Failure;                 ///< the targets or options were refused: why
    extended TolerancePercent = 0;   ///< the largest error that counts, in percent of the targets' extent
};

// Builds the three tabs, then the row that runs the search, the status line and the list of
// candidates. refreshControls touches widgets from all of these, so it is first called at the end,
// when they exist. The tabs' change signal is connected after the tabs are added, so that adding
// them does not call tabChanged.
TSynthesisDialog::TSynthesisDialog(TDocument& Document, TLinkageView& View, TAskFileName AskOpenName)
    : QDialog(View.window()),
      Document_(Document),
      AskOpenName_(std::move(AskOpenName)),
      Window_(View.window()),
      View_(&View),
      Job_(new TBackgroundJob(this)) {
    setObjectName("SynthesisDialog");
    setWindowTitle("Synthesis");
    // The view must go on taking clicks and drags while the dialog is open, since points and poses
    // are placed there.
    setModal(false);
    // The program ends when its main window closes, whether this one is open or not.
    setAttribute(Qt::WA_QuitOnClose, false);

    Tabs = new QTabWidget(this);
    Tabs->setObjectName("SynthesisTabs");
    Tabs->addTab(makePathTab(), "Path through points");
    Tabs->addTab(makeFunctionTab(), "Function");
    Tabs->addTab(makeMotionTab(), "Motion");
    connect(Tabs, &QTabWidget::currentChanged, this, [this] { tabChanged(); });

    FindBtn = button("FindBtn", "Find", this);
    // The one default button: Enter in the dialog starts a search.
    FindBtn->setDefault(true);
    CancelBtn = button("CancelBtn", "Cancel", this);
    Progress = new QProgressBar(this);
    Progress->setObjectName("SynthesisProgress");
    // Thousandths of the search: showProgress turns a fraction of 0.25 into 250.
    Progress->setRange(0, 1000);
    Progress->setValue(0);
    Progress->setTextVisible(false);
    Status = new QLabel(this);
    Status->setObjectName("SynthesisStatus");
    Status->setWordWrap(true);
    Status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Status->setMinimumHeight(44);
    Status->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    CandidateList = new QTreeWidget(this);
    CandidateList->setObjectName("CandidateList");
    CandidateList->setRootIsDecorated(false);
    CandidateList->setHeaderLabels(kCandidateHeaders);
    CandidateList->setMinimumHeight(90);
    // Each column as wide as its exact numbers; the list scrolls sideways when they are wider than it.
    CandidateList->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Otherwise the last column would be stretched to fill the list and not follow the width of
    // its contents.
    CandidateList->header()->setStretchLastSection(false);
    CandidateList->setSelectionMode(QAbstractItemView::SingleSelection);
    UseBtn = button("UseBtn", "Use", this);
    CloseBtn = button("CloseBtn", "Close", this);

    auto* Run = new QHBoxLayout;
    Run->addWidget(FindBtn);
    Run->addWidget(CancelBtn);
    Run->addWidget(Progress, 1);
    auto* Bottom = new QHBoxLayout;
    Bottom->addWidget(UseBtn);
    Bottom->addStretch(1);
    Bottom->addWidget(CloseBtn);
    auto* Layout = new QVBoxLayout(this);
    Layout->addWidget(Tabs, 1);
    Layout->addLayout(Run);
    Layout->addWidget(Status);
    Layout->addWidget(CandidateList, 1);
    Layout->addLayout(Bottom);

    connect(FindBtn, &QPushButton::clicked, this, [this] { Find(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { Cancel(); });
    connect(UseBtn, &QPushButton::clicked, this, [this] { Use(); });
    connect(CloseBtn, &QPushButton::clicked, this, [this] { close(); });
    connect(CandidateList, &QTreeWidget::itemSelectionChanged, this, [this] { candidateChosen(); });
    connect(CandidateList, &QTreeWidget::itemDoubleClicked, this, [this] { Use(); });

    // The overlay calls this when the points changed (true) or just the selection did (false). The
    // sizes tell whether the typed turns still belong to the points: with 4 turns, 4 points are a
    // moved cross and 5 an added one, so the turns stay; 20 points come from a stroke, and the
    // turns are cleared.
    Overlay_.OnEdited = [this](bool Changed) {
        // A stroke replaces the points: their turns are free again.
        if (Changed && points().size() != Turns_.size() && points().size() != Turns_.size() + 1) Turns_.clear();
        if (Changed) {
            // Runs after the turns were settled, because it also resizes them to the number of
            // points: an added point gets a free turn.
            fillPointsTable();
            // A point clicked on the view is a path's: its tab shows it.
            Tabs->setCurrentIndex(kPathTab);
        } else {
            // Without the flag the table's selection signal would write the row straight back to
            // the overlay it came from.
            Filling_ = true;
            PointsTable->selectRow(Overlay_.selected());
            Filling_ = false;
        }
        refreshControls();
    };
    // Also called by the "Add point" button, so a full list gives the same message from the view
    // and from the dialog.
    Overlay_.OnFull = [this] {
        Status->setText(Overlay_.mode() == TSynthesisOverlay::TMode::Poses ? "Motion generation takes at most 5 poses."
                                                                           : "A path takes at most 500 points.");
    };
    Overlay_.OnPosesEdited = [this] {
        fillPosesTable();
        refreshControls();
    };
    // Called while the job runs and again once it has ended; showProgress tells the two apart by
    // asking the job.
    Job_->OnProgress = [this] { showProgress(); };
    Status->setText(
        "Click on the view to add target points (3 to 500), drag a cross to move it; Delete removes the one under "
        "the pointer or the one selected. Or type them in the table.");
    refreshControls();
    resize(460, 500);
}

// The job, a child, stops its search and waits for its thread as it goes.
TSynthesisDialog::~TSynthesisDialog() = default;

bool TSynthesisDialog::searching() const { return Job_->Running(); }

// Builds the tab of target points and the options of a path search. Nothing is read from the
// options until findPath runs, so most of them need no signal; the table, the buttons and the
// stroke's settings are connected at the end.
QWidget* TSynthesisDialog::makePathTab() {
    auto* Tab = new QWidget;
    PointsTable = table("PointsTable", {"X", "Y", "Turn (°)"}, Tab);
    PointsTable->horizontalHeaderItem(2)->setToolTip(
        "The crank's turn from the first point to this one, degrees; empty: free (all or none)");
    AddPointBtn = button("AddPointBtn", "Add point", Tab);
    RemovePointBtn = button("RemovePointBtn", "Remove", Tab);
    ClearPointsBtn = button("ClearPointsBtn", "Clear", Tab);
    LoadPointsBtn = button("LoadPointsBtn", "Load points...", Tab);
    StrokeBtn = button("StrokeBtn", "Draw stroke", Tab);
    StrokeBtn->setCheckable(true);
    StrokeBtn->setToolTip("Press, drag and release on the view: the points are spaced along the stroke");
    StrokePointsBox = new QSpinBox(Tab);
    StrokePointsBox->setObjectName("StrokePointsBox");
    // The lower bound is the fewest points a path search accepts, so a stroke does not leave too
    // few to search with.
    StrokePointsBox->setRange(3, static_cast<int>(kMaxPathTargets));
    StrokePointsBox->setValue(20);
    StrokePointsBox->setToolTip("How many points a stroke leaves");
    ObjectiveBox = new QComboBox(Tab);
    ObjectiveBox->setObjectName("ObjectiveBox");
    // findPath and searchFinished take index 1 for the sum of squares, so the order of the two
    // entries matters.
    ObjectiveBox->addItems({"Largest distance", "Sum of squares"});
    // Radio buttons with the same parent exclude each other, so these two need no button group.
    InOrderBtn = new QRadioButton("In order", Tab);
    InOrderBtn->setObjectName("InOrderBtn");
    InOrderBtn->setChecked(true);
    AnyOrderBtn = new QRadioButton("Any order", Tab);
    AnyOrderBtn->setObjectName("AnyOrderBtn");
    FullTurnBox = new QCheckBox("The crank turns fully", Tab);
    FullTurnBox->setObjectName("FullTurnBox");
    MinTransmissionBox = new QDoubleSpinBox(Tab);
    MinTransmissionBox->setObjectName("MinTransmissionBox");
    MinTransmissionBox->setRange(0, 89.9);
    MinTransmissionBox->setDecimals(1);
    MinTransmissionBox->setValue(30);
    MinTransmissionBox->setSuffix("°");
    // The motion search uses this box too: findMotion reads its count here, although it stands on
    // the path's tab.
    CountBox = new QSpinBox(Tab);
    CountBox->setObjectName("CountBox");
    CountBox->setRange(1, 100);
    CountBox->setValue(5);
    SeedBox = new QSpinBox(Tab);
    SeedBox->setObjectName("SeedBox");
    // Starts at 0, so the conversion to an unsigned seed in findPath cannot turn a negative number
    // into a huge one.
    SeedBox->setRange(0, std::numeric_limits<int>::max());
    SeedBox->setValue(1);
    TimeLimitBox = new QDoubleSpinBox(Tab);
    TimeLimitBox->setObjectName("TimeLimitBox");
    TimeLimitBox->setRange(0, 3600);
    TimeLimitBox->setDecimals(1);
    TimeLimitBox->setSingleStep(1);
    TimeLimitBox->setSuffix(" s");
    // A spin box shows this text at its minimum, here 0. The value is still 0, and findPath hands
    // it on as the time limit.
    TimeLimitBox->setSpecialValueText("none");

    auto* Edit = new QHBoxLayout;
    Edit->addWidget(AddPointBtn);
    Edit->addWidget(RemovePointBtn);
    Edit->addWidget(ClearPointsBtn);
    Edit->addWidget(LoadPointsBtn);
    Edit->addStretch(1);
    auto* Stroke = new QHBoxLayout;
    Stroke->addWidget(StrokeBtn);
    Stroke->addWidget(new QLabel("points along it:", Tab));
    Stroke->addWidget(StrokePointsBox);
    Stroke->addStretch(1);
    // The options two to a row, so that the dialog fits beside the view on a small screen.
    auto* Options = new QGridLayout;
    Options->addWidget(InOrderBtn, 0, 0, 1, 2);
    Options->addWidget(AnyOrderBtn, 0, 2, 1, 2);
    Options->addWidget(FullTurnBox, 1, 0, 1, 4);
    Options->addWidget(new QLabel("Least transmission:", Tab), 2, 0);
    Options->addWidget(MinTransmissionBox, 2, 1);
    Options->addWidget(new QLabel("Time limit:", Tab), 2, 2);
    Options->addWidget(TimeLimitBox, 2, 3);
    Options->addWidget(new QLabel("Candidates:", Tab), 3, 0);
    Options->addWidget(CountBox, 3, 1);
    Options->addWidget(new QLabel("Seed:", Tab), 3, 2);
    Options->addWidget(SeedBox, 3, 3);
    Options->addWidget(new QLabel("Minimise:", Tab), 4, 0);
    Options->addWidget(ObjectiveBox, 4, 1, 1, 3);
    Options->setColumnStretch(1, 1);
    Options->setColumnStretch(3, 1);
    auto* Layout = new QVBoxLayout(Tab);
    Layout->addWidget(PointsTable, 1);
    Layout->addLayout(Edit);
    Layout->addLayout(Stroke);
    Layout->addLayout(Options);

    connect(LoadPointsBtn, &QPushButton::clicked, this, [this] { LoadPointsAsked(); });
    // The button sets no mode itself: tabChanged works it out from the tab and the button
    // together, so the Motion tab keeps its poses mode whatever the button's state.
    connect(StrokeBtn, &QPushButton::toggled, this, [this] { tabChanged(); });
    connect(StrokePointsBox, &QSpinBox::valueChanged, this,
            [this](int N) { Overlay_.StrokePoints = static_cast<size_t>(N); });
    // Lets eventFilter see the Delete key before the table does.
    PointsTable->installEventFilter(this);
    connect(PointsTable, &QTableWidget::cellChanged, this, [this](int Row, int Column) { pointEdited(Row, Column); });
    connect(PointsTable, &QTableWidget::itemSelectionChanged, this, [this] {
        // fillPointsTable and the overlay's own selection change the rows with this flag set; the
        // overlay already knows the selection then.
        if (Filling_) return;
        const QList<QTableWidgetItem*> Items = PointsTable->selectedItems();
        // The table can have several rows selected but the overlay marks one point, so it gets the
        // row of the first selected item, or -1 for none.
        Overlay_.SetSelected(Items.isEmpty() ? -1 : Items.first()->row());
        refreshControls();
    });
    // Adds a point at the middle of the view and opens its X for typing. The new point is put at
    // the end, so its row is the last one, and SetPoints has filled the table by the time the
    // editor needs the item.
    connect(AddPointBtn, &QPushButton::clicked, this, [this] {
        if (points().size() >= Overlay_.MaxPoints) return Overlay_.OnFull();
        if (!View_) return;
        std::vector<TFloatPoint> P = points();
        P.push_back(viewCentre(*View_));
        SetPoints(std::move(P));
        const int Row = PointsTable->rowCount() - 1;
        PointsTable->setCurrentCell(Row, 0);
        PointsTable->editItem(PointsTable->item(Row, 0));
    });
    connect(RemovePointBtn, &QPushButton::clicked, this, [this] { removeSelectedPoints(); });
    connect(ClearPointsBtn, &QPushButton::clicked, this, [this] { SetPoints({}); });
    return Tab;
}

// Builds the tab of angle pairs. Unlike points and poses, the pairs are not drawn on the view:
// Pairs_ holds them, and the table is filled from it.
QWidget* TSynthesisDialog::makeFunctionTab() {
    auto* Tab = new QWidget;
    PairsTable = table("PairsTable", {"Crank angle (°)", "Rocker angle (°)"}, Tab);
    AddPairBtn = button("AddPairBtn", "Add pair", Tab);
    RemovePairBtn = button("RemovePairBtn", "Remove", Tab);
    GroundBox = new QDoubleSpinBox(Tab);
    GroundBox->setObjectName("GroundBox");
    GroundBox->setRange(1, 100000);
    GroundBox->setDecimals(3);
    GroundBox->setValue(100);
    auto* Hint = new QLabel(
        "The rocker's angle wanted at each crank angle, the rods' directions in degrees (clockwise on the screen), "
        "measured from the ground line: three pairs are met exactly, more by least squares. Filled in: "
        "y = log10 x on 1..2, the crank swinging 60° from 45° and the rocker 90° from 300°, at three Chebyshev "
        "points.",
        Tab);
    Hint->setWordWrap(true);

    auto* Edit = new QHBoxLayout;
    Edit->addWidget(AddPairBtn);
    Edit->addWidget(RemovePairBtn);
    Edit->addStretch(1);
    auto* Options = new QFormLayout;
    Options->addRow("Ground length:", GroundBox);
    auto* Layout = new QVBoxLayout(Tab);
    Layout->addWidget(PairsTable, 1);
    Layout->addLayout(Edit);
    Layout->addWidget(Hint);
    Layout->addLayout(Options);

    // The textbook example, so that Find has something to do at once.
    TTargetFunction Log;
    Log.F = [](extended X) { return std::log10(X); };
    Log.X0 = 1, Log.X1 = 2;
    Log.InputStartDeg = 45, Log.InputSwingDeg = 60;
    Log.OutputStartDeg = 300, Log.OutputSwingDeg = 90;
    // The middle point, x = 1.5, is half-way through 1..2, so the crank stands at 45 + 60 × 0.5 =
    // 75°. log10 1.5 is 0.585 of log10 2, which puts the rocker at 300 + 90 × 0.585 = 352.6°.
    for (const TAnglePair& P : PrecisionPairs(Log, ChebyshevPoints(1, 2, 3)))
        Pairs_.emplace_back(P.InputDeg, P.OutputDeg);
    // Fills the table from Pairs_. The two buttons' slots below keep copies of this function,
    // since the local one ends with this method; it captures nothing but the dialog's pointer, so
    // the copies work on the same pairs.
    const auto fillPairs = [this] {
        Filling_ = true;
        PairsTable->setRowCount(static_cast<int>(Pairs_.size()));
        for (int i = 0; i < static_cast<int>(Pairs_.size()); ++i) {
            PairsTable->setItem(i, 0, new QTableWidgetItem(exact(Pairs_[static_cast<size_t>(i)].first)));
            PairsTable->setItem(i, 1, new QTableWidgetItem(exact(Pairs_[static_cast<size_t>(i)].second)));
        }
        Filling_ = false;
    };
    // Filled before cellChanged is connected; later fills rely on Filling_ to keep pairEdited from
    // answering.
    fillPairs();
    connect(PairsTable, &QTableWidget::cellChanged, this, [this](int Row, int Column) { pairEdited(Row, Column); });
    connect(AddPairBtn, &QPushButton::clicked, this, [this, fillPairs] {
        // A new pair starts as a copy of the last one, or as 0, 0 in an empty table, so there is a
        // number in both cells to edit.
        Pairs_.emplace_back(Pairs_.empty() ? 0 : Pairs_.back().first, Pairs_.empty() ? 0 : Pairs_.back().second);
        fillPairs();
        const int Row = PairsTable->rowCount() - 1;
        PairsTable->setCurrentCell(Row, 0);
        PairsTable->editItem(PairsTable->item(Row, 0));
    });
    connect(RemovePairBtn, &QPushButton::clicked, this, [this, fillPairs] {
        // One mark per pair, because the selection comes as cells: a row selected whole gives two
        // items but must be dropped once. Marking first also keeps the row numbers valid until the
        // new list is made.
        std::vector<bool> Drop(Pairs_.size());
        for (QTableWidgetItem* Item : PairsTable->selectedItems()) Drop[static_cast<size_t>(Item->row())] = true;
        std::vector<std::pair<extended, extended>> Kept;
        for (size_t i = 0; i < Pairs_.size(); ++i)
            if (!Drop[i]) Kept.push_back(Pairs_[i]);
        Pairs_ = std::move(Kept);
        fillPairs();
    });
    return Tab;
}

// Builds the tab of coupler poses. There is no button to add one: poses are placed by pressing and
// dragging on the view, which the overlay allows while this tab is in front.
QWidget* TSynthesisDialog::makeMotionTab() {
    auto* Tab = new QWidget;
    PosesTable = table("PosesTable", {"X", "Y", "Direction (°)"}, Tab);
    RemovePoseBtn = button("RemovePoseBtn", "Remove", Tab);
    ClearPosesBtn = button("ClearPosesBtn", "Clear", Tab);
    auto* Hint = new QLabel(
        "Three to five poses of the coupler: press on the view for the traced point and drag for the coupler's "
        "direction (degrees, clockwise on the screen), or type them. Three poses leave the pivots free (the best "
        "least transmission angle is taken), four give the centre-point curve, five the Burmester points.",
        Tab);
    Hint->setWordWrap(true);
    // Plain text, read when a search starts: findMotion splits it into two pivots and refuses it
    // when it is malformed or when there are more than three poses.
    PivotsEdit = new QLineEdit(Tab);
    PivotsEdit->setObjectName("PivotsEdit");
    PivotsEdit->setPlaceholderText("x1,y1; x2,y2 (empty: the best in the box)");
    PivotsEdit->setToolTip("Three poses: the crank's and the rocker's fixed pivots");
    auto* Edit = new QHBoxLayout;
    Edit->addWidget(RemovePoseBtn);
    Edit->addWidget(ClearPosesBtn);
    Edit->addStretch(1);
    auto* Pivots = new QHBoxLayout;
    Pivots->addWidget(new QLabel("Pivots:", Tab));
    Pivots->addWidget(PivotsEdit, 1);
    auto* Layout = new QVBoxLayout(Tab);
    Layout->addWidget(PosesTable, 1);
    Layout->addLayout(Edit);
    Layout->addLayout(Pivots);
    Layout->addWidget(Hint);
    connect(PosesTable, &QTableWidget::cellChanged, this, [this](int Row, int Column) { poseEdited(Row, Column); });
    connect(PosesTable, &QTableWidget::itemSelectionChanged, this, [this] { refreshControls(); });
    connect(RemovePoseBtn, &QPushButton::clicked, this, [this] {
        // Marked by row, as for the pairs: one selected pose gives up to three items.
        std::vector<bool> Drop(poses().size());
        for (QTableWidgetItem* Item : PosesTable->selectedItems()) Drop[static_cast<size_t>(Item->row())] = true;
        std::vector<TOverlayPose> Kept;
        for (size_t i = 0; i < poses().size(); ++i)
            if (!Drop[i]) Kept.push_back(poses()[i]);
        SetPoses(std::move(Kept));
    });
    connect(ClearPosesBtn, &QPushButton::clicked, this, [this] { SetPoses({}); });
    return Tab;
}

// The way in for replacing the poses from the dialog's side. The overlay gets them first, since
// the table and the buttons are then brought up to date from it.
void TSynthesisDialog::SetPoses(std::vector<TOverlayPose> Poses) {
    Overlay_.SetPoses(std::move(Poses));
    fillPosesTable();
    refreshControls();
}

// Brings the table in line with the overlay's poses. Existing items are kept and rewritten when
// their text differs, so a refill after one edited cell leaves the other cells alone.
void TSynthesisDialog::fillPosesTable() {
    Filling_ = true;
    const std::vector<TOverlayPose>& P = poses();
    PosesTable->setRowCount(static_cast<int>(P.size()));
    for (int i = 0; i < static_cast<int>(P.size()); ++i) {
        const TOverlayPose& Pose = P[static_cast<size_t>(i)];
        const extended Values[] = {Pose.Point.X, Pose.Point.Y, Pose.AngleDeg};
        for (int c = 0; c < 3; ++c) {
            const QString Text = exact(Values[c]);
            QTableWidgetItem* Item = PosesTable->item(i, c);
            if (!Item)
                PosesTable->setItem(i, c, new QTableWidgetItem(Text));
            else if (Item->text() != Text)
                Item->setText(Text);
        }
    }
    Filling_ = false;
}

// Takes a typed cell into the overlay's poses. The row is checked against the poses since the
// signal carries a plain number, and calls made by a refill are ignored.
void TSynthesisDialog::poseEdited(int Row, int Column) {
    if (Filling_ || Row < 0 || Row >= static_cast<int>(poses().size())) return;
    // Works on a copy: the overlay hands out its poses for reading, and SetPoses puts the changed
    // list back.
    std::vector<TOverlayPose> P = poses();
    TOverlayPose& Pose = P[static_cast<size_t>(Row)];
    const QString Text = PosesTable->item(Row, Column)->text();
    if (const std::optional<extended> V = parseNumber(Text)) {
        (Column == 0 ? Pose.Point.X : Column == 1 ? Pose.Point.Y : Pose.AngleDeg) = *V;
        Overlay_.SetPoses(std::move(P));
    } else {
        Status->setText(QStringLiteral("\"%1\" is not a number: pose %2 stays as it was.").arg(Text).arg(Row + 1));
    }
    // Runs after a refused text too: the cell then gets its old number back, while an accepted
    // "0.10" is rewritten as 0.1.
    fillPosesTable();
}

// Works out what pressing on the view means. The Function tab falls in with the path: a click
// there still adds a point, and OnEdited then brings the path's tab to the front.
void TSynthesisDialog::tabChanged() {
    using TMode = TSynthesisOverlay::TMode;
    Overlay_.SetMode(Tabs->currentIndex() == kMotionTab ? TMode::Poses
                     : StrokeBtn->isChecked()           ? TMode::Stroke
                                                        : TMode::Points);
}

// Replaces the points by those in a file, or leaves them as they are and says why. Each way of
// failing fills Failure, and nothing is changed until that has been checked, so a bad file cannot
// leave half a list behind.
bool TSynthesisDialog::LoadPoints(const QString& Path) {
    // Only a regular file: a pipe or a device would keep the window waiting.
    const QFileInfo Info(Path);
    QFile File(Path);
    std::vector<TFloatPoint> Read;
    QString Failure;
    if (!Info.isFile()) {
        Failure = "not a file of points";
    } else if (!File.open(QIODevice::ReadOnly)) {
        Failure = File.errorString();
    } else {
        // One byte more than allowed is asked for, so that a file at the limit can be told from a
        // longer one: 1,048,576 bytes pass, and a read of 1,048,577 is refused. However large the
        // file, no more than that is held in memory.
        const QByteArray Bytes = File.read(kMaxPointsFileBytes + 1);
        if (Bytes.size() > kMaxPointsFileBytes) {
            Failure = "more than 1 MiB: not a table of points";
        } else {
            try {
                Read = ReadTargetPoints(std::string_view(Bytes.constData(), static_cast<size_t>(Bytes.size())));
                if (Read.size() > kMaxPathTargets)
                    Failure = QStringLiteral("%1 points, more than the 500 a path takes").arg(Read.size());
            } catch (const TSynthesisError& e) {
                Failure = QString::fromLocal8Bit(e.what());
            }
        }
    }
    if (!Failure.isEmpty()) {
        Status->setText(QStringLiteral("%1: %2. The points are as they were.").arg(Info.fileName(), Failure));
        return false;
    }
    // The old selection is an index into the old points. It goes first, because the refill in
    // SetPoints selects the row of whatever point the overlay still has selected.
    Overlay_.SetSelected(-1);
    SetPoints(std::move(Read));
    Tabs->setCurrentIndex(kPathTab);
    Status->setText(QStringLiteral("%1 points read from %2.").arg(points().size()).arg(Info.fileName()));
    return true;
}

// Asks for a file and loads it. When AskOpenName_ is given, it gets the prepared dialog and
// answers in its place, so the dialog is not run here; an empty answer loads nothing.
void TSynthesisDialog::LoadPointsAsked() {
    if (searching()) return;
    QFileDialog Dialog(this, "Load points");
    // Set before the other properties, as Qt asks: switching away from the native dialog later may
    // lose some of them.
    Dialog.setOption(QFileDialog::DontUseNativeDialog);
    TypeFilesByName(Dialog);
    Dialog.setAcceptMode(QFileDialog::AcceptOpen);
    Dialog.setFileMode(QFileDialog::ExistingFile);
    Dialog.setNameFilters({"Points (*.csv *.txt)", "All files (*)"});
    std::optional<QString> Path;
    if (AskOpenName_) {
        Path = AskOpenName_(Dialog);
    } else if (Dialog.exec() == QDialog::Accepted && !Dialog.selectedFiles().isEmpty()) {
        Path = Dialog.selectedFiles().front();
    }
    if (Path) LoadPoints(*Path);
}

// Checks the poses and the optional pivots on the window's thread, then starts the search as a
// job. Every refusal returns before the job starts and before the earlier candidates are touched.
void TSynthesisDialog::findMotion() {
    std::vector<TCouplerPose> Poses;
    for (const TOverlayPose& P : poses()) Poses.push_back({P.Point, P.AngleDeg});
    if (Poses.size() < kMinMotionPoses || Poses.size() > kMaxMotionPoses) {
        Status->setText(QStringLiteral("Motion generation takes 3 to 5 poses, not %1: press and drag on the view to "
                                       "place them.")
                            .arg(Poses.size()));
        return;
    }
    TMotionSynthesisOptions Options;
    Options.Count = CountBox->value();
    // The pivots, when given: two points "x,y" split by ";".
    if (const QString Text = PivotsEdit->text().trimmed(); !Text.isEmpty()) {
        // For "0,0; 100,0" the split gives two parts with two numbers each; the blank after ";" is
        // dropped by parseNumber. A part that is not two numbers adds nothing to Read.
        const QStringList Points = Text.split(';');
        std::vector<TFloatPoint> Read;
        for (const QString& P : Points) {
            const QStringList XY = P.split(',');
            const std::optional<extended> X = XY.size() == 2 ? parseNumber(XY[0]) : std::nullopt;
            const std::optional<extended> Y = XY.size() == 2 ? parseNumber(XY[1]) : std::nullopt;
            if (X && Y) Read.push_back({*X, *Y});
        }
        // Both counts are needed. "0,0; 100" has two parts but one pivot, and "0,0; 100,0; x" has
        // two pivots but three parts.
        if (Read.size() != 2 || Points.size() != 2) {
            Status->setText(QStringLiteral("\"%1\" is not two pivots \"x1,y1; x2,y2\".").arg(Text));
            return;
        }
        if (Poses.size() != 3) {
            Status->setText("The pivots are given for three poses only: clear them for four or five.");
            return;
        }
        Options.Pivots = {Read[0], Read[1]};
    }
    // Left set from an earlier search, it would make showProgress report this one as cancelled
    // when it ends.
    Cancelled_ = false;
    // A motion search reports no evaluations. Without counts showProgress leaves the status line
    // alone, and "Searching..." stands instead of the last path search's figures.
    SearchStatus_.reset();
    Progress->setValue(0);
    Status->setText("Searching...");
    // The job keeps its own copies of the poses and options, as it runs off the window's thread.
    // SynthesizeMotion is given neither the cancel flag nor a way to report progress.
    Job_->Start(
        [this, Poses, Options](const TSweepControl&) -> std::function<void()> {
            // Shared, because the function handed back must be copyable to fit std::function, and
            // the result then passes to the window's thread without being copied.
            auto Out = std::make_shared<TOutcome>();
            Out->IsMotion = true;
            try {
                Out->Motion = SynthesizeMotion(Poses, Options);
            } catch (const TSynthesisError& e) {
                Out->Failure = QString::fromLocal8Bit(e.what());
            }
            return [this, Out] { searchFinished(Out); };
        },
        [this](const QString& Message) { Status->setText(Message); });
    // Called after Start, when searching() has become true: this is what locks the inputs and
    // enables Cancel.
    refreshControls();
}

// Replaces the points and frees their turns. A caller that wants to keep the turns must put them
// back afterwards and fill the table again, as the two removing methods do.
void TSynthesisDialog::SetPoints(std::vector<TFloatPoint> Points) {
    Turns_.clear();
    Overlay_.SetPoints(std::move(Points));
    fillPointsTable();
    refreshControls();
}

void TSynthesisDialog::fillPointsTable() {
    Filling_ = true;
    const std::vector<TFloatPoint>& P = points();
    // Keeps one turn per point; points added at the end get a free turn. pointEdited and the
    // removing methods index Turns_ by the point's row and count on this.
    Turns_.resize(P.size());
    PointsTable->setRowCount(static_cast<int>(P.size()));
    for (int i = 0; i < static_cast<int>(P.size()); ++i) {
        const TFloatPoint& Point = P[static_cast<size_t>(i)];
        const std::optional<extended>& Turn = Turns_[static_cast<size_t>(i)];
        for (int c = 0; c < 3; ++c) {
            const QString Text = c == 2 ? (Turn ? exact(*Turn) : QString()) : exact(c == 0 ? Point.X : Point.Y);
            QTableWidgetItem* Item = PointsTable->item(i, c);
            if (!Item)
                PointsTable->setItem(i, c, new QTableWidgetItem(Text));
            else if (Item->text() != Text)
                Item->setText(Text);
        }
    }
    // The overlay's selection rules: the table follows it after a refill, under Filling_, so that
    // nothing is sent back.
    if (Overlay_.selected() >= 0)
        PointsTable->selectRow(Overlay_.selected());
    else
        PointsTable->clearSelection();
    Filling_ = false;
}

// Takes a typed cell: the first two columns change the point in the overlay, the third its turn,
// which the dialog keeps itself. Either way the table is refilled at the end, so a refused text
// gives way to the old value.
void TSynthesisDialog::pointEdited(int Row, int Column) {
    if (Filling_ || Row < 0 || Row >= static_cast<int>(points().size())) return;
    std::vector<TFloatPoint> P = points();
    TFloatPoint& Point = P[static_cast<size_t>(Row)];
    const QString Text = PointsTable->item(Row, Column)->text();
    if (Column == 2) {
        // The turn: a number, or nothing for a free one.
        const std::optional<extended> V = parseNumber(Text);
        // Three cases: "90" stores 90, a blank cell stores an empty turn, which means free, and
        // "abc" stores nothing and leaves the old turn.
        if (V || Text.trimmed().isEmpty())
            Turns_[static_cast<size_t>(Row)] = V;
        else
            Status->setText(
                QStringLiteral("\"%1\" is not a number: the turn at point %2 stays as it was.").arg(Text).arg(Row + 1));
        fillPointsTable();
        return;
    }
    if (const std::optional<extended> V = parseNumber(Text)) {
        (Column == 0 ? Point.X : Point.Y) = *V;
        // Remembered and set again after SetPoints, so that the edited point stays the selected
        // one whatever the overlay does to its selection when it gets new points.
        const int Selected = Overlay_.selected();
        Overlay_.SetPoints(std::move(P));
        Overlay_.SetSelected(Selected);
    } else {
        Status->setText(QStringLiteral("\"%1\" is not a number: point %2 stays as it was.").arg(Text).arg(Row + 1));
    }
    // The number as it is kept, shortest: what reads back to it.
    fillPointsTable();
}

// Takes a typed angle into its pair. Value refers to the number inside Pairs_, so writing it back
// to the cell serves both outcomes: the accepted number in its shortest form, or the old one in
// place of a refused text.
void TSynthesisDialog::pairEdited(int Row, int Column) {
    if (Filling_ || Row < 0 || Row >= static_cast<int>(Pairs_.size())) return;
    auto& Pair = Pairs_[static_cast<size_t>(Row)];
    extended& Value = Column == 0 ? Pair.first : Pair.second;
    const QString Text = PairsTable->item(Row, Column)->text();
    if (const std::optional<extended> V = parseNumber(Text))
        Value = *V;
    else
        Status->setText(QStringLiteral("\"%1\" is not a number: pair %2 stays as it was.").arg(Text).arg(Row + 1));
    Filling_ = true;
    PairsTable->item(Row, Column)->setText(exact(Value));
    Filling_ = false;
}

// Removes the points of the selected rows, or the overlay's selected point when no row is
// selected. Points and turns are filtered with the same marks, so the remaining turns stay with
// their points.
void TSynthesisDialog::removeSelectedPoints() {
    if (searching()) return;
    std::vector<bool> Drop(points().size());
    bool Any = false;
    for (QTableWidgetItem* Item : PointsTable->selectedItems()) Drop[static_cast<size_t>(Item->row())] = Any = true;
    if (!Any && Overlay_.selected() >= 0) Drop[static_cast<size_t>(Overlay_.selected())] = Any = true;
    if (!Any) return;
    std::vector<TFloatPoint> Kept;
    std::vector<std::optional<extended>> KeptTurns;
    for (size_t i = 0; i < points().size(); ++i)
        if (!Drop[i]) Kept.push_back(points()[i]), KeptTurns.push_back(Turns_[i]);
    // Cleared first: after a removal the old index could name a different point, or none.
    Overlay_.SetSelected(-1);
    SetPoints(std::move(Kept));
    // Put back after SetPoints, which has cleared the turns and filled the table without them;
    // hence the second refill.
    Turns_ = std::move(KeptTurns);
    fillPointsTable();
}

// The Delete key on the main window. The point under the pointer goes before the selected one:
// with the pointer on the third and the fifth selected, the third is removed. The answer tells
// eventFilter whether the key was used.
bool TSynthesisDialog::RemovePointUnderPointerOrSelected() {
    if (searching()) return false;
    const int Index = Overlay_.hovered() >= 0 ? Overlay_.hovered() : Overlay_.selected();
    if (Index < 0 || Index >= static_cast<int>(points().size())) return false;
    std::vector<TFloatPoint> P = points();
    P.erase(P.begin() + Index);
    std::vector<std::optional<extended>> T = Turns_;
    // The turn at the same index goes with its point, so that the later turns move up along with
    // theirs.
    if (Index < static_cast<int>(T.size())) T.erase(T.begin() + Index);
    Overlay_.SetSelected(-1);
    SetPoints(std::move(P));
    Turns_ = std::move(T);
    fillPointsTable();
    return true;
}

// Sets what can be pressed from the present state: a search running, rows selected, a candidate
// chosen. It keeps nothing itself, so it can be called after any change. The Function tab's
// widgets are not handled, as its search ends within the click that starts it.
void TSynthesisDialog::refreshControls() {
    const bool Busy = searching();
    FindBtn->setEnabled(!Busy);
    CancelBtn->setEnabled(Busy);
    // The view is an input as well: locked here, or points could be dragged while a search is
    // using them.
    Overlay_.SetEditable(!Busy);
    // The points and options a search uses stay as it found them.
    for (QWidget* W : std::initializer_list<QWidget*>{
             AddPointBtn, ClearPointsBtn, LoadPointsBtn, StrokeBtn, StrokePointsBox, ObjectiveBox, InOrderBtn,
             AnyOrderBtn, FullTurnBox, MinTransmissionBox, CountBox, SeedBox, TimeLimitBox, ClearPosesBtn})
        W->setEnabled(!Busy);
    // Two ways to have something to remove, matching removeSelectedPoints: a selected row, or a
    // point selected in the overlay.
    RemovePointBtn->setEnabled(!Busy && (!PointsTable->selectedItems().isEmpty() || Overlay_.selected() >= 0));
    RemovePoseBtn->setEnabled(!Busy && !PosesTable->selectedItems().isEmpty());
    // The table stays enabled during a search, so it can be scrolled and read; just the ways to
    // open an editor are taken away.
    PosesTable->setEditTriggers(Busy ? QAbstractItemView::NoEditTriggers
                                     : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                           QAbstractItemView::AnyKeyPressed);
    PointsTable->setEditTriggers(Busy ? QAbstractItemView::NoEditTriggers
                                      : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                            QAbstractItemView::AnyKeyPressed);
    // Not tied to a running search: the candidates of the last one stay listed and can be used
    // meanwhile.
    UseBtn->setEnabled(!CandidateList->selectedItems().isEmpty());
}

// Starts the search of the tab in front. The check matters for calls that do not come from the
// button, which is disabled while a job runs.
void TSynthesisDialog::Find() {
    if (searching()) return;
    if (Tabs->currentIndex() == kFunctionTab)
        findFunction();
    else if (Tabs->currentIndex() == kMotionTab)
        findMotion();
    else
        findPath();
}

// Checks the points and turns, gathers the options and starts the path search as a job. The
// refusals come before the status and the job are touched, so the earlier candidates stay.
void TSynthesisDialog::findPath() {
    const std::vector<TFloatPoint> Targets = points();
    if (Targets.size() < kMinPathTargets) {
        Status->setText(QStringLiteral("A path needs at least 3 points, not %1: click on the view to add them.")
                            .arg(Targets.size()));
        return;
    }
    TPathSynthesisOptions Options;
    // The turns: all given (prescribed timing) or none.
    const size_t Given =
        static_cast<size_t>(std::count_if(Turns_.begin(), Turns_.end(), [](const auto& T) { return T.has_value(); }));
    // Turns at 3 of 8 points are refused; at 0 or 8 the search goes on.
    if (Given > 0 && Given < Targets.size()) {
        Status->setText("Give the crank's turn at every point, or at none: the turns are all prescribed or all free.");
        return;
    }
    // Given is now 0 or the number of points, so the list ends up empty or with one turn per
    // point, and no free turn is dereferenced.
    for (size_t i = 0; i < Given; ++i) Options.TurnsDeg.push_back(*Turns_[i]);
    Options.Ordered = InOrderBtn->isChecked();
    Options.FullTurn = FullTurnBox->isChecked();
    Options.Objective = ObjectiveBox->currentIndex() == 1 ? TErrorMeasure::SumOfSquares : TErrorMeasure::MaxDistance;
    Options.MinTransmissionDeg = MinTransmissionBox->value();
    Options.Count = CountBox->value();
    Options.Seed = static_cast<uint64_t>(SeedBox->value());
    Options.TimeLimitSeconds = TimeLimitBox->value();
    // Runs last, so whatever it sets overrides the boxes.
    if (AdjustOptions) AdjustOptions(Options);

    Cancelled_ = false;
    // Owned jointly by the job's function and the dialog, so the counts live as long as either
    // still reads or writes them.
    auto Counts = std::make_shared<TSearchStatus>();
    SearchStatus_ = Counts;
    Progress->setValue(0);
    Status->setText("Searching...");
    // The job works on copies of the targets and options, off the window's thread; what it hands back is
    // shown on the window's thread, unless Cancel dropped it.
    Job_->Start(
        [this, Counts, Targets, Options](const TSweepControl& Control) -> std::function<void()> {
            auto Out = std::make_shared<TOutcome>();
            // A fraction of the points' extent made a percentage for the message: 0.01 gives 1%.
            Out->TolerancePercent = Options.Tolerance * 100;
            try {
                // Called back on the job's thread: it stores the counts and passes the fraction
                // on, but touches no widget. The counts are written one by one for showProgress to
                // pick up.
                Out->Result = SynthesizePath(Targets, Options, Control.Cancel, [&](const TPathSynthesisProgress& P) {
                    Counts->Evaluations = P.Evaluations;
                    Counts->Budget = P.Budget;
                    Counts->Best = static_cast<double>(P.BestError);
                    Control.Progress(P.Fraction);
                });
                // Leaves before any path is traced, as a cancelled search's candidates are not
                // shown.
                if (Out->Result.Cancelled) throw TSweepCancelled();
                // Traced here so that the window's thread does not have to. The paths are in the
                // candidates' order, and searchFinished takes both with the same index.
                for (const TPathCandidate& C : Out->Result.Candidates)
                    Out->Paths.push_back(TraceCouplerPoint(C.Design));
            } catch (const TSynthesisError& e) {
                Out->Failure = QString::fromLocal8Bit(e.what());
            }
            return [this, Out] { searchFinished(Out); };
        },
        [this](const QString& Message) { Status->setText(Message); });
    refreshControls();
}

// Runs on the window's thread. After the job has ended it clears the bar and unlocks the controls;
// while it runs it shows the fraction and, for a path search, the counts.
void TSynthesisDialog::showProgress() {
    if (!Job_->Running()) {
        Progress->setValue(0);
        if (Cancelled_) Status->setText("Cancelled: the candidates are as they were.");
        refreshControls();
        return;
    }
    Progress->setValue(static_cast<int>(std::lrint(Job_->Progress() * 1000)));
    // Until the first report the budget is 0, and "Searching..." is left standing instead of "0 of
    // 0 evaluations".
    if (!SearchStatus_ || SearchStatus_->Budget == 0) return;
    // Read once, so that the test for a finite value and the number shown are the same reading
    // although the search goes on writing.
    const double Best = SearchStatus_->Best;
    Status->setText(QStringLiteral("Searching: %1 of %2 evaluations; best error so far %3.")
                        .arg(SearchStatus_->Evaluations.load())
                        .arg(SearchStatus_->Budget.load())
                        .arg(std::isfinite(Best) ? shown(Best) : QString("none")));
}

// Turns a job's outcome into the list and the status line, on the window's thread. A failure or an
// empty result changes the status line alone, so the earlier candidates stay listed.
void TSynthesisDialog::searchFinished(const std::shared_ptr<TOutcome>& Outcome) {
    Progress->setValue(0);
    const TPathSynthesisResult& R = Outcome->Result;
    if (!Outcome->Failure.isEmpty()) {
        // The errors' texts are made into sentences: "too few points" would read "Too few points."
        Status->setText(Outcome->Failure.left(1).toUpper() + Outcome->Failure.mid(1) + '.');
    } else if (Outcome->IsMotion) {
        const TMotionSynthesisResult& M = Outcome->Motion;
        if (M.Candidates.empty()) {
            Status->setText(
                "No four-bar within the bounds meets these poses in order on one branch without a dead point between.");
        } else {
            std::vector<std::shared_ptr<TCandidate>> Found;
            // The path is traced in steps of one degree of crank turn, the last one cut at the
            // last pose: for a turn of 72.4° k runs from 0 to 73, and 73 counts as 72.4. Direction
            // gives the sense of the turn. Positions where the linkage does not close are left
            // out.
            for (size_t i = 0; i < M.Candidates.size(); ++i) {
                const TMotionCandidate& C = M.Candidates[i];
                auto Shown = std::make_shared<TOverlayCandidate>();
                Shown->Linkage = BuildFourBarLinkage(C.Design);
                // The coupler point's path from the first pose to the last.
                for (int k = 0; k <= static_cast<int>(std::ceil(C.TurnsDeg.back())); ++k)
                    if (const std::optional<TFourBarPose> P = PoseAt(
                            C.Design, DegreesToRadians(C.Design.StartDegrees +
                                                       C.Design.Direction * std::min<extended>(k, C.TurnsDeg.back()))))
                        Shown->Path.push_back(P->CouplerPoint);
                auto Candidate = std::make_shared<TCandidate>();
                // The design is copied into the function, because the outcome it comes from is
                // gone once the job's result has been handled.
                Candidate->Build = [Design = C.Design] { return BuildFourBarLinkage(Design); };
                Candidate->Shown = std::move(Shown);
                // The columns are text made at the display precision of this moment; the tips
                // below hold the same values with every digit.
                Candidate->Columns = candidateColumns(TDisplayPrecision::Instance().Digits(), C.MaxPointError, "",
                                                      C.Grashof, C.MinTransmissionDeg, std::nullopt, C.Design);
                Candidate->Exact = candidateColumns(kExactDigits, C.MaxPointError, "", C.Grashof, C.MinTransmissionDeg,
                                                    std::nullopt, C.Design);
                Found.push_back(std::move(Candidate));
            }
            showCandidates(std::move(Found));
            Status->setText(QStringLiteral("%1 meeting the poses, the best least transmission angle first. The error "
                                           "is the largest distance from a pose's point to the coupler point there.")
                                .arg(M.Candidates.size() == 1
                                         ? QString("One four-bar")
                                         : QStringLiteral("%1 four-bars").arg(M.Candidates.size())));
        }
    } else if (R.Candidates.empty()) {
        // An infinite best error means that no linkage met the bounds at all, so there is no miss
        // to give. A finite one is the nearest found, still outside the tolerance.
        Status->setText(
            !std::isfinite(R.BestError)
                ? QString("No four-bar found within the bounds: none met the transmission angle, the link-length "
                          "ratio and the pivot box.")
                : QStringLiteral("No four-bar within the bounds passes within %1 of every point (%2% of their "
                                 "extent); the best found misses by %3.")
                      .arg(shown(R.Tolerance), shown(Outcome->TolerancePercent), shown(R.BestError)));
    } else {
        std::vector<std::shared_ptr<TCandidate>> Found;
        // Both lists are indexed by i: the job traced one path for each candidate, in order.
        for (size_t i = 0; i < R.Candidates.size(); ++i) {
            const TPathCandidate& C = R.Candidates[i];
            auto Shown = std::make_shared<TOverlayCandidate>();
            Shown->Linkage = BuildFourBarLinkage(C.Design);
            Shown->Path = Outcome->Paths[i].Points;
            Shown->Closed = Outcome->Paths[i].Closed;
            auto Candidate = std::make_shared<TCandidate>();
            Candidate->Build = [Design = C.Design] { return BuildFourBarLinkage(Design); };
            Candidate->Shown = std::move(Shown);
            Candidate->Columns =
                candidateColumns(TDisplayPrecision::Instance().Digits(), C.Error, "", C.Grashof, C.MinTransmissionDeg,
                                 std::pair{C.MaxDistance, C.SumOfSquares}, C.Design);
            Candidate->Exact = candidateColumns(kExactDigits, C.Error, "", C.Grashof, C.MinTransmissionDeg,
                                                std::pair{C.MaxDistance, C.SumOfSquares}, C.Design);
            Found.push_back(std::move(Candidate));
        }
        showCandidates(std::move(Found));
        // Reading the box now still gives the objective that was chosen, because it is disabled
        // while a search runs.
        Status->setText(QStringLiteral("%1 found in %2 s (%3 evaluations)%4. The error is the %5 the linkage's own "
                                       "motion traces.")
                            .arg(R.Candidates.size() == 1 ? QString("One four-bar")
                                                          : QStringLiteral("%1 four-bars").arg(R.Candidates.size()))
                            .arg(shown(R.Seconds))
                            .arg(R.Evaluations)
                            .arg(R.TimedOut ? QString(", stopped by the time limit") : QString())
                            .arg(ObjectiveBox->currentIndex() == 1
                                     ? QString("sum of the squared distances from the points to the path")
                                     : QString("largest distance from a point to the path")));
    }
    refreshControls();
}

// Runs on the window's thread from start to end, with no job, progress or Cancel. It gives one
// design, listed as the single candidate.
void TSynthesisDialog::findFunction() {
    std::vector<TAnglePair> Pairs;
    for (const auto& [In, Out] : Pairs_) Pairs.push_back({In, Out});
    TFunctionSynthesisOptions Options;
    Options.Ground = GroundBox->value();
    // The ground across the middle of the view.
    if (!View_) return;
    const TFloatPoint Centre = viewCentre(*View_);
    // Places the linkage where it can be seen: with the view's middle at X = 250 and a ground of
    // 100, the rocker's pivot is at X = 200, on the same height.
    Options.RockerPivot = {Centre.X - Options.Ground / 2, Centre.Y};
    TFunctionSynthesisResult R;
    try {
        R = SynthesizeFunction(Pairs, Options);
    } catch (const TSynthesisError& e) {
        const QString Text = QString::fromLocal8Bit(e.what());
        Status->setText(Text.left(1).toUpper() + Text.mid(1) + '.');
        return;
    }
    const TFunctionDesign D = R.Design;
    // The pairs may be typed in any order, so the range is found by comparing them: inputs of 75,
    // 45 and 105 give 45 to 105.
    extended From = Pairs.front().InputDeg, To = From;
    for (const TAnglePair& P : Pairs) From = std::min(From, P.InputDeg), To = std::max(To, P.InputDeg);
    auto Shown = std::make_shared<TOverlayCandidate>();
    Shown->Linkage = BuildFourBarLinkage(D);
    // The rocker pin's arc over the inputs' range.
    for (int i = 0; i <= 360; ++i) {
        // Samples the same 361 inputs as worstTransmission; those at which the linkage does not
        // close leave no point.
        const std::optional<extended> Out = FunctionOutputDeg(D, From + (To - From) * i / 360);
        if (!Out) continue;
        const extended b = DegreesToRadians(*Out);
        Shown->Path.push_back({D.RockerPivot.X + D.Rocker * std::cos(b), D.RockerPivot.Y + D.Rocker * std::sin(b)});
    }
    auto Candidate = std::make_shared<TCandidate>();
    Candidate->Build = [D] { return BuildFourBarLinkage(D); };
    Candidate->Shown = std::move(Shown);
    const extended Worst = worstTransmission(D, From, To);
    Candidate->Columns = candidateColumns(TDisplayPrecision::Instance().Digits(), R.MaxPairErrorDeg, "°", R.Grashof,
                                          Worst, std::nullopt, D);
    Candidate->Exact = candidateColumns(kExactDigits, R.MaxPairErrorDeg, "°", R.Grashof, Worst, std::nullopt, D);
    showCandidates({Candidate});
    // A lopsided design is still listed and can be used; above the limit the status line just
    // gains a warning.
    const extended Ratio = LinkRatio(LengthsOf(D));
    Status->setText(
        QStringLiteral("Crank %1, coupler %2, rocker %3, ground %4. The error is the largest difference "
                       "from a pair's rocker angle.%5")
            .arg(shown(D.Crank), shown(D.Coupler), shown(D.Rocker), shown(PointDistance(D.CrankPivot, D.RockerPivot)))
            .arg(Ratio > kLinkRatioWarning
                     ? QStringLiteral(" One link is %1 times another: hard to build.").arg(shown(Ratio))
                     : QString()));
}

// Replaces the whole list. Row i of the list is Candidates_[i], which candidateChosen and
// CandidateLinkage rely on, so the list must not be sorted or filled in another order.
void TSynthesisDialog::showCandidates(std::vector<std::shared_ptr<TCandidate>> Candidates) {
    Candidates_ = std::move(Candidates);
    // Clearing and filling would otherwise call candidateChosen with the list half built. The
    // signals are held back, and the call at the end stands in for them.
    const QSignalBlocker Block(CandidateList);
    CandidateList->clear();
    for (const auto& C : Candidates_) {
        auto* Item = new QTreeWidgetItem(CandidateList, C->Columns);
        for (int Column = 0; Column < Item->columnCount(); ++Column) {
            Item->setTextAlignment(Column, Qt::AlignRight);
            // The exact text at the same index; value() gives an empty tip where there is none.
            Item->setToolTip(Column, C->Exact.value(Column));
        }
    }
    // The best is shown at once.
    if (QTreeWidgetItem* First = CandidateList->topLevelItem(0)) First->setSelected(true);
    CandidateList->setCurrentItem(CandidateList->topLevelItem(0));
    candidateChosen();
}

// Shows the selected candidate on the view. With nothing selected the overlay gets null, which
// takes the picture away, and refreshControls disables Use.
void TSynthesisDialog::candidateChosen() {
    const QList<QTreeWidgetItem*> Items = CandidateList->selectedItems();
    const int Row = Items.isEmpty() ? -1 : CandidateList->indexOfTopLevelItem(Items.first());
    Overlay_.SetCandidate(Row >= 0 && Row < static_cast<int>(Candidates_.size())
                              ? Candidates_[static_cast<size_t>(Row)]->Shown
                              : nullptr);
    refreshControls();
}

// Gives the caller a linkage of its own, built for this call. Null means that there is no such row
// or that the design could not be built.
std::unique_ptr<TLinkage> TSynthesisDialog::CandidateLinkage(int Row) const {
    if (Row < 0 || Row >= static_cast<int>(Candidates_.size())) return nullptr;
    return Candidates_[static_cast<size_t>(Row)]->Build();
}

// Puts the selected candidate into the document; a double click on a row ends here too. The
// linkage is built before the document is touched, so a failure leaves the document as it was.
void TSynthesisDialog::Use() {
    const QList<QTreeWidgetItem*> Items = CandidateList->selectedItems();
    if (Items.isEmpty()) return;
    const int Row = CandidateList->indexOfTopLevelItem(Items.first());
    const std::unique_ptr<TLinkage> Fresh = CandidateLinkage(Row);
    if (!Fresh) {
        Status->setText("That candidate does not close where it starts: nothing changed.");
        return;
    }
    Document_.ReplaceContent(*Fresh);
    // The linkage shown is the candidate now: its picture over the view would only hide it once it moves.
    CandidateList->clearSelection();
    // Rows count from 0 and the message from 1. Row was taken before the selection was cleared, so
    // it still names the candidate used.
    Status->setText(
        QStringLiteral("Candidate %1 is the linkage shown: Run moves it, Undo takes it back.").arg(Row + 1));
}

void TSynthesisDialog::Cancel() {
    // Closing the dialog calls this whether a search runs or not. Without the check Cancelled_
    // would be set with nothing to cancel.
    if (!Job_->Running()) return;
    // The job stops its search and drops what it found; the list stays as it was.
    Cancelled_ = true;
    // The flag is set before this call, so that showProgress finds it whenever the job's end
    // reaches it.
    Job_->Cancel();
}

void TSynthesisDialog::showEvent(QShowEvent* Event) {
    QDialog::showEvent(Event);
    // A spontaneous show comes from the window system, as when a minimised window is restored. The
    // matching hide detached nothing, so attaching again would double the overlay.
    if (Event->spontaneous()) return;
    if (View_) View_->AddOverlay(Overlay_);
    // Lets eventFilter see the main window being hidden and the Delete keys that reach it.
    // hideEvent removes the filter, so a closed dialog takes no keys.
    Window_->installEventFilter(this);
    // Placed at the first showing alone; later the dialog comes up where the user left it.
    if (!Placed_) {
        Placed_ = true;
        PlaceBesideWindow(*this, *Window_, View_);
    }
}

void TSynthesisDialog::hideEvent(QHideEvent* Event) {
    // Hidden with the window (minimised), the dialog stays open; closed, the search stops and the view is
    // left as it was.
    if (Event->spontaneous()) return QDialog::hideEvent(Event);
    // Undoes showEvent step by step: the search is stopped, then the filter and the overlay are
    // taken off. The dialog itself is kept with its points and candidates for the next showing.
    Cancel();
    Window_->removeEventFilter(this);
    if (View_) View_->RemoveOverlay(Overlay_);
    QDialog::hideEvent(Event);
}

// Watches two objects: the main window, from showEvent to hideEvent, and the table of points. What
// is not used goes on to QDialog.
bool TSynthesisDialog::eventFilter(QObject* Watched, QEvent* Event) {
    // The window closed (not minimised): so does this dialog.
    if (Watched == Window_ && Event->type() == QEvent::Hide && !Event->spontaneous()) close();
    if (Event->type() == QEvent::KeyPress) {
        const auto* Key = static_cast<QKeyEvent*>(Event);
        // The keypad's Delete carries its own modifier, which is masked out so that it counts as
        // the plain key. Ctrl+Delete or Shift+Backspace do not count and pass through.
        const bool Delete = (Key->key() == Qt::Key_Delete || Key->key() == Qt::Key_Backspace) &&
                            (Key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        // On the window: a Delete no control there used.
        if (Delete && Watched == Window_ && RemovePointUnderPointerOrSelected()) return true;
        // On the table (an open editor takes its own keys).
        if (Delete && Watched == PointsTable) {
            // Taken even when nothing was removed, unlike on the window, where an unused key is
            // passed on.
            removeSelectedPoints();
            return true;
        }
    }
    return QDialog::eventFilter(Watched, Event);
}

// Adds the menu item that opens the dialog. Document and View are captured by reference, so both
// must outlive the action.
void AddSynthesisItem(TActionTable& Actions, TDocument& Document, TLinkageView& View, TAskFileName AskOpenName) {
    // The dialog is made when first asked for and kept, hidden when closed.
    auto Dialog = std::make_shared<QPointer<TSynthesisDialog>>();
    // The function may be copied as it is stored; the shared pointer makes the copies look at the
    // same dialog, so there is one and not one for each copy.
    Actions.Add({.Id = "SynthesisAction",
                 .Text = "Synthesis...",
                 .Run =
                     [Dialog, &Document, &View, AskOpenName] {
                         // The dialog belongs to the view's window and goes with it. QPointer
                         // turns null then, so a later call would make a new one instead of using
                         // a dangling pointer.
                         if (!*Dialog) *Dialog = new TSynthesisDialog(Document, View, AskOpenName);
                         TSynthesisDialog& D = **Dialog;
                         D.show();
                         D.raise();
                         D.activateWindow();
                     },
                 .Group = "windows",
                 .MenuBar = TMenuBarMenu::Synthesis});
}
