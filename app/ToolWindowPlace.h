// Where the program's own tool windows (the synthesis dialog, the report, the plots) first open: beside
// the main window, so that they never cover the view, also on a desktop whose window manager places
// nothing by itself.
#pragma once

#include <QPoint>
#include <QRect>

class QWidget;

/// Place of a window whose outer rectangle is Frame, moved as little as needed into Available.
QPoint FittedPosition(QRect Frame, QRect Available);

/// Moves Tool, a top-level window about to be shown for the first time, right of Window, else left of
/// it, else left of View (over the memo), always within Window's screen; Cascade steps it down by that
/// many title bars, so that several tool windows opened together do not lie exactly on one another.
void PlaceBesideWindow(QWidget& Tool, const QWidget& Window, const QWidget* View, int Cascade = 0);
