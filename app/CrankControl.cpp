/*
 * Turns the crank of the document's linkage to a requested angle by walking a copy of it there off
 * the UI thread, then applies the pose reached and records it for undo. Requests from the dialog
 * and the scrubber meet in GoTo; while one walk runs, the newest request waits in Pending_ and is
 * started when that walk delivers. Between BeginGesture and EndGesture the walks gather in one
 * edit. A second job finds the angles the crank can reach, cached under the linkage's stamp, and
 * the scrubber follows both the range and the current angle.
 */
#include "app/CrankControl.h"

#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QProgressDialog>
#include <QSlider>
#include <cmath>

#include "analysis/CrankAngle.h"
#include "app/ActionTable.h"
#include "app/BackgroundJob.h"
#include "app/DisplayPrecision.h"
#include "app/Document.h"
#include "app/EditHistory.h"
#include "linkage/editing/LinkageEditor.h"
#include "linkage/editing/LinkageUndo.h"
#include "linkage/model/ExactNumber.h"
#include "linkage/model/Linkage.h"
#include "motion/Motion.h"

namespace {
/// The range of a linkage of more joints than this is taken as a whole turn: finding its limit positions
/// would take seconds. A walk still refuses what the crank cannot reach.
constexpr size_t kRangeJoints = 5000;
/// A walk that takes longer than this shows its progress.
constexpr qint64 kShowProgressAfterMs = 250;
/// The scrubber's steps per degree.
constexpr int kSteps = 100;
}  // namespace

TCrankControl::TCrankControl(TDocument& Document, QWidget& Window, std::function<bool()> Stopped)
    : QObject(&Document),
      Document_(Document),
      Window_(Window),
      Stopped_(std::move(Stopped)),
      Job_(new TBackgroundJob(this)),
      RangeJob_(new TBackgroundJob(this)) {
    // CrankControlOf finds the control by this name among the document's direct children.
    setObjectName("CrankControl");
    Job_->OnProgress = [this] { showProgress(); };
}

void TCrankControl::showProgress() {
    // Called on each tick of the job's timer and once it is over, so a walk shorter than the
    // threshold never brings the dialog up, and the end of a longer one hides it.
    const bool shown = Job_->Running() && Job_->Elapsed() >= kShowProgressAfterMs;
    if (!shown) {
        if (Progress_) Progress_->hide();
        return;
    }
    if (!Progress_) {
        Progress_ = new QProgressDialog("Turning the crank through the motion...", "Cancel", 0, 1000, &Window_);
        Progress_->setObjectName("CrankProgress");
        Progress_->setWindowModality(Qt::NonModal);
        // With the automatic reset and close left on, reaching the maximum of 1000 would reset and
        // hide the dialog by itself.
        Progress_->setAutoReset(false);
        Progress_->setAutoClose(false);
        connect(Progress_, &QProgressDialog::canceled, this, [this] {
            // A cancelled walk delivers nothing, and delivery is what starts the waiting angle.
            // Left set, it would keep working() true with no job running. What earlier walks of
            // the drag moved is still recorded, by finishGesture.
            Pending_.reset();
            Job_->Cancel();
            finishGesture();
            Progress_->hide();
        });
    }
    Progress_->setValue(static_cast<int>(Job_->Progress() * 1000));
    Progress_->show();
}

TCrankControl::~TCrankControl() = default;

TCrankControl* CrankControlOf(const TDocument& Document) {
    return Document.findChild<TCrankControl*>("CrankControl", Qt::FindDirectChildrenOnly);
}

bool TCrankControl::working() const { return Job_->Running() || Pending_.has_value(); }

bool TCrankControl::Wait(int Milliseconds) {
    // Delivering one walk can start the waiting one, hence the loop. Milliseconds bounds each
    // walk, not the whole wait.
    while (working())
        if (!Job_->Wait(Milliseconds)) return false;
    return true;
}

