#include "app/EditGestures.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPen>
#include <algorithm>
#include <cmath>

#include "app/ActionTable.h"
#include "app/Document.h"
#include "app/LinkageView.h"
#include "app/RodPropertiesDialog.h"
#include "linkage/view/ViewTransform.h"

namespace {
// The outlines: what a click would take (thin), what is selected (strong), joints never placed (dashed).
const QColor kHoverColor(255, 140, 0);
const QColor kSelectedColor(0, 110, 230);
const QColor kNeverPlacedColor(200, 0, 0);
const QColor kBandColor(70, 70, 70);
// How far an outline lies outside a joint's marker or a rod's bar, screen pixels.
constexpr double kGap = 3;

/// The outline round a joint's marker: a square round a fixed joint's, a circle round a moving one's.
void outlineJoint(QPainter& Painter, const TConnection& C, const TViewTransform& T, double Gap) {
    const TFloatPoint S = T.ToScreen(C.Position);
    if (!Drawable(S)) return;
    const QPointF P = PixelMiddle(S);
    if (C.Kind == JointKind::Fixed) {
        const double R = 5 + Gap;
        Painter.drawRect(QRectF(P.x() - R, P.y() - R, 2 * R, 2 * R));
    } else {
        const double R = 4 + Gap;
        Painter.drawEllipse(P, R, R);
    }
}

/// The outline round a rod's bar: round its joints' polyline, half its width and a gap away.
void outlineRod(QPainter& Painter, const TLinkage& Linkage, const TRod& Rod, const TViewTransform& T, double Gap) {
    const std::vector<TFloatPoint> Points = RodScreenPoints(Linkage, Rod, T);
    if (Points.empty()) return;
    QPainterPath Path;
    for (size_t i = 0; i < Points.size(); ++i) {
        if (!Drawable(Points[i])) return;
        const QPointF P = PixelMiddle(Points[i]);
        if (i == 0)
            Path.moveTo(P);
        else
            Path.lineTo(P);
    }
    if (Points.size() == 1) Path.lineTo(Path.currentPosition() + QPointF(0.01, 0));
    const double Half = std::max<double>(std::trunc(static_cast<double>(Rod.Width * T.Scale) / 2), 0);
    QPainterPathStroker Stroker;
    Stroker.setWidth(2 * (Half + Gap));
    Stroker.setCapStyle(Qt::RoundCap);
    Stroker.setJoinStyle(Qt::RoundJoin);
    Painter.drawPath(Stroker.createStroke(Path).simplified());
}
}  // namespace

