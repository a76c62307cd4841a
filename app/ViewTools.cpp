/*
 * Turns left clicks on the linkage view into edits of the document, according to the active tool.
 * Mouse sorts the events and passes a press to click, which picks what lies under the pixel and
 * sends the edit through the document; apply shows the text that comes back, if there is one. Rod
 * and Slider take two clicks: First_ holds the first joint's name between them, while Paint rings
 * that joint and, for Rod, draws a band to Pointer_. Changes of tool or of First_ are announced by
 * toolChanged, as the hint depends on both.
 */
#include "app/ViewTools.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>

#include "app/Document.h"
#include "app/LinkageView.h"
#include "linkage/editing/LinkageEditor.h"
#include "linkage/view/ViewTransform.h"

namespace {
const QColor kFirstColor(255, 140, 0);
const QColor kBandColor(70, 70, 70);

struct TToolText {
    const char* Name;
    const char* Hint;
};
// Indexed by the value of TTool, so the entries must stay in the order of the enum, and a new tool
// needs its entry at the matching place.
const TToolText kTools[] = {
    {"Select and drag",
     "Click a joint or a rod to select it, drag a joint to move it; Shift-drag from a joint draws a rod"},
    {"Add fixed joint", "Click the view to put a fixed joint there"},
    {"Add moving joint", "Click the view to put a moving joint there"},
    {"Rod", "Click a joint, then another joint or empty space, for a rod between them"},
    {"Crank", "Click a rod to make it a crank, turning about its fixed end"},
    {"Slider on a guide", "Click a joint, then the rod it slides along: the rod becomes its guide"},
    {"Point on a rod", "Click a rod to put a traced point on it there"},
    {"Delete", "Click a joint or a rod to delete it"},
};

/// A rod's joints as its joint cell lists them, Extra put in before the last when Before, else after it.
std::string jointListWith(const TRod& Rod, const std::string& Extra, bool Before) {
    std::string List;
    const auto add = [&List](std::string_view Name) {
        if (!List.empty()) List += ", ";
        List += Name;
    };
    const size_t N = Rod.Connections.size();
    for (size_t i = 0; i < N; ++i) {
        // With joints A and B and Extra C, Before gives "A, C, B"; otherwise the list is "A, B,
        // C".
        if (Before && i + 1 == N) add(Extra);
        add(Rod.Connections[i].view());
    }
    // A rod without joints never enters the loop, so Extra is added here even when Before is set.
    if (!Before || N == 0) add(Extra);
    return List;
}
}  // namespace

// As a child of the view's window the object is deleted with it at the latest. Document and View
// are kept as references and must live as long as the tools use them.
TViewTools::TViewTools(TDocument& Document, TLinkageView& View)
    : QObject(View.window()), Document_(Document), View_(View) {
    View.AddOverlay(*this);
    View.window()->installEventFilter(this);
    // A new content drops what a tool had begun: its first joint may be gone.
    connect(&Document, &TDocument::contentReplacing, this, [this] {
        // The tool itself stays active; only the joint it had taken is forgotten.
        if (First_.empty()) return;
        First_.clear();
        emit toolChanged();
    });
}

TViewTools::~TViewTools() = default;

const char* TViewTools::Name(TTool Tool) { return kTools[static_cast<int>(Tool)].Name; }

const char* TViewTools::Hint(TTool Tool) { return kTools[static_cast<int>(Tool)].Hint; }

QString TViewTools::hint() const {
    if (!First_.empty() && Tool_ == TTool::Rod)
        return QStringLiteral("Rod from %1: click another joint or empty space (Escape: back to Select)")
            .arg(QString::fromStdString(First_));
    if (!First_.empty() && Tool_ == TTool::Slider)
        return QStringLiteral("Slider %1: click the rod it slides along (Escape: back to Select)")
            .arg(QString::fromStdString(First_));
    return QString::fromUtf8(Hint(Tool_));
}

