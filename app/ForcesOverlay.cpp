#include "app/ForcesOverlay.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QUndoStack>
#include <cmath>
#include <vector>

#include "app/ActionTable.h"
#include "app/Document.h"
#include "app/EditHistory.h"
#include "app/LinkageView.h"
#include "dynamics/Kinetostatics.h"
#include "linkage/model/ExactNumber.h"
#include "linkage/view/ViewTransform.h"
#include "motion/Kinematics.h"

namespace {
const QColor kLoadColor(210, 90, 0);
const QColor kPinColor(0, 130, 60);
/// The longest force arrow, screen pixels; a load's arrow without Show forces.
constexpr double kLongest = 60;
/// A torque's turning arrow: its radius, screen pixels.
constexpr double kTurnRadius = 14;

bool near(QPointF P, int Width, int Height) {
    return std::isfinite(P.x()) && std::isfinite(P.y()) && P.x() > -kLongest && P.y() > -kLongest &&
           P.x() < Width + kLongest && P.y() < Height + kLongest;
}

/// An arrow from From to To, its head at To.
void arrow(QPainter& P, QPointF From, QPointF To) {
    const QPointF d = To - From;
    const double l = std::hypot(d.x(), d.y());
    if (!(l > 0.5)) return;
    P.drawLine(From, To);
    const QPointF u = d / l, n(-u.y(), u.x());
    const double head = std::min(8.0, l / 2);
    P.drawLine(To, To - head * u + head * 0.5 * n);
    P.drawLine(To, To - head * u - head * 0.5 * n);
}

/// A number of newtons per arrow pixel that reads well: 1, 2 or 5 times a power of ten, so that the largest
/// force is at most kLongest pixels long.
double scaleFor(double Largest) {
    if (!(Largest > 0)) return 1;
    const double raw = Largest / kLongest;
    const double ten = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double m : {1.0, 2.0, 5.0, 10.0})
        if (m * ten >= raw) return m * ten;
    return 10 * ten;
}

QString number(double V) { return QString::number(V, 'g', 4); }
}  // namespace

TForcesOverlay::TForcesOverlay(TDocument& Document, TLinkageView& View, TActionTable& Table)
    : QObject(View.window()), Document_(Document) {
    setObjectName("ForcesOverlay");
    Table.Add({.Id = "ShowForces",
               .Text = "Show forces",
               .Run = [this] { SetShown(!Shown_); },
               .Group = "view",
               .MenuBar = TMenuBarMenu::View,
               .Checked = [this] { return Shown_; }});
    View.AddOverlay(*this);
}

TForcesOverlay::~TForcesOverlay() = default;

void TForcesOverlay::SetShown(bool Shown) {
    Shown_ = Shown;
    NotAvailable_.clear();
    Update();
}

