#include "app/LinkageView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <cmath>
#include <exception>
#include <utility>

#include "app/Guarded.h"

namespace {

TShiftState shiftOf(Qt::MouseButtons Buttons) {
    TShiftState Shift;
    Shift.Left = Buttons.testFlag(Qt::LeftButton);
    Shift.Right = Buttons.testFlag(Qt::RightButton);
    return Shift;
}

}  // namespace

TLinkageView::TLinkageView(QWidget* Parent) : QWidget(Parent), Canvas_(std::make_unique<TQPainterCanvas>()) {
    // The drawing covers every pixel, so Qt need not clear the area first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Moves without a button held repaint too, as the linkage asks on every move.
    setMouseTracking(true);
    setContextMenuPolicy(Qt::PreventContextMenu);
}

void TLinkageView::SetLinkage(TLinkage* Linkage) {
    // The linkage the edit was recorded on leaves the view: the record goes with it.
    CancelEdit();
    Linkage_ = Linkage;
    Canvas_ = std::make_unique<TQPainterCanvas>();
    update();
}

void TLinkageView::SwapCanvas(std::unique_ptr<TQPainterCanvas>& Other) {
    if (!Other) Other = std::make_unique<TQPainterCanvas>();
    std::swap(Canvas_, Other);
    update();
}

void TLinkageView::paintEvent(QPaintEvent*) {
    // The picture is drawn in logical pixels into an image, where the canvas writes its scan lines
    // directly, and goes to the screen in one blit, enlarged for the screen's pixel ratio.
    if (Image_.size() != size()) Image_ = QImage(size(), QImage::Format_RGB32);
    Image_.fill(Qt::white);
    {
        QPainter ImagePainter(&Image_);
        Canvas_->Begin(ImagePainter);
        try {
            if (Linkage_) Linkage_->PaintLinkage(*Canvas_);
        } catch (const std::exception& e) {
            // A message box cannot open inside a repaint; it opens as soon as the repaint is over.
            const QString Text = QString::fromLocal8Bit(e.what());
            QTimer::singleShot(0, this, [this, Text] { ShowMessage(window(), Text); });
        }
        Canvas_->End();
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

QPoint TLinkageView::PixelAtDevice(QPointF Device, QPointF Origin, double Ratio) {
    const auto Axis = [Ratio](double D, double O) {
        // The window system reports whole device pixels; divided by the ratio and multiplied back, one may
        // come out a hair below itself, which must not fall into the pixel before.
        const double Nearest = std::nearbyint(D);
        const double Pixel = std::abs(D - Nearest) < 1e-6 ? Nearest : std::floor(D);
        return static_cast<int>(std::floor((Pixel - std::nearbyint(O)) / Ratio));
    };
    return {Axis(Device.x(), Origin.x()), Axis(Device.y(), Origin.y())};
}

QPoint TLinkageView::pixelOf(const QMouseEvent& Event) const {
    // Qt hands a widget inside a window the pointer's position rounded to whole logical pixels, so that on
    // a scaled screen a press on the right or lower part of a pixel's block would pick the next pixel. The
    // event's position in its window (scenePosition) is the device position the window system reported,
    // divided by the ratio and not rounded, when the event came through the window: then position() is
    // that position, less the view's place in the window, to within the rounding. An event that carries
    // no such position (one sent to the view itself, as on the offscreen platform) has only position().
    const QPoint Place = mapTo(window(), QPoint(0, 0));
    const QPointF Scene = Event.scenePosition();
    const QPointF Gap = Scene - QPointF(Place) - Event.position();
    constexpr double kRounding = 0.5 + 1e-9;
    if (std::abs(Gap.x()) > kRounding || std::abs(Gap.y()) > kRounding) return PixelAt(Event.position());
    const double Ratio = devicePixelRatioF();
    return PixelAtDevice(Scene * Ratio, QPointF(Place) * Ratio, Ratio);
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
    TLinkage* const Linkage = Linkage_;
    const QPoint P = pixelOf(*Event);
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
            if (!Linkage->Dragged) finishEdit();
            break;
        case QEvent::MouseMove:
            // The linkage asks for a repaint through update(), so moves never queue up repaints.
            if (Linkage) guarded(window(), [&] { Linkage->LinkageMouseMove(Shift, P.x(), P.y()); });
            break;
        default:
            if (!Linkage) return;
            guarded(window(), [&] { Linkage->LinkageMouseUp(Shift, P.x(), P.y()); });
            finishEdit();
            break;
    }
}

void TLinkageView::CancelEdit() {
    if (Linkage_ && Linkage_->Edit == Edit_.get()) Linkage_->Edit = nullptr;
    Edit_.reset();
}

void TLinkageView::finishEdit() {
    // A load or a rebuild during the press (from a dialog's event loop) cancelled the record.
    if (!Edit_ || !Linkage_) return;
    std::unique_ptr<TLinkageEdit> Edit = std::move(Edit_);
    if (Linkage_->Edit == Edit.get()) Linkage_->Edit = nullptr;
    Edit->Finish(*Linkage_);
    if (!Edit->Empty() && OnEdit) OnEdit(std::move(Edit));
}
