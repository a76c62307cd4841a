// The linkage on screen: a widget laid exactly over the form's PaintBox1 that paints the linkage
// through the QPainter canvas and hands mouse presses, moves and releases to the linkage's own
// handlers. The form tells it which linkage to show; it never owns one.
#pragma once

#include <QImage>
#include <QWidget>
#include <functional>
#include <memory>

#include "linkage/Linkage.h"
#include "linkage/LinkageUndo.h"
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

    /// Called for a press of the right button alone where no joint is within reach, at the global
    /// screen position of the press.
    std::function<void(QPoint)> OnEmptyRightClick;
    /// Called after each repaint; the start-up measurement listens here.
    std::function<void()> OnPainted;
    /// Receives the record of each mouse edit that changed the linkage (a drag, OK in the dialog).
    std::function<void(std::unique_ptr<TLinkageEdit>)> OnEdit;

protected:
    bool event(QEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;

private:
    /// Presses, moves and releases of the mouse, all in one place.
    void mouseEvent(QMouseEvent* Event);
    /// The logical pixel under the pointer at Event.
    QPoint pixelOf(const QMouseEvent& Event) const;
    void finishEdit();

    TLinkage* Linkage_ = nullptr;
    std::unique_ptr<TQPainterCanvas> Canvas_;
    // The picture in logical pixels, kept from frame to frame so that a repaint allocates nothing.
    QImage Image_;
    std::unique_ptr<TLinkageEdit> Edit_;
    long long PaintCount_ = 0;
};
