/*
 * Plots quantities of the moving linkage against crank angle, with a live readout, hover texts and
 * export to PNG, SVG or CSV. A timer compares the document's linkage with the shape and mechanics
 * last taken; a difference rebuilds the numeric model and the list of quantities, then starts a
 * sweep as a background job. Ticking a quantity starts a sweep too. The finished job stores its
 * curves with the entry numbers they belong to, and drawing, hover and CSV all read that pair.
 * Entry numbers hold for one build of the list, so a rebuild carries ticks over by name and drops
 * the old curves first.
 */
#include "app/PlotWindow.h"

#include <QAbstractListModel>
#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGraphicsLineItem>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QSvgGenerator>
#include <QTimer>
#include <QToolTip>
#include <QUndoStack>
#include <QVBoxLayout>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <cmath>
#include <map>

#include "analysis/LinkageReport.h"
#include "app/BackgroundJob.h"
#include "app/CrankControl.h"
#include "app/DisplayPrecision.h"
#include "app/Document.h"
#include "app/EditHistory.h"
#include "app/Guarded.h"
#include "linkage/files/Stream.h"
#include "motion/Motion.h"
#include "qtshared/LocalFileName.h"
#include "qtshared/TextFields.h"

namespace {
// A job that ends sooner shows neither the bar nor the Cancel button, so quick sweeps do not make
// them flicker.
constexpr qint64 kShowProgressAfterMs = 250;
/// The readout may take this share of the UI thread's time on a large linkage.
constexpr qint64 kReadoutShare = 10;

// The position in this array is the format's number: it picks the suffix below and the branch in
// Export (1 is SVG, 2 is CSV, anything else PNG). A new format needs the same place in all of
// them.
const char* const kExportFilters[] = {"PNG picture (*.png)", "SVG picture (*.svg)", "CSV table (*.csv)"};
const char* const kExportSuffixes[] = {"png", "svg", "csv"};

// The readouts show the display precision; the CSV export every digit.
QString text(extended V) { return DisplayNumber(V); }

QString degreesText(extended V) { return DisplayDegrees(V); }
}  // namespace

/// The list of quantities, each with its check box, narrowed by the filter. The names are made when shown:
/// a large linkage offers millions.
class TQuantityList : public QAbstractListModel {
public:
    explicit TQuantityList(QObject* Parent) : QAbstractListModel(Parent) {}

    // An entry's index here is the number by which the window names a quantity (Label, SetChecked,
    // Plotted_). It differs from the row in the view as soon as a filter hides something.
    std::vector<TQuantity> All;
    // Must stay as long as All: Check and data index it without a test of its own size.
    std::vector<char> Checked;  ///< per entry of All
    /// Called when a check box changes.
    std::function<void()> OnChecked;

    /// New quantities, named from Linkage and Model (which it was made from).
    void Reset(const TKinematicModel& Model, const TLinkage& Linkage, std::vector<char> NewChecked,
               const TKinetostatics* Forces = nullptr) {
        // All rows change at once, so the view is told of a reset instead of single rows.
        // OnChecked is not called here; the caller starts the sweep itself once the ticks are
        // settled.
        beginResetModel();
        // SIZE_MAX stands for no forces at all. A count of 0 pins is different: it still offers
        // driver torque and input power.
        All = PlotQuantities(Model, Forces ? Forces->Pins().size() : SIZE_MAX);
        Pins_.clear();
        if (Forces)
            for (const TForcePin& p : Forces->Pins())
                Pins_.push_back(Latin1Text(Linkage.Connections.Strings(static_cast<int>(p.Joint))));
        // Ticks are taken by entry number, so they must have been made for this same model.
        // Missing ones count as off and surplus ones are cut.
        Checked = std::move(NewChecked);
        Checked.resize(All.size(), 0);
        Joints_.clear();
        Rods_.clear();
        for (size_t j = 0; j < Model.JointCount(); ++j)
            Joints_.push_back(Latin1Text(Linkage.Connections.Strings(static_cast<int>(j))));
        for (size_t r = 0; r < Model.RodCount(); ++r) Rods_.push_back(Latin1Text(Linkage.Rods[r]->Name));
        // Transmission and travel quantities carry the number of a step, not of a joint. This
        // table leads from the step to the joint it places, whose name the label needs.
        DyadJoints_.assign(Model.Steps().size(), 0);
        for (size_t i = 0; i < Model.Steps().size(); ++i)
            DyadJoints_[i] = std::visit([](const auto& S) { return S.Joint; }, Model.Steps()[i]);
        // Comes after the name tables are filled, because a filter in force compares labels built
        // from them.
        filter();
        endResetModel();
    }
    // Narrows the rows only. A ticked entry that the filter hides stays ticked and stays in the
    // plot.
    void SetFilter(const QString& Text) {
        beginResetModel();
        Filter_ = Text;
        filter();
        endResetModel();
    }
    // The one way a single tick changes, for a click and for SetChecked alike. An entry out of
    // range or already in the wanted state is ignored, so OnChecked, and with it a new sweep,
    // comes once per real change.
    void Check(size_t Entry, bool On) {
        if (Entry >= All.size() || (Checked[Entry] != 0) == On) return;
        Checked[Entry] = On ? 1 : 0;
        // Shown_ is in ascending order, which the binary search needs. An entry hidden by the
        // filter has no row to repaint, but the change still counts and is reported below.
        const auto row = std::lower_bound(Shown_.begin(), Shown_.end(), static_cast<uint32_t>(Entry));
        if (row != Shown_.end() && *row == Entry) {
            const QModelIndex i = index(static_cast<int>(row - Shown_.begin()));
            emit dataChanged(i, i, {Qt::CheckStateRole});
        }
        if (OnChecked) OnChecked();
    }
    // What q.Index counts depends on the kind: joints, rods, steps or pins, each with its own
    // table. Labels also serve as identity, in Find and when a rebuild carries ticks over, so
    // changing a wording changes what those match.
    QString Label(size_t Entry) const {
        const TQuantity& q = All[Entry];
        switch (q.Kind) {
            case TQuantityKind::JointX:
                return Joints_[q.Index] + " x";
            case TQuantityKind::JointY:
                return Joints_[q.Index] + " y";
            case TQuantityKind::JointSpeed:
                return Joints_[q.Index] + " speed";
            case TQuantityKind::JointAcceleration:
                return Joints_[q.Index] + " acceleration";
            case TQuantityKind::RodAngle:
                return Rods_[q.Index] + " angle";
            case TQuantityKind::RodAngularVelocity:
                return Rods_[q.Index] + " angular velocity";
            case TQuantityKind::RodAngularAcceleration:
                return Rods_[q.Index] + " angular acceleration";
            case TQuantityKind::Transmission:
                return Joints_[DyadJoints_[q.Index]] + " transmission angle";
            case TQuantityKind::SliderTravel:
                return Joints_[DyadJoints_[q.Index]] + " travel";
            case TQuantityKind::DriverTorque:
                return "Driver torque";
            case TQuantityKind::InputPower:
                return "Input power";
            case TQuantityKind::PinForce:
                return "Pin " + Pins_[q.Index] + " force";
            case TQuantityKind::PinForceX:
                return "Pin " + Pins_[q.Index] + " force x";
            case TQuantityKind::PinForceY:
                return "Pin " + Pins_[q.Index] + " force y";
        }
        return {};
    }