TEditGestures::TEditGestures(TDocument& Document, TLinkageView& View, TActionTable& Actions)
    : QObject(View.window()), Document_(Document), View_(View), Window_(*View.window()) {
    const auto item = [&Actions](TCommand Command) {
        Command.Group = "edit";
        if (Command.MenuBar == TMenuBarMenu::None) Command.MenuBar = TMenuBarMenu::Linkage;
        return Actions.Add(std::move(Command));
    };
    // Each opening of the view menu first learns the place it acts at.
    Actions.WhenViewMenuOpens([this] { menuOpening(); });
    item({.Id = "AddFixedJoint", .Text = "Add fixed joint here", .Run = [this] { AddJointAtMenu(true); }});
    item({.Id = "AddMovingJoint", .Text = "Add moving joint here", .Run = [this] { AddJointAtMenu(false); }});
    // The Delete key: a press that no control in the window used comes to the window (a text field being
    // edited keeps it; windows of their own, synthesis and plots, have theirs). The menu's item only shows it.
    item({.Id = "DeleteHere",
          .Text = "Delete",
          .Run = [this] { DeleteAtMenu(); },
          .MenuBar = TMenuBarMenu::Edit,
          .Keys = {QKeySequence(Qt::Key_Delete)},
          .Scope = TKeyScope::Unused,
          .Enabled =
              [this] {
                  if (MenuPlace_ && !pickAt(MenuPixel_).Empty()) return true;
                  const TEditSelection& S = Document_.selection();
                  return !S.Joints.empty() || !S.Rods.empty();
              }});
    // The rod's commands: in the view menu's "Rod" submenu (acting on the rod where the menu opened, or the
    // only one selected), and the menu a right click on a rod's bar opens (acting on that rod).
    item({.Id = "RodSubmenu",
          .Text = "Rod",
          .Enabled = [this] { return Target_ != nullptr; },
          .Kind = TCommandKind::Choices});
    const auto kind = [this, &Actions](const char* Caption, const char* Name, TRodKind Kind) {
        Actions.Add({.Id = Name,
                     .Text = Caption,
                     .Run =
                         [this, Kind] {
                             const int Rod = targetRod();
                             if (Rod >= 0 && Document_.editor())
                                 apply(Document_.editor()->SetRodKind(static_cast<size_t>(Rod), Kind));
                         },
                     .Group = "kind",
                     .MenuBar = TMenuBarMenu::Linkage,
                     .Checked =
                         [this, Kind] {
                             const int Rod = targetRod();
                             return Rod >= 0 && RodKindOf(*Document_.linkage()->Rods[static_cast<size_t>(Rod)]) == Kind;
                         },
                     .Submenu = "RodSubmenu"});
    };
    kind("Crank", "RodCrank", TRodKind::Crank);
    kind("Guide", "RodGuide", TRodKind::Guide);
    kind("Plain rod", "RodPlain", TRodKind::Plain);
    const auto rodItem = [&Actions](TCommand Command) {
        Command.MenuBar = TMenuBarMenu::Linkage;
        Command.Submenu = "RodSubmenu";
        Actions.Add(std::move(Command));
    };
    rodItem({.Id = "RodTurn",
             .Text = "Turn about the other end",
             .Run =
                 [this] {
                     const int Rod = targetRod();
                     if (Rod >= 0 && Document_.editor()) apply(Document_.editor()->TurnRod(static_cast<size_t>(Rod)));
                 },
             .Group = "turn"});
    rodItem({.Id = "RodAddPoint",
             .Text = "Add a point on this rod here",
             .Run =
                 [this] {
                     const int Rod = targetRod();
                     if (Rod < 0 || !Document_.editor()) return;
                     const TFloatPoint At = View_.transform().ToModel(MakeFloatPoint(MenuPixel_.x(), MenuPixel_.y()));
                     apply(Document_.editor()->AddPointOnRod(static_cast<size_t>(Rod), placed(At)));
                 },
             .Group = "turn"});
    rodItem(
        {.Id = "RodProperties", .Text = "Rod properties...", .Run = [this] { editRodProperties(); }, .Group = "turn"});
    rodItem({.Id = "RodDelete",
             .Text = "Delete rod",
             .Run =
                 [this] {
                     const int Rod = targetRod();
                     if (Rod >= 0 && Document_.editor()) apply(Document_.editor()->DeleteRod(static_cast<size_t>(Rod)));
                 },
             .Group = "delete"});
    RodMenu_ = new QMenu(&Window_);
    RodMenu_->setObjectName("RodMenu");
    Actions.FillSubmenu(*RodMenu_, "RodSubmenu");

    Window_.installEventFilter(this);
    connect(&Document, &TDocument::selectionChanged, this, [this] { Update(); });
    connect(&Document, &TDocument::editorLookChanged, this, [this] { Update(); });
    View.AddOverlay(*this);
}

TEditGestures::~TEditGestures() { qApp->removeEventFilter(this); }

void TEditGestures::menuOpening() {
    // The menu acts where it was opened: at the right press that opened it, else (opened some other way)
    // where the pointer is.
    if (!MenuPressed_) MenuPixel_ = View_.mapFromGlobal(QCursor::pos());
    MenuPressed_ = false;
    MenuPlace_ = true;
    const int Rod = menuRod();
    Target_ = Rod >= 0 ? Document_.linkage()->Rods[static_cast<size_t>(Rod)].get() : nullptr;
}

void TEditGestures::BarMenuOpening() {
    MenuPlace_ = false;
    const TLinkage* Linkage = Document_.linkage();
    const TEditSelection& S = Document_.selection();
    Target_ = Linkage && S.Joints.empty() && S.Rods.size() == 1 && S.Rods.front() < Linkage->Rods.size()
                  ? Linkage->Rods[S.Rods.front()].get()
                  : nullptr;
}

