/*
 * Looks each tool up in a constant table whose rows pair an optional theme name with an SVG string
 * built into the program. A row whose name the desktop's theme knows gives the theme's icon;
 * otherwise the SVG goes to a small icon engine that Qt calls back whenever it needs the picture.
 * The engine draws straight onto a painter or into a new pixmap, and both ways end in the same
 * paint code. Nothing is cached here: the engine holds only a pointer into the table.
 */
#include "app/ToolIcons.h"

#include <QByteArray>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace {
// Each of ours has a fill of a colour of its own (the fixed joint's maroon, the rod's red, the crank's pivot, the
// run's green...), so that a test on a real screen can find its button.
struct TIconSource {
    /// The freedesktop icon name that fits, or null: the linkage's own things have none.
    const char* Theme;
    /// Ours, on a 24 x 24 grid.
    const char* Svg;
};

// BODY must be a string literal: the compiler joins it with the opening and closing tags into one
// constant, so no row builds a string at run time.
#define MORVANE_SVG(BODY) \
    "<svg xmlns='http://www.w3.org/2000/svg' width='24' height='24' viewBox='0 0 24 24'>" BODY "</svg>"

// Indexed by the value of TToolIcon, so the rows must keep the enum's order: Delete is 7 and finds
// the eighth row, "edit-delete". A tool inserted in the enum needs its row at the same place.
const TIconSource kIcons[] = {
    {nullptr, MORVANE_SVG("<path d='M6 3 L6 19 L10 15 L13 21 L15.5 20 L12.5 14 L18 14 Z' fill='#fff' stroke='#222' "
                          "stroke-width='1.5' stroke-linejoin='round'/>")},
    {nullptr, MORVANE_SVG("<rect x='7' y='5' width='10' height='10' fill='#800000' stroke='#000'/>"
                          "<path d='M3 19 H21 M5 19 L3 22 M9 19 L7 22 M13 19 L11 22 M17 19 L15 22 M21 19 L19 22' "
                          "stroke='#000' stroke-width='1.5'/>")},
    {nullptr, MORVANE_SVG("<circle cx='12' cy='12' r='6' fill='#0000ff' stroke='#000'/>")},
    {nullptr, MORVANE_SVG("<path d='M3.2 16 L17 4.2 L20.8 8 L7 19.8 Z' fill='#c00000'/>"
                          "<circle cx='5' cy='18' r='2.5' fill='#2020ff' stroke='#000'/>"
                          "<circle cx='19' cy='6' r='2.5' fill='#2020ff' stroke='#000'/>")},
    {nullptr, MORVANE_SVG("<path d='M12 12 L19 7' stroke='#b03000' stroke-width='4' stroke-linecap='round'/>"
                          "<path d='M4.5 14 A8 8 0 0 0 19 16' fill='none' stroke='#222' stroke-width='1.5'/>"
                          "<path d='M19 16 L20.5 12 L16 13.5 Z' fill='#222'/>"
                          "<rect x='8.5' y='8.5' width='7' height='7' fill='#700000' stroke='#000'/>")},
    {nullptr, MORVANE_SVG("<path d='M2 16 H22' stroke='#008080' stroke-width='3'/>"
                          "<rect x='8' y='11' width='8' height='10' fill='#c0e0ff' stroke='#000'/>"
                          "<path d='M3 8 L9 8 M15 8 L21 8 M3 8 L5 6 M3 8 L5 10 M21 8 L19 6 M21 8 L19 10' "
                          "stroke='#222' stroke-width='1.5'/>")},
    {nullptr, MORVANE_SVG("<path d='M3 18 L21 8' stroke='#0000c0' stroke-width='4' stroke-linecap='round'/>"
                          "<circle cx='12' cy='13' r='3' fill='#ff8c00' stroke='#000'/>"
                          "<path d='M12 8 C14 3 18 3 20 4' fill='none' stroke='#ff00ff' stroke-width='1.5'/>")},
    {"edit-delete", MORVANE_SVG("<path d='M6 6 L18 18 M18 6 L6 18' stroke='#e00000' stroke-width='3' "
                                "stroke-linecap='round'/>")},
    {"media-playback-start", MORVANE_SVG("<path d='M7 4 L20 12 L7 20 Z' fill='#008000' stroke='#000'/>")},
    {"media-playback-stop", MORVANE_SVG("<rect x='6' y='6' width='12' height='12' fill='#b00000' stroke='#000'/>")},
    {"media-skip-backward", MORVANE_SVG("<path d='M18 5 L8 12 L18 19 Z' fill='#333'/><rect x='5' y='5' width='2.5' "
                                        "height='14' fill='#333'/>")},
    {"media-skip-forward", MORVANE_SVG("<path d='M6 5 L16 12 L6 19 Z' fill='#333'/><rect x='16.5' y='5' width='2.5' "
                                       "height='14' fill='#333'/>")},
    {"zoom-fit-best", MORVANE_SVG("<rect x='4' y='4' width='16' height='16' fill='none' stroke='#333' "
                                  "stroke-dasharray='3 2'/><path d='M8 15 L16 9' stroke='#a00000' stroke-width='3' "
                                  "stroke-linecap='round'/>")},
};
#undef MORVANE_SVG

/// Ours: the drawing, made at the size asked for when it is first shown (a toolbar's, a menu's, device pixels
/// included), so that making the icons costs the start nothing.
class TSvgIconEngine final : public QIconEngine {
public:
    // Keeps the pointer without copying the text, so Svg must outlive the engine and its clones;
    // the table's literals last as long as the program.
    explicit TSvgIconEngine(const char* Svg) : Svg_(Svg) {}
    void paint(QPainter* Painter, const QRect& Rect, QIcon::Mode Mode, QIcon::State State) override {
        (void)State;
        // Parsed afresh at each paint. The braces matter: with parentheses the line would declare
        // a function taking a parameter named Svg_.
        QSvgRenderer Renderer{QByteArray(Svg_)};
        // Fades the same drawing for a disabled button, so the table needs no second set of
        // pictures.
        if (Mode == QIcon::Disabled) Painter->setOpacity(0.4);
        Renderer.render(Painter, Rect);
    }
    QPixmap pixmap(const QSize& Size, QIcon::Mode Mode, QIcon::State State) override {
        QPixmap Pixmap(Size);
        // A new pixmap's content is undefined; without this fill, stray pixels could show around
        // the drawing.
        Pixmap.fill(Qt::transparent);
        QPainter Painter(&Pixmap);
        paint(&Painter, QRect(QPoint(0, 0), Size), Mode, State);
        return Pixmap;
    }
    // The caller owns the copy, which shares the same SVG text.
    QIconEngine* clone() const override { return new TSvgIconEngine(Svg_); }

private:
    const char* Svg_;
};
}  // namespace

QIcon ToolIcon(TToolIcon Which) {
    const TIconSource& Source = kIcons[static_cast<int>(Which)];
    // The null test comes first, so the linkage's own tools never reach the theme lookup.
    if (Source.Theme && QIcon::hasThemeIcon(QString::fromLatin1(Source.Theme)))
        return QIcon::fromTheme(QString::fromLatin1(Source.Theme));
    // The QIcon takes ownership of the engine and deletes it.
    return QIcon(new TSvgIconEngine(Source.Svg));
}
