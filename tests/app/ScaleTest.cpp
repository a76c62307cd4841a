// The window at the screen scale its environment sets (QT_SCALE_FACTOR; CTest runs this at 1, 1.5, 2
// and 3): the linkage view shows the picture of scale 1 enlarged, all of it, and a press picks the
// logical pixel whose enlarged block holds it.
#include <QScreen>
#include <QWindow>
#include <cmath>

#include "AppFixture.h"
#include "render/LinkagePicture.h"
#include "render/QPainterCanvas.h"

class ScaleTest : public TWindowTest {
    Q_OBJECT
public:
    ScaleTest() : TWindowTest({"pixelAtFloors", "pixelAtDevice"}) {}

private slots:
    void viewIsTheEnlargedPicture();
    void pressPicksThePixelOfItsBlock();
    void pressThroughTheWindowPicksThePixelOfItsBlock();
    void zoomedViewIsTheEnlargedZoomedPicture();
    void pixelAtFloors();
    void pixelAtDevice_data();
    void pixelAtDevice();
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
    TForm1& W = window();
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
    // The view's place in the window, below the menu bar.
    const QPoint Place = W.LinkageView->mapTo(&W, QPoint(0, 0));
    const QPoint Origin(static_cast<int>(std::lrint(Place.x() * R)), static_cast<int>(std::lrint(Place.y() * R)));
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
    TForm1& W = window();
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

namespace {
/// A mouse event at device pixel Device of the view (counted from its top-left corner) as Qt hands it to
/// the view when it comes through the window: its position in the window the device position over the
/// ratio, exactly; its position in the view that rounded to whole logical pixels, less the view's place.
QMouseEvent throughWindow(QEvent::Type Type, TLinkageView& View, QPoint Device, Qt::MouseButton Button,
                          Qt::MouseButtons Buttons) {
    const double R = View.devicePixelRatioF();
    const QPoint Place = View.mapTo(View.window(), QPoint(0, 0));
    const QPointF Corner(std::nearbyint(Place.x() * R), std::nearbyint(Place.y() * R));
    const QPointF Scene = (QPointF(Device) + Corner) / R;
    const QPointF Local(Scene.toPoint() - Place);
    return QMouseEvent(Type, Local, Scene, View.mapToGlobal(Local), Button, Buttons, Qt::NoModifier);
}

/// The first and the last device pixel of logical pixel C's block, on an axis of ratio R.
int firstDevice(int C, double R) { return static_cast<int>(std::ceil(C * R)); }
int lastDevice(int C, double R) { return static_cast<int>(std::ceil((C + 1) * R)) - 1; }
}  // namespace

void ScaleTest::pressThroughTheWindowPicksThePixelOfItsBlock() {
    TForm1& W = window();
    TLinkageView& V = *W.LinkageView;
    const double R = V.devicePixelRatioF();
    const auto drag = [&](QPoint From, QPoint To) {
        QMouseEvent Down = throughWindow(QEvent::MouseButtonPress, V, From, Qt::LeftButton, Qt::LeftButton);
        QApplication::sendEvent(&V, &Down);
        const bool Grabbed = W.Linkage->Dragged != nullptr;
        QMouseEvent Move = throughWindow(QEvent::MouseMove, V, To, Qt::NoButton, Qt::LeftButton);
        QApplication::sendEvent(&V, &Move);
        QMouseEvent Up = throughWindow(QEvent::MouseButtonRelease, V, To, Qt::LeftButton, Qt::NoButton);
        QApplication::sendEvent(&V, &Up);
        return Grabbed;
    };
    // Sw1 at (100, 350) is within reach up to (105, 355): the last device pixel of that block's corner
    // picks it, however Qt rounded the position it hands the view.
    QVERIFY(drag({lastDevice(105, R), lastDevice(355, R)}, {lastDevice(160, R), lastDevice(330, R)}));
    QCOMPARE(positionOf(*W.Linkage, "Sw1"), MakeFloatPoint(160, 330));
    // From (160, 330): the first device pixel of column 166 is out of reach, that of 165 within.
    QVERIFY(!drag({firstDevice(166, R), firstDevice(330, R)}, {firstDevice(300, R), firstDevice(100, R)}));
    QCOMPARE(positionOf(*W.Linkage, "Sw1"), MakeFloatPoint(160, 330));
    QVERIFY(drag({firstDevice(165, R), firstDevice(335, R)}, {firstDevice(200, R), firstDevice(300, R)}));
    QCOMPARE(positionOf(*W.Linkage, "Sw1"), MakeFloatPoint(200, 300));
}

void ScaleTest::zoomedViewIsTheEnlargedZoomedPicture() {
    TForm1& W = window();
    TLinkageView& V = *W.LinkageView;
    const double R = V.devicePixelRatioF();
    // Zoom 2 with the grid: the view shows the zoomed picture of scale 1 enlarged, as at actual size.
    V.SetTransform({2, -100, -300});
    V.SetGridShown(true);
    for (int i = 0; i < 3; ++i) V.repaint();
    const QImage Shot = shotOf(W);
    const QImage Enlarged =
        EnlargedImage(LinkagePictureImage(*W.Linkage, {.Repainted = true, .View = V.viewState()}), R);
    const QPoint Place = V.mapTo(&W, QPoint(0, 0));
    const QPoint Origin(static_cast<int>(std::lrint(Place.x() * R)), static_cast<int>(std::lrint(Place.y() * R)));
    const int Side = static_cast<int>(std::floor(V.width() * R));
    int Differing = 0;
    for (int Y = 0; Y < Side; ++Y)
        for (int X = 0; X < Side; ++X)
            if (Shot.pixel(Origin + QPoint(X, Y)) != Enlarged.pixel(X, Y)) ++Differing;
    QCOMPARE(Differing, 0);

    // A press picks the logical pixel of its block, then the model point of that pixel: Sw3 (250, 300) shows
    // at (400, 300), within reach from (405, 295); the drag to pixel (420, 310) puts it at (260, 305).
    const auto press = [&](QEvent::Type Type, QPoint Device, Qt::MouseButton Button, Qt::MouseButtons Buttons) {
        QMouseEvent E = throughWindow(Type, V, Device, Button, Buttons);
        QApplication::sendEvent(&V, &E);
    };
    press(QEvent::MouseButtonPress, {lastDevice(405, R), lastDevice(295, R)}, Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(W.Linkage->Dragged, W.Linkage->FindConnection("Sw3"));
    press(QEvent::MouseMove, {firstDevice(420, R), lastDevice(310, R)}, Qt::NoButton, Qt::LeftButton);
    press(QEvent::MouseButtonRelease, {firstDevice(420, R), lastDevice(310, R)}, Qt::LeftButton, Qt::NoButton);
    QCOMPARE(positionOf(*W.Linkage, "Sw3"), MakeFloatPoint(260, 305));
}

void ScaleTest::pixelAtFloors() {
    QCOMPARE(TLinkageView::PixelAt({99.99, 350.5}), QPoint(99, 350));
    QCOMPARE(TLinkageView::PixelAt({-0.25, 0}), QPoint(-1, 0));
    QCOMPARE(TLinkageView::PixelAt({12, 13}), QPoint(12, 13));
}

void ScaleTest::pixelAtDevice_data() {
    QTest::addColumn<double>("Device");
    QTest::addColumn<double>("Origin");
    QTest::addColumn<double>("Ratio");
    QTest::addColumn<int>("Pixel");
    QTest::newRow("1") << 500.0 << 384.0 << 1.0 << 116;
    QTest::newRow("2, even") << 978.0 << 768.0 << 2.0 << 105;
    QTest::newRow("2, odd") << 979.0 << 768.0 << 2.0 << 105;
    QTest::newRow("2, left of the view") << 767.0 << 768.0 << 2.0 << -1;
    QTest::newRow("1.5, first of a block") << 579.0 << 576.0 << 1.5 << 2;
    QTest::newRow("1.5, last of a block") << 580.0 << 576.0 << 1.5 << 2;
    QTest::newRow("1.5, next block") << 581.0 << 576.0 << 1.5 << 3;
    // A whole device pixel that came back from the division by the ratio a hair below itself.
    QTest::newRow("1.5, a hair below") << std::nextafter(579.0, 0.0) << 576.0 << 1.5 << 2;
    QTest::newRow("1.5, between pixels") << 580.5 << 576.0 << 1.5 << 2;
    QTest::newRow("3, last of a block") << 1160.0 << 1152.0 << 3.0 << 2;
    QTest::newRow("3, origin off the pixel") << 1160.0 << 1151.6 << 3.0 << 2;
}

void ScaleTest::pixelAtDevice() {
    QFETCH(double, Device);
    QFETCH(double, Origin);
    QFETCH(double, Ratio);
    QFETCH(int, Pixel);
    QCOMPARE(TLinkageView::PixelAtDevice({Device, Device}, {Origin, Origin}, Ratio), QPoint(Pixel, Pixel));
}

QTEST_MAIN(ScaleTest)
#include "ScaleTest.moc"
