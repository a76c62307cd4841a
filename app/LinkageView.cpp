#include "app/LinkageView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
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
            if (Linkage_) Linkage_->PaintLinkage(*Canvas_, viewState(), &DrawCache_);
        } catch (const std::exception& e) {
            // A message box cannot open inside a repaint; it opens as soon as the repaint is over.
            const QString Text = QString::fromLocal8Bit(e.what());
            QTimer::singleShot(0, this, [this, Text] { ShowMessage(window(), Text); });
        }
        Canvas_->End();
        // The overlays draw on the same picture, so that they are enlarged with it on a scaled screen.
        for (TViewOverlay* Overlay : Overlays_) {
            ImagePainter.save();
            Overlay->Paint(ImagePainter, View_.Transform, width(), height());
            ImagePainter.restore();
        }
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
        case QEvent::Leave:
            Pointer_.reset();
            emit pointerMoved();
            overlayLeave();
            return QWidget::event(Event);
        default:
            return QWidget::event(Event);
    }
}

bool TLinkageView::panEvent(QMouseEvent* Event, QPoint Pixel) {
    switch (Event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (panning()) return true;
            // The middle button alone, or the left one alone while Space is held; a press the linkage is
            // dragging with goes on dragging.
            if (Event->buttons() == Qt::MiddleButton || (Event->buttons() == Qt::LeftButton && SpaceHeld_)) {
                if (Linkage_ && Linkage_->Dragged) return Event->button() == Qt::MiddleButton;
                PanButton_ = Event->button();
                PanLast_ = Pixel;
                setCursor(Qt::ClosedHandCursor);
                // The view takes the keyboard, so that the arrows and Space go on moving it.
                setFocus(Qt::MouseFocusReason);
                return true;
            }
            // The middle button is the pan's alone: the linkage never sees it.
            return Event->button() == Qt::MiddleButton;
        case QEvent::MouseMove:
            if (!panning()) return false;
            PanBy(Pixel.x() - PanLast_.x(), Pixel.y() - PanLast_.y());
            PanLast_ = Pixel;
            return true;
        default:
            if (panning() && Event->button() == PanButton_) {
                PanButton_ = Qt::NoButton;
                unsetCursor();
                return true;
            }
            return panning() || Event->button() == Qt::MiddleButton;
    }
}

void TLinkageView::mouseEvent(QMouseEvent* Event) {
    TLinkage* const Linkage = Linkage_;
    const QPoint Pixel = pixelOf(*Event);
    if (Pointer_ != Pixel) {
        Pointer_ = Pixel;
        emit pointerMoved();
    }
    if (panEvent(Event, Pixel)) return;
    // The model point under the pointer and a joint's reach in model units: at actual size the whole pixel
    // and 5, exactly.
    const TFloatPoint P = View_.Transform.ToModel(MakeFloatPoint(Pixel.x(), Pixel.y()));
    const extended Reach = kJointReach / View_.Transform.Scale;
    if (overlayEvent(Event, Pixel, P, Reach)) return;
    const TShiftState Shift = shiftOf(Event->buttons());
    switch (Event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (Shift.Right && !Shift.Left && (!Linkage || !Linkage->ConnectionAt(P, Reach))) {
                if (OnEmptyRightClick) OnEmptyRightClick(Event->globalPosition().toPoint());
                return;
            }
            if (Shift.Right && !Shift.Left && OnJointRightClick) OnJointRightClick(*Linkage->ConnectionAt(P, Reach));
            if (!Linkage) return;
            // Every press starts a record; a drag keeps it until the release, a right click ends it at once.
            if (!Edit_) {
                Edit_ = std::make_unique<TLinkageEdit>();
                Linkage->Edit = Edit_.get();
            }
            guarded(window(), [&] { Linkage->LinkageMouseDown(Shift, P, Reach); });
            if (!Linkage->Dragged) finishEdit();
            break;
        case QEvent::MouseMove:
            // The linkage asks for a repaint through update(), so moves never queue up repaints.
            if (Linkage) {
                TFloatPoint To = P;
                // The four-bar stages' drags keep their rules exactly: never snapped.
                if (Snap_ && Shift.Left && Linkage->Dragged && Linkage->MotionType == TMotionType::General &&
                    !Event->modifiers().testFlag(Qt::ShiftModifier))
                    To = SnapPosition(*Linkage, P, View_.Transform, Linkage->Dragged);
                guarded(window(), [&] { Linkage->LinkageMouseMove(Shift, To); });
            }
            break;
        default:
            if (!Linkage) return;
            guarded(window(), [&] { Linkage->LinkageMouseUp(Shift, P); });
            finishEdit();
            break;
    }
}

