// The window at the screen scale its environment sets (QT_SCALE_FACTOR; CTest runs this at 1, 1.5, 2
// and 3): the linkage view shows the picture of scale 1 enlarged, all of it, and a press picks the
// logical pixel whose enlarged block holds it.
#include <QScreen>
#include <QWindow>
#include <cmath>

#include "AppFixture.h"
#include "render/QPainterCanvas.h"

class ScaleTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { dropModalAnswers(); }
    void viewIsTheEnlargedPicture();
    void pressPicksThePixelOfItsBlock();
    void pixelAtFloors();
};

namespace {
double expectedRatio() {
    return qEnvironmentVariableIsSet("QT_SCALE_FACTOR") ? qgetenv("QT_SCALE_FACTOR").toDouble() : 1.0;
}

/// The window as it paints itself for the screen, in device pixels (the offscreen screen is smaller
/// than the window at the larger scales, so the screen's own grab would cut it).
QImage shotOf(QWidget& Window) { return Window.grab().toImage().convertToFormat(QImage::Format_RGB32); }
}  // namespace

void ScaleTest::viewIsTheEnlargedPicture() {
    TForms F;
    QVERIFY(F.show());
    TForm1& W = F.Form1;
    const double R = W.devicePixelRatioF();
    QCOMPARE(R, expectedRatio());
    QTRY_VERIFY(W.LinkageView->paintCount() > 0);
    // Some frames later, as after any repaint the pen is the last rod's.
    for (int i = 0; i < 3; ++i) W.LinkageView->repaint();
    const QImage Shot = shotOf(W);
    // The view's logical picture, by the same drawing into an image; its outline is left out of the
    // comparison, as its colour is the pen the frames before left.
    const QImage Logical = PaintedImage(*W.Linkage, W.LinkageView->size());
    const QImage Enlarged = EnlargedImage(Logical, R);
    const QPoint Origin(static_cast<int>(std::lrint(W.LinkageView->x() * R)),
                        static_cast<int>(std::lrint(W.LinkageView->y() * R)));
    const int Side = static_cast<int>(std::floor(W.LinkageView->width() * R));
    QVERIFY(Shot.width() >= Origin.x() + Side && Shot.height() >= Origin.y() + Side);
    int Differing = 0, White = 0;
    for (int Y = 0; Y < Side; ++Y) {
        const int y = static_cast<int>(std::floor(Y / R));
        for (int X = 0; X < Side; ++X) {
            const int x = static_cast<int>(std::floor(X / R));
            const bool Outline = x == 0 || y == 0 || x == Logical.width() - 1 || y == Logical.height() - 1;
            const QRgb Got = Shot.pixel(Origin + QPoint(X, Y));
            if (Outline) {
                // Painted too: the outline is the colour of one of the pens, never the black of nothing.
                if (Got != Shot.pixel(Origin)) ++Differing;
                continue;
            }
            if (Got != Enlarged.pixel(X, Y)) ++Differing;
            if (Got == 0xFFFFFFFF) ++White;
        }
    }
    QCOMPARE(Differing, 0);
    // Nearly all of it is background; the markers of the default linkage lie where scale 1 puts them, times R.
    QVERIFY(White > Side * Side * 9 / 10);
    const struct {
        QPoint At;
        QRgb Colour;
    } Markers[] = {
        {{100, 350}, 0xFF800000}, {{100, 315}, 0xFF00FF00}, {{250, 300}, 0xFF0000FF}, {{250, 200}, 0xFFFF00FF}};
    for (const auto& M : Markers) {
        const QPoint Block(static_cast<int>(std::ceil(M.At.x() * R)), static_cast<int>(std::ceil(M.At.y() * R)));
        QCOMPARE(Shot.pixel(Origin + Block), M.Colour);
    }
}

void ScaleTest::pressPicksThePixelOfItsBlock() {
    TForms F;
    QVERIFY(F.show());
    TForm1& W = F.Form1;
    const double R = W.devicePixelRatioF();
    // The last device pixel of logical column 105 (Sw1 is at 100, within reach up to 105): rounding its
    // position would give 106, out of reach.
    const QPointF Press((106 * R - 1) / R, (350 * R) / R);
    QMouseEvent Down(QEvent::MouseButtonPress, Press, W.LinkageView->mapToGlobal(Press), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(W.LinkageView, &Down);
    QCOMPARE(W.Linkage->Dragged, W.Linkage->FindConnection("Sw1"));
    // The drag lands on the pixel under the pointer.
    const QPointF To((161 * R - 1) / R, (331 * R - 1) / R);
    QMouseEvent Move(QEvent::MouseMove, To, W.LinkageView->mapToGlobal(To), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(W.LinkageView, &Move);
    QMouseEvent Up(QEvent::MouseButtonRelease, To, W.LinkageView->mapToGlobal(To), Qt::LeftButton, Qt::NoButton,
                   Qt::NoModifier);
    QApplication::sendEvent(W.LinkageView, &Up);
    QCOMPARE(positionOf(*W.Linkage, "Sw1"), MakeFloatPoint(160, 330));
}

void ScaleTest::pixelAtFloors() {
    QCOMPARE(TLinkageView::PixelAt({99.99, 350.5}), QPoint(99, 350));
    QCOMPARE(TLinkageView::PixelAt({-0.25, 0}), QPoint(-1, 0));
    QCOMPARE(TLinkageView::PixelAt({12, 13}), QPoint(12, 13));
}

QTEST_MAIN(ScaleTest)
#include "ScaleTest.moc"
