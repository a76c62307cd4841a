// Pictures of a linkage as files: the one place where a linkage becomes a PNG, an SVG of pixels or of
// shapes, or a DXF drawing. The window's "Export picture..." and stmtool's render and animate all make
// their pictures here, so that every form and every caller shows the same drawing.
#pragma once

#include <QByteArray>
#include <QImage>
#include <vector>

#include "linkage/view/ShapeCanvas.h"
#include "linkage/view/ViewTransform.h"

/// The forms of a picture, in the order the window's export dialog offers them.
enum class TPictureFormat { Png, PixelSvg, VectorSvg, Dxf };

/// How a picture is drawn. Every form shows the view: View.Width x View.Height pixels.
struct TPictureOptions {
    /// The pixel forms (PNG, pixel SVG) enlarged Scale times by nearest neighbour, as a screen of that
    /// pixel ratio shows the view; the vector SVG shown Scale times larger. A DXF keeps 1 pixel = 1 mm.
    double Scale = 1;
    /// The canvas in the state the view's is in after a repaint, so that the background's outline takes
    /// the pen the last paint left, as on the screen. Otherwise the pen of a new canvas (black, width 1),
    /// as on the view's first paint.
    bool Repainted = false;
    /// The view's transform, whether the grid is drawn under the linkage, and its size: by default actual
    /// size, no grid. A vector form's coordinates are the view's pixels through the transform.
    TViewState View = {};
};

/// The picture's file in Format. Throws std::runtime_error "Cannot make a picture of WxH pixels" (the
/// enlarged size) when there is no memory for its pixels, "Cannot encode the picture as PNG" when the
/// encoder fails.
QByteArray LinkagePicture(const TLinkage& Linkage, TPictureFormat Format, const TPictureOptions& Options = {});
/// The pixels of the PNG, Scale applied; the same exceptions.
QImage LinkagePictureImage(const TLinkage& Linkage, const TPictureOptions& Options = {});
/// The labelled shapes the vector forms are written from, in view pixels.
std::vector<TShape> LinkagePictureShapes(const TLinkage& Linkage, const TPictureOptions& Options = {});