void TEditGestures::editRodProperties() {
    const int Rod = targetRod();
    if (Rod < 0 || !Document_.editor()) return;
    const TRod* Which = Document_.linkage()->Rods[static_cast<size_t>(Rod)].get();
    TRodPropertiesDialog Dialog(&Window_, *Which, RodKindOf(*Which) == TRodKind::Crank);
    Dialog.Apply = [this, Which](const TRodProperties& P) -> QString {
        // The rod is found again: the motion runs on while the dialog is open, and may change the list.
        const auto& Rods = Document_.linkage()->Rods;
        const auto It = std::find_if(Rods.begin(), Rods.end(), [Which](const auto& R) { return R.get() == Which; });
        if (It == Rods.end()) return "The rod is no longer there";
        return Document_.ApplyEdit(Document_.editor()->SetRodProperties(static_cast<size_t>(It - Rods.begin()), P));
    };
    Dialog.exec();
}

int TEditGestures::targetRod() const {
    if (!Target_ || !Document_.linkage()) return -1;
    const auto& Rods = Document_.linkage()->Rods;
    const auto It = std::find_if(Rods.begin(), Rods.end(), [this](const auto& R) { return R.get() == Target_; });
    return It == Rods.end() ? -1 : static_cast<int>(It - Rods.begin());
}

int TEditGestures::menuRod() const {
    if (!Document_.linkage()) return -1;
    const TPicked Hit = pickAt(MenuPixel_);
    if (Hit.Rod >= 0) return Hit.Rod;
    const TEditSelection& S = Document_.selection();
    if (S.Joints.empty() && S.Rods.size() == 1 && S.Rods.front() < Document_.linkage()->Rods.size())
        return static_cast<int>(S.Rods.front());
    return -1;
}

TPicked TEditGestures::pickAt(QPoint Pixel) const {
    if (!Document_.linkage()) return {};
    return Picker_.PickAt(*Document_.linkage(), View_.transform(), MakeFloatPoint(Pixel.x(), Pixel.y()));
}

TPicked TEditGestures::hovered() const { return Hover_ ? pickAt(*Hover_) : TPicked{}; }

void TEditGestures::apply(TEditResult Result) {
    const QString Why = Document_.ApplyEdit(std::move(Result));
    if (!Why.isEmpty()) Document_.ShowStatus(Why);
}

TFloatPoint TEditGestures::placed(TFloatPoint Model) const {
    const TLinkageView* View = &View_;
    // A new joint goes onto the grid, never onto another joint: two joints in one place are no gesture's aim.
    if (!View->snapping()) return Model;
    return SnapToGrid(Model, GridSpacing(View->transform().Scale));
}

void TEditGestures::AddJointAtMenu(bool Fixed) {
    if (!Document_.editor()) return;
    if (!MenuPlace_ && NoPlaceForJoint) return NoPlaceForJoint(Fixed);
    const TFloatPoint Model = View_.transform().ToModel(MakeFloatPoint(MenuPixel_.x(), MenuPixel_.y()));
    apply(Document_.editor()->AddJoint(Fixed, placed(Model)));
}

void TEditGestures::deleteHit(const TPicked& Hit) {
    if (!Document_.editor()) return;
    if (Hit.Joint) return apply(Document_.editor()->DeleteJoint(Hit.Joint->Name));
    if (Hit.Rod >= 0) return apply(Document_.editor()->DeleteRod(static_cast<size_t>(Hit.Rod)));
    const TEditSelection S = Document_.selection();
    if (S.Joints.empty() && S.Rods.empty()) return;
    apply(Document_.editor()->Delete(S.Joints, S.Rods));
}

void TEditGestures::DeleteAtPointer() {
    // The pointer counts while it is over the view; a press in progress (a drag) is refused by the editor.
    deleteHit(hovered());
}

void TEditGestures::DeleteAtMenu() { deleteHit(MenuPlace_ ? pickAt(MenuPixel_) : TPicked{}); }

