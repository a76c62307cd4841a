/*
 * Exports the linkage's motion as an animated GIF. Export asks for options and a file name, copies
 * the linkage and starts a background job; the job calls AnimationGif, which turns copies of its
 * own and draws a frame after each run of turns. With fitting on, the motion is run twice: once to
 * measure what is drawn, once to draw it. Cancelling reaches the work through the TSweepControl
 * polled in TTurns::Run, which ends it with TSweepCancelled.
 */
#include "app/AnimationExport.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QProgressDialog>
#include <QSpinBox>
#include <cmath>
#include <set>
#include <stdexcept>

#include "app/ActionTable.h"
#include "app/BackgroundJob.h"
#include "app/Document.h"
#include "app/Guarded.h"
#include "app/LinkageView.h"
#include "linkage/files/Stream.h"
#include "motion/Motion.h"
#include "qtshared/LocalFileName.h"
#include "render/GifAnimation.h"
#include "render/LinkagePicture.h"
#include "render/QPainterCanvas.h"

namespace {
/// Runs turns of the motion as the run loop does; false once a halt or a lock has ended the run.
class TTurns {
public:
    TTurns(TLinkage& Linkage, int Direction) : L_(Linkage), Direction_(Direction) {}
    bool Run(long long Turns, const TSweepControl& Control) {
        for (long long i = 0; i < Turns; ++i) {
            if (Ended_) return false;
            // Asked before every turn, so a cancel need not wait for the next frame when many
            // turns lie between two. Relaxed order is enough: nothing here reads other data on the
            // strength of the flag.
            if (Control.Cancel && Control.Cancel->load(std::memory_order_relaxed)) throw TSweepCancelled();
            const TStepResult R = StepLinkage(L_, {.Direction = Direction_, .ShowMessage = {}});
            if (R.Outcome == TStepResult::TOutcome::Halted || R.Outcome == TStepResult::TOutcome::Locked) {
                // Kept across calls: once ended, later calls return false without another step.
                Ended_ = true;
                return false;
            }
            // A step may give back another direction than it was given; the next turn goes on with
            // it.
            Direction_ = R.Direction;
        }
        return true;
    }

private:
    TLinkage& L_;
    int Direction_;
    bool Ended_ = false;
};
}  // namespace

QByteArray AnimationGif(const TLinkage& Linkage, const TAnimationOptions& Options, const TSweepControl& Control) {
    // At least one frame, and at least one turn between frames. Frame 0 is the linkage as it
    // stands, so 360 frames with Every 1 take 359 turns.
    const long long Frames = std::max(1LL, Options.Frames);
    const long long Every = std::max(1LL, Options.Every);
    TViewTransform Transform = Options.Transform;
    if (Options.Fit) {
        // What every frame draws: a run of its own, ahead of the frames, through the same turns.
        const std::unique_ptr<TLinkage> Ahead = CopyLinkage(Linkage);
        TTurns Turns(*Ahead, Options.Direction);
        TModelBox Box;
        for (long long k = 0; k < Frames; ++k) {
            if (k > 0 && !Turns.Run(Every, Control)) break;
            Box.Add(DrawnBox(*Ahead));
            if (Control.Progress) Control.Progress(0.5 * static_cast<double>(k + 1) / static_cast<double>(Frames));
        }
        Transform = FitTransform(Box, Options.Size.width(), Options.Size.height());
    }
    // Ahead has moved on by now, so the drawing starts from a second copy of the unmoved original.
    const std::unique_ptr<TLinkage> Run = CopyLinkage(Linkage);
    const TPictureOptions Picture{.View = {Transform, false, Options.Size.width(), Options.Size.height()}};
    // The GIF's colours are fixed before the first frame, from the shapes of the starting pose
    // plus white. A set counts a shared colour once.
    std::set<QRgb> Colors{qRgb(255, 255, 255)};
    for (const TShape& S : LinkagePictureShapes(*Run, Picture)) {
        Colors.insert(ToQColor(S.PenColor).rgb());
        // A polyline's brush colour is left out, so it takes no place among the limited colours.
        if (S.Kind != TShape::TKind::Polyline) Colors.insert(ToQColor(S.BrushColor).rgb());
    }
    if (Colors.size() > static_cast<size_t>(TGifAnimation::kMaxColors))
        throw std::runtime_error("The linkage draws in " + std::to_string(Colors.size()) +
                                 " colours; a GIF holds at most " + std::to_string(TGifAnimation::kMaxColors));
    // GIF delays are whole hundredths of a second: 25 frames per second give 4, but 30 give 3.33,
    // rounded to 3, which plays at about 33.
    TGifAnimation Gif(Options.Size, {Colors.begin(), Colors.end()},
                      static_cast<int>(std::max(1L, std::lrint(100.0 / std::clamp(Options.Fps, 1, 100)))));
    TTurns Turns(*Run, Options.Direction);
    // The measuring run has used the first half of the progress. With Fit, frame 180 of 360
    // reports 0.5 + 0.5 * 0.5 = 0.75; without it, 0.5.
    const double Before = Options.Fit ? 0.5 : 0;
    for (long long k = 0; k < Frames; ++k) {
        // A halt or lock leaves a shorter animation, not an error.
        if (k > 0 && !Turns.Run(Every, Control)) break;
        Gif.AddFrame(LinkagePictureImage(*Run, Picture));
        if (Control.Progress)
            Control.Progress(Before + (1 - Before) * static_cast<double>(k + 1) / static_cast<double>(Frames));
    }
    return Gif.Finish();
}