void TViewTools::SetTool(TTool Tool) {
    // Choosing the active tool again still has an effect while a first joint is held: it drops the
    // joint and restores the plain hint.
    if (Tool == Tool_ && First_.empty()) return;
    Tool_ = Tool;
    First_.clear();
    View_.setCursor(Tool == TTool::Select ? Qt::ArrowCursor : Qt::CrossCursor);
    Update();
    emit toolChanged();
}

// The filter sits on the window, so it sees Escape only when the key is sent to the window itself,
// for instance after the control with the focus left it unused. Returning true ends the key's way
// there; with Select active it passes on as usual.
bool TViewTools::eventFilter(QObject* Watched, QEvent* Event) {
    if (Event->type() == QEvent::KeyPress && Tool_ != TTool::Select &&
        static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Escape) {
        SetTool(TTool::Select);
        return true;
    }
    return QObject::eventFilter(Watched, Event);
}

TPicked TViewTools::pickAt(QPoint Pixel) const {
    if (!Document_.linkage()) return {};
    return Picker_.PickAt(*Document_.linkage(), View_.transform(), MakeFloatPoint(Pixel.x(), Pixel.y()));
}

// The spacing follows from the view's present scale, so the grid a joint snaps to changes with the
// zoom.
TFloatPoint TViewTools::placed(TFloatPoint Model) const {
    if (!View_.snapping()) return Model;
    return SnapToGrid(Model, GridSpacing(View_.transform().Scale));
}

// An empty string means there is nothing to report. As this returns void, the cases of click can
// end with "return apply(...)".
void TViewTools::apply(const QString& Refusal) {
    if (!Refusal.isEmpty()) Document_.ShowStatus(Refusal);
}

bool TViewTools::Mouse(const TOverlayMouse& Event) {
    switch (Event.Type) {
        case QEvent::Leave:
            // Without a pointer position Paint leaves out the band but still rings the first
            // joint.
            Pointer_.reset();
            if (!First_.empty()) Update();
            return false;
        case QEvent::MouseMove:
            // The position is kept even when nothing has begun, so that the band can be drawn as
            // soon as a first joint is taken.
            Pointer_ = Event.Pixel;
            if (!First_.empty()) Update();
            return false;
        case QEvent::MouseButtonRelease:
            // Only the release of a press the tool took comes here.
            return true;
        case QEvent::MouseButtonPress:
            break;
        default:
            return false;
    }
    // Select leaves every press to the view; so does every tool for the right and middle buttons and for a
    // Shift-drag, which keep their ways.
    if (Tool_ == TTool::Select || !Document_.linkage() || !Document_.editor()) return false;
    // Buttons holds all that is down after the press, so the second test also turns away a left
    // press made while another button is held.
    if (Event.Button != Qt::LeftButton || Event.Buttons != Qt::LeftButton) return false;
    if (Event.Modifiers.testFlag(Qt::ShiftModifier)) return false;
    click(Event.Pixel, Event.Model);
    // The press is taken even if click only showed a message; otherwise the linkage would act on
    // it as well.
    return true;
}

