/*
 * Paints the linkage at Size, enlarges the image by Scale, and turns a null result into an
 * exception.
 */
#include "tools/StmtoolPicture.h"

#include <QString>
#include <stdexcept>

#include "render/QPainterCanvas.h"

QImage ScaledPicture(const TLinkage& Linkage, QSize Size, double Scale) {
    QImage image = EnlargedImage(PaintedImage(Linkage, Size), Scale);
    if (image.isNull()) {
        // The message gives the enlarged size, which is the one that was asked of memory.
        const QSize shown = ScaledSize(Size, Scale);
        throw std::runtime_error(QStringLiteral("Cannot make a picture of %1x%2 pixels")
                                     .arg(shown.width())
                                     .arg(shown.height())
                                     .toStdString());
    }
    return image;
}
