#include "app/SynthesisOverlay.h"

#include <QFont>
#include <QPainter>
#include <QPen>
#include <QPolygonF>
#include <cmath>
#include <optional>

#include "app/LinkageView.h"
#include "linkage/view/ViewTransform.h"

namespace {
// Crosses: arms this many screen pixels long each way, the number beside them.
constexpr int kArm = 6;
const QColor kCrossColor(200, 0, 0);
const QColor kSelectedColor(0, 90, 230);
// The candidate: its rods and joints in a light blue, its traced point's path in orange.
const QColor kGhostColor(40, 110, 220, 150);
const QColor kPathColor(240, 130, 0);
// How far beyond the view a drawn line may reach before it is cut, screen pixels.
constexpr double kMargin = 64;

/// The screen position of a model point, at the centre of the pixel the linkage's drawing puts it on.
QPointF screenOf(const TViewTransform& T, TFloatPoint Model) {
    const TFloatPoint S = T.ToScreen(Model);
    return {static_cast<double>(S.X) + 0.5, static_cast<double>(S.Y) + 0.5};
}

/// Cuts the segment A-B to the view and the margin around it (Liang-Barsky); false when nothing of it is
/// there, or an end is not a number.
bool clip(QPointF& A, QPointF& B, int Width, int Height) {
    TFloatPoint a{A.x(), A.y()}, b{B.x(), B.y()};
    if (!ClipSegment(a, b, -kMargin, -kMargin, Width + kMargin, Height + kMargin)) return false;
    A = {static_cast<double>(a.X), static_cast<double>(a.Y)};
    B = {static_cast<double>(b.X), static_cast<double>(b.Y)};
    return true;
}

void line(QPainter& Painter, QPointF A, QPointF B, int Width, int Height) {
    if (clip(A, B, Width, Height)) Painter.drawLine(A, B);
}

/// The pixel a model point lies on, as the linkage's drawing rounds it; nothing so far off that its
/// coordinates would not fit the drawing's integers.
std::optional<QPoint> pixelOf(const TViewTransform& T, TFloatPoint Model) {
    const TFloatPoint S = T.ToScreen(Model);
    constexpr extended kFar = 1 << 30;
    if (!(std::fabs(S.X) < kFar && std::fabs(S.Y) < kFar)) return std::nullopt;
    const TPoint P = RoundPoint(S);
    return QPoint(P.X, P.Y);
}

bool onView(QPointF P, int Width, int Height) {
    return P.x() >= -kMargin && P.x() <= Width + kMargin && P.y() >= -kMargin && P.y() <= Height + kMargin;
}
}  // namespace

void TSynthesisOverlay::SetPoints(std::vector<TFloatPoint> Points) {
    Points_ = std::move(Points);
    if (Selected_ >= static_cast<int>(Points_.size())) Selected_ = -1;
    Dragged_ = -1;
    Update();
}

void TSynthesisOverlay::SetSelected(int Index) {
    Selected_ = Index >= 0 && Index < static_cast<int>(Points_.size()) ? Index : -1;
    Update();
}

void TSynthesisOverlay::SetCandidate(std::shared_ptr<const TOverlayCandidate> Candidate) {
    Candidate_ = std::move(Candidate);
    Update();
}

int TSynthesisOverlay::PointAt(QPoint Pixel) const {
    const TLinkageView* const View = view();
    if (!View) return -1;
    for (int i = static_cast<int>(Points_.size()) - 1; i >= 0; --i) {
        const std::optional<QPoint> P = pixelOf(View->transform(), Points_[static_cast<size_t>(i)]);
        if (P && std::abs(P->x() - Pixel.x()) <= kJointReach && std::abs(P->y() - Pixel.y()) <= kJointReach) return i;
    }
    return -1;
}

TFloatPoint TSynthesisOverlay::placed(const TOverlayMouse& Event) const {
    const TLinkageView* const View = view();
    if (!View || !View->snapping() || Event.Modifiers.testFlag(Qt::ShiftModifier)) return Event.Model;
    if (const TLinkage* Linkage = View->linkage()) return SnapPosition(*Linkage, Event.Model, View->transform());
    return SnapToGrid(Event.Model, GridSpacing(View->transform().Scale));
}

