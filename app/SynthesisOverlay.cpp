#include "app/SynthesisOverlay.h"

#include <QFont>
#include <QPainter>
#include <QPen>
#include <QPolygonF>
#include <algorithm>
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
// A pose's arrow, screen pixels long.
constexpr double kPoseArrow = 28;
// How far beyond the view a drawn line may reach before it is cut, screen pixels.
constexpr double kMargin = 64;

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

void TSynthesisOverlay::SetPoses(std::vector<TOverlayPose> Poses) {
    Poses_ = std::move(Poses);
    PoseDragged_ = -1;
    Update();
}

int TSynthesisOverlay::poseAt(QPoint Pixel) const {
    const TLinkageView* const View = view();
    if (!View) return -1;
    for (int i = static_cast<int>(Poses_.size()) - 1; i >= 0; --i) {
        const std::optional<QPoint> P = pixelOf(View->transform(), Poses_[static_cast<size_t>(i)].Point);
        if (P && std::abs(P->x() - Pixel.x()) <= kJointReach && std::abs(P->y() - Pixel.y()) <= kJointReach) return i;
    }
    return -1;
}

namespace {
/// Count points spaced evenly by length along the polyline Line, its ends included.
std::vector<TFloatPoint> spacedAlong(const std::vector<TFloatPoint>& Line, size_t Count) {
    if (Line.empty() || Count == 0) return {};
    std::vector<extended> at{0};
    for (size_t i = 1; i < Line.size(); ++i) at.push_back(at.back() + PointDistance(Line[i - 1], Line[i]));
    if (!(at.back() > 0) || Count == 1) return {Line.front()};
    std::vector<TFloatPoint> points;
    size_t k = 1;
    for (size_t j = 0; j < Count; ++j) {
        const extended s = at.back() * static_cast<extended>(j) / static_cast<extended>(Count - 1);
        while (k + 1 < Line.size() && at[k] < s) ++k;
        const extended length = at[k] - at[k - 1],
                       t = length > 0 ? std::clamp((s - at[k - 1]) / length, 0.0L, 1.0L) : 0;
        points.push_back(
            {Line[k - 1].X + t * (Line[k].X - Line[k - 1].X), Line[k - 1].Y + t * (Line[k].Y - Line[k - 1].Y)});
    }
    return points;
}
}  // namespace

bool TSynthesisOverlay::strokeMouse(const TOverlayMouse& Event) {
    switch (Event.Type) {
        case QEvent::MouseButtonPress:
            if (!Editable_ || Event.Button != Qt::LeftButton || Event.Buttons != Qt::LeftButton || Event.OnJoint)
                return false;
            Stroking_ = true;
            Stroke_ = {Event.Model};
            Update();
            return true;
        case QEvent::MouseMove:
            if (!Stroking_ || Event.Buttons == Qt::NoButton) return false;
            if (Event.Model != Stroke_.back()) Stroke_.push_back(Event.Model);
            Update();
            return true;
        case QEvent::MouseButtonRelease: {
            if (!Stroking_) return false;
            Stroking_ = false;
            if (Event.Model != Stroke_.back()) Stroke_.push_back(Event.Model);
            // A stroke of one place is a click: nothing to space along.
            std::vector<TFloatPoint> Along = Stroke_.size() > 1
                                                 ? spacedAlong(Stroke_, std::min(StrokePoints, MaxPoints))
                                                 : std::vector<TFloatPoint>{};
            Stroke_.clear();
            if (!Along.empty()) {
                Points_ = std::move(Along);
                Selected_ = -1;
                if (OnEdited) OnEdited(true);
            }
            Update();
            return true;
        }
        default:
            return false;
    }
}