// Only the newest request is kept: with a walk to 10 under way, asking for 20 and then 30 goes on
// to 30 and skips 20. The gesture flag is stored with the angle, since the slider may be released
// before its turn comes.
void TCrankControl::GoTo(extended Degrees) {
    if (Job_->Running()) {
        Pending_ = Degrees;
        PendingGesture_ = Gesture_;
        return;
    }
    start(Degrees, Gesture_);
}

// Expects no walk to be running, as Job_->Start would cancel it. An empty Stopped_ counts as a
// motion that stands still.
void TCrankControl::start(extended Degrees, bool Gesture) {
    Pending_.reset();
    TLinkage* const linkage = Document_.linkage();
    const auto refuse = [this](const QString& Why) {
        Refusal_ = Why;
        Document_.ShowStatus(Why);
    };
    if (!linkage) return;
    if (Stopped_ && !Stopped_()) return refuse("Stop the motion first: the crank is turned while it stands.");
    // The model is a copy of plain numbers: the walk never touches the linkage shown.
    auto model = std::make_shared<const TKinematicModel>(*linkage);
    const TLinkageStamp shape = linkage->Stamp();
    const TBindPolicy policy = linkage->BindPolicy;
    // The traced joints' paths record the way, as a run's would.
    std::vector<TJointIndex> traced;
    for (int j = 0; j < linkage->Connections.Count(); ++j)
        if (linkage->Connections.Objects(j)->Kind == JointKind::Traced) traced.push_back(static_cast<TJointIndex>(j));
    // A walk asked for during a drag of the scrubber joins the drag's undo step, also when it ends after the
    // release.
    const bool gesture = Gesture;
    // The work itself uses the captured copies and leaves this alone; the control is touched in
    // the returned closure, which runs on the UI thread and is dropped on cancel. That lets a
    // cancelled thread outlive the control.
    Job_->Start(
        [this, model, shape, policy, Degrees, gesture, traced](const TSweepControl& Control) -> std::function<void()> {
            auto walk = std::make_shared<TCrankWalk>(
                WalkToCrankAngle(*model, policy, ModelPose(*model), Degrees, Control, traced));
            return [this, model, shape, walk, gesture] {
                TLinkage* const linkage = Document_.linkage();
                // A linkage whose shape changed meanwhile (an edit, a load) is not the one the walk was for.
                if (linkage && linkage->Stamp().Holds(shape, TDependsOn::Shape) && (!Stopped_ || Stopped_())) {
                    if (!walk->Reached) {
                        Refusal_ = QString::fromStdString(walk->Refusal);
                        Document_.ShowStatus(Refusal_);
                    } else {
                        Refusal_.clear();
                        if (gesture) {
                            // Made by the drag's first walk that arrives and reused by the later
                            // ones, so the whole drag undoes in one step. A walk outside a drag
                            // gets an edit of its own.
                            if (!Edit_) Edit_ = std::make_unique<TLinkageEdit>();
                            ApplyCrankPose(*linkage, *model, *walk, *Edit_);
                        } else {
                            auto edit = std::make_unique<TLinkageEdit>();
                            ApplyCrankPose(*linkage, *model, *walk, *edit);
                            edit->Finish(*linkage);
                            record(std::move(edit));
                        }
                        linkage->Invalidate();
                    }
                }
                // The next walk starts from the pose just applied. With nothing waiting and the
                // slider already released, this was the drag's last walk, and its edit is closed
                // here because EndGesture left it open.
                if (Pending_) {
                    start(*Pending_, PendingGesture_);
                } else if (!Gesture_) {
                    finishGesture();
                }
            };
        },
        [this](const QString& Why) {
            Refusal_ = Why;
            Document_.ShowStatus(Why);
        });
}

void TCrankControl::BeginGesture() { Gesture_ = true; }

// A release while a walk is running or waiting leaves the edit open, so that the walk's movement
// still lands in it.
void TCrankControl::EndGesture() {
    Gesture_ = false;
    if (!working()) finishGesture();
}