// Mouse has checked that the linkage and the editor exist, so both are dereferenced here without a
// test.
void TViewTools::click(QPoint Pixel, TFloatPoint Model) {
    const TLinkage& Linkage = *Document_.linkage();
    const TPicked Hit = pickAt(Pixel);
    const auto rodAt = [&](size_t Rod) -> const TRod& { return *Linkage.Rods[Rod]; };
    switch (Tool_) {
        case TTool::Select:
            return;
        case TTool::FixedJoint:
        case TTool::MovingJoint: {
            // A second click of a double click, or a click on a joint, makes no joint over another.
            if (Hit.Joint) return apply(QStringLiteral("A joint is there already"));
            const bool Fixed = Tool_ == TTool::FixedJoint;
            const TFloatPoint At = placed(Model);
            return apply(Document_.ApplyEdit(Document_.editor()->AddJoint(Fixed, At)));
        }
        case TTool::Rod: {
            if (First_.empty()) {
                if (!Hit.Joint) return apply(QStringLiteral("Click a joint for the rod to start from"));
                // The name is kept, not a pointer to the joint: it is looked up again when needed,
                // so a joint that has gone in the meantime is noticed.
                First_ = Hit.Joint->Name;
                Update();
                emit toolChanged();
                return;
            }
            const std::string From = First_;
            // The pair ends before the edit is tried, whatever comes of it: after a refusal the
            // rod has to be started again from its first joint.
            First_.clear();
            Update();
            emit toolChanged();
            if (!Linkage.FindConnection(From)) return;
            if (Hit.Joint && CompareText(Hit.Joint->Name, From) == 0) return;  // back on its first joint: none
            if (Hit.Joint) return apply(Document_.ApplyEdit(Document_.editor()->AddRod(From, Hit.Joint->Name)));
            // Any click that hits no joint comes here, even one on another rod's bar, and the rod
            // ends in a new joint, snapped when snapping is on.
            return apply(Document_.ApplyEdit(Document_.editor()->AddRodToNewJoint(From, placed(Model))));
        }
        case TTool::Crank: {
            // Rod is negative when no rod was hit, which must be ruled out before the cast to
            // size_t.
            if (Hit.Rod < 0) return apply(QStringLiteral("Click a rod to make it a crank"));
            const size_t Rod = static_cast<size_t>(Hit.Rod);
            const TRod& R = rodAt(Rod);
            // A crank turns about its first joint: a rod drawn from a moving joint to a fixed one is turned
            // about first, in the same step.
            const TConnection* First =
                R.Connections.empty() ? nullptr : Linkage.FindConnection(R.Connections.front().view());
            const TConnection* Last =
                R.Connections.empty() ? nullptr : Linkage.FindConnection(R.Connections.back().view());
            std::vector<TDocument::TEditStep> Steps;
            // A rod listed as moving, then fixed is turned before its kind is set. If its first
            // joint is fixed already, or neither end is, it goes straight to SetRodKind.
            if (First && Last && First->Kind != JointKind::Fixed && Last->Kind == JointKind::Fixed)
                Steps.push_back([Rod](TLinkageEditor& E) { return E.TurnRod(Rod); });
            Steps.push_back([Rod](TLinkageEditor& E) { return E.SetRodKind(Rod, TRodKind::Crank); });
            return apply(Document_.ApplyEdits(Steps));
        }
        case TTool::Slider: {
            if (First_.empty()) {
                if (!Hit.Joint) return apply(QStringLiteral("Click the joint that slides"));
                First_ = Hit.Joint->Name;
                Update();
                emit toolChanged();
                return;
            }
            const std::string Joint = First_;
            // A miss leaves First_ in place, so the user can try again for the rod without picking
            // the sliding joint anew; Rod, in contrast, gives up its first joint on any second
            // click.
            if (Hit.Rod < 0 || Hit.Joint) return apply(QStringLiteral("Click the rod it slides along"));
            First_.clear();
            Update();
            emit toolChanged();
            const size_t Rod = static_cast<size_t>(Hit.Rod);
            const TRod& R = rodAt(Rod);
            // A joint the rod already lists would otherwise appear in its list twice.
            for (const TShortName& N : R.Connections)
                if (CompareText(N.view(), Joint) == 0)
                    return apply(QStringLiteral("%1 is on %2 already")
                                     .arg(QString::fromStdString(Joint), QString::fromStdString(R.Name)));
            // The new joint goes last, so A and B with C become "A, B, C". The list is made from
            // the rod as it stands before the steps run, and the lambda holds its own copy.
            const std::string List = jointListWith(R, Joint, false);
            std::vector<TDocument::TEditStep> Steps;
            // A rod that is a guide already needs only the change of its joints.
            if (RodKindOf(R) != TRodKind::Guide)
                Steps.push_back([Rod](TLinkageEditor& E) { return E.SetRodKind(Rod, TRodKind::Guide); });
            Steps.push_back([Rod, List](TLinkageEditor& E) { return E.SetRodJoints(Rod, List); });
            return apply(Document_.ApplyEdits(Steps));
        }
        case TTool::Point: {
            if (Hit.Rod < 0 || Hit.Joint) return apply(QStringLiteral("Click a rod to put a point on it"));
            const size_t Rod = static_cast<size_t>(Hit.Rod);
            const TRod& R = rodAt(Rod);
            const TConnection* A =
                R.Connections.empty() ? nullptr : Linkage.FindConnection(R.Connections.front().view());
            const TConnection* B =
                R.Connections.empty() ? nullptr : Linkage.FindConnection(R.Connections.back().view());
            // The ends are the first and last joints listed; with a single joint both would be the
            // same one and give no line.
            if (!A || !B || R.Connections.size() < 2) return apply(QStringLiteral("The rod has no two joints"));
            // The point goes onto the rod's line where the click falls on it: a click lands anywhere on the bar.
            const extended DX = B->Position.X - A->Position.X, DY = B->Position.Y - A->Position.Y;
            const extended Square = DX * DX + DY * DY;
            // T is the share of the way from A to B at which the perpendicular from the click
            // meets the line. With A at (0, 0), B at (10, 0) and a click at (4, 1), T is 40 / 100
            // = 0.4 and the point is (4, 0). T is not held to 0 to 1, so a click just past an end
            // gives a point on the line's extension. Ends in the same place give Square 0, and T 0
            // then avoids the division and puts the point on A.
            const extended T =
                Square > 0 ? ((Model.X - A->Position.X) * DX + (Model.Y - A->Position.Y) * DY) / Square : 0;
            // The point does not go through placed(), since snapping to the grid could move it off
            // the rod's line.
            const TFloatPoint At{A->Position.X + T * DX, A->Position.Y + T * DY};
            return apply(Document_.ApplyEdit(Document_.editor()->AddPointOnRod(Rod, At)));
        }
        case TTool::Delete:
            // The joint is tested first, so when the pick reports both a joint and a rod, the
            // joint is deleted.
            if (Hit.Joint) return apply(Document_.ApplyEdit(Document_.editor()->DeleteJoint(Hit.Joint->Name)));
            if (Hit.Rod >= 0)
                return apply(Document_.ApplyEdit(Document_.editor()->DeleteRod(static_cast<size_t>(Hit.Rod))));
            return apply(QStringLiteral("Click a joint or a rod to delete it"));
    }
}