    // The list is flat: a valid parent is an entry, and entries have no children.
    int rowCount(const QModelIndex& Parent) const override {
        return Parent.isValid() ? 0 : static_cast<int>(Shown_.size());
    }
    QVariant data(const QModelIndex& Index, int Role) const override {
        if (!Index.isValid() || Index.row() >= static_cast<int>(Shown_.size())) return {};
        const size_t entry = Shown_[static_cast<size_t>(Index.row())];
        if (Role == Qt::DisplayRole) return Label(entry);
        if (Role == Qt::CheckStateRole) return Checked[entry] ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    // The view's click arrives here with a row, which Shown_ turns into an entry number before
    // Check sees it.
    bool setData(const QModelIndex& Index, const QVariant& Value, int Role) override {
        if (Role != Qt::CheckStateRole || !Index.isValid() || Index.row() >= static_cast<int>(Shown_.size()))
            return false;
        Check(Shown_[static_cast<size_t>(Index.row())], Value.toInt() == Qt::Checked);
        return true;
    }
    Qt::ItemFlags flags(const QModelIndex& Index) const override {
        return Index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable : Qt::NoItemFlags;
    }

private:
    // Walks All from the front, so Shown_ comes out ascending as Check requires. With an empty
    // filter no label is built, which keeps a reset of a very long list cheap.
    void filter() {
        Shown_.clear();
        for (size_t i = 0; i < All.size(); ++i)
            if (Filter_.isEmpty() || Label(i).contains(Filter_, Qt::CaseInsensitive))
                Shown_.push_back(static_cast<uint32_t>(i));
    }

    std::vector<QString> Joints_, Rods_, Pins_;
    std::vector<TJointIndex> DyadJoints_;
    QString Filter_;
    std::vector<uint32_t> Shown_;  ///< the entries of All the list shows, in order
};

// The order is fixed by the model: four entries per joint, three per rod, then the steps, then the
// forces. With 2 joints and 1 rod, entry 5 is the second joint's y and the rod starts at entry 8.
// Two calls with the same model and pin count give the same numbering, on which rebuild relies.
std::vector<TQuantity> PlotQuantities(const TKinematicModel& Model, size_t ForcePins) {
    std::vector<TQuantity> out;
    for (size_t j = 0; j < Model.JointCount(); ++j)
        for (const TQuantityKind k : {TQuantityKind::JointX, TQuantityKind::JointY, TQuantityKind::JointSpeed,
                                      TQuantityKind::JointAcceleration})
            out.push_back({k, static_cast<uint32_t>(j)});
    for (size_t r = 0; r < Model.RodCount(); ++r)
        for (const TQuantityKind k :
             {TQuantityKind::RodAngle, TQuantityKind::RodAngularVelocity, TQuantityKind::RodAngularAcceleration})
            out.push_back({k, static_cast<uint32_t>(r)});
    // The index stored is the step's place among all steps, including those that offer nothing,
    // since DyadJoints_ is indexed the same way.
    for (size_t i = 0; i < Model.Steps().size(); ++i) {
        // An RRR dyad's angle between its rods, an RRP dyad's between its rod and its guide's normal.
        const auto* dyad = std::get_if<TRRRDyad>(&Model.Steps()[i]);
        const auto* slider = std::get_if<TRRPDyad>(&Model.Steps()[i]);
        // A step may place a point beyond the joints. Such a point has no name in the list's joint
        // table, so it is not offered.
        if ((dyad && dyad->Joint < Model.JointCount()) || (slider && slider->Joint < Model.JointCount()))
            out.push_back({TQuantityKind::Transmission, static_cast<uint32_t>(i)});
    }
    if (ForcePins != SIZE_MAX) {
        out.push_back({TQuantityKind::DriverTorque, 0});
        out.push_back({TQuantityKind::InputPower, 0});
        for (size_t p = 0; p < ForcePins; ++p)
            for (const TQuantityKind k : {TQuantityKind::PinForce, TQuantityKind::PinForceX, TQuantityKind::PinForceY})
                out.push_back({k, static_cast<uint32_t>(p)});
    }
    return out;
}

// Speeds and accelerations are derivatives by the crank's angle, not by time, hence the units per
// radian.
QString PlotUnit(TQuantityKind Kind) {
    switch (Kind) {
        case TQuantityKind::JointX:
        case TQuantityKind::JointY:
        case TQuantityKind::SliderTravel:
            return "px";
        case TQuantityKind::JointSpeed:
            return "px/rad";
        case TQuantityKind::JointAcceleration:
            return QStringLiteral("px/rad\u00b2");
        case TQuantityKind::RodAngle:
        case TQuantityKind::Transmission:
            return QStringLiteral("\u00b0");
        case TQuantityKind::RodAngularVelocity:
            return "rad/rad";
        case TQuantityKind::RodAngularAcceleration:
            return QStringLiteral("rad/rad\u00b2");
        case TQuantityKind::DriverTorque:
            return "N m";
        case TQuantityKind::InputPower:
            return "W";
        case TQuantityKind::PinForce:
        case TQuantityKind::PinForceX:
        case TQuantityKind::PinForceY:
            return "N";
    }
    return {};
}

// The text is the axis title and also the key by which plot() groups curves: kinds with equal text
// share one scale, as a joint's x and y do. A kind with a text of its own gets its own axis.
QString PlotAxis(TQuantityKind Kind) {
    switch (Kind) {
        case TQuantityKind::JointX:
        case TQuantityKind::JointY:
        case TQuantityKind::SliderTravel:
            return "position (px)";
        case TQuantityKind::JointSpeed:
            return "speed (px/rad)";
        case TQuantityKind::JointAcceleration:
            return QStringLiteral("acceleration (px/rad\u00b2)");
        case TQuantityKind::RodAngle:
        case TQuantityKind::Transmission:
            return QStringLiteral("angle (\u00b0)");
        case TQuantityKind::RodAngularVelocity:
            return "angular velocity (rad/rad)";
        case TQuantityKind::RodAngularAcceleration:
            return QStringLiteral("angular acceleration (rad/rad\u00b2)");
        case TQuantityKind::DriverTorque:
            return "torque (N m)";
        case TQuantityKind::InputPower:
            return "power (W)";
        case TQuantityKind::PinForce:
        case TQuantityKind::PinForceX:
        case TQuantityKind::PinForceY:
            return "force (N)";
    }
    return {};
}

// Qt::Window makes this a window of its own although it has a parent, which still owns it and
// deletes it.
TPlotWindow::TPlotWindow(TDocument& Document, QWidget& Window, TAskFileName AskSaveName)
    : QWidget(&Window, Qt::Window),
      Document_(Document),
      AskSaveName_(std::move(AskSaveName)),
      Job_(new TBackgroundJob(this)),
      Watch_(new QTimer(this)),
      Filtering_(new QTimer(this)),
      Model_(new TQuantityList(this)) {
    setObjectName("PlotWindow");
    setWindowTitle("Plots");
    resize(960, 600);

    auto* layout = new QVBoxLayout(this);
    auto* splitter = new QSplitter(this);
    auto* left = new QWidget(splitter);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    Filter = new QLineEdit(left);
    Filter->setObjectName("PlotFilter");
    Filter->setPlaceholderText("Find a quantity");
    Filter->setClearButtonEnabled(true);
    List = new QListView(left);
    List->setObjectName("PlotQuantities");
    List->setUniformItemSizes(true);
    List->setModel(Model_);
    // The list narrows once the typing pauses: a large linkage's list takes a moment to go through.
    Filtering_->setSingleShot(true);
    // Each keystroke starts the 150 ms anew, so the list is filtered once after the last of them.
    Filtering_->setInterval(150);
    connect(Filter, &QLineEdit::textChanged, Filtering_, qOverload<>(&QTimer::start));
    connect(Filtering_, &QTimer::timeout, this, [this] { Model_->SetFilter(Filter->text()); });
    leftLayout->addWidget(Filter);
    leftLayout->addWidget(List, 1);

    Chart = new QChartView(splitter);
    Chart->setObjectName("PlotChart");
    Chart->setRenderHint(QPainter::Antialiasing);
    Chart->setMouseTracking(true);
    // Without tracking, Qt reports mouse moves only while a button is down, and the hover text
    // would not follow the pointer. The moves go to the viewport, so the event filter is installed
    // there.
    Chart->viewport()->setMouseTracking(true);
    Chart->viewport()->installEventFilter(this);
    Chart->chart()->legend()->setAlignment(Qt::AlignBottom);
    // A child of the chart, so its coordinates are the chart's own, the same in which plotArea()
    // is given. It is not a series and therefore survives removeAllSeries().
    Cursor_ = new QGraphicsLineItem(Chart->chart());
    Cursor_->setPen(QPen(QColor(200, 0, 0), 1, Qt::DashLine));
    Cursor_->setZValue(100);
    Cursor_->hide();
    // The plot area moves with the window's size, the legend and the axis labels; the line is kept
    // in pixels and has to be placed again each time.
    connect(Chart->chart(), &QChart::plotAreaChanged, this, [this] { placeCursor(); });
    splitter->addWidget(left);
    splitter->addWidget(Chart);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({240, 720});
    layout->addWidget(splitter, 1);

    Readout = new QLabel(this);
    Readout->setObjectName("PlotReadout");
    Readout->setWordWrap(true);
    Readout->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(Readout);
    // The scrubber turns the crank through the motion; the cursor follows the linkage.
    if (TCrankControl* const crank = CrankControlOf(Document)) layout->addWidget(new TCrankScrubber(*crank, this));

    auto* bottom = new QHBoxLayout;
    Status = new QLabel(this);
    Status->setObjectName("PlotStatus");
    Progress = new QProgressBar(this);
    Progress->setObjectName("PlotProgress");
    // Thousandths of the job, see showProgress.
    Progress->setRange(0, 1000);
    CancelButton = new QPushButton("Cancel", this);
    CancelButton->setObjectName("PlotCancel");
    ExportButton = new QPushButton("Export...", this);
    ExportButton->setObjectName("PlotExport");
    bottom->addWidget(Status, 1);
    bottom->addWidget(Progress);
    bottom->addWidget(CancelButton);
    bottom->addWidget(ExportButton);
    layout->addLayout(bottom);
    Progress->hide();
    CancelButton->hide();

    auto* dialog = ExportDialog_ = new QFileDialog(this, "Export plot");
    dialog->setObjectName("PlotExportDialog");
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setNameFilters({kExportFilters[0], kExportFilters[1], kExportFilters[2]});
    dialog->setDefaultSuffix(kExportSuffixes[0]);
    connect(dialog, &QFileDialog::filterSelected, dialog, [dialog](const QString& Chosen) {
        // The name filters were set in the order of kExportFilters, so the position found is also
        // the position of the suffix.
        const qsizetype i = dialog->nameFilters().indexOf(Chosen);
        if (i >= 0) dialog->setDefaultSuffix(kExportSuffixes[i]);
    });

    connect(ExportButton, &QPushButton::clicked, this, [this] { Export(); });
    connect(CancelButton, &QPushButton::clicked, this, [this] {
        // Only the job is given up. Curves already drawn stay on the chart, which is why the
        // status says they may lag behind the ticks.
        Job_->Cancel();
        Status->setText("Cancelled: the plot is not up to date.");
    });
    Job_->OnProgress = [this] { showProgress(); };
    Model_->OnChecked = [this] { recompute(); };
    // The linkage is watched: its shape, and its crank for the cursor and the readout.
    Watch_->setInterval(40);
    // A look every 40 ms is 25 a second, enough for the cursor to follow a running linkage. The
    // readout spaces itself out further when it is costly.
    connect(Watch_, &QTimer::timeout, this, [this] { watch(); });
    Watch_->start();
}

TPlotWindow::~TPlotWindow() = default;

const std::vector<TQuantity>& TPlotWindow::quantities() const { return Model_->All; }

QString TPlotWindow::Label(size_t Index) const { return Model_->Label(Index); }

// Builds labels one after another until one matches; where two quantities share a label the first
// is returned.
std::optional<size_t> TPlotWindow::Find(const QString& Label) const {
    for (size_t i = 0; i < Model_->All.size(); ++i)
        if (Model_->Label(i) == Label) return i;
    return std::nullopt;
}

// Takes the same path as a click, so a change here also starts a sweep.
void TPlotWindow::SetChecked(size_t Index, bool Checked) { Model_->Check(Index, Checked); }

// The entries come in ascending order, which becomes the order of the curves, the legend and the
// CSV columns.
std::vector<size_t> TPlotWindow::checked() const {
    std::vector<size_t> out;
    for (size_t i = 0; i < Model_->Checked.size(); ++i)
        if (Model_->Checked[i]) out.push_back(i);
    return out;
}

bool TPlotWindow::WaitForCurves(int Milliseconds) { return Job_->Wait(Milliseconds); }

bool TPlotWindow::Working() const { return Job_->Running(); }

// The joint is kept by name, since an edit may give it another index; an empty name means none.
// Setting the due time to 0 lifts any pause the last readout earned, so the new joint shows at
// once.
void TPlotWindow::SetSelectedJoint(const std::string& Name) {
    Selected_ = Name;
    ReadoutDue_ = 0;
    updateReadout();
}

void TPlotWindow::showEvent(QShowEvent* Event) {
    QWidget::showEvent(Event);
    // Changes made while the window was hidden were passed over by watch(); this catches up
    // without waiting for the next tick.
    watch();
}

// Compares and follows, and rebuilds only on a difference. While the window is hidden it does
// nothing, so a closed plot costs no sweeps.
void TPlotWindow::watch() {
    if (!isVisible()) return;
    const TLinkage* const linkage = Document_.linkage();
    if (!linkage) return;
    // The place in the undo stack moves with edits, which gives Mechanics_ a sign of change beside
    // the linkage itself.
    const int edits = Document_.history().stack()->index();
    if (!Built_ || !Shape_.Fresh(*linkage) || Mechanics_.Changed(*linkage, edits)) rebuild();
    Follow();
}

void TPlotWindow::rebuild() {
    TLinkage* const linkage = Document_.linkage();
    if (!linkage) return;
    // Both records are taken before the model is made, so that the next tick compares against the
    // linkage this model comes from and does not rebuild again.
    Shape_.Made(*linkage);
    Mechanics_.Take(*linkage, Document_.history().stack()->index());
    // The curves of the old shape go: their points and names no longer fit.
    Curves_.reset();
    // Holds entry numbers of the list about to be replaced; kept, they would name other quantities
    // or point past the end.
    Plotted_.clear();
    Chart->chart()->removeAllSeries();
    for (QAbstractAxis* axis : Chart->chart()->axes()) {
        // removeAxis hands the axis back to the caller, so it has to be deleted here. The series
        // need no such step: removeAllSeries deletes them.
        Chart->chart()->removeAxis(axis);
        delete axis;
    }
    // The motion as plain numbers, made here on the UI thread; the sweep runs on it alone.
    Kinematics_ = std::make_shared<const TKinematicModel>(*linkage);
    // The forces, offered when the linkage has masses or loads.
    std::unique_ptr<TKinetostatics> forces;
    if (linkage->HasMechanics()) {
        forces = std::make_unique<TKinetostatics>(*linkage, *Kinematics_);
        // Mechanics that leave nothing loaded offer no force quantities.
        if (!forces->Loaded()) forces.reset();
    }
    // The forces object made here serves only to list the pins and goes at the end of this method.
    // The flag tells recompute that it may make one for its job.
    Forced_ = forces != nullptr;
    // Reset makes the same list again from the same model and pins, so a position found in this
    // one is valid as an entry number there.
    const std::vector<TQuantity> offered = PlotQuantities(*Kinematics_, forces ? forces->Pins().size() : SIZE_MAX);
    std::vector<char> on(offered.size(), 0);
    if (Built_) {
        // What was ticked stays ticked, by name.
        std::vector<QString> names;
        // Read before Reset, which replaces both the ticks and the names the labels are made of.
        for (const size_t i : checked()) names.push_back(Model_->Label(i));
        Model_->Reset(*Kinematics_, *linkage, on, forces.get());
        // The ticks are written directly, not through Check, which would start a sweep for each of
        // them; one recompute follows below. With nothing ticked the loop ends at once and builds
        // no labels. A name that is gone simply loses its tick.
        for (size_t k = 0; k < Model_->All.size() && !names.empty(); ++k)
            if (std::find(names.begin(), names.end(), Model_->Label(k)) != names.end()) Model_->Checked[k] = 1;
    } else {
        // A first look shows a four-bar's rocker turning, else the first traced joint's speed.
        const std::vector<TFourBarLoop> loops = FourBarLoops(*Kinematics_);
        // The first match wins, so one curve at most is ticked. A linkage with neither a four-bar
        // loop nor a traced joint starts with none.
        for (size_t k = 0; k < offered.size(); ++k) {
            const TQuantity& q = offered[k];
            const bool rocker =
                !loops.empty() && q.Kind == TQuantityKind::RodAngularVelocity && q.Index == loops[0].Rods[2];
            // The kind is tested before the joint is looked up, because q.Index is a joint's
            // number only for the joint kinds.
            const bool traced = loops.empty() && q.Kind == TQuantityKind::JointSpeed &&
                                linkage->Connections.Objects(static_cast<int>(q.Index))->Kind == JointKind::Traced;
            if (rocker || traced) {
                on[k] = 1;
                break;
            }
        }
        Model_->Reset(*Kinematics_, *linkage, std::move(on), forces.get());
    }
    Built_ = true;
    recompute();
}

// Gathers what the job needs into copies: the quantities, their entry numbers and a share of the
// model. The list may then be reset and Kinematics_ replaced while the job runs, and its own model
// stays alive until it ends.
void TPlotWindow::recompute() {
    if (!Kinematics_) return;
    std::vector<TQuantity> picked;
    // picked and rows run in step: the curve at position s of the result belongs to entry rows[s].
    std::vector<size_t> rows = checked();
    for (const size_t i : rows) picked.push_back(Model_->All[i]);
    const std::shared_ptr<const TKinematicModel> model = Kinematics_;
    // A forces problem of its own for each job (its solves keep their working numbers in it), made here
    // from the linkage of the model's shape.
    std::shared_ptr<TKinetostatics> forces;
    TLinkage* const linkage = Document_.linkage();
    // Forces are set up only when a ticked quantity needs them, and only while the linkage still
    // has the model's shape; otherwise the sweep gets a null pointer.
    if (Forced_ && linkage && Shape_.Fresh(*linkage) &&
        std::any_of(picked.begin(), picked.end(), [](const TQuantity& Q) { return IsForce(Q.Kind); }))
        forces = std::make_shared<TKinetostatics>(*linkage, *model);
    Status->setText("Working out the curves...");
    // The outer function does the long work and touches no widget. The function it returns stores
    // the result and draws, which Qt allows on the UI thread alone.
    Job_->Start(
        [this, model, forces, picked, rows](const TSweepControl& Control) -> std::function<void()> {
            // Held by a shared pointer because std::function copies what it holds: a copy then
            // shares the curves instead of duplicating them.
            auto curves = std::make_shared<TSweepCurves>(SweepCurves(*model, picked, 1, Control, forces.get()));
            return [this, curves, rows] {
                Curves_ = std::move(*curves);
                Plotted_ = rows;
                plot();
            };
        },
        [this](const QString& Message) { Status->setText("The plot failed: " + Message); });
    // Brings the bar and the button in line with the job just started, without waiting for its
    // first report.
    showProgress();
}

// Also hides both again once the job no longer runs. A job half done, at 0.5, stands at 500.
void TPlotWindow::showProgress() {
    const bool shown = Job_->Running() && Job_->Elapsed() >= kShowProgressAfterMs;
    Progress->setVisible(shown);
    CancelButton->setVisible(shown);
    if (shown) Progress->setValue(static_cast<int>(Job_->Progress() * 1000));
}

// Draws Curves_ from nothing, so it must hold a value here. Plotted_ must be from the same job, as
// Values[s] is read for Plotted_[s].
void TPlotWindow::plot() {
    QChart* chart = Chart->chart();
    chart->removeAllSeries();
    for (QAbstractAxis* axis : chart->axes()) {
        chart->removeAxis(axis);
        delete axis;
    }
    const TSweepCurves& c = *Curves_;
    // Without a sweep there is no range to draw, so this returns before the first and last angles
    // are read for the axis.
    if (!c.Range.Swept) {
        Status->setText(Kinematics_ && Kinematics_->Driven() ? "The linkage binds where it stands: nothing to sweep."
                                                             : "There is no crank to turn.");
        placeCursor();
        return;
    }
    Status->setText(c.Range.FullTurn ? "One full turn of the crank."
                                     : "The crank rocks between its limit positions, " + degreesText(c.X.front()) +
                                           " to " + degreesText(c.X.back()) + ".");
    auto* x = new QValueAxis;
    x->setTitleText(QStringLiteral("crank angle (\u00b0)"));
    x->setRange(static_cast<double>(c.X.front()), static_cast<double>(c.X.back()));
    if (c.Range.FullTurn) {
        // 13 ticks enclose 12 steps, which makes 30° each over a full turn, so labels without
        // decimals are exact.
        x->setTickCount(13);
        x->setLabelFormat("%.0f");
    }
    chart->addAxis(x, Qt::AlignBottom);
    // One axis per unit, by turns on the left and on the right.
    std::map<QString, QValueAxis*> axes;
    // The lowest and highest value on each axis, gathered over all the curves that share it.
    std::map<QString, std::pair<double, double>> spans;
    for (size_t s = 0; s < Plotted_.size(); ++s) {
        const TQuantityKind kind = Model_->All[Plotted_[s]].Kind;
        const QString axis = PlotAxis(kind);
        auto* series = new QLineSeries;
        series->setName(Model_->Label(Plotted_[s]));
        QList<QPointF> points;
        // An angle at which the quantity has no value gives no point; the line runs straight
        // between its neighbours.
        for (size_t i = 0; i < c.X.size(); ++i)
            if (const std::optional<extended>& v = c.Values[s][i])
                points.append({static_cast<double>(c.X[i]), static_cast<double>(*v)});
        series->replace(points);
        chart->addSeries(series);
        // The lookup itself inserts the new entry, so axes.size() below already counts it: the
        // first axis finds 1 and goes left, the second finds 2 and goes right, the third left
        // again.
        QValueAxis*& y = axes[axis];
        if (!y) {
            y = new QValueAxis;
            y->setTitleText(axis);
            chart->addAxis(y, axes.size() % 2 == 1 ? Qt::AlignLeft : Qt::AlignRight);
        }
        // Comes after the series and both axes were added to the chart, as Qt Charts requires
        // before they can be attached.
        series->attachAxis(x);
        series->attachAxis(y);
        // A new span starts inverted, from plus to minus infinity, so the first point sets both
        // ends. If no point comes it stays inverted, which is how the loop below knows an empty
        // axis.
        auto& span = spans.try_emplace(axis, qInf(), -qInf()).first->second;
        for (const QPointF& p : points) span = {std::min(span.first, p.y()), std::max(span.second, p.y())};
    }
    for (auto& [unit, y] : axes) {
        auto [low, high] = spans[unit];
        // An axis without any point gets 0 to 1 instead of infinite bounds.
        if (!(low <= high)) low = 0, high = 1;
        // Leaves 5 percent free at each end: 10 to 30 becomes 9 to 31. A flat curve has no height
        // to take a share of, so it takes 5 percent of its value but at least 1: a constant 100
        // gets 95 to 105, a constant 2 gets 1 to 3.
        const double pad = high > low ? (high - low) * 0.05 : std::max(1.0, std::fabs(high) * 0.05);
        y->setRange(low - pad, high + pad);
        y->applyNiceNumbers();
    }
    // The new axis may span other angles than the old one, so the same crank angle can lie at
    // another pixel.
    placeCursor();
}

std::optional<double> TPlotWindow::cursorX() const { return CursorX_; }

void TPlotWindow::Follow() {
    const TLinkage* const linkage = Document_.linkage();
    // Cleared first, so that whichever condition below fails leaves no cursor rather than an old
    // one.
    CursorX_.reset();
    if (linkage && Curves_ && Kinematics_ && !Kinematics_->Cranks().empty() && Built_ && Shape_.Fresh(*linkage)) {
        // With several cranks the first one is followed.
        const uint32_t rod = Kinematics_->Cranks().front().Rod;
        if (rod < linkage->Rods.size())
            if (const std::optional<extended> x = CurveX(*Curves_, linkage->Rods[rod]->Angle))
                CursorX_ = static_cast<double>(*x);
    }
    placeCursor();
    updateReadout();
}

// Turns the cursor's angle into a pixel by proportion. With angles from 0 to 360 over an area 720
// wide that starts at 50, an angle of 90 lies at 50 + 0.25 * 720 = 230. Fewer than two samples
// hide the line, since the division needs a range.
void TPlotWindow::placeCursor() {
    if (!CursorX_ || !Curves_ || Curves_->X.size() < 2) {
        Cursor_->hide();
        return;
    }
    const QRectF area = Chart->chart()->plotArea();
    const double from = static_cast<double>(Curves_->X.front()), to = static_cast<double>(Curves_->X.back());
    const double px = area.left() + (*CursorX_ - from) / (to - from) * area.width();
    Cursor_->setLine(px, area.top(), px, area.bottom());
    Cursor_->show();
}

void TPlotWindow::updateReadout() {
    // On a large linkage the readout's derivatives take a while: they are worked out less often then.
    QElapsedTimer clock;
    clock.start();
    // The clock starts with the first readout and runs on; ReadoutDue_ is a time on it in
    // milliseconds.
    if (!Since_.isValid()) Since_.start();
    const qint64 now = Since_.elapsed();
    if (now < ReadoutDue_) return;
    // The line at the display precision; its tip with every digit.
    const auto [shown, exact] = readoutText();
    Readout->setText(shown);
    // No tip where it would only repeat the line.
    Readout->setToolTip(exact == shown ? QString() : exact);
    // In microseconds, since a cheap readout would round to 0 milliseconds.
    ReadoutCost_ = clock.nsecsElapsed() / 1000;
    // The next readout waits ten times what this one cost. One of 5000 microseconds sets the due
    // time 50 ms after its start, so the next 40 ms tick is passed over; one of 200 microseconds
    // sets 2 ms and holds nothing up.
    ReadoutDue_ = now + ReadoutCost_ * kReadoutShare / 1000;
}

namespace {
/// A text built twice at once: to the display precision, and with every digit (its tip).
struct TReadout {
    QString Shown, Exact;
    // Both this and number() return the object, so words and numbers can be chained in reading
    // order and the two texts stay parallel.
    TReadout& operator+=(const QString& Words) {
        Shown += Words;
        Exact += Words;
        return *this;
    }
    TReadout& number(extended V) {
        Shown += DisplayNumber(V);
        Exact += QString::fromStdString(ExactText(V));
        return *this;
    }
};
}  // namespace

// Builds the line from left to right and stops at the first part that cannot be given, so what is
// known before it still shows.
std::pair<QString, QString> TPlotWindow::readoutText() {
    const TLinkage* const linkage = Document_.linkage();
    if (!linkage || !Kinematics_) return {};
    TReadout out;
    // Reads the texts when it is called, not here, so each early return carries what has been
    // added so far.
    const auto done = [&out] { return std::pair(out.Shown, out.Exact); };
    if (!Kinematics_->Cranks().empty() && Kinematics_->Cranks().front().Rod < linkage->Rods.size()) {
        // As the plot's axis counts it, where the plot shows it: a rocking range through 0 runs from below 0.
        const extended angle = linkage->Rods[Kinematics_->Cranks().front().Rod]->Angle;
        const std::optional<extended> x = Curves_ ? CurveX(*Curves_, angle) : std::nullopt;
        (out += "Crank angle ").number(x ? *x : CrankDegrees(angle)) += QStringLiteral("\u00b0");
    } else {
        out += "No crank";
    }
    if (Selected_.empty()) return (out += ". Right-click a joint in the view to follow it here."), done();
    int index = 0;
    if (!linkage->Connections.Find(Selected_, index)) return (out += ". The joint followed is gone."), done();
    const TConnection& joint = *linkage->Connections.Objects(index);
    (out += " \u2014 " + Latin1Text(joint.Name) + ": x ").number(joint.Position.X) += ", y ";
    out.number(joint.Position.Y);
    // The position above comes from the linkage itself and holds in any case. The derivatives need
    // the model, whose joints must match the linkage's one for one.
    if (!Shape_.Fresh(*linkage) || static_cast<size_t>(linkage->Connections.Count()) != Kinematics_->JointCount())
        return done();
    // The model's points may outnumber the joints. The joints come first and are overwritten with
    // where they stand now; the points after them keep the model's values.
    std::vector<TFloatPoint> positions = Kinematics_->Positions();
    for (size_t j = 0; j < Kinematics_->JointCount(); ++j)
        positions[j] = linkage->Connections.Objects(static_cast<int>(j))->Position;
    std::vector<TJointMotion> motions(Kinematics_->PointCount());
    Kinematics_->Differentiate(positions, motions);
    const TJointMotion& m = motions[static_cast<size_t>(index)];
    // The model may have no derivative for this joint in this position; the words say so instead
    // of showing a number.
    if (!m.Known) return (out += "; speed and acceleration not available here"), done();
    (out += ", speed ").number(std::hypot(m.Velocity.X, m.Velocity.Y)) += " px/rad, acceleration ";
    out.number(std::hypot(m.Acceleration.X, m.Acceleration.Y)) += QStringLiteral(" px/rad\u00b2");
    return done();
}

// Gives the values at the sample nearest to X, without interpolating between samples.
QString TPlotWindow::HoverText(double X) const {
    if (!Curves_ || Curves_->X.empty()) return {};
    const std::vector<extended>& xs = Curves_->X;
    const auto at = std::lower_bound(xs.begin(), xs.end(), static_cast<extended>(X));
    size_t i = static_cast<size_t>(at - xs.begin());
    // lower_bound found the first sample not below X; this steps back past the end or when the one
    // before is nearer. With samples 0, 2 and 4, X = 2.5 finds 4 and steps back to 2, while X = 3
    // is a tie and stays at 4. The test for the end comes first, so xs[i] is not read beyond it.
    if (i == xs.size() || (i > 0 && X - static_cast<double>(xs[i - 1]) < static_cast<double>(xs[i]) - X)) --i;
    QString out = "crank " + degreesText(xs[i]);
    for (size_t s = 0; s < Plotted_.size(); ++s) {
        const QString unit = PlotUnit(Model_->All[Plotted_[s]].Kind);
        const std::optional<extended>& v = Curves_->Values[s][i];
        out += "\n" + Model_->Label(Plotted_[s]) + ": " +
               (v ? text(*v) + (unit == QStringLiteral("\u00b0") ? "" : " ") + unit : QString("not available"));
    }
    return out;
}

// Listens without taking the event: it goes on to the base class, so the chart view still handles
// the move itself.
bool TPlotWindow::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == Chart->viewport() && Event->type() == QEvent::MouseMove && Curves_ && Curves_->X.size() >= 2) {
        const auto* move = static_cast<QMouseEvent*>(Event);
        const QPointF scene = Chart->mapToScene(move->position().toPoint());
        // From viewport pixels through the scene to the chart's coordinates, since the plot area
        // is given in the latter.
        const QPointF local = Chart->chart()->mapFromScene(scene);
        const QRectF area = Chart->chart()->plotArea();
        if (area.contains(local)) {
            const double from = static_cast<double>(Curves_->X.front()), to = static_cast<double>(Curves_->X.back());
            // The reverse of placeCursor: with angles from 0 to 360 over an area 720 wide from 50,
            // a pointer at 230 reads 90°.
            const double x = from + (local.x() - area.left()) / area.width() * (to - from);
            QToolTip::showText(move->globalPosition().toPoint(), HoverText(x), Chart);
        } else {
            QToolTip::hideText();
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

// One row per sample, the crank angle first and then the plotted curves in legend order. Before
// any curves are there the result is the header line alone.
QByteArray TPlotWindow::CurvesCsv() const {
    QByteArray out = "crank_deg";
    for (const size_t i : Plotted_) out += ',' + QByteArray::fromStdString(CsvField(Model_->Label(i).toStdString()));
    out += "\r\n";
    if (!Curves_) return out;
    for (size_t p = 0; p < Curves_->X.size(); ++p) {
        out += QByteArray::fromStdString(ExactNumber(Curves_->X[p]));
        for (size_t s = 0; s < Plotted_.size(); ++s) {
            // The comma is written before the value is looked at, so a missing value leaves an
            // empty cell and the columns after it keep their places.
            out += ',';
            if (const std::optional<extended>& v = Curves_->Values[s][p])
                out += QByteArray::fromStdString(ExactNumber(*v));
        }
        out += "\r\n";
    }
    return out;
}

void TPlotWindow::Export() {
    // The whole export runs inside guarded, from the dialog to the writing of the file.
    guarded(this, [&] {
        QFileDialog* const dialog = ExportDialog_;
        const std::optional<QString> chosen = AskSaveName_(*dialog);
        if (!chosen) return;
        // The suffix typed says the format where it is one of the dialog's, whatever filter is selected.
        const TSaveChoice choice = ChooseBySuffix(*chosen, SelectedFilterIndex(*dialog),
                                                  {kExportSuffixes[0], kExportSuffixes[1], kExportSuffixes[2]});
        const int filter = choice.Filter;
        // A plot just made is laid out by the next round of events: the picture shows it laid out.
        QCoreApplication::sendPostedEvents(Chart->chart(), QEvent::LayoutRequest);
        // The whole file is built in memory first; the target is touched only by the single write
        // at the end.
        QByteArray bytes;
        if (filter == 2) {
            bytes = CurvesCsv();
        } else if (filter == 1) {
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            QSvgGenerator svg;
            svg.setOutputDevice(&buffer);
            svg.setSize(Chart->size());
            // Equal to the size in pixels, so one unit of the picture is one pixel of the chart on
            // screen.
            svg.setViewBox(QRect(QPoint(0, 0), Chart->size()));
            svg.setTitle("Plots");
            // Declared after the generator and the buffer, so it is destroyed first. That ends the
            // drawing and completes the SVG before the bytes are written out below.
            QPainter painter(&svg);
            Chart->render(&painter);
        } else {
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            Chart->grab().toImage().save(&buffer, "PNG");
        }
        WriteFileReplacing(LocalFileName(choice.Path), bytes.constData(), static_cast<size_t>(bytes.size()));
    });
}