void TForcesOverlay::Paint(QPainter& Painter, const TViewTransform& Transform, int Width, int Height) {
    TLinkage* const L = Document_.linkage();
    if (!L || (!Shown_ && L->Mechanics.Loads.empty())) return;
    Painter.setRenderHint(QPainter::Antialiasing, true);

    // The pins' forces at the present pose, when asked for.
    std::vector<std::pair<TFloatPoint, TFloatPoint>> pins;  // joint, force on its rod
    if (Shown_) {
        // Made again when the shape or the mechanics changed (an edit of these keeps the shape).
        const TKinematicModel model(*L);
        const int edits = Document_.history().stack()->index();
        if (!Forces_ || !ForcesShape_.Fresh(*L) || Seen_.Changed(*L, edits)) {
            Forces_ = std::make_unique<TKinetostatics>(*L, model);
            ForcesShape_.Made(*L);
            Seen_.Take(*L, edits);
        }
        std::vector<TJointMotion> motions(model.PointCount());
        model.Differentiate(model.Positions(), motions);
        const TPoseForces f = Forces_->Solve(model.Angle(), model.Positions(), motions);
        NotAvailable_ = f.Available ? std::string() : f.Reason;
        if (f.Available)
            for (size_t i = 0; i < f.PinForces.size(); ++i)
                pins.emplace_back(L->Connections.Objects(static_cast<int>(Forces_->Pins()[i].Joint))->Position,
                                  f.PinForces[i]);
    }
    double largest = 0;
    for (const auto& [at, force] : pins) largest = std::max(largest, static_cast<double>(std::hypot(force.X, force.Y)));
    for (const TLoad& load : L->Mechanics.Loads)
        if (load.Kind == TLoadKind::Force)
            largest = std::max(largest, static_cast<double>(std::hypot(load.Force.X, load.Force.Y)));
    const double perPixel = scaleFor(largest);  // N per screen pixel

    QFont font = Painter.font();
    font.setPixelSize(10);
    Painter.setFont(font);
    for (const auto& [at, force] : pins) {
        const QPointF from = OverlayPoint(Transform, at);
        if (!near(from, Width, Height)) continue;
        Painter.setPen(QPen(kPinColor, 2));
        arrow(Painter, from, from + QPointF(static_cast<double>(force.X), static_cast<double>(force.Y)) / perPixel);
    }
    // The loads: a force ends at its joint; a torque turns about its rod's middle, the way the model's
    // angles grow for a positive one.
    Painter.setPen(QPen(kLoadColor, 2));
    for (const TLoad& load : L->Mechanics.Loads) {
        if (load.Kind == TLoadKind::Force) {
            const TConnection* c = L->FindConnection(load.Target);
            if (!c) continue;
            const QPointF to = OverlayPoint(Transform, c->Position);
            const QPointF d = QPointF(static_cast<double>(load.Force.X), static_cast<double>(load.Force.Y)) / perPixel;
            if (!near(to, Width, Height)) continue;
            arrow(Painter, to - d, to);
            Painter.drawText(
                to - d + QPointF(3, -3),
                number(std::hypot(static_cast<double>(load.Force.X), static_cast<double>(load.Force.Y))) + " N");
        } else {
            const TRod* rod = nullptr;
            for (const auto& r : L->Rods)
                if (CompareText(r->Name, load.Target) == 0) {
                    rod = r.get();
                    break;
                }
            if (!rod || load.Torque == 0) continue;
            const QPointF c = OverlayPoint(Transform, {(rod->P1.X + rod->P2.X) / 2, (rod->P1.Y + rod->P2.Y) / 2});
            if (!near(c, Width, Height)) continue;
            const double sign = load.Torque > 0 ? 1 : -1;
            QPainterPath path;
            const QRectF box(c.x() - kTurnRadius, c.y() - kTurnRadius, 2 * kTurnRadius, 2 * kTurnRadius);
            // Qt's angles grow counter-clockwise on the screen; the model's grow clockwise.
            path.arcMoveTo(box, 90);
            path.arcTo(box, 90, -sign * 270);
            Painter.drawPath(path);
            const double end = (90 - sign * 270) * 3.14159265358979323846 / 180;
            const QPointF tip = c + kTurnRadius * QPointF(std::cos(end), -std::sin(end));
            const QPointF along = sign * QPointF(std::sin(end), std::cos(end));
            arrow(Painter, tip - 6 * along, tip);
            Painter.drawText(c + QPointF(kTurnRadius + 2, -kTurnRadius),
                             number(static_cast<double>(load.Torque)) + " N m");
        }
    }
    // The scale, bottom left: a bar of a round number of newtons.
    if (Shown_ || !L->Mechanics.Loads.empty()) {
        const double bar = 40;
        const QPointF left(8, Height - 10);
        Painter.setPen(QPen(Shown_ ? kPinColor : kLoadColor, 2));
        Painter.drawLine(left, left + QPointF(bar, 0));
        Painter.drawText(left + QPointF(bar + 4, 4), number(bar * perPixel) + " N");
        if (Shown_ && !NotAvailable_.empty())
            Painter.drawText(left + QPointF(0, -14), QString::fromStdString("Forces not available: " + NotAvailable_));
    }
}