TAnimationExport::TAnimationExport(TDocument& Document, TLinkageView& View, TActionTable& Actions,
                                   TAskFileName AskSaveName, std::function<int()> Direction)
    : QObject(View.window()),
      Document_(Document),
      View_(View),
      AskSaveName_(std::move(AskSaveName)),
      Direction_(std::move(Direction)),
      Job_(new TBackgroundJob(this)) {
    Actions.Add({.Id = "ExportAnimationAction",
                 .Text = "Export animation...",
                 .Run = [this] { Export(); },
                 .Group = "exports",
                 .MenuBar = TMenuBarMenu::File});
}

void TAnimationExport::makeDialogs() {
    // Made when first asked for: a file dialog takes milliseconds to make, which the start need not spend.
    QWidget& Window = *View_.window();
    Options_ = new QDialog(&Window);
    Options_->setObjectName("AnimationDialog");
    Options_->setWindowTitle("Export animation");
    auto* Form = new QFormLayout(Options_);
    auto* Frames = new QSpinBox(Options_);
    // Export reads the values back through findChild by these object names, so both places must
    // agree.
    Frames->setObjectName("AnimationFrames");
    Frames->setRange(1, 100000);
    Frames->setValue(360);
    Frames->setToolTip("How many pictures the animation shows, the first the linkage as it stands");
    auto* Every = new QSpinBox(Options_);
    Every->setObjectName("AnimationEvery");
    Every->setRange(1, 3600);
    Every->setValue(1);
    Every->setToolTip("Turns of the motion from one frame to the next");
    auto* Fps = new QSpinBox(Options_);
    Fps->setObjectName("AnimationFps");
    Fps->setRange(1, 100);
    Fps->setValue(25);
    Fps->setToolTip("Frames per second");
    auto* Fit = new QCheckBox("Fit every frame to the whole motion", Options_);
    Fit->setObjectName("AnimationFit");
    Fit->setToolTip("Every frame shows all that any frame draws; otherwise each shows what the view shows now");
    Form->addRow("Frames", Frames);
    Form->addRow("Turns between frames", Every);
    Form->addRow("Frames per second", Fps);
    Form->addRow(Fit);
    auto* Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Options_);
    connect(Buttons, &QDialogButtonBox::accepted, Options_, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, Options_, &QDialog::reject);
    Form->addRow(Buttons);

    Save_ = new QFileDialog(&Window, "Export animation");
    TypeFilesByName(*Save_);
    Save_->setObjectName("ExportAnimationDialog");
    Save_->setOption(QFileDialog::DontUseNativeDialog);
    Save_->setAcceptMode(QFileDialog::AcceptSave);
    Save_->setNameFilters({"GIF animation (*.gif)"});
    Save_->setDefaultSuffix("gif");
}

void TAnimationExport::Export() {
    guarded(View_.window(), [&] {
        const TLinkage* Current = Document_.linkage();
        // Job_ and the progress dialog serve one export at a time, so a second request is dropped
        // without a word.
        if (!Current || Job_->Running()) return;
        if (!Options_) makeDialogs();
        if (Options_->exec() != QDialog::Accepted) return;
        const std::optional<QString> Chosen = AskSaveName_(*Save_);
        if (!Chosen) return;
        const QString Path = ChooseBySuffix(*Chosen, 0, {"gif"}).Path;
        TAnimationOptions O;
        O.Frames = Options_->findChild<QSpinBox*>("AnimationFrames")->value();
        O.Every = Options_->findChild<QSpinBox*>("AnimationEvery")->value();
        O.Fps = Options_->findChild<QSpinBox*>("AnimationFps")->value();
        O.Fit = Options_->findChild<QCheckBox*>("AnimationFit")->isChecked();
        O.Transform = View_.transform();
        O.Direction = Direction_ ? Direction_() : 1;
        O.Size = View_.size();
        // The job runs on a copy made now: the linkage shown goes on moving meanwhile.
        std::shared_ptr<TLinkage> Copy = CopyLinkage(*Current);
        QWidget* Window = View_.window();
        // Made once and reused, so canceled is connected only once.
        if (!Progress_) {
            Progress_ = new QProgressDialog("Drawing the animation's frames...", "Cancel", 0, 1000, Window);
            Progress_->setObjectName("AnimationProgress");
            Progress_->setWindowTitle("Export animation");
            // Otherwise the dialog would reset and hide itself on reaching 1000, while the file
            // may still have to be written; OnProgress hides it when the job is over.
            Progress_->setAutoClose(false);
            Progress_->setAutoReset(false);
            connect(Progress_, &QProgressDialog::canceled, this, [this] { Job_->Cancel(); });
        }
        Progress_->setValue(0);
        Progress_->show();
        Job_->OnProgress = [this] {
            if (!Job_->Running()) {
                Progress_->hide();
                return;
            }
            Progress_->setValue(static_cast<int>(std::lrint(1000 * Job_->Progress())));
        };
        Job_->Start(
            [Copy, O, Path, Window](const TSweepControl& Control) -> std::function<void()> {
                // The file is written by the function given back, not here, so a cancelled or
                // failed drawing throws before anything is written.
                QByteArray Bytes = AnimationGif(*Copy, O, Control);
                return [Bytes = std::move(Bytes), Path, Window] {
                    // The guarded around Export no longer covers this once Export has returned, so
                    // the writing has its own.
                    guarded(Window, [&] {
                        WriteFileReplacing(LocalFileName(Path), Bytes.constData(), static_cast<size_t>(Bytes.size()));
                    });
                };
            },
            [Window](const QString& Why) { ShowMessage(Window, Why); });
    });
}
