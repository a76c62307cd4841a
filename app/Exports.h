// Taking results out of the window: the view's context menu items "Export picture..." (PNG, pixel SVG,
// vector SVG or DXF of exactly what the view shows) and "Export traced paths..." (CSV of every traced
// joint's recorded path). Each file is made in memory and written through a temporary renamed into
// place (a pipe or a device is written in place), so an error (shown in a message box) writes nothing.
#pragma once

#include <QByteArray>
#include <QSize>

#include "linkage/model/Linkage.h"
#include "render/LinkagePicture.h"

class QFileDialog;
class TForm1;

/// The picture of Linkage exactly as its view shows it after a repaint (the pen a repaint leaves on the
/// view's canvas outlines the next background), in the view's size (View.Width x View.Height), through
/// the view's transform and with its grid when the view shows it.
QByteArray ViewPicture(const TLinkage& Linkage, TPictureFormat Format, const TViewState& View = {});
/// "joint,index,x,y" then one row per recorded sample of every traced joint, joints in list order.
QByteArray TracedPathsCsv(const TLinkage& Linkage);

/// Adds the two items to Form.ViewMenu, after a separator, and makes their save dialogs, children of Form named
/// "ExportPictureDialog" and "ExportPathsDialog".
void SetUpExports(TForm1& Form);
/// What the items run: the save dialog (through Form.ExecFileDialog), then the file.
void ExportPicture(TForm1& Form);
void ExportTracedPaths(TForm1& Form);
