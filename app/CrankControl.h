// Turning the driving crank to an angle through the motion, from the window: "Go to crank angle..." and a
// scrubber, a slider over the crank's range (a whole turn, or between its limit positions), in the plot
// window and the linkage panel. Each walk runs off the UI thread on a copy of the motion's model
// (analysis/CrankAngle.h); its pose goes into the linkage as one undo step, or, for a drag of the scrubber,
// every pose from press to release as one.
#pragma once

#include <QObject>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "geometry/Geometry.h"
#include "linkage/model/Cached.h"

class QLabel;
class QProgressDialog;
class QSlider;
class TActionTable;
class TBackgroundJob;
class TDocument;
class TLinkageEdit;

class TCrankControl : public QObject {
    Q_OBJECT
public:
    /// The control of Document's linkage, a child of the document named "CrankControl"; it turns the crank
    /// only while Stopped() says the motion does not run. A walk longer than a quarter of a second shows its
    /// progress, with Cancel, over Window.
    TCrankControl(TDocument& Document, QWidget& Window, std::function<bool()> Stopped);
    ~TCrankControl() override;

    /// Turns the crank to Degrees (any real, modulo 360): the walk starts now, off the UI thread, and its
    /// pose is put in when it ends; a walk asked for while one runs waits for it, and only the last one
    /// asked for is made. A refusal is said by the document's status line (and kept in lastRefusal()).
    void GoTo(extended Degrees);
    /// Between the two, every pose put in is one undo step (a drag of the scrubber).
    void BeginGesture();
    void EndGesture();
    /// True while a walk runs or waits.
    bool working() const;
    /// Waits for the walks asked for, up to Milliseconds; false when they take longer.
    bool Wait(int Milliseconds);
    /// Why the last walk was refused; empty when it was not.
    const QString& lastRefusal() const { return Refusal_; }

    /// The crank's range as the scrubber covers it, degrees: a whole turn 0..360, or a rocking crank's range
    /// as it reads best (ReadableDegreeRange). Worked out again, off the UI thread, when the linkage's shape
    /// changes: a whole turn until then, and rangeChanged() once it is known.
    struct TRange {
        bool Driven = false;
        extended From = 0, To = 360;
    };
    const TRange& range();
    /// Waits up to Milliseconds for the range of the linkage's shape; false when it takes longer.
    bool WaitForRange(int Milliseconds);
    /// The driving crank's angle now in the range's frame; nothing without a crank.
    std::optional<extended> angleNow() const;

    /// Asks for the angle (exact degrees) and goes there: "Go to crank angle...".
    void Ask(QWidget& Over);

    TDocument& document() const { return Document_; }

signals:
    void rangeChanged();

private:
    void start(extended Degrees, bool Gesture);
    void finishGesture();
    /// Puts the walk's record into the history, through the editor.
    void record(std::unique_ptr<TLinkageEdit> Edit);

    void showProgress();

    TDocument& Document_;
    QWidget& Window_;
    QProgressDialog* Progress_ = nullptr;
    std::function<bool()> Stopped_;
    TBackgroundJob* Job_;
    TBackgroundJob* RangeJob_;
    std::optional<extended> Pending_;  ///< the last walk asked for while one ran
    bool PendingGesture_ = false;
    bool Gesture_ = false;
    std::unique_ptr<TLinkageEdit> Edit_;
    QString Refusal_;
    TRange Range_;
    /// The shape the range is of (or being worked out for).
    TFreshness RangeShape_{TDependsOn::Shape};
};

/// The crank control of Document; null before the window made it.
TCrankControl* CrankControlOf(const TDocument& Document);

/// "Go to crank angle..." in the Linkage menu and the view menu's steps.
void AddCrankAngleItem(TActionTable& Actions, TCrankControl& Control, QWidget& Window);

/// The scrubber: "Crank" and a slider over the crank's range, its angle beside it; it follows the crank as
/// the linkage moves, and a drag of it moves the linkage there through the motion.
class TCrankScrubber : public QWidget {
public:
    TCrankScrubber(TCrankControl& Control, QWidget* Parent);

    QSlider* Slider;
    QLabel* Angle;

    /// Reads the crank's range and angle again.
    void Follow();

private:
    TCrankControl& Control_;
    bool Following_ = false;
};
