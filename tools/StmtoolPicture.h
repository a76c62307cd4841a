// The picture render and animate make of a linkage.
#pragma once

#include <QImage>
#include <QSize>

#include "linkage/Linkage.h"

/// The picture render makes of Linkage: PaintedImage of Size enlarged by Scale. Throws std::runtime_error
/// "Cannot make a picture of WxH pixels" (the enlarged size) when there is no memory for it.
QImage ScaledPicture(const TLinkage& Linkage, QSize Size, double Scale);
