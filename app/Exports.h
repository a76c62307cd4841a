// Taking results out of the window: the view's context menu items "Export picture..." (PNG, pixel SVG,
// vector SVG or DXF of exactly what the view shows) and "Export traced paths..." (CSV of every traced
// joint's recorded path). Each file is made in memory and written through a temporary renamed into
// place (a pipe or a device is written in place), so an error (shown in a message box) writes nothing.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QSize>

#include "app/FileDialogs.h"
#include "linkage/model/Linkage.h"
#include "render/LinkagePicture.h"

class QFileDialog;
class TActionTable;
class TDocument;
class TLinkageView;

/// The picture of Linkage exactly as its view shows it after a repaint (the pen a repaint leaves on the
/// view's canvas outlines the next background), in the view's size (View.Width x View.Height), through
/// the view's transform and with its grid when the view shows it.
QByteArray ViewPicture(const TLinkage& Linkage, TPictureFormat Format, const TViewState& View = {});
/// "joint,index,x,y" then one row per recorded sample of every traced joint, joints in list order.
QByteArray TracedPathsCsv(const TLinkage& Linkage);

class TExports final : public QObject {
public:
    /// Adds the two items to Actions, in a group of their own, and makes their save dialogs, children of
    /// View's window named "ExportPictureDialog" and "ExportPathsDialog". The file names are asked for
    /// through AskSaveName.
    TExports(TDocument& Document, TLinkageView& View, TActionTable& Actions, TAskFileName AskSaveName);

    /// What the items run: the save dialog, then the file.
    void ExportPicture();
    void ExportTracedPaths();

private:
    TDocument& Document_;
    TLinkageView& View_;
    TAskFileName AskSaveName_;
    QFileDialog* Picture_;
    QFileDialog* Paths_;
};
