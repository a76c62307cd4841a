/*
 * Computes window positions in screen pixels by trying places in order of preference and then
 * limiting the result to the available area.
 */
#include "app/ToolWindowPlace.h"

#include <QScreen>
#include <QWidget>
#include <algorithm>

void PlaceBesideWindow(QWidget& Tool, const QWidget& Window, const QWidget* View, int Cascade) {
    const QRect Outside = Window.frameGeometry();
    // Tool has no frame before it is shown, so Window's frame stands in for it.
    const QSize Frame = Outside.size() - Window.size();
    const QSize Outer = Tool.size() + Frame;
    const QScreen* Screen = Window.screen();
    const QRect Room = Screen ? Screen->availableGeometry() : QRect(Outside.topLeft(), Outer);
    // QRect::right() is the last pixel inside, hence the + 1; 4 is the gap. A right() of 899 gives
    // X = 904.
    int X = Outside.right() + 1 + 4;
    if (X + Outer.width() - 1 > Room.right()) X = Outside.left() - 4 - Outer.width();
    if (X < Room.left() && View) X = View->mapToGlobal(QPoint(0, 0)).x() - 4 - Outer.width();
    // The inner max keeps the bounds in order when Tool is wider than the screen; its left edge
    // then wins.
    X = std::clamp(X, Room.left(), std::max(Room.left(), Room.right() + 1 - Outer.width()));
    // A title bar's height per step; without a frame (no window manager) a typical one.
    const int Step = Frame.height() > 0 ? Frame.height() : 28;
    const int Y = std::clamp(Outside.top() + Cascade * Step, Room.top(),
                             std::max(Room.top(), Room.bottom() + 1 - Outer.height()));
    Tool.move(X, Y);
}

QPoint FittedPosition(QRect Frame, QRect Available) {
    QPoint Shift;
    if (Frame.right() > Available.right()) Shift.rx() = Available.right() - Frame.right();
    // Tested after the right-hand shift, so the left edge wins for an oversized frame.
    if (Frame.left() + Shift.x() < Available.left()) Shift.rx() = Available.left() - Frame.left();
    if (Frame.bottom() > Available.bottom()) Shift.ry() = Available.bottom() - Frame.bottom();
    if (Frame.top() + Shift.y() < Available.top()) Shift.ry() = Available.top() - Frame.top();
    return Frame.topLeft() + Shift;
}