// Without an edit the drag moved nothing and no undo step is made. If the linkage is gone, the
// edit is dropped unrecorded.
void TCrankControl::finishGesture() {
    if (!Edit_) return;
    std::unique_ptr<TLinkageEdit> edit = std::move(Edit_);
    TLinkage* const linkage = Document_.linkage();
    if (!linkage) return;
    edit->Finish(*linkage);
    record(std::move(edit));
}

void TCrankControl::record(std::unique_ptr<TLinkageEdit> Edit) {
    // A walk's record is the editor's, as a drag's is: what the walk moved, put back where it still stands.
    if (TLinkageEditor* const editor = Document_.editor())
        Document_.ApplyEdit(editor->RecordGesture(std::move(Edit), "Go to crank angle"));
}

// Returns at once, with the default range for a linkage whose limits are not known yet;
// rangeChanged tells when narrower limits have arrived. Callers that need the final range use
// WaitForRange.
const TCrankControl::TRange& TCrankControl::range() {
    TLinkage* const linkage = Document_.linkage();
    if (!linkage) return Range_ = {};
    if (RangeShape_.Fresh(*linkage)) return Range_;
    // Marked before the search has finished, so that calls made meanwhile return the provisional
    // range rather than start the search again.
    RangeShape_.Made(*linkage);
    auto model = std::make_shared<const TKinematicModel>(*linkage);
    Range_ = {};
    Range_.Driven = model->Driven() && !model->Cranks().empty();
    RangeJob_->Cancel();
    if (!Range_.Driven || model->JointCount() > kRangeJoints) return Range_;
    // The limit positions take a sweep's worth of placements: off the UI thread.
    const TLinkageStamp shape = linkage->Stamp();
    RangeJob_->Start([this, model, shape](const TSweepControl& Control) -> std::function<void()> {
        const TSweepRange sweep = FindSweepRange(*model, 1, Control);
        return [this, sweep, shape] {
            // A result for a shape that has since been replaced is dropped. A full turn, or a
            // sweep that found nothing, leaves the default range in place.
            if (!(shape == RangeShape_.MadeAt()) || !sweep.Swept || sweep.FullTurn) return;
            const extended from = CrankDegrees(sweep.From);
            // The upper end is the lower one plus the sweep's width in degrees. Reducing both ends
            // to one turn could put the upper below the lower: a start at 330 with a width of 60
            // has to end at 390, not 30.
            const TDegreeRange shown = ReadableDegreeRange(from, from + (sweep.To - sweep.From) * 180 / Pi);
            Range_.From = shown.From;
            Range_.To = shown.To;
            emit rangeChanged();
        };
    });
    return Range_;
}

// Calling range() first starts the search if the cached range is stale. With no search running the
// answer is true at once.
bool TCrankControl::WaitForRange(int Milliseconds) {
    range();
    return !RangeJob_->Running() || RangeJob_->Wait(Milliseconds);
}

std::optional<extended> TCrankControl::angleNow() const {
    const TLinkage* const linkage = Document_.linkage();
    if (!linkage || linkage->Rods.empty()) return std::nullopt;
    // The driving crank: rod 0 in the four-bar stages, the first crank in a general linkage.
    const TRod* crank = linkage->Rods[0].get();
    // If no rod qualifies, rod 0 stands.
    if (linkage->MotionType == TMotionType::General)
        for (const auto& rod : linkage->Rods)
            if (rod->Force->Kind == DriveKind::Crank && rod->Connections.size() >= 2) {
                crank = rod.get();
                break;
            }
    const extended degrees = CrankDegrees(crank->Angle);
    // In the range's frame: a rocking range through 0 shows its angles from below 0.
    return degrees > Range_.To && degrees - 360 >= Range_.From ? degrees - 360 : degrees;
}

