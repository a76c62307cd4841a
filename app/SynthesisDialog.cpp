#include "app/SynthesisDialog.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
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
#include "app/Document.h"
#include "app/LinkageView.h"
#include "app/ToolWindowPlace.h"
#include "synthesis/FunctionSynthesis.h"

namespace {

/// The shortest decimal that reads back to V.
template <class T>
QString exact(T V) {
    char Buffer[64];
    const std::to_chars_result R = std::to_chars(Buffer, Buffer + sizeof Buffer, V);
    return QString::fromLatin1(Buffer, static_cast<qsizetype>(R.ptr - Buffer));
}

/// A number as typed: blanks around it and a leading '+' allowed, the rest read whole by from_chars;
/// nothing for anything else, or a number that is not finite.
std::optional<extended> parseNumber(const QString& Text) {
    const std::string S = Text.trimmed().toStdString();
    std::string_view V = S;
    if (!V.empty() && V.front() == '+') V.remove_prefix(1);
    extended Value = 0;
    const std::from_chars_result R = std::from_chars(V.data(), V.data() + V.size(), Value);
    if (V.empty() || R.ec != std::errc() || R.ptr != V.data() + V.size() || !std::isfinite(Value)) return std::nullopt;
    return Value;
}

/// The model point at the middle of the view.
TFloatPoint viewCentre(const TLinkageView& View) {
    return View.transform().ToModel(MakeFloatPoint(View.width() / 2, View.height() / 2));
}

QPushButton* button(const char* Name, const char* Caption, QWidget* Parent) {
    auto* B = new QPushButton(Caption, Parent);
    B->setObjectName(Name);
    B->setAutoDefault(false);
    return B;
}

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
    extended Worst = 90;
    for (int i = 0; i <= 360; ++i) {
        const extended In = From + (To - From) * i / 360;
        const std::optional<extended> Out = FunctionOutputDeg(D, In);
        if (!Out) continue;
        const extended a = DegreesToRadians(In), b = DegreesToRadians(*Out);
        const TFloatPoint A{D.CrankPivot.X + D.Crank * std::cos(a), D.CrankPivot.Y + D.Crank * std::sin(a)};
        const TFloatPoint B{D.RockerPivot.X + D.Rocker * std::cos(b), D.RockerPivot.Y + D.Rocker * std::sin(b)};
        const extended ux = A.X - B.X, uy = A.Y - B.Y, vx = D.RockerPivot.X - B.X, vy = D.RockerPivot.Y - B.Y;
        const extended Mu = std::atan2(std::fabs(ux * vy - uy * vx), ux * vx + uy * vy) * 180 / Pi;
        Worst = std::min({Worst, Mu, 180 - Mu});
    }
    return Worst;
}

enum TTab { kPathTab = 0, kFunctionTab = 1 };

}  // namespace

/// A search on its own thread: the flag that cancels it, set from the window's thread.
struct TSynthesisDialog::TRun {
    std::atomic<bool> CancelFlag{false};
    bool Cancelled = false;  ///< Cancel was asked: whatever the search gives is dropped
    std::thread Thread;
};

/// A candidate listed: how to make its linkage, and what the overlay draws of it.
struct TSynthesisDialog::TCandidate {
    std::function<std::unique_ptr<TLinkage>()> Build;
    std::shared_ptr<const TOverlayCandidate> Shown;
    QStringList Columns;
};

/// What a search's thread hands back.
struct TSynthesisDialog::TOutcome {
    TPathSynthesisResult Result;
    std::vector<TTracedPath> Paths;  ///< each candidate's, for the overlay
    QString Failure;                 ///< the targets or options were refused: why
    extended TolerancePercent = 0;   ///< the largest error that counts, in percent of the targets' extent
};

