// The linkage on screen: a widget laid exactly over the form's PaintBox1 that paints the linkage
// through the QPainter canvas and hands mouse presses, moves and releases to the linkage's own
// handlers. The form tells it which linkage to show; it never owns one.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "linkage/Linkage.h"
#include "render/QPainterCanvas.h"

class TLinkageView : public QWidget {
    Q_OBJECT
public:
    explicit TLinkageView(QWidget* Parent = nullptr);

    /// The linkage painted and edited from now on; null shows an empty white area.
    void SetLinkage(std::shared_ptr<TLinkage> Linkage);
    const std::shared_ptr<TLinkage>& linkage() const { return Linkage_; }

    /// Number of completed repaints since the view was made.
    long long paintCount() const { return PaintCount_; }
    /// Called for a press of the right button alone where no joint is within reach, at the global
    /// screen position of the press.
    std::function<void(QPoint)> OnEmptyRightClick;
    /// Called after each repaint; the start-up measurement listens here.
    std::function<void()> OnPainted;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;

private:
    std::shared_ptr<TLinkage> Linkage_;
    // One canvas for the whole run: the drawing relies on pen and brush keeping their settings
    // from one repaint to the next.
    TQPainterCanvas Canvas_;
    long long PaintCount_ = 0;
};