bool TSynthesisOverlay::Mouse(const TOverlayMouse& Event) {
    switch (Event.Type) {
        case QEvent::Leave:
            Hover_.reset();
            return false;
        case QEvent::MouseButtonPress: {
            Hover_ = Event.Pixel;
            if (!Editable_ || Event.Button != Qt::LeftButton || Event.Buttons != Qt::LeftButton) return false;
            // A cross is drawn over the joints: where both are within reach, the cross is taken.
            const int Hit = PointAt(Event.Pixel);
            if (Hit >= 0) {
                Dragged_ = Selected_ = Hit;
                Moved_ = false;
                Update();
                if (OnEdited) OnEdited(false);
                return true;
            }
            if (Event.OnJoint) return false;
            if (Points_.size() >= MaxPoints) {
                if (OnFull) OnFull();
                return true;
            }
            // A press on empty space adds a point there; the drag that may follow moves it.
            Points_.push_back(placed(Event));
            Dragged_ = Selected_ = static_cast<int>(Points_.size()) - 1;
            Moved_ = false;
            Update();
            if (OnEdited) OnEdited(true);
            return true;
        }
        case QEvent::MouseMove:
            Hover_ = Event.Pixel;
            if (Event.Buttons == Qt::NoButton) return false;
            if (Dragged_ < 0 || Dragged_ >= static_cast<int>(Points_.size())) return true;
            {
                const TFloatPoint To = placed(Event);
                TFloatPoint& Point = Points_[static_cast<size_t>(Dragged_)];
                if (To == Point) return true;
                Point = To;
            }
            Moved_ = true;
            Update();
            if (OnEdited) OnEdited(true);
            return true;
        case QEvent::MouseButtonRelease:
            Dragged_ = -1;
            Hover_ = Event.Pixel;
            return true;
        default:
            return false;
    }
}

void TSynthesisOverlay::Paint(QPainter& Painter, const TViewTransform& Transform, int Width, int Height) {
    if (Candidate_) paintCandidate(Painter, Transform, Width, Height);
    QFont Font = Painter.font();
    Font.setPixelSize(11);
    Font.setBold(true);
    Painter.setFont(Font);
    Painter.setRenderHint(QPainter::Antialiasing, false);
    for (size_t i = 0; i < Points_.size(); ++i) {
        const std::optional<QPoint> C = pixelOf(Transform, Points_[i]);
        if (!C || !onView(*C, Width, Height)) continue;
        const bool Selected = static_cast<int>(i) == Selected_;
        const QColor Color = Selected ? kSelectedColor : kCrossColor;
        Painter.setPen(QPen(Color, Selected ? 3 : 2, Qt::SolidLine, Qt::FlatCap));
        // Whole pixels, so that the cross's middle is the point's pixel.
        Painter.drawLine(*C - QPoint(kArm, 0), *C + QPoint(kArm, 0));
        Painter.drawLine(*C - QPoint(0, kArm), *C + QPoint(0, kArm));
        Painter.setPen(Color);
        Painter.drawText(*C + QPoint(kArm + 2, -kArm + 1), QString::number(i + 1));
    }
}

void TSynthesisOverlay::paintCandidate(QPainter& Painter, const TViewTransform& Transform, int Width,
                                       int Height) const {
    Painter.setRenderHint(QPainter::Antialiasing, true);
    const std::vector<TFloatPoint>& Path = Candidate_->Path;
    // Flat caps and bevel joins: the path strokes in a third of the time round ones take.
    Painter.setPen(QPen(kPathColor, 2, Qt::SolidLine, Qt::FlatCap, Qt::BevelJoin));
    // One polyline for each run of segments that reach the view: one stroke costs far less than a line each.
    QPolygonF Run;
    const auto flush = [&] {
        if (Run.size() > 1) Painter.drawPolyline(Run);
        Run.clear();
    };
    const size_t Segments = Path.size() < 2 ? 0 : Candidate_->Closed && Path.size() > 2 ? Path.size() : Path.size() - 1;
    for (size_t i = 0; i < Segments; ++i) {
        QPointF A = screenOf(Transform, Path[i]), B = screenOf(Transform, Path[(i + 1) % Path.size()]);
        const QPointF From = A;
        if (!clip(A, B, Width, Height)) {
            flush();
            continue;
        }
        // A segment cut at its start begins a run of its own.
        if (A != From || Run.isEmpty()) {
            flush();
            Run << A;
        }
        Run << B;
        if (B != screenOf(Transform, Path[(i + 1) % Path.size()])) flush();
    }
    flush();

    const TLinkage* const L = Candidate_->Linkage.get();
    if (!L) return;
    Painter.setPen(QPen(kGhostColor, 3, Qt::SolidLine, Qt::RoundCap));
    for (const auto& Rod : L->Rods)
        line(Painter, screenOf(Transform, Rod->P1), screenOf(Transform, Rod->P2), Width, Height);
    Painter.setPen(QPen(kGhostColor.darker(150), 1.5));
    for (int i = 0; i < L->Connections.Count(); ++i) {
        const TConnection& C = *L->Connections.Objects(i);
        const QPointF S = screenOf(Transform, C.Position);
        if (!onView(S, Width, Height)) continue;
        Painter.setBrush(C.Kind == JointKind::Traced ? QBrush(kPathColor) : QBrush(Qt::white));
        if (C.Kind == JointKind::Fixed)
            Painter.drawRect(QRectF(S - QPointF(4, 4), QSizeF(8, 8)));
        else
            Painter.drawEllipse(S, 3.5, 3.5);
    }
    Painter.setBrush(Qt::NoBrush);
}