bool TLinkageView::overlayEvent(QMouseEvent* Event, QPoint Pixel, TFloatPoint Model, extended Reach) {
    if (Overlays_.empty() && !OverlayGrab_) return false;
    TOverlayMouse M;
    M.Type = Event->type() == QEvent::MouseButtonDblClick ? QEvent::MouseButtonPress : Event->type();
    M.Button = Event->button();
    M.Buttons = Event->buttons();
    M.Modifiers = Event->modifiers();
    M.Pixel = Pixel;
    M.Model = Model;
    // A press or a move with no other button held while an overlay holds the mouse: the release of its
    // press went elsewhere (to a menu the press opened), so the press is over.
    if (OverlayGrab_ && (M.Type == QEvent::MouseButtonPress || M.Type == QEvent::MouseMove) &&
        (M.Buttons & ~Qt::MouseButtons(M.Button)) == Qt::NoButton)
        OverlayGrab_ = nullptr;
    if (OverlayGrab_) {
        // The press an overlay took is its own until every button is up.
        TViewOverlay* const Grab = OverlayGrab_;
        if (M.Type == QEvent::MouseButtonRelease && M.Buttons == Qt::NoButton) OverlayGrab_ = nullptr;
        Grab->Mouse(M);
        return true;
    }
    switch (M.Type) {
        case QEvent::MouseButtonPress: {
            // Not while the linkage drags a joint with another button.
            if (Linkage_ && Linkage_->Dragged) return false;
            M.OnJoint = Linkage_ && Linkage_->ConnectionAt(Model, Reach);
            // A copy: an overlay may leave the view while it takes the press.
            const std::vector<TViewOverlay*> Overlays = Overlays_;
            for (auto It = Overlays.rbegin(); It != Overlays.rend(); ++It) {
                if (!(*It)->Mouse(M)) continue;
                if ((*It)->View_ == this) OverlayGrab_ = *It;
                return true;
            }
            return false;
        }
        case QEvent::MouseMove:
            if (M.Buttons == Qt::NoButton) {
                const std::vector<TViewOverlay*> Overlays = Overlays_;
                for (TViewOverlay* Overlay : Overlays) Overlay->Mouse(M);
            }
            return false;
        default:
            return false;
    }
}

void TLinkageView::overlayLeave() {
    TOverlayMouse M;
    M.Type = QEvent::Leave;
    const std::vector<TViewOverlay*> Overlays = Overlays_;
    for (TViewOverlay* Overlay : Overlays) Overlay->Mouse(M);
}

void TLinkageView::AddOverlay(TViewOverlay& Overlay) {
    if (Overlay.View_ == this) return;
    if (Overlay.View_) Overlay.View_->RemoveOverlay(Overlay);
    Overlay.View_ = this;
    Overlays_.push_back(&Overlay);
    update();
}

void TLinkageView::RemoveOverlay(TViewOverlay& Overlay) {
    const auto It = std::find(Overlays_.begin(), Overlays_.end(), &Overlay);
    if (It == Overlays_.end()) return;
    Overlays_.erase(It);
    if (OverlayGrab_ == &Overlay) OverlayGrab_ = nullptr;
    Overlay.View_ = nullptr;
    update();
}

QPointF OverlayPoint(const TViewTransform& Transform, TFloatPoint Model) {
    const TFloatPoint S = Transform.ToScreen(Model);
    return {static_cast<double>(S.X) + 0.5, static_cast<double>(S.Y) + 0.5};
}

