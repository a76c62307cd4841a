// "Export animation...": the looping GIF stmtool animate writes, from the window. A small dialog takes the
// frames, the turns from one frame to the next and whether every frame is fitted to the whole motion (else
// each shows what the view shows now, through its transform); the save dialog takes the file. The frames
// are drawn off the UI thread from a copy of the linkage as it stands, with a progress dialog and Cancel;
// the file is written, whole, once they are done.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QSize>
#include <functional>
#include <memory>

#include "app/FileDialogs.h"
#include "linkage/model/Linkage.h"
#include "linkage/view/ViewTransform.h"

class QDialog;
class QFileDialog;
class QProgressDialog;
class TActionTable;
class TBackgroundJob;
class TDocument;
class TLinkageView;
struct TSweepControl;

/// What an animation is made of.
struct TAnimationOptions {
    long long Frames = 360;  ///< frames, the first the linkage as it stands
    long long Every = 1;     ///< turns of the motion from one frame to the next
    int Fps = 25;            ///< frames per second (GIF keeps whole hundredths of a second)
    bool Fit = false;        ///< every frame shows all that any frame draws; else Transform
    TViewTransform Transform;
    int Direction = 1;  ///< the crank's direction, as the speed control's sign gives it
    QSize Size{457, 457};
};

/// The GIF of Linkage (a copy is run) as stmtool animate writes it: frame k is the picture after k * Every
/// turns, a halt or a lock ending it early. Control's Cancel stops it (TSweepCancelled); its Progress hears
/// the fraction done. Throws std::runtime_error for a drawing of more colours than a GIF holds.
QByteArray AnimationGif(const TLinkage& Linkage, const TAnimationOptions& Options, const TSweepControl& Control);

class TAnimationExport final : public QObject {
    Q_OBJECT
public:
    /// Adds "Export animation..." to Actions, in the exports' group. Direction gives the crank's direction
    /// now (the speed control's sign).
    TAnimationExport(TDocument& Document, TLinkageView& View, TActionTable& Actions, TAskFileName AskSaveName,
                     std::function<int()> Direction);

    /// What the item runs: the options' dialog, the save dialog, then the job.
    void Export();
    /// The options dialog (object name "AnimationDialog") and the save dialog ("ExportAnimationDialog"), children
    /// of the view's window made at the first export; null before.
    QDialog* optionsDialog() const { return Options_; }
    /// The job drawing the frames (for tests to wait on).
    TBackgroundJob& job() const { return *Job_; }

private:
    void makeDialogs();

    TDocument& Document_;
    TLinkageView& View_;
    TAskFileName AskSaveName_;
    std::function<int()> Direction_;
    QDialog* Options_ = nullptr;
    QFileDialog* Save_ = nullptr;
    TBackgroundJob* Job_;
    QProgressDialog* Progress_ = nullptr;
};