void TViewTools::Paint(QPainter& Painter, const TViewTransform& Transform, int Width, int Height) {
    (void)Width;
    (void)Height;
    if (First_.empty() || !Document_.linkage()) return;
    // Looked up afresh for each frame, so the ring follows the joint as the linkage moves and
    // disappears if the joint is gone.
    const TConnection* From = Document_.linkage()->FindConnection(First_);
    if (!From) return;
    const TFloatPoint A = Transform.ToScreen(From->Position);
    if (!Drawable(A)) return;
    Painter.setRenderHint(QPainter::Antialiasing);
    Painter.setBrush(Qt::NoBrush);
    if (Tool_ == TTool::Rod && Pointer_) {
        Painter.setPen(QPen(kBandColor, 1.5, Qt::DashLine));
        // Half a pixel is added to reach the middle of the pixel under the pointer, 120 becoming
        // 120.5, which matches what PixelMiddle does at the other end.
        Painter.drawLine(PixelMiddle(A), QPointF(Pointer_->x() + 0.5, Pointer_->y() + 0.5));
    }
    Painter.setPen(QPen(kFirstColor, 2));
    // Drawn after the band so that it lies on top; the radius is in logical pixels and stays 8 at
    // any zoom.
    Painter.drawEllipse(PixelMiddle(A), 8, 8);
}