QPointF PixelMiddle(TFloatPoint Screen) {
    const TPoint P = RoundPoint(Screen);
    return {P.X + 0.5, P.Y + 0.5};
}

bool Drawable(TFloatPoint Screen) {
    constexpr extended kFar = 1 << 20;
    return std::fabs(Screen.X) < kFar && std::fabs(Screen.Y) < kFar;
}

TViewOverlay::~TViewOverlay() {
    if (View_) View_->RemoveOverlay(*this);
}

void TViewOverlay::Update() const {
    if (View_) View_->update();
}

void TLinkageView::wheelEvent(QWheelEvent* Event) {
    // Angle deltas in eighths of a degree, 120 to a notch of a common wheel; finer wheels and touchpads send
    // parts of notches, which add up.
    const int Delta = Event->angleDelta().y();
    if (Delta == 0) return Event->ignore();
    ZoomBy(Delta / 120.0, QPointF(PixelAt(Event->position())));
    setFocus(Qt::MouseFocusReason);
    Event->accept();
}

TViewState TLinkageView::viewState() const {
    TViewState View = View_;
    View.Width = width();
    View.Height = height();
    return View;
}

void TLinkageView::SetTransform(const TViewTransform& T) {
    View_.Transform = T;
    View_.Transform.Scale = ClampZoom(T.Scale);
    ZoomBase_ = View_.Transform.Scale;
    ZoomSteps_ = 0;
    update();
    emit transformChanged();
}

void TLinkageView::ZoomBy(double Notches, QPointF About) {
    ZoomSteps_ += Notches;
    const extended Wanted = ZoomBase_ * std::exp2(static_cast<extended>(ZoomSteps_) / 4);
    const extended Scale = ClampZoom(Wanted);
    // At a limit the steps start again from it, so that the first step back leaves it at once.
    if (Scale != Wanted) {
        ZoomBase_ = Scale;
        ZoomSteps_ = 0;
    }
    View_.Transform = ZoomedAbout(View_.Transform, MakeFloatPoint(About.x(), About.y()), Scale);
    update();
    emit transformChanged();
}

void TLinkageView::ZoomAboutCentre(double Notches) { ZoomBy(Notches, QPointF(width() / 2.0, height() / 2.0)); }

void TLinkageView::PanBy(double DX, double DY) {
    if (DX == 0 && DY == 0) return;
    View_.Transform = Panned(View_.Transform, DX, DY);
    update();
    emit transformChanged();
}

void TLinkageView::PanStep(int DX, int DY) {
    // Showing what lies to the right moves the picture to the left.
    PanBy(-DX * std::nearbyint(width() / 10.0), -DY * std::nearbyint(height() / 10.0));
}

// Asked each time the menu opens: a rod is enough (its drawing is what Fit shows), whatever the size; in a
// general linkage a joint is, which the drawing shows with or without a rod.
bool TLinkageView::canFit() const {
    return Linkage_ && (!Linkage_->Rods.empty() ||
                        (Linkage_->MotionType == TMotionType::General && Linkage_->Connections.Count() > 0));
}

void TLinkageView::FitLinkage() {
    if (!Linkage_) return;
    const TModelBox Box = DrawnBox(*Linkage_);
    if (Box.Empty) return;
    SetTransform(FitTransform(Box, width(), height(), View_.Transform.Scale));
}

void TLinkageView::SetDrawings(const TDrawings& Drawings) {
    if (Drawings == View_.Drawings) return;
    View_.Drawings = Drawings;
    update();
}

void TLinkageView::SetGridShown(bool Shown) {
    View_.Grid = Shown;
    update();
}

QString TLinkageView::ZoomPercent(extended Scale) {
    const double Percent = static_cast<double>(Scale) * 100;
    if (Percent >= 10) return QString::number(std::nearbyint(Percent), 'f', 0) + '%';
    return QString::number(std::nearbyint(Percent * 10) / 10, 'f', 1) + '%';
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