bool TSynthesisOverlay::poseMouse(const TOverlayMouse& Event) {
    switch (Event.Type) {
        case QEvent::MouseButtonPress: {
            if (!Editable_ || Event.Button != Qt::LeftButton || Event.Buttons != Qt::LeftButton) return false;
            // A press on a pose's point drags the point; one on empty space places a new pose there, and
            // the drag that follows aims it.
            const int Hit = poseAt(Event.Pixel);
            if (Hit >= 0) {
                PoseDragged_ = Hit;
                PoseAiming_ = false;
                return true;
            }
            if (Event.OnJoint) return false;
            if (Poses_.size() >= MaxPoses) {
                if (OnFull) OnFull();
                return true;
            }
            Poses_.push_back({placed(Event), 0});
            PoseDragged_ = static_cast<int>(Poses_.size()) - 1;
            PoseAiming_ = true;
            Update();
            if (OnPosesEdited) OnPosesEdited();
            return true;
        }
        case QEvent::MouseMove: {
            if (Event.Buttons == Qt::NoButton) return false;
            if (PoseDragged_ < 0 || PoseDragged_ >= static_cast<int>(Poses_.size())) return true;
            TOverlayPose& Pose = Poses_[static_cast<size_t>(PoseDragged_)];
            const TOverlayPose Before = Pose;
            if (PoseAiming_) {
                // The direction from the pose's point to the pointer, once the pointer has left its pixel.
                const TLinkageView* const View = view();
                const std::optional<QPoint> At = View ? pixelOf(View->transform(), Pose.Point) : std::nullopt;
                if (At && *At != Event.Pixel)
                    Pose.AngleDeg =
                        RadiansToDegrees(std::atan2(Event.Model.Y - Pose.Point.Y, Event.Model.X - Pose.Point.X));
            } else {
                Pose.Point = placed(Event);
            }
            if (Pose == Before) return true;
            Update();
            if (OnPosesEdited) OnPosesEdited();
            return true;
        }
        case QEvent::MouseButtonRelease:
            PoseDragged_ = -1;
            return true;
        default:
            return false;
    }
}

bool TSynthesisOverlay::Mouse(const TOverlayMouse& Event) {
    if (Event.Type != QEvent::Leave) {
        if (Mode_ == TMode::Poses) {
            Hover_ = Event.Pixel;
            return poseMouse(Event);
        }
        // Drawing a stroke: a press on empty space starts one (a press on a cross still drags the cross).
        if (Mode_ == TMode::Stroke &&
            (Stroking_ || (Event.Type == QEvent::MouseButtonPress && PointAt(Event.Pixel) < 0))) {
            Hover_ = Event.Pixel;
            return strokeMouse(Event);
        }
    }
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
    if (Stroke_.size() > 1) {
        Painter.setRenderHint(QPainter::Antialiasing, true);
        Painter.setPen(QPen(kCrossColor, 1.5));
        for (size_t i = 1; i < Stroke_.size(); ++i)
            line(Painter, OverlayPoint(Transform, Stroke_[i - 1]), OverlayPoint(Transform, Stroke_[i]), Width, Height);
    }
    // Each pose: a ring on its point and an arrow along its direction, numbered.
    Painter.setRenderHint(QPainter::Antialiasing, true);
    for (size_t i = 0; i < Poses_.size(); ++i) {
        const QPointF At = OverlayPoint(Transform, Poses_[i].Point);
        if (!onView(At, Width, Height)) continue;
        const extended A = DegreesToRadians(Poses_[i].AngleDeg);
        const QPointF Dir(static_cast<double>(std::cos(A)), static_cast<double>(std::sin(A)));
        const QPointF Tip = At + kPoseArrow * Dir, Side(-Dir.y(), Dir.x());
        Painter.setPen(QPen(kSelectedColor, 2, Qt::SolidLine, Qt::RoundCap));
        Painter.setBrush(Qt::NoBrush);
        Painter.drawEllipse(At, 4, 4);
        Painter.drawLine(At + 4 * Dir, Tip);
        Painter.drawLine(Tip, Tip - 7 * Dir + 4 * Side);
        Painter.drawLine(Tip, Tip - 7 * Dir - 4 * Side);
        Painter.drawText(At + QPointF(-kArm - 10, -kArm), QString::number(i + 1));
    }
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
        QPointF A = OverlayPoint(Transform, Path[i]), B = OverlayPoint(Transform, Path[(i + 1) % Path.size()]);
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
        if (B != OverlayPoint(Transform, Path[(i + 1) % Path.size()])) flush();
    }
    flush();

    const TLinkage* const L = Candidate_->Linkage.get();
    if (!L) return;
    Painter.setPen(QPen(kGhostColor, 3, Qt::SolidLine, Qt::RoundCap));
    for (const auto& Rod : L->Rods)
        line(Painter, OverlayPoint(Transform, Rod->P1), OverlayPoint(Transform, Rod->P2), Width, Height);
    Painter.setPen(QPen(kGhostColor.darker(150), 1.5));
    for (int i = 0; i < L->Connections.Count(); ++i) {
        const TConnection& C = *L->Connections.Objects(i);
        const QPointF S = OverlayPoint(Transform, C.Position);
        if (!onView(S, Width, Height)) continue;
        Painter.setBrush(C.Kind == JointKind::Traced ? QBrush(kPathColor) : QBrush(Qt::white));
        if (C.Kind == JointKind::Fixed)
            Painter.drawRect(QRectF(S - QPointF(4, 4), QSizeF(8, 8)));
        else
            Painter.drawEllipse(S, 3.5, 3.5);
    }
    Painter.setBrush(Qt::NoBrush);
}
