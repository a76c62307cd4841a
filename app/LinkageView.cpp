#include "app/LinkageView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <exception>

#include "app/Guarded.h"

namespace {

TShiftState shiftOf(Qt::MouseButtons Buttons) {
    TShiftState Shift;
    Shift.Left = Buttons.testFlag(Qt::LeftButton);
    Shift.Right = Buttons.testFlag(Qt::RightButton);
    return Shift;
}

}  // namespace

TLinkageView::TLinkageView(QWidget* Parent) : QWidget(Parent) {
    // The drawing covers every pixel, so Qt need not clear the area first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Moves without a button held repaint too, as the linkage asks on every move.
    setMouseTracking(true);
    setContextMenuPolicy(Qt::PreventContextMenu);
}

void TLinkageView::SetLinkage(std::shared_ptr<TLinkage> Linkage) {
    Linkage_ = std::move(Linkage);
    update();
}

void TLinkageView::paintEvent(QPaintEvent*) {
    QPainter Painter(this);
    // The linkage is held for the whole repaint even if a handler replaces it meanwhile.
    const std::shared_ptr<TLinkage> Linkage = Linkage_;
    Canvas_.Begin(Painter);
    try {
        if (Linkage) {
            Linkage->PaintLinkage(Canvas_);
        } else {
            Painter.fillRect(rect(), Qt::white);
        }
    } catch (const std::exception& e) {
        // A message box cannot open inside a repaint; it opens as soon as the repaint is over.
        const QString Text = QString::fromLocal8Bit(e.what());
        QTimer::singleShot(0, this, [this, Text] { ShowMessage(window(), Text); });
    }
    Canvas_.End();
    ++PaintCount_;
    if (OnPainted) OnPainted();
}

void TLinkageView::mousePressEvent(QMouseEvent* Event) {
    const std::shared_ptr<TLinkage> Linkage = Linkage_;
    const QPoint P = Event->position().toPoint();
    const TShiftState Shift = shiftOf(Event->buttons());
    if (Shift.Right && !Shift.Left && (!Linkage || !Linkage->ConnectionAt(P.x(), P.y()))) {
        if (OnEmptyRightClick) OnEmptyRightClick(Event->globalPosition().toPoint());
        return;
    }
    if (Linkage) guarded(window(), [&] { Linkage->LinkageMouseDown(Shift, P.x(), P.y()); });
}

void TLinkageView::mouseMoveEvent(QMouseEvent* Event) {
    const std::shared_ptr<TLinkage> Linkage = Linkage_;
    const QPoint P = Event->position().toPoint();
    const TShiftState Shift = shiftOf(Event->buttons());
    if (Linkage) guarded(window(), [&] { Linkage->LinkageMouseMove(Shift, P.x(), P.y()); });
}

void TLinkageView::mouseReleaseEvent(QMouseEvent* Event) {
    const std::shared_ptr<TLinkage> Linkage = Linkage_;
    const QPoint P = Event->position().toPoint();
    const TShiftState Shift = shiftOf(Event->buttons());
    if (Linkage) guarded(window(), [&] { Linkage->LinkageMouseUp(Shift, P.x(), P.y()); });
}