void TCrankControl::Ask(QWidget& Over) {
    bool ok = false;
    const std::optional<extended> now = angleNow();
    const QString text = QInputDialog::getText(&Over, "Go to crank angle", "Crank angle, degrees:", QLineEdit::Normal,
                                               now ? QString::fromStdString(ExactText(*now)) : QString(), &ok);
    if (!ok) return;
    extended degrees = 0;
    if (ReadNumber(text.toStdString(), degrees) != TNumberText::Read) {
        Refusal_ = QStringLiteral("\"%1\" is not a number of degrees.").arg(text.trimmed());
        Document_.ShowStatus(Refusal_);
        return;
    }
    GoTo(degrees);
}

// The item keeps references to Control and Window, so both must outlive it. Its Enabled check
// calls range(), which may start the search for the limits.
void AddCrankAngleItem(TActionTable& Actions, TCrankControl& Control, QWidget& Window) {
    Actions.Add({.Id = "GoToCrankAngle",
                 .Text = "Go to crank angle...",
                 .Run = [&Control, &Window] { Control.Ask(Window); },
                 .Group = "steps",
                 .MenuBar = TMenuBarMenu::Linkage,
                 .Enabled = [&Control] { return Control.range().Driven; }});
}

TCrankScrubber::TCrankScrubber(TCrankControl& Control, QWidget* Parent) : QWidget(Parent), Control_(Control) {
    setObjectName("CrankScrubber");
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel("Crank", this));
    Slider = new QSlider(Qt::Horizontal, this);
    Slider->setObjectName("CrankSlider");
    Slider->setToolTip("Drag to turn the crank through the motion");
    // The keys step a degree, Page Up and Down ten.
    Slider->setSingleStep(kSteps);
    Slider->setPageStep(10 * kSteps);
    Angle = new QLabel(this);
    Angle->setObjectName("CrankAngle");
    Angle->setMinimumWidth(80);
    layout->addWidget(Slider, 1);
    layout->addWidget(Angle);
    // The arrow and page keys change the value without pressing the slider, so their walks run
    // outside a gesture and are recorded one by one.
    connect(Slider, &QSlider::sliderPressed, this, [this] { Control_.BeginGesture(); });
    connect(Slider, &QSlider::sliderReleased, this, [this] { Control_.EndGesture(); });
    connect(Slider, &QSlider::valueChanged, this, [this](int Value) {
        // Follow's own changes to the slider also arrive here; without this check, showing the
        // current angle would ask for a new walk.
        if (Following_) return;
        const extended degrees = static_cast<extended>(Value) / kSteps;
        // Shows the requested angle right away; Follow replaces it with the linkage's angle once
        // the positions change. A slider value of 4525 stands for 45.25 degrees.
        Angle->setText(DisplayDegrees(degrees));
        Control_.GoTo(degrees);
    });
    connect(&Control.document(), &TDocument::positionsChanged, this, [this] { Follow(); });
    connect(&TDisplayPrecision::Instance(), &TDisplayPrecision::changed, this, [this] { Follow(); });
    connect(&Control, &TCrankControl::rangeChanged, this, [this] { Follow(); });
    Follow();
}

void TCrankScrubber::Follow() {
    const TCrankControl::TRange& range = Control_.range();
    const std::optional<extended> now = Control_.angleNow();
    // Covers setRange as well as setValue, since narrowing the range can move the value and emit
    // valueChanged.
    Following_ = true;
    Slider->setEnabled(range.Driven);
    // Rounded to the nearest step, not cut off: 30.126 degrees is 3012.6 steps and becomes 3013.
    Slider->setRange(static_cast<int>(std::lrint(range.From * kSteps)),
                     static_cast<int>(std::lrint(range.To * kSteps)));
    // While the user drags, the slider stays where the pointer has it.
    if (now && range.Driven && !Slider->isSliderDown()) Slider->setValue(static_cast<int>(std::lrint(*now * kSteps)));
    Angle->setText(now && range.Driven ? DisplayDegrees(*now) : QString("no crank"));
    Following_ = false;
}
