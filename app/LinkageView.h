// The linkage on screen: a widget laid over the form's PaintBox1 that paints the linkage through the
// QPainter canvas and hands mouse presses, moves and releases to the linkage's own handlers. The form
// tells it which linkage to show; it never owns one.
//
// The view is a window onto the model's plane: its transform (the window's own, never saved and never an
// undo step) zooms and pans, the identity being actual size, where every pixel and every press is the
// designed view's. The wheel zooms about the pointer, the middle button (or the left one while Space is
// held) pans; a grid can show under the linkage and drags can snap to it. Overlays (app/ViewOverlay.h)
// draw over each frame and may take the mouse before the linkage does.
#pragma once

#include <QImage>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/ViewOverlay.h"
#include "linkage/editing/LinkageUndo.h"
#include "linkage/model/Linkage.h"
#include "linkage/view/ViewTransform.h"
#include "render/QPainterCanvas.h"

class TLinkageView : public QWidget {
    Q_OBJECT
public:
    explicit TLinkageView(QWidget* Parent = nullptr);

    /// The linkage painted and edited from now on, which must outlive its showing; null shows an empty
    /// white area. The drawing starts on a new canvas (pen black, width 1; brush white).
    void SetLinkage(TLinkage* Linkage);
    TLinkage* linkage() const { return Linkage_; }
    /// Exchanges the canvas the view draws with for Other (a null Other: a new canvas). The drawing relies
    /// on pen and brush keeping their settings from one repaint to the next, so content that is replaced
    /// and brought back can bring its canvas along: a new default linkage starts on a new canvas, its undo
    /// puts the old one back.
    void SwapCanvas(std::unique_ptr<TQPainterCanvas>& Other);

    /// Number of completed repaints since the view was made.
    long long paintCount() const { return PaintCount_; }
    /// True while a mouse edit (a drag) is recorded, from the press to the release.
    bool editing() const { return static_cast<bool>(Edit_); }
    /// The picture the last repaint drew, in logical pixels.
    const QImage& frame() const { return Image_; }
    /// The logical pixel a mouse position in logical coordinates falls on: the pixel whose block on a
    /// scaled screen holds it.
    static QPoint PixelAt(QPointF Position);
    /// The logical pixel the device pixel holding the device position Device shows, on a screen of Ratio
    /// device pixels per logical one, where the view's top-left corner lies at the device position Origin
    /// (rounded to the pixel there): pixel floor(X / Ratio) of device pixel X counted from the view's corner,
    /// as the view enlarges its picture.
    static QPoint PixelAtDevice(QPointF Device, QPointF Origin, double Ratio);
    /// Drops the record of the mouse edit in progress (the linkage's content is about to be replaced).
    void CancelEdit();

    /// The transform from model coordinates to the view's logical pixels.
    const TViewTransform& transform() const { return View_.Transform; }
    /// The transform and the grid, as a picture of the view shows them.
    /// The view's transform, grid and size: what a picture of the view shows.
    TViewState viewState() const;
    /// Shows the plane through T from now on (its scale kept within the zoom limits).
    void SetTransform(const TViewTransform& T);
    /// Actual size: the designed view exactly.
    void ActualSize() { SetTransform({}); }
    /// Zooms by Notches steps of 2^(1/4) (out when negative) about logical position About, whose model
    /// point stays there. Steps add up exactly: four of them from any zoom double it.
    void ZoomBy(double Notches, QPointF About);
    /// The same about the middle of the view.
    void ZoomAboutCentre(double Notches);
    /// Moves the picture by (DX, DY) logical pixels.
    void PanBy(double DX, double DY);
    /// What an arrow key does: shows what lies in the direction (DX, DY), each -1, 0 or 1, a tenth of the
    /// view's width or height further on, in whole pixels.
    void PanStep(int DX, int DY);
    /// Fit linkage: every joint and traced path the drawing shows, centred, with 5% of the view to spare on
    /// each side (within the zoom limits). Nothing to fit (no rod, and in a general linkage no joint) leaves
    /// the view as it is.
    void FitLinkage();
    /// True when the linkage shown has a rod, or is general and has a joint, so that Fit has a drawing to show.
    bool canFit() const;