void TEditGestures::select(const TPicked& Hit, bool Toggle) {
    TEditSelection S;
    if (Toggle) S = Document_.selection();
    if (Hit.Joint) {
        const std::string& Name = Hit.Joint->Name;
        const auto It = std::find(S.Joints.begin(), S.Joints.end(), Name);
        if (It == S.Joints.end())
            S.Joints.push_back(Name);
        else
            S.Joints.erase(It);
    } else if (Hit.Rod >= 0) {
        const size_t Rod = static_cast<size_t>(Hit.Rod);
        const auto It = std::find(S.Rods.begin(), S.Rods.end(), Rod);
        if (It == S.Rods.end())
            S.Rods.push_back(Rod);
        else
            S.Rods.erase(It);
    } else if (Toggle) {
        return;  // Ctrl on empty space keeps the selection
    }
    Document_.SetSelection(std::move(S));
}

bool TEditGestures::Mouse(const TOverlayMouse& Event) {
    switch (Event.Type) {
        case QEvent::Leave:
            if (Hover_) {
                Hover_.reset();
                if (Document_.editorLook()) Update();
            }
            return false;
        case QEvent::MouseMove: {
            // The button's release went elsewhere (a window that took the mouse): the band is over.
            if (Band_ && !Event.Buttons.testFlag(Qt::LeftButton)) stopBand();
            if (Band_) {
                Band_->Pixel = Event.Pixel;
                Update();
                return true;
            }
            Hover_ = Event.Pixel;
            if (Document_.editorLook()) {
                // Repainted only when what a click takes changes (compared, never followed: the one
                // before may be gone).
                const TPicked Now = hovered();
                if (Now.Joint != Hovered_.Joint || Now.Rod != Hovered_.Rod) Update();
                Hovered_ = Now;
            }
            return false;
        }
        case QEvent::MouseButtonRelease:
            if (Band_ && Event.Button == Qt::LeftButton) endBand(Event.Pixel);
            return true;
        case QEvent::MouseButtonPress:
            break;
        default:
            return false;
    }
    Hover_ = Event.Pixel;
    if (Band_) stopBand();  // as above, found at the next press
    if (!Document_.linkage()) return false;
    const TPicked Hit = pickAt(Event.Pixel);
    // A press of one button alone; a second button during a drag is the linkage's, as before.
    if (Event.Buttons != Event.Button) return false;
    if (Event.Button == Qt::RightButton) {
        MenuPixel_ = Event.Pixel;
        MenuPressed_ = true;
        MenuPlace_ = true;
        if (Hit.Joint || Hit.Rod < 0) return false;  // the connection dialog, or the view's menu
        Target_ = Document_.linkage()->Rods[static_cast<size_t>(Hit.Rod)].get();
        RodMenu_->popup(View_.mapToGlobal(Event.Pixel));
        return true;
    }
    if (Event.Button != Qt::LeftButton) return false;
    if (Event.Modifiers.testFlag(Qt::ShiftModifier)) {
        // Shift on empty space does what it always did.
        if (!Hit.Joint) return false;
        startBand(Hit.Joint->Name, Event.Pixel);
        return true;
    }
    // The selection follows the press, which goes on to the linkage as before (a joint's drag).
    if (Document_.editorLook()) select(Hit, Event.Modifiers.testFlag(Qt::ControlModifier));
    return false;
}

void TEditGestures::startBand(const std::string& From, QPoint Pixel) {
    Band_ = TBand{From, Pixel, false};
    // Escape cancels, wherever the keyboard's focus is.
    qApp->installEventFilter(this);
    Update();
}

void TEditGestures::stopBand() {
    Band_.reset();
    qApp->removeEventFilter(this);
    Update();
}

TEditGestures::TBandEnd TEditGestures::bandEnd(QPoint Pixel) const {
    TBandEnd End;
    const TLinkageView* View = &View_;
    const TViewTransform& T = View->transform();
    if (const TConnection* C = JointAtPixel(*Document_.linkage(), T, MakeFloatPoint(Pixel.x(), Pixel.y()))) {
        End.Joint = C->Name;
        End.At = C->Position;
        return End;
    }
    End.At = T.ToModel(MakeFloatPoint(Pixel.x(), Pixel.y()));
    if (View->snapping()) {
        // Snapped as a dragged joint is: onto a joint close by, which the rod then reaches, or the grid.
        End.At = SnapPosition(*Document_.linkage(), End.At, T);
        for (int i = 0; i < Document_.linkage()->Connections.Count(); ++i) {
            const TConnection* C = Document_.linkage()->Connections.Objects(i);
            if (C->Position == End.At && PointDistance(T.ToScreen(C->Position), MakeFloatPoint(Pixel.x(), Pixel.y())) <=
                                             kJointSnapDistance + 1) {
                End.Joint = C->Name;
                break;
            }
        }
    }
    return End;
}

