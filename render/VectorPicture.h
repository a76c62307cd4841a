// Vector pictures of the shapes the linkage draws (TShapeCanvas): SVG for browsers and drawing
// programs, DXF for CAD. Both use the view's pixel geometry: pixel (X, Y) is the unit square from
// (X, Y) to (X + 1, Y + 1), so a line between two pixels runs between their centres, a box's outline
// lies on its outermost pixels and a shape sits exactly where the pixel picture shows it.
#pragma once

#include <QByteArray>
#include <QSize>
#include <vector>

#include "linkage/view/ShapeCanvas.h"

/// An SVG document of Size with the view's size as its viewBox: each closed polyline as a polygon, open
/// ones as polylines, rectangles as rects, square ellipses as circles (others as ellipses), in order, in
/// their pen and brush colours and pen widths. Scale enlarges the document's shown size, not its viewBox.
QByteArray VectorSvg(const std::vector<TShape>& Shapes, QSize Size, double Scale = 1);

/// A DXF drawing (AutoCAD 2000 form, ASCII) of labelled Shapes in a view of Size, in millimetres at
/// 1 pixel = 1 mm with y flipped (the view's bottom-left corner at the origin, up is up). Layer "0"
/// holds the view's frame and layer "Grid" the grid when it is drawn; each rod has its own layer (its
/// outline and joint markers) named after it, and each traced joint one named "Path " and its name (its
/// trace, once). Layers carry the colours.
QByteArray LinkageDxf(const TLinkage& Linkage, const std::vector<TShape>& Shapes, QSize Size);
