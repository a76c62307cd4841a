// The view's controls on the main form: the view's commands (the "View" group of the view's menu, the keys
// that zoom and pan the view), and "Fill the window", which lets the view grow with the window.
//
// The keys: Ctrl++ (or Ctrl+=), Ctrl+- and Ctrl+0 are the window's, as no control uses them. F, G, the
// arrows and Space mean something in the memo (text), the buttons (Space presses one) and the speed control
// (the arrows move it), so they are the view's only when they reach the form unused: when the view has the
// focus (it takes it when the wheel or a pan by the mouse moves it) or the control with it has no use for
// the key (F and G on a button, Space on the speed control).
#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <algorithm>

#include "app/ActionTable.h"
#include "app/FormKeys.h"
#include "app/LinkagePanel.h"
#include "app/LinkageView.h"
#include "app/U_Morvane3.h"

namespace {
// The form's client area as designed (the outer 870 x 640 less the frame assumed, 16 x 39, and less the bars
// above and below it): within it the controls keep their designed places.
constexpr int kClientWidth = 870 - 16;
constexpr int kClientHeight = 640 - 39;

}  // namespace

void TForm1::addViewItems() {
    TLinkageView* const View = LinkageView;
    TActionTable& Table = *Actions_;
    const auto item = [&Table](TCommand Command) {
        Command.Group = "view";
        Command.MenuBar = TMenuBarMenu::View;
        return Table.Add(std::move(Command));
    };
    ZoomInAction = item({.Id = "ZoomIn",
                         .Text = "Zoom in",
                         .Run = [View] { View->ZoomAboutCentre(1); },
                         .Keys = KeysOf(QKeySequence::ZoomIn, {QKeySequence("Ctrl++"), QKeySequence("Ctrl+=")}),
                         .WindowAction = "ZoomInAction",
                         .Enabled = [View] { return View->transform().Scale < kMaxZoom; }});
    ZoomOutAction = item({.Id = "ZoomOut",
                          .Text = "Zoom out",
                          .Run = [View] { View->ZoomAboutCentre(-1); },
                          .Keys = KeysOf(QKeySequence::ZoomOut, {QKeySequence("Ctrl+-")}),
                          .WindowAction = "ZoomOutAction",
                          .Enabled = [View] { return View->transform().Scale > kMinZoom; }});
    item({.Id = "FitLinkage",
          .Text = "Fit linkage",
          .Run = [View] { View->FitLinkage(); },
          .Keys = {QKeySequence(Qt::Key_F)},
          .Scope = TKeyScope::Unused,
          .Enabled = [View] { return View->canFit(); }});
    ActualSizeAction = item({.Id = "ActualSize",
                             .Text = "Actual size",
                             .Run = [View] { View->ActualSize(); },
                             .Keys = {QKeySequence("Ctrl+0")},
                             .WindowAction = "ActualSizeAction",
                             .Enabled = [View] { return !View->transform().Identity(); },
                             .Caption =
                                 [View] {
                                     return QStringLiteral("Actual size (currently %1)")
                                         .arg(TLinkageView::ZoomPercent(View->transform().Scale));
                                 }});

    item({.Id = "PanMenu", .Text = "Pan", .Kind = TCommandKind::Submenu});
    const struct {
        const char* Caption;
        const char* Name;
        int DX, DY;
        Qt::Key Key;
    } Directions[] = {{"Left", "PanLeft", -1, 0, Qt::Key_Left},
                      {"Right", "PanRight", 1, 0, Qt::Key_Right},
                      {"Up", "PanUp", 0, -1, Qt::Key_Up},
                      {"Down", "PanDown", 0, 1, Qt::Key_Down}};
    for (const auto& D : Directions)
        Table.Add({.Id = D.Name,
                   .Text = D.Caption,
                   .Run = [View, D] { View->PanStep(D.DX, D.DY); },
                   .MenuBar = TMenuBarMenu::View,
                   .Keys = {QKeySequence(D.Key)},
                   .Scope = TKeyScope::Unused,
                   .Submenu = "PanMenu"});

    item({.Id = "ShowGrid",
          .Text = "Show grid",
          .Run = [View] { View->SetGridShown(!View->gridShown()); },
          .Keys = {QKeySequence(Qt::Key_G)},
          .Scope = TKeyScope::Unused,
          .Checked = [View] { return View->gridShown(); }});
    item({.Id = "SnapToGrid",
          .Text = "Snap to grid",
          .Run = [View] { View->SetSnapping(!View->snapping()); },
          .Checked = [View] { return View->snapping(); }});
    item({.Id = "FillWindow",
          .Text = "Fill the window",
          .Run = [this] { SetFillWindow(!FillWindow_); },
          .Checked = [this] { return FillWindow_; }});
}

void TForm1::keyPressEvent(QKeyEvent* Event) {
    // Only keys the control with the focus left unused come here (and those typed with the form itself focused).
    const Qt::KeyboardModifiers Modifiers = Event->modifiers() & ~Qt::KeypadModifier;
    if (Event->matches(QKeySequence::SelectAll)) {
        SelectAll();
        return;
    }
    if (Modifiers == Qt::NoModifier) {
        switch (Event->key()) {
            case Qt::Key_F:
                LinkageView->FitLinkage();
                return;
            case Qt::Key_G:
                if (!Event->isAutoRepeat()) LinkageView->SetGridShown(!LinkageView->gridShown());
                return;
            case Qt::Key_Left:
                LinkageView->PanStep(-1, 0);
                return;
            case Qt::Key_Right:
                LinkageView->PanStep(1, 0);
                return;
            case Qt::Key_Up:
                LinkageView->PanStep(0, -1);
                return;
            case Qt::Key_Down:
                LinkageView->PanStep(0, 1);
                return;
            case Qt::Key_Space:
                LinkageView->SetSpaceHeld(true);
                return;
            default:
                break;
        }
    }
    QWidget::keyPressEvent(Event);
}

void TForm1::keyReleaseEvent(QKeyEvent* Event) {
    if (Event->key() == Qt::Key_Space && !Event->isAutoRepeat()) {
        LinkageView->SetSpaceHeld(false);
        return;
    }
    QWidget::keyReleaseEvent(Event);
}

void TForm1::SetFillWindow(bool On) {
    FillWindow_ = On;
    layoutView();
}

void TForm1::layoutView() {
    // Filling, the view takes the room beyond the designed client area, to its right and below, less what the
    // linkage panel takes at the right; the controls under it move down with its bottom edge. The memo, left of
    // the view, stays.
    const int Room = Panel_ ? Panel_->room() : 0;
    const int ExtraWidth = FillWindow_ ? std::max(0, Client->width() - Room - kClientWidth) : 0;
    const int ExtraHeight = FillWindow_ ? std::max(0, Client->height() - kClientHeight) : 0;
    const QRect Designed = PaintBox1->geometry();
    LinkageView->setGeometry(Designed.adjusted(0, 0, ExtraWidth, ExtraHeight));
    for (const auto& [Widget, Place] : BelowView_) Widget->setGeometry(Place.translated(0, ExtraHeight));
    if (Panel_) Panel_->Place();
}

TLinkagePanel* LinkagePanelOf(const TForm1& Form) { return Form.linkagePanel(); }

void ToggleLinkagePanel(TForm1& Form) {
    if (QAction* Action = Form.actionTable().windowAction("LinkagePanelItem")) Action->trigger();
}
