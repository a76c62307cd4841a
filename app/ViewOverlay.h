// Something drawn over the linkage view after each frame, in the view's logical pixels, that may also take
// the mouse: target points of a synthesis, a joint a report marks, a rubber band while a gesture goes on.
// The view keeps a list of the overlays on it, drawn in the order they were added and offered the mouse
// the other way round, the last added first.
#pragma once

#include <QEvent>
#include <QPoint>
#include <QPointF>
#include <QPointer>

#include "geometry/Geometry.h"

class QPainter;
class TLinkageView;
struct TViewTransform;

/// A mouse event as the view hands it to an overlay.
struct TOverlayMouse {
    /// QEvent::MouseButtonPress (double clicks too), MouseMove, MouseButtonRelease, or Leave when the
    /// pointer has left the view.
    QEvent::Type Type = QEvent::None;
    Qt::MouseButton Button = Qt::NoButton;  ///< the button pressed or released
    Qt::MouseButtons Buttons;               ///< the buttons held after the event
    Qt::KeyboardModifiers Modifiers;
    QPoint Pixel;  ///< the logical pixel under the pointer, as the view picks it
    /// The model point there, as the linkage's own presses get it.
    TFloatPoint Model;
    /// A press only: a joint of the linkage shown lies within reach.
    bool OnJoint = false;
};

/// Where a drawing over the view puts the model point Model: its position through Transform, at the middle
/// of the logical pixel it falls in, not rounded.
QPointF OverlayPoint(const TViewTransform& Transform, TFloatPoint Model);
/// The middle of the logical pixel the linkage's drawing puts the screen point Screen on (Screen rounded):
/// what an outline round a joint's marker or a rod's end is centred on.
QPointF PixelMiddle(TFloatPoint Screen);
/// False for a screen point further off the view than 2^20 pixels, which an overlay leaves undrawn: QPainter's
/// coordinates must stay well in range.
bool Drawable(TFloatPoint Screen);

class TViewOverlay {
public:
    TViewOverlay() = default;
    TViewOverlay(const TViewOverlay&) = delete;
    TViewOverlay& operator=(const TViewOverlay&) = delete;
    /// Leaves the view it is on.
    virtual ~TViewOverlay();

    /// Draws over the frame the view has just drawn, through Transform (model to the view's logical
    /// pixels). Painter draws on the frame's picture, Width x Height logical pixels, in its default state.
    virtual void Paint(QPainter& Painter, const TViewTransform& Transform, int Width, int Height) = 0;

    /// A press the overlay takes (true) goes no further, neither to the overlays below nor to the linkage,
    /// and the moves and the release that follow come to this overlay alone. Moves with no button held
    /// come to every overlay whatever it answers, and go on to the linkage; so does Leave.
    virtual bool Mouse(const TOverlayMouse& Event) {
        (void)Event;
        return false;
    }

    /// The view the overlay is on, or null.
    TLinkageView* view() const { return View_; }
    /// Asks the view it is on to repaint.
    void Update() const;

private:
    friend class TLinkageView;
    QPointer<TLinkageView> View_;
};
