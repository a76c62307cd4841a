#include "app/LinkageView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <cmath>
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
    Canvas_ = &EmptyCanvas_;
}

void TLinkageView::SetLinkage(std::shared_ptr<TLinkage> Linkage) {
    // The linkage the edit was recorded on leaves the view: the record goes with it.
    if (Edit_ && Linkage_ != Linkage) CancelEdit();
    Linkage_ = std::move(Linkage);
    std::erase_if(Canvases_, [](const TCanvasOf& C) { return C.Linkage.expired(); });
    Canvas_ = &EmptyCanvas_;
    if (Linkage_) {
        auto Found = std::find_if(Canvases_.begin(), Canvases_.end(),
                                  [this](const TCanvasOf& C) { return C.Linkage.lock() == Linkage_; });
        if (Found == Canvases_.end()) {
            Canvases_.push_back({Linkage_, std::make_unique<TQPainterCanvas>()});
            Found = Canvases_.end() - 1;
        }
        Canvas_ = Found->Canvas.get();
    }
    update();
}

void TLinkageView::paintEvent(QPaintEvent*) {
    // The linkage is held for the whole repaint even if a handler replaces it meanwhile.
    const std::shared_ptr<TLinkage> Linkage = Linkage_;
    TQPainterCanvas& Canvas = *Canvas_;
    // The picture is drawn in logical pixels into an image, where the canvas writes its scan lines
    // directly, and goes to the screen in one blit, enlarged for the screen's pixel ratio.
    if (Image_.size() != size()) Image_ = QImage(size(), QImage::Format_RGB32);
    Image_.fill(Qt::white);
    {
        QPainter ImagePainter(&Image_);
        Canvas.Begin(ImagePainter);
        try {
            if (Linkage) Linkage->PaintLinkage(Canvas);
        } catch (const std::exception& e) {
            // A message box cannot open inside a repaint; it opens as soon as the repaint is over.
            const QString Text = QString::fromLocal8Bit(e.what());
            QTimer::singleShot(0, this, [this, Text] { ShowMessage(window(), Text); });
        }
        Canvas.End();
    }
    QPainter Painter(this);
    const double Ratio = devicePixelRatioF();
    if (Ratio == 1.0) {
        Painter.drawImage(0, 0, Image_);
    } else {
        QImage Enlarged = EnlargedImage(Image_, Ratio);
        Enlarged.setDevicePixelRatio(Ratio);
        Painter.drawImage(QPointF(0, 0), Enlarged);
    }
    ++PaintCount_;
    if (OnPainted) OnPainted();
}

QPoint TLinkageView::PixelAt(QPointF Position) {
    return {static_cast<int>(std::floor(Position.x())), static_cast<int>(std::floor(Position.y()))};
}

bool TLinkageView::event(QEvent* Event) {
    switch (Event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
            mouseEvent(static_cast<QMouseEvent*>(Event));
            return true;
        default:
            return QWidget::event(Event);
    }
}

void TLinkageView::mouseEvent(QMouseEvent* Event) {
    const std::shared_ptr<TLinkage> Linkage = Linkage_;
    const QPoint P = PixelAt(Event->position());
    const TShiftState Shift = shiftOf(Event->buttons());
    switch (Event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (Shift.Right && !Shift.Left && (!Linkage || !Linkage->ConnectionAt(P.x(), P.y()))) {
                if (OnEmptyRightClick) OnEmptyRightClick(Event->globalPosition().toPoint());
                return;
            }
            if (!Linkage) return;
            // Every press starts a record; a drag keeps it until the release, a right click ends it at once.
            if (!Edit_) {
                Edit_ = std::make_unique<TLinkageEdit>();
                Linkage->Edit = Edit_.get();
            }
            guarded(window(), [&] { Linkage->LinkageMouseDown(Shift, P.x(), P.y()); });
            if (!Linkage->Dragged) finishEdit(Linkage);
            break;
        case QEvent::MouseMove:
            // The linkage asks for a repaint through update(), so moves never queue up repaints.
            if (Linkage) guarded(window(), [&] { Linkage->LinkageMouseMove(Shift, P.x(), P.y()); });
            break;
        default:
            if (!Linkage) return;
            guarded(window(), [&] { Linkage->LinkageMouseUp(Shift, P.x(), P.y()); });
            finishEdit(Linkage);
            break;
    }
}

void TLinkageView::CancelEdit() {
    if (Linkage_ && Linkage_->Edit == Edit_.get()) Linkage_->Edit = nullptr;
    Edit_.reset();
}

void TLinkageView::finishEdit(const std::shared_ptr<TLinkage>& Linkage) {
    if (!Edit_ || Linkage != Linkage_) return;
    std::unique_ptr<TLinkageEdit> Edit = std::move(Edit_);
    if (Linkage->Edit == Edit.get()) Linkage->Edit = nullptr;
    Edit->Finish(*Linkage);
    if (!Edit->Empty() && OnEdit) OnEdit(std::move(Edit));
}
