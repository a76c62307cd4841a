// The X server's pixels for the tests that drive the real program:
//   ScreenProbe grab X Y W H OUT.png   writes the screen's rectangle (X, Y, W, H) as a PNG
//   ScreenProbe first-black X Y H      prints the first row from Y, within H rows, whose pixel in column X is black
//                                      (exit status 1 when none is)
//   ScreenProbe find-color X Y W H RRGGBB
//                                      prints "X Y", the middle of the first run of pixels of that colour found
//                                      row by row in the rectangle (exit status 1 when there is none)
//   ScreenProbe same A.png B.png       exit status 0 when the two pictures are the same size and agree inside
//                                      their one-pixel edge, else 1 with the first pixel that differs
// The edge is left out because a view's frame takes the pen its last repaint left.
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <cstdio>
#include <cstring>

namespace {
int grab(int argc, char** argv) {
    if (argc != 7) return 2;
    QGuiApplication app(argc, argv);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return 1;
    const QPixmap shot =
        screen->grabWindow(0, std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
    return shot.save(QString::fromLocal8Bit(argv[6]), "PNG") ? 0 : 1;
}

int firstBlack(int argc, char** argv) {
    if (argc != 5) return 2;
    QGuiApplication app(argc, argv);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return 1;
    const int x = std::atoi(argv[2]), y = std::atoi(argv[3]), h = std::atoi(argv[4]);
    const QImage column = screen->grabWindow(0, x, y, 1, h).toImage().convertToFormat(QImage::Format_RGB32);
    for (int row = 0; row < column.height(); ++row)
        if ((column.pixel(0, row) & 0xFFFFFF) == 0) {
            std::printf("%d\n", y + row);
            return 0;
        }
    return 1;
}

int findColor(int argc, char** argv) {
    if (argc != 7) return 2;
    QGuiApplication app(argc, argv);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return 1;
    const int x = std::atoi(argv[2]), y = std::atoi(argv[3]);
    const QImage area = screen->grabWindow(0, x, y, std::atoi(argv[4]), std::atoi(argv[5]))
                            .toImage()
                            .convertToFormat(QImage::Format_RGB32);
    const QRgb wanted = static_cast<QRgb>(std::strtoul(argv[6], nullptr, 16)) & 0xFFFFFF;
    for (int row = 0; row < area.height(); ++row)
        for (int col = 0; col < area.width(); ++col) {
            if ((area.pixel(col, row) & 0xFFFFFF) != wanted) continue;
            int end = col;
            while (end + 1 < area.width() && (area.pixel(end + 1, row) & 0xFFFFFF) == wanted) ++end;
            std::printf("%d %d\n", x + (col + end) / 2, y + row);
            return 0;
        }
    return 1;
}

int same(int argc, char** argv) {
    if (argc != 4) return 2;
    const QImage a = QImage(QString::fromLocal8Bit(argv[2])).convertToFormat(QImage::Format_RGB32);
    const QImage b = QImage(QString::fromLocal8Bit(argv[3])).convertToFormat(QImage::Format_RGB32);
    if (a.isNull() || b.isNull() || a.size() != b.size()) {
        std::fprintf(stderr, "sizes %dx%d and %dx%d\n", a.width(), a.height(), b.width(), b.height());
        return 1;
    }
    for (int y = 1; y < a.height() - 1; ++y)
        for (int x = 1; x < a.width() - 1; ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) {
                std::fprintf(stderr, "pixel (%d, %d): %08X and %08X\n", x, y, a.pixel(x, y), b.pixel(x, y));
                return 1;
            }
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "grab") == 0) return grab(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "same") == 0) return same(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "first-black") == 0) return firstBlack(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "find-color") == 0) return findColor(argc, argv);
    std::fprintf(
        stderr,
        "usage: ScreenProbe grab X Y W H OUT.png | same A.png B.png | first-black X Y H | find-color X Y W H RRGGBB\n");
    return 2;
}