TSynthesisDialog::TSynthesisDialog(TDocument& Document, TLinkageView& View)
    : QDialog(View.window()), Document_(Document), Window_(View.window()), View_(&View) {
    setObjectName("SynthesisDialog");
    setWindowTitle("Synthesis");
    setModal(false);
    // The program ends when its main window closes, whether this one is open or not.
    setAttribute(Qt::WA_QuitOnClose, false);

    Tabs = new QTabWidget(this);
    Tabs->setObjectName("SynthesisTabs");
    Tabs->addTab(makePathTab(), "Path through points");
    Tabs->addTab(makeFunctionTab(), "Function");

    FindBtn = button("FindBtn", "Find", this);
    FindBtn->setDefault(true);
    CancelBtn = button("CancelBtn", "Cancel", this);
    Progress = new QProgressBar(this);
    Progress->setObjectName("SynthesisProgress");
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
    CandidateList->setHeaderLabels({"Error", "Class", "Least transmission"});
    CandidateList->setMinimumHeight(90);
    // Each column as wide as its exact numbers; the list scrolls sideways when they are wider than it.
    CandidateList->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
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

    Overlay_.OnEdited = [this](bool Changed) {
        if (Changed) {
            fillPointsTable();
            // A point clicked on the view is a path's: its tab shows it.
            Tabs->setCurrentIndex(kPathTab);
        } else {
            Filling_ = true;
            PointsTable->selectRow(Overlay_.selected());
            Filling_ = false;
        }
        refreshControls();
    };
    Overlay_.OnFull = [this] { Status->setText("A path takes at most 20 points."); };
    Status->setText(
        "Click on the view to add target points (3 to 20), drag a cross to move it; Delete removes the one under "
        "the pointer or the one selected. Or type them in the table.");
    refreshControls();
    resize(460, 500);
}

TSynthesisDialog::~TSynthesisDialog() {
    if (!Run_) return;
    Run_->CancelFlag = true;
    Run_->Thread.join();
}