    bool gridShown() const { return View_.Grid; }
    void SetGridShown(bool Shown);
    /// The drawings that explain the linkage (all off at start), as pictures of the view show them too.
    const TDrawings& drawings() const { return View_.Drawings; }
    void SetDrawings(const TDrawings& Drawings);
    /// Snap to grid: a joint dragged in a general linkage lands on the grid, or on a joint nearby
    /// (SnapPosition), unless Shift is held at the move. Four-bar stages drags never snap.
    bool snapping() const { return Snap_; }
    void SetSnapping(bool On) { Snap_ = On; }
    /// Space held down: a left press pans instead of taking a joint.
    void SetSpaceHeld(bool Held) { SpaceHeld_ = Held; }
    /// True while a pan by the mouse goes on.
    bool panning() const { return PanButton_ != Qt::NoButton; }
    /// A zoom as the menu shows it: "250%", "119%", "1.6%" (whole percents from 10% up, else tenths).
    static QString ZoomPercent(extended Scale);

    /// Called for a press of the right button alone where no joint is within reach, at the global
    /// screen position of the press.
    std::function<void(QPoint)> OnEmptyRightClick;
    /// Called for a press of the right button alone on a joint, with the joint it picks, before its dialog.
    std::function<void(const TConnection&)> OnJointRightClick;
    /// Called after each repaint; the start-up measurement listens here.
    std::function<void()> OnPainted;
    /// Receives the record of each mouse edit that changed the linkage (a drag, OK in the dialog).
    std::function<void(std::unique_ptr<TLinkageEdit>)> OnEdit;

    /// The logical pixel under the pointer while it is over the view (from its last move there), else nothing.
    std::optional<QPoint> pointer() const { return Pointer_; }

    /// Puts Overlay on top of the view's overlays (once; it leaves by RemoveOverlay or its destruction).
    void AddOverlay(TViewOverlay& Overlay);
    void RemoveOverlay(TViewOverlay& Overlay);
    const std::vector<TViewOverlay*>& overlays() const { return Overlays_; }

signals:
    /// The pointer moved over the view, or left it (pointer()).
    void pointerMoved();
    /// The transform changed (a zoom, a pan, a fit, actual size).
    void transformChanged();

protected:
    bool event(QEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;
    void wheelEvent(QWheelEvent* Event) override;

private:
    /// Presses, moves and releases of the mouse, all in one place.
    void mouseEvent(QMouseEvent* Event);
    /// A press, move or release of a pan by the mouse; false when Event is not one.
    bool panEvent(QMouseEvent* Event, QPoint Pixel);
    /// The logical pixel under the pointer at Event.
    QPoint pixelOf(const QMouseEvent& Event) const;
    void finishEdit();
    /// Hands Event to the overlays; true when one of them takes it.
    bool overlayEvent(QMouseEvent* Event, QPoint Pixel, TFloatPoint Model, extended Reach);
    void overlayLeave();

    TLinkage* Linkage_ = nullptr;
    std::unique_ptr<TQPainterCanvas> Canvas_;
    // The picture in logical pixels, kept from frame to frame so that a repaint allocates nothing.
    QImage Image_;
    std::unique_ptr<TLinkageEdit> Edit_;
    long long PaintCount_ = 0;

    TViewState View_;  ///< its size is the widget's, filled in by viewState()
    /// What the last frame found of the linkage's names, for the next.
    TDrawCache DrawCache_;
    // The zoom the wheel and the zoom keys step from: the scale when they began, and the steps since.
    extended ZoomBase_ = 1;
    double ZoomSteps_ = 0;
    bool Snap_ = false;
    std::optional<QPoint> Pointer_;
    bool SpaceHeld_ = false;
    Qt::MouseButton PanButton_ = Qt::NoButton;  ///< the button of the pan in progress
    QPoint PanLast_;                            ///< the logical pixel the pan last moved to

    std::vector<TViewOverlay*> Overlays_;  ///< bottom first
    TViewOverlay* OverlayGrab_ = nullptr;  ///< the overlay that took the press in progress
};