void TEditGestures::endBand(QPoint Pixel) {
    const TBand Band = *Band_;
    stopBand();
    if (Band.Cancelled || !Document_.editor() || !Document_.linkage()) return;
    const TBandEnd End = bandEnd(Pixel);
    const TConnection* From = Document_.linkage()->FindConnection(Band.From);
    // Back on the joint it started from: nothing.
    if (From && !End.Joint.empty() && CompareText(End.Joint, From->Name) == 0) return;
    if (!End.Joint.empty())
        apply(Document_.editor()->AddRod(Band.From, End.Joint));
    else
        apply(Document_.editor()->AddRodToNewJoint(Band.From, End.At));
}

bool TEditGestures::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == &Window_ && Event->type() == QEvent::KeyPress) {
        const auto* Key = static_cast<QKeyEvent*>(Event);
        if (Key->key() == Qt::Key_Delete && (Key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            DeleteAtPointer();
            return true;
        }
    }
    if (Band_ && !Band_->Cancelled && Event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Escape) {
        // The band goes; the button's release then does nothing.
        Band_->Cancelled = true;
        Update();
        return true;
    }
    return QObject::eventFilter(Watched, Event);
}

void TEditGestures::Paint(QPainter& Painter, const TViewTransform& Transform, int Width, int Height) {
    (void)Width;
    (void)Height;
    const TLinkage* Linkage = Document_.linkage();
    if (!Linkage) return;
    const bool Look = Document_.editorLook();
    if (!Look && !Band_) return;
    Painter.setRenderHint(QPainter::Antialiasing);
    Painter.setBrush(Qt::NoBrush);
    if (Look) {
        if (Document_.linkagePanelShown()) {
            const TAssemblyCheck& Check = Document_.assembly();
            QPen Pen(kNeverPlacedColor, 1.5, Qt::DashLine);
            Painter.setPen(Pen);
            for (const TConnection* C : Check.NeverPlaced) outlineJoint(Painter, *C, Transform, kGap);
        }
        const TEditSelection& S = Document_.selection();
        Painter.setPen(QPen(kSelectedColor, 3));
        for (const std::string& Name : S.Joints)
            if (const TConnection* C = Linkage->FindConnection(Name)) outlineJoint(Painter, *C, Transform, kGap + 1);
        for (size_t Rod : S.Rods)
            if (Rod < Linkage->Rods.size()) outlineRod(Painter, *Linkage, *Linkage->Rods[Rod], Transform, kGap);
        if (!Band_) {
            const TPicked Hit = hovered();
            Painter.setPen(QPen(kHoverColor, 1.5));
            if (Hit.Joint) outlineJoint(Painter, *Hit.Joint, Transform, kGap);
            if (Hit.Rod >= 0)
                outlineRod(Painter, *Linkage, *Linkage->Rods[static_cast<size_t>(Hit.Rod)], Transform, kGap);
        }
    }
    if (Band_ && !Band_->Cancelled) {
        const TConnection* From = Linkage->FindConnection(Band_->From);
        if (!From) return;
        const TBandEnd End = bandEnd(Band_->Pixel);
        const TFloatPoint A = Transform.ToScreen(From->Position), B = Transform.ToScreen(End.At);
        if (!Drawable(A) || !Drawable(B)) return;
        Painter.setPen(QPen(kBandColor, 1.5, Qt::DashLine));
        Painter.drawLine(PixelMiddle(A), PixelMiddle(B));
        // Where it ends: the joint it reaches outlined, or the new joint's disc.
        Painter.setPen(QPen(kHoverColor, 1.5));
        if (const TConnection* To = End.Joint.empty() ? nullptr : Linkage->FindConnection(End.Joint))
            outlineJoint(Painter, *To, Transform, kGap);
        else
            Painter.drawEllipse(PixelMiddle(B), 4, 4);
        outlineJoint(Painter, *From, Transform, kGap);
    }
}