QWidget* TSynthesisDialog::makePathTab() {
    auto* Tab = new QWidget;
    PointsTable = table("PointsTable", {"X", "Y"}, Tab);
    AddPointBtn = button("AddPointBtn", "Add point", Tab);
    RemovePointBtn = button("RemovePointBtn", "Remove", Tab);
    ClearPointsBtn = button("ClearPointsBtn", "Clear", Tab);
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
    CountBox = new QSpinBox(Tab);
    CountBox->setObjectName("CountBox");
    CountBox->setRange(1, 100);
    CountBox->setValue(5);
    SeedBox = new QSpinBox(Tab);
    SeedBox->setObjectName("SeedBox");
    SeedBox->setRange(0, std::numeric_limits<int>::max());
    SeedBox->setValue(1);
    TimeLimitBox = new QDoubleSpinBox(Tab);
    TimeLimitBox->setObjectName("TimeLimitBox");
    TimeLimitBox->setRange(0, 3600);
    TimeLimitBox->setDecimals(1);
    TimeLimitBox->setSingleStep(1);
    TimeLimitBox->setSuffix(" s");
    TimeLimitBox->setSpecialValueText("none");

    auto* Edit = new QHBoxLayout;
    Edit->addWidget(AddPointBtn);
    Edit->addWidget(RemovePointBtn);
    Edit->addWidget(ClearPointsBtn);
    Edit->addStretch(1);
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
    Options->setColumnStretch(1, 1);
    Options->setColumnStretch(3, 1);
    auto* Layout = new QVBoxLayout(Tab);
    Layout->addWidget(PointsTable, 1);
    Layout->addLayout(Edit);
    Layout->addLayout(Options);

    PointsTable->installEventFilter(this);
    connect(PointsTable, &QTableWidget::cellChanged, this, [this](int Row, int Column) { pointEdited(Row, Column); });
    connect(PointsTable, &QTableWidget::itemSelectionChanged, this, [this] {
        if (Filling_) return;
        const QList<QTableWidgetItem*> Items = PointsTable->selectedItems();
        Overlay_.SetSelected(Items.isEmpty() ? -1 : Items.first()->row());
        refreshControls();
    });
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
    for (const TAnglePair& P : PrecisionPairs(Log, ChebyshevPoints(1, 2, 3)))
        Pairs_.emplace_back(P.InputDeg, P.OutputDeg);
    const auto fillPairs = [this] {
        Filling_ = true;
        PairsTable->setRowCount(static_cast<int>(Pairs_.size()));
        for (int i = 0; i < static_cast<int>(Pairs_.size()); ++i) {
            PairsTable->setItem(i, 0, new QTableWidgetItem(exact(Pairs_[static_cast<size_t>(i)].first)));
            PairsTable->setItem(i, 1, new QTableWidgetItem(exact(Pairs_[static_cast<size_t>(i)].second)));
        }
        Filling_ = false;
    };
    fillPairs();
    connect(PairsTable, &QTableWidget::cellChanged, this, [this](int Row, int Column) { pairEdited(Row, Column); });
    connect(AddPairBtn, &QPushButton::clicked, this, [this, fillPairs] {
        Pairs_.emplace_back(Pairs_.empty() ? 0 : Pairs_.back().first, Pairs_.empty() ? 0 : Pairs_.back().second);
        fillPairs();
        const int Row = PairsTable->rowCount() - 1;
        PairsTable->setCurrentCell(Row, 0);
        PairsTable->editItem(PairsTable->item(Row, 0));
    });
    connect(RemovePairBtn, &QPushButton::clicked, this, [this, fillPairs] {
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

void TSynthesisDialog::SetPoints(std::vector<TFloatPoint> Points) {
    Overlay_.SetPoints(std::move(Points));
    fillPointsTable();
    refreshControls();
}

void TSynthesisDialog::fillPointsTable() {
    Filling_ = true;
    const std::vector<TFloatPoint>& P = points();
    PointsTable->setRowCount(static_cast<int>(P.size()));
    for (int i = 0; i < static_cast<int>(P.size()); ++i) {
        const TFloatPoint& Point = P[static_cast<size_t>(i)];
        for (int c = 0; c < 2; ++c) {
            const QString Text = exact(c == 0 ? Point.X : Point.Y);
            QTableWidgetItem* Item = PointsTable->item(i, c);
            if (!Item)
                PointsTable->setItem(i, c, new QTableWidgetItem(Text));
            else if (Item->text() != Text)
                Item->setText(Text);
        }
    }
    if (Overlay_.selected() >= 0)
        PointsTable->selectRow(Overlay_.selected());
    else
        PointsTable->clearSelection();
    Filling_ = false;
}

void TSynthesisDialog::pointEdited(int Row, int Column) {
    if (Filling_ || Row < 0 || Row >= static_cast<int>(points().size())) return;
    std::vector<TFloatPoint> P = points();
    TFloatPoint& Point = P[static_cast<size_t>(Row)];
    const QString Text = PointsTable->item(Row, Column)->text();
    if (const std::optional<extended> V = parseNumber(Text)) {
        (Column == 0 ? Point.X : Point.Y) = *V;
        const int Selected = Overlay_.selected();
        Overlay_.SetPoints(std::move(P));
        Overlay_.SetSelected(Selected);
    } else {
        Status->setText(QStringLiteral("\"%1\" is not a number: point %2 stays as it was.").arg(Text).arg(Row + 1));
    }
    // The number as it is kept, shortest: what reads back to it.
    fillPointsTable();
}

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

void TSynthesisDialog::removeSelectedPoints() {
    if (searching()) return;
    std::vector<bool> Drop(points().size());
    bool Any = false;
    for (QTableWidgetItem* Item : PointsTable->selectedItems()) Drop[static_cast<size_t>(Item->row())] = Any = true;
    if (!Any && Overlay_.selected() >= 0) Drop[static_cast<size_t>(Overlay_.selected())] = Any = true;
    if (!Any) return;
    std::vector<TFloatPoint> Kept;
    for (size_t i = 0; i < points().size(); ++i)
        if (!Drop[i]) Kept.push_back(points()[i]);
    Overlay_.SetSelected(-1);
    SetPoints(std::move(Kept));
}

bool TSynthesisDialog::RemovePointUnderPointerOrSelected() {
    if (searching()) return false;
    const int Index = Overlay_.hovered() >= 0 ? Overlay_.hovered() : Overlay_.selected();
    if (Index < 0 || Index >= static_cast<int>(points().size())) return false;
    std::vector<TFloatPoint> P = points();
    P.erase(P.begin() + Index);
    Overlay_.SetSelected(-1);
    SetPoints(std::move(P));
    return true;
}

void TSynthesisDialog::refreshControls() {
    const bool Busy = searching();
    FindBtn->setEnabled(!Busy);
    CancelBtn->setEnabled(Busy && !Run_->Cancelled);
    Overlay_.SetEditable(!Busy);
    // The points and options a search uses stay as it found them.
    for (QWidget* W : std::initializer_list<QWidget*>{AddPointBtn, ClearPointsBtn, InOrderBtn, AnyOrderBtn, FullTurnBox,
                                                      MinTransmissionBox, CountBox, SeedBox, TimeLimitBox})
        W->setEnabled(!Busy);
    RemovePointBtn->setEnabled(!Busy && (!PointsTable->selectedItems().isEmpty() || Overlay_.selected() >= 0));
    PointsTable->setEditTriggers(Busy ? QAbstractItemView::NoEditTriggers
                                      : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                            QAbstractItemView::AnyKeyPressed);
    UseBtn->setEnabled(!CandidateList->selectedItems().isEmpty());
}

void TSynthesisDialog::Find() {
    if (searching()) return;
    if (Tabs->currentIndex() == kFunctionTab)
        findFunction();
    else
        findPath();
}

void TSynthesisDialog::findPath() {
    const std::vector<TFloatPoint> Targets = points();
    if (Targets.size() < kMinPathTargets) {
        Status->setText(QStringLiteral("A path needs at least 3 points, not %1: click on the view to add them.")
                            .arg(Targets.size()));
        return;
    }
    TPathSynthesisOptions Options;
    Options.Ordered = InOrderBtn->isChecked();
    Options.FullTurn = FullTurnBox->isChecked();
    Options.MinTransmissionDeg = MinTransmissionBox->value();
    Options.Count = CountBox->value();
    Options.Seed = static_cast<uint64_t>(SeedBox->value());
    Options.TimeLimitSeconds = TimeLimitBox->value();
    if (AdjustOptions) AdjustOptions(Options);

    const int Id = ++RunId_;
    Run_ = std::make_unique<TRun>();
    TRun* const Run = Run_.get();
    Progress->setValue(0);
    Status->setText("Searching...");
    refreshControls();
    // The search has threads of its own and reports to this one; the window's thread only hears of it
    // through queued calls, which a dialog that has gone takes with it (its destructor waits for the thread).
    Run->Thread = std::thread([this, Run, Id, Targets, Options] {
        auto Out = std::make_shared<TOutcome>();
        Out->TolerancePercent = Options.Tolerance * 100;
        try {
            Out->Result =
                SynthesizePath(Targets, Options, &Run->CancelFlag, [this, Id](const TPathSynthesisProgress& P) {
                    QMetaObject::invokeMethod(
                        this,
                        [this, Id, P] {
                            if (Id != RunId_ || !Run_ || Run_->Cancelled) return;
                            Progress->setValue(static_cast<int>(std::lrint(P.Fraction * 1000)));
                            Status->setText(
                                QStringLiteral("Searching: %1 of %2 evaluations; best error so far %3.")
                                    .arg(P.Evaluations)
                                    .arg(P.Budget)
                                    .arg(std::isfinite(P.BestError) ? exact(P.BestError) : QString("none")));
                        },
                        Qt::QueuedConnection);
                });
            if (!Out->Result.Cancelled)
                for (const TPathCandidate& C : Out->Result.Candidates)
                    Out->Paths.push_back(TraceCouplerPoint(C.Design));
        } catch (const std::exception& e) {
            Out->Failure = QString::fromLocal8Bit(e.what());
        }
        QMetaObject::invokeMethod(
            this, [this, Id, Out] { searchFinished(Id, Out); }, Qt::QueuedConnection);
    });
}

void TSynthesisDialog::searchFinished(int Id, const std::shared_ptr<TOutcome>& Outcome) {
    if (Id != RunId_ || !Run_) return;
    Run_->Thread.join();
    const bool Cancelled = Run_->Cancelled || Outcome->Result.Cancelled;
    Run_.reset();
    Progress->setValue(0);
    const TPathSynthesisResult& R = Outcome->Result;
    if (Cancelled) {
        Status->setText("Cancelled: the candidates are as they were.");
    } else if (!Outcome->Failure.isEmpty()) {
        Status->setText(Outcome->Failure.left(1).toUpper() + Outcome->Failure.mid(1) + '.');
    } else if (R.Candidates.empty()) {
        Status->setText(
            !std::isfinite(R.BestError)
                ? QString("No four-bar found within the bounds: none met the transmission angle, the link-length "
                          "ratio and the pivot box.")
                : QStringLiteral("No four-bar within the bounds passes within %1 of every point (%2% of their "
                                 "extent); the best found misses by %3.")
                      .arg(exact(R.Tolerance), exact(Outcome->TolerancePercent), exact(R.BestError)));
    } else {
        std::vector<std::shared_ptr<TCandidate>> Found;
        for (size_t i = 0; i < R.Candidates.size(); ++i) {
            const TPathCandidate& C = R.Candidates[i];
            auto Shown = std::make_shared<TOverlayCandidate>();
            Shown->Linkage = BuildFourBarLinkage(C.Design);
            Shown->Path = Outcome->Paths[i].Points;
            Shown->Closed = Outcome->Paths[i].Closed;
            auto Candidate = std::make_shared<TCandidate>();
            Candidate->Build = [Design = C.Design] { return BuildFourBarLinkage(Design); };
            Candidate->Shown = std::move(Shown);
            Candidate->Columns = {exact(C.Error), QString::fromLatin1(GrashofName(C.Grashof).data()),
                                  exact(C.MinTransmissionDeg) + "°"};
            Found.push_back(std::move(Candidate));
        }
        showCandidates(std::move(Found));
        Status->setText(QStringLiteral("%1 found in %2 s (%3 evaluations)%4. The error is the largest distance from a "
                                       "point to the path the linkage's own motion traces.")
                            .arg(R.Candidates.size() == 1 ? QString("One four-bar")
                                                          : QStringLiteral("%1 four-bars").arg(R.Candidates.size()))
                            .arg(exact(R.Seconds))
                            .arg(R.Evaluations)
                            .arg(R.TimedOut ? QString(", stopped by the time limit") : QString()));
    }
    refreshControls();
}

void TSynthesisDialog::findFunction() {
    std::vector<TAnglePair> Pairs;
    for (const auto& [In, Out] : Pairs_) Pairs.push_back({In, Out});
    TFunctionSynthesisOptions Options;
    Options.Ground = GroundBox->value();
    // The ground across the middle of the view.
    if (!View_) return;
    const TFloatPoint Centre = viewCentre(*View_);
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
    extended From = Pairs.front().InputDeg, To = From;
    for (const TAnglePair& P : Pairs) From = std::min(From, P.InputDeg), To = std::max(To, P.InputDeg);
    auto Shown = std::make_shared<TOverlayCandidate>();
    Shown->Linkage = BuildFunctionLinkage(D);
    // The rocker pin's arc over the inputs' range.
    for (int i = 0; i <= 360; ++i) {
        const std::optional<extended> Out = FunctionOutputDeg(D, From + (To - From) * i / 360);
        if (!Out) continue;
        const extended b = DegreesToRadians(*Out);
        Shown->Path.push_back({D.RockerPivot.X + D.Rocker * std::cos(b), D.RockerPivot.Y + D.Rocker * std::sin(b)});
    }
    auto Candidate = std::make_shared<TCandidate>();
    Candidate->Build = [D] { return BuildFunctionLinkage(D); };
    Candidate->Shown = std::move(Shown);
    Candidate->Columns = {exact(R.MaxPairErrorDeg) + "°", QString::fromLatin1(GrashofName(R.Grashof).data()),
                          exact(worstTransmission(D, From, To)) + "°"};
    showCandidates({Candidate});
    Status->setText(
        QStringLiteral("Crank %1, coupler %2, rocker %3, ground %4. The error is the largest difference "
                       "from a pair's rocker angle.")
            .arg(exact(D.Crank), exact(D.Coupler), exact(D.Rocker), exact(PointDistance(D.CrankPivot, D.RockerPivot))));
}

void TSynthesisDialog::showCandidates(std::vector<std::shared_ptr<TCandidate>> Candidates) {
    Candidates_ = std::move(Candidates);
    const QSignalBlocker Block(CandidateList);
    CandidateList->clear();
    for (const auto& C : Candidates_) {
        auto* Item = new QTreeWidgetItem(CandidateList, C->Columns);
        for (int Column = 0; Column < Item->columnCount(); ++Column) {
            Item->setTextAlignment(Column, Qt::AlignRight);
            Item->setToolTip(Column, C->Columns.value(Column));
        }
    }
    // The best is shown at once.
    if (QTreeWidgetItem* First = CandidateList->topLevelItem(0)) First->setSelected(true);
    CandidateList->setCurrentItem(CandidateList->topLevelItem(0));
    candidateChosen();
}

void TSynthesisDialog::candidateChosen() {
    const QList<QTreeWidgetItem*> Items = CandidateList->selectedItems();
    const int Row = Items.isEmpty() ? -1 : CandidateList->indexOfTopLevelItem(Items.first());
    Overlay_.SetCandidate(Row >= 0 && Row < static_cast<int>(Candidates_.size())
                              ? Candidates_[static_cast<size_t>(Row)]->Shown
                              : nullptr);
    refreshControls();
}

std::unique_ptr<TLinkage> TSynthesisDialog::CandidateLinkage(int Row) const {
    if (Row < 0 || Row >= static_cast<int>(Candidates_.size())) return nullptr;
    return Candidates_[static_cast<size_t>(Row)]->Build();
}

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
    Status->setText(
        QStringLiteral("Candidate %1 is the linkage shown: Run moves it, Undo takes it back.").arg(Row + 1));
}

void TSynthesisDialog::Cancel() {
    if (!Run_ || Run_->Cancelled) return;
    Run_->Cancelled = true;
    Run_->CancelFlag = true;
    Status->setText("Cancelling...");
    refreshControls();
}

void TSynthesisDialog::showEvent(QShowEvent* Event) {
    QDialog::showEvent(Event);
    if (Event->spontaneous()) return;
    if (View_) View_->AddOverlay(Overlay_);
    Window_->installEventFilter(this);
    if (!Placed_) {
        Placed_ = true;
        PlaceBesideWindow(*this, *Window_, View_);
    }
}

void TSynthesisDialog::hideEvent(QHideEvent* Event) {
    // Hidden with the window (minimised), the dialog stays open; closed, the search stops and the view is
    // left as it was.
    if (Event->spontaneous()) return QDialog::hideEvent(Event);
    Cancel();
    Window_->removeEventFilter(this);
    if (View_) View_->RemoveOverlay(Overlay_);
    QDialog::hideEvent(Event);
}

bool TSynthesisDialog::eventFilter(QObject* Watched, QEvent* Event) {
    // The window closed (not minimised): so does this dialog.
    if (Watched == Window_ && Event->type() == QEvent::Hide && !Event->spontaneous()) close();
    if (Event->type() == QEvent::KeyPress) {
        const auto* Key = static_cast<QKeyEvent*>(Event);
        const bool Delete = (Key->key() == Qt::Key_Delete || Key->key() == Qt::Key_Backspace) &&
                            (Key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        // On the window: a Delete no control there used.
        if (Delete && Watched == Window_ && RemovePointUnderPointerOrSelected()) return true;
        // On the table (an open editor takes its own keys).
        if (Delete && Watched == PointsTable) {
            removeSelectedPoints();
            return true;
        }
    }
    return QDialog::eventFilter(Watched, Event);
}

void AddSynthesisItem(TActionTable& Actions, TDocument& Document, TLinkageView& View) {
    // The dialog is made when first asked for and kept, hidden when closed.
    auto Dialog = std::make_shared<QPointer<TSynthesisDialog>>();
    Actions.Add({.Id = "SynthesisAction",
                 .Text = "Synthesis...",
                 .Run =
                     [Dialog, &Document, &View] {
                         if (!*Dialog) *Dialog = new TSynthesisDialog(Document, View);
                         TSynthesisDialog& D = **Dialog;
                         D.show();
                         D.raise();
                         D.activateWindow();
                     },
                 .Group = "windows",
                 .MenuBar = TMenuBarMenu::Synthesis});
}
