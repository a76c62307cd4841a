/*
 * Turns the shapes a linkage view draws into two text formats held in memory. VectorSvg streams
 * them one after another into XML, while LinkageDxf first works out the layers from the linkage
 * and the shapes, then writes the drawing section by section through dxflib. Both take pen widths
 * and stroke centre lines from the same small helpers, so an outline has the same geometry in
 * either format. SVG keeps the view's downward y, DXF flips it, and only SVG carries fills. The
 * DXF sections must come in the order written, each closed before the next begins.
 */
#include "render/VectorPicture.h"

#include <dl_dxf.h>
#include <dl_writer_ascii.h>

#include <QBuffer>
#include <QString>
#include <QXmlStreamWriter>
#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "render/QPainterCanvas.h"  // ScaledSize

namespace {
// The lowest byte of a TColor is red and comes first here, so 0x0000FF gives "#ff0000". Each part
// is padded to two digits, since a bare "0" would shorten the string and change the colour.
QString svgColor(TColor C) {
    return QStringLiteral("#%1%2%3")
        .arg(C & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((C >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((C >> 16) & 0xFF, 2, 16, QLatin1Char('0'));
}

// Twelve significant digits without trailing zeros, always with a decimal point whatever the
// locale: 110.5 stays "110.5" and 3.0 becomes "3".
QString number(double V) { return QString::number(V, 'g', 12); }

// A pen of width 0 draws as width 1.
int penOf(const TShape& S) { return std::max(1, S.PenWidth); }

// A box's outline as the canvas draws it: (w - 1) / 2 pixels outside the box's outermost pixels and
// w / 2 inside, so the stroke's centre line lies w / 2 in from the outer edge.
struct Frame {
    double X, Y, W, H;
};
// The corners may come in either order. The integer division in out is deliberate: odd pens put
// the centre line half a pixel inside the box, even pens a whole pixel. For a box from 10 to 20,
// pen 3 gives out = 1 and a line from 10.5 to 19.5, pen 2 gives out = 0 and a line from 11 to 19.
Frame frameOf(const TShape& S) {
    const int w = penOf(S);
    const double out = (w - 1) / 2;
    const int l = std::min(S.Points[0].X, S.Points[1].X), r = std::max(S.Points[0].X, S.Points[1].X);
    const int t = std::min(S.Points[0].Y, S.Points[1].Y), b = std::max(S.Points[0].Y, S.Points[1].Y);
    const double x0 = l - out + w / 2.0, y0 = t - out + w / 2.0;
    const double x1 = r + out - w / 2.0, y1 = b + out - w / 2.0;
    return {x0, y0, x1 - x0, y1 - y0};
}

// An ellipse's outline lies inside its box: the stroke's centre line is w / 2 in from the box.
struct Oval {
    double Cx, Cy, Rx, Ry;
};
// Here w is a double, so its halves are exact, unlike the integer division in frameOf. A box from
// 10 to 20 with pen 2 has its centre at 15 and a radius of 5 - 1 = 4. A pen thicker than the box
// would make the radius negative, hence the floor of 0. Swapped corners give the same result.
Oval ovalOf(const TShape& S) {
    const double w = penOf(S);
    const double l = S.Points[0].X, r = S.Points[1].X, t = S.Points[0].Y, b = S.Points[1].Y;
    return {(l + r) / 2, (t + b) / 2, std::max(0.0, std::abs(r - l) / 2 - w / 2),
            std::max(0.0, std::abs(b - t) / 2 - w / 2)};
}

// Tests for equal coordinates only, so a box with swapped corners does not count as empty. Both
// corners must be present in Points.
bool emptyBox(const TShape& S) { return S.Points[0].X == S.Points[1].X || S.Points[0].Y == S.Points[1].Y; }
}  // namespace

QByteArray VectorSvg(const std::vector<TShape>& Shapes, QSize Size, double Scale) {
    QByteArray bytes;
    // The buffer writes into bytes, which is declared first so that it outlives the buffer.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter xml(&buffer);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement("svg");
    xml.writeDefaultNamespace("http://www.w3.org/2000/svg");
    xml.writeAttribute("version", "1.1");
    // Uses the same rounding as the enlarged pixel picture, so both come out the same size. At
    // Scale 2 a view 457 wide is shown 914 wide, while the viewBox stays 457 and no coordinate
    // below needs scaling.
    const QSize shown = ScaledSize(Size, Scale);
    xml.writeAttribute("width", QString::number(shown.width()));
    xml.writeAttribute("height", QString::number(shown.height()));
    xml.writeAttribute("viewBox", QStringLiteral("0 0 %1 %2").arg(Size.width()).arg(Size.height()));
    xml.writeTextElement("title", "Morvane linkage");
    // Call it between writeStartElement and the element's end or content, because attributes can
    // only be added while the start tag is open.
    auto stroke = [&](const TShape& S) {
        xml.writeAttribute("stroke", svgColor(S.PenColor));
        xml.writeAttribute("stroke-width", QString::number(penOf(S)));
    };
    for (const TShape& s : Shapes) {
        switch (s.Kind) {
            case TShape::TKind::Polyline: {
                const bool closed = s.Closed();
                // A closed polyline ends on its first point again, and a polygon closes itself, so
                // that last point is dropped: a square of 5 points gives 4 vertices.
                const size_t n = closed ? s.Points.size() - 1 : s.Points.size();
                QString points;
                for (size_t i = 0; i < n; ++i) {
                    if (i > 0) points += ' ';
                    points += number(s.Points[i].X + 0.5) + ',' + number(s.Points[i].Y + 0.5);
                }
                xml.writeStartElement(closed ? "polygon" : "polyline");
                xml.writeAttribute("points", points);
                // SVG fills shapes in black by default, even open polylines.
                xml.writeAttribute("fill", "none");
                stroke(s);
                xml.writeAttribute("stroke-linecap", "butt");
                xml.writeEndElement();
                break;
            }
            case TShape::TKind::Rectangle: {
                // Leaves before the element is started, so nothing half-written stays in the
                // document.
                if (emptyBox(s)) break;
                const Frame f = frameOf(s);
                xml.writeStartElement("rect");
                xml.writeAttribute("x", number(f.X));
                xml.writeAttribute("y", number(f.Y));
                xml.writeAttribute("width", number(f.W));
                xml.writeAttribute("height", number(f.H));
                xml.writeAttribute("fill", svgColor(s.BrushColor));
                stroke(s);
                xml.writeEndElement();
                break;
            }
            case TShape::TKind::Ellipse: {
                if (emptyBox(s)) break;
                const Oval o = ovalOf(s);
                // Comparing doubles exactly is sound here: both radii come from whole pixels
                // divided by 2, which a double holds without rounding.
                const bool circle = o.Rx == o.Ry;
                xml.writeStartElement(circle ? "circle" : "ellipse");
                xml.writeAttribute("cx", number(o.Cx));
                xml.writeAttribute("cy", number(o.Cy));
                if (circle) {
                    xml.writeAttribute("r", number(o.Rx));
                } else {
                    xml.writeAttribute("rx", number(o.Rx));
                    xml.writeAttribute("ry", number(o.Ry));
                }
                xml.writeAttribute("fill", svgColor(s.BrushColor));
                stroke(s);
                xml.writeEndElement();
                break;
            }
            case TShape::TKind::Text: {
                if (s.Points.empty()) break;
                xml.writeStartElement("text");
                xml.writeAttribute("x", number(s.Points[0].X + 0.5));
                xml.writeAttribute("y", number(s.Points[0].Y + 0.5));
                xml.writeAttribute("font-family", "Arial, Liberation Sans, sans-serif");
                xml.writeAttribute("font-size", QString::number(kTextHeight));
                xml.writeAttribute("text-anchor", s.Align == TTextAlign::Left    ? "start"
                                                  : s.Align == TTextAlign::Right ? "end"
                                                                                 : "middle");
                // Centres the text vertically on the point; otherwise its baseline would sit there
                // and the text would appear too high.
                xml.writeAttribute("dominant-baseline", "central");
                xml.writeAttribute("fill", svgColor(s.PenColor));
                // Escapes characters such as & and <, so a name containing them cannot break the
                // XML.
                xml.writeCharacters(QString::fromStdString(s.Text));
                xml.writeEndElement();
                break;
            }
        }
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

namespace {
// dxflib's ASCII writer, writing into memory instead of a file: the picture is complete before any
// byte reaches the disk. The base class opens no file for an empty name.
class TMemoryDxfWriter : public DL_WriterA {
public:
    // AC1015 is the AutoCAD 2000 version of the format, which the tables, blocks and objects
    // written further down serve.
    TMemoryDxfWriter() : DL_WriterA("", DL_Codes::AC1015) {}

    // 10 is written as "10.0", while 0.5 and 1e+15 stay as they are. The n in the search set keeps
    // ".0" from being added to inf and nan.
    void dxfReal(int Code, double Value) const override {
        char s[40];
        std::snprintf(s, sizeof s, "%.12g", Value);
        std::string v = s;
        // Readers want a decimal point in a real.
        if (v.find_first_of(".eEn") == std::string::npos) v += ".0";
        put(Code, v);
    }
    void dxfInt(int Code, int Value) const override { put(Code, std::to_string(Value)); }
    void dxfHex(int Code, int Value) const override {
        char s[16];
        std::snprintf(s, sizeof s, "%0X", static_cast<unsigned>(Value));
        put(Code, s);
    }
    // Both string overloads are overridden, since dxflib may call either and overriding one alone
    // would hide the other in this class. Value must not be null, because a std::string is made
    // from it.
    void dxfString(int Code, const char* Value) const override { put(Code, Value); }
    void dxfString(int Code, const std::string& Value) const override { put(Code, Value); }

private:
    // A DXF file is a sequence of line pairs, a group code and then its value, so Value must not
    // contain a line break: it would shift every pair after it. The method is const because the
    // base class's writing methods are, which is why Text_ is mutable.
    void put(int Code, const std::string& Value) const {
        char c[8];
        std::snprintf(c, sizeof c, "%3d", Code);
        Text_ += c;
        Text_ += '\n';
        Text_ += Value;
        Text_ += '\n';
    }

public:
    /// The drawing so far.
    mutable std::string Text_;
};

// The nearest of AutoCAD's first colours, for readers that ignore true colours.
int nearestIndexColor(TColor C) {
    struct Entry {
        int Index;
        int R, G, B;
    };
    static const Entry table[] = {{1, 255, 0, 0},     {2, 255, 255, 0}, {3, 0, 255, 0}, {4, 0, 255, 255},
                                  {5, 0, 0, 255},     {6, 255, 0, 255}, {7, 0, 0, 0},   {8, 128, 128, 128},
                                  {9, 192, 192, 192}, {250, 51, 51, 51}};
    const int r = C & 0xFF, g = (C >> 8) & 0xFF, b = (C >> 16) & 0xFF;
    // Smallest squared distance in RGB; on a tie the earlier entry stays. The largest possible
    // distance, 3 * 255 * 255 = 195075, is far below the starting value. RGB (0, 0, 128) is 16129
    // from blue and 16384 from black but only 11131 from the dark grey, so it becomes 250.
    int best = 7, bestDistance = 1 << 30;
    for (const Entry& e : table) {
        const int d = (e.R - r) * (e.R - r) + (e.G - g) * (e.G - g) + (e.B - b) * (e.B - b);
        if (d < bestDistance) bestDistance = d, best = e.Index;
    }
    return best;
}

// DXF wants red in the high byte, so red and blue change places: 0x0000FF becomes 0xFF0000. The
// top byte is dropped, so the result is never negative and cannot be mistaken for the -1 that
// writeEntity passes for "no true colour".
int trueColor(TColor C) { return static_cast<int>(((C & 0xFF) << 16) | (C & 0xFF00) | ((C >> 16) & 0xFF)); }

// Line weights in hundredths of a millimetre: 1 px = 1 mm.
int lineWeight(int Pen) { return Pen <= 1 ? 100 : Pen == 2 ? 200 : -3; }

// Layer names: no characters CAD refuses, unique regardless of letter case.
std::string layerName(std::string Name, std::set<std::string>& Taken) {
    // The cast matters where char is signed: bytes from 128 up would be negative there and would
    // be replaced as control characters.
    for (char& c : Name)
        if (std::string_view("<>/\\\":;?*|=`,").find(c) != std::string_view::npos || static_cast<unsigned char>(c) < 32)
            c = '_';
    if (Name.empty()) Name = "Rod";
    // Folds ASCII letters only, independent of the locale. The folded form serves for comparison;
    // the layer keeps the case it was given.
    auto folded = [](std::string S) {
        for (char& c : S)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        return S;
    };
    // Each try starts from the cleaned name, so suffixes do not pile up: after "Crk", the names
    // "crk" and "CRK" become "crk (2)" and "CRK (3)".
    std::string name = Name;
    for (int n = 2; Taken.count(folded(name)); ++n) name = Name + " (" + std::to_string(n) + ")";
    Taken.insert(folded(name));
    return name;
}

// A layer of the drawing with the colour and weight its shapes take by default.
struct Layer {
    std::string Name;
    TColor Color;
    int Pen;
};

// The layers: "0" for the frame, "Grid" for the grid when it is drawn, then the rods in order, then the
// traced joints in the order their traces come; and which layer each shape goes on.
class TLayers {
public:
    // The order of the steps decides who keeps a plain name: the grid is named before the rods, so
    // when a grid is drawn a rod called "Grid" becomes "Grid (2)". Positions in All are stored
    // rather than pointers, because All may move its elements as it grows.
    TLayers(const TLinkage& Linkage, const std::vector<TShape>& Shapes) {
        for (const TShape& s : Shapes)
            if (s.Grid) {
                OfGrid_ = All.size();
                All.push_back({layerName("Grid", Taken_), s.PenColor, 1});
                break;
            }
        for (size_t r = 0; r < Linkage.Rods.size(); ++r) {
            // One entry per rod, in the linkage's order, so that a shape's Rod number can index it
            // directly.
            OfRod_.push_back(All.size());
            All.push_back({layerName(Linkage.Rods[r]->Name, Taken_), Linkage.Rods[r]->Color, 2});
        }
        for (const TShape& s : Shapes)
            if (s.Note) {
                OfNotes_ = All.size();
                All.push_back({layerName("Notes", Taken_), clBlack, 1});
                break;
            }
        for (const TShape& s : Shapes)
            if (s.Trace && !OfTrace_.count(s.Joint)) {
                // Keyed by the joint's own name, not the cleaned layer name, so two joints whose
                // names clean up alike still get separate layers. The first trace of a joint sets
                // the layer's colour and pen, and LinkageDxf writes that same trace, so it can
                // take both from its layer.
                OfTrace_[s.Joint] = All.size();
                All.push_back({layerName("Path " + s.Joint, Taken_), s.PenColor, penOf(s)});
            }
    }

    // S must be one of the shapes given to the constructor; at() throws for a trace of an unknown
    // joint. The flags are tested before Rod, so a trace that also carries a rod number goes on
    // its path layer. A rod number outside the list falls back to layer "0".
    const Layer& Of(const TShape& S) const {
        if (S.Grid) return All[OfGrid_];
        if (S.Note) return All[OfNotes_];
        if (S.Trace) return All[OfTrace_.at(S.Joint)];
        if (S.Rod >= 0 && static_cast<size_t>(S.Rod) < OfRod_.size()) return All[OfRod_[static_cast<size_t>(S.Rod)]];
        return All[0];
    }

    std::vector<Layer> All{{"0", clBlack, 1}};

private:
    // "0" is taken from the start, so a rod with that name becomes "0 (2)" and leaves the frame's
    // layer alone.
    std::set<std::string> Taken_{"0"};
    size_t OfGrid_ = 0;
    size_t OfNotes_ = 0;
    std::vector<size_t> OfRod_;
    std::map<std::string, size_t> OfTrace_;
};

// Millimetres, metric, Latin-1 names; the extent is the view.
void writeHeader(DL_Dxf& Dxf, TMemoryDxfWriter& W, QSize Size) {
    // dxflib leaves the header section open after this call, so the variables below still belong
    // to it until sectionEnd. Each one is a code 9 pair with its name, followed by its values.
    Dxf.writeHeader(W);
    W.dxfString(9, "$DWGCODEPAGE");
    // Agrees with the Latin-1 conversion of texts in writeEntity.
    W.dxfString(3, "ANSI_1252");
    W.dxfString(9, "$INSUNITS");
    // 4 stands for millimetres, and the 1 for $MEASUREMENT below for metric.
    W.dxfInt(70, 4);
    W.dxfString(9, "$MEASUREMENT");
    W.dxfInt(70, 1);
    W.dxfString(9, "$EXTMIN");
    W.dxfReal(10, 0);
    W.dxfReal(20, 0);
    W.dxfReal(30, 0);
    W.dxfString(9, "$EXTMAX");
    W.dxfReal(10, Size.width());
    W.dxfReal(20, Size.height());
    W.dxfReal(30, 0);
    W.sectionEnd();
}

// The number of layers is announced ahead of the records and has to match them. Pens of 3 pixels
// and more get weight -3, the format's default, since its largest standard weight is 2.11 mm.
void writeLayerTable(DL_Dxf& Dxf, TMemoryDxfWriter& W, const std::vector<Layer>& Layers) {
    W.tableLayers(static_cast<int>(Layers.size()));
    for (const Layer& l : Layers)
        Dxf.writeLayer(
            W, DL_LayerData(l.Name, 0),
            DL_Attributes("", nearestIndexColor(l.Color), trueColor(l.Color), lineWeight(l.Pen), "CONTINUOUS"));
    W.tableEnd();
}

// The tables AutoCAD 2000 expects, the layers among them.
void writeTables(DL_Dxf& Dxf, TMemoryDxfWriter& W, const std::vector<Layer>& Layers) {
    W.sectionTables();
    Dxf.writeVPort(W);
    // The count must equal the number of linetypes that follow. Layers use CONTINUOUS and entities
    // use BYLAYER, so both must be defined here.
    W.tableLinetypes(3);
    Dxf.writeLinetype(W, DL_LinetypeData("BYBLOCK", "", 0, 0, 0.0));
    Dxf.writeLinetype(W, DL_LinetypeData("BYLAYER", "", 0, 0, 0.0));
    Dxf.writeLinetype(W, DL_LinetypeData("CONTINUOUS", "Solid line", 0, 0, 0.0));
    W.tableEnd();
    writeLayerTable(Dxf, W, Layers);
    W.tableStyle(1);
    Dxf.writeStyle(W, DL_StyleData("Standard", 0, 0.0, 1.0, 0.0, 0, 2.5, "txt", ""));
    W.tableEnd();
    Dxf.writeView(W);
    Dxf.writeUcs(W);
    W.tableAppid(1);
    Dxf.writeAppid(W, "ACAD");
    W.tableEnd();
    Dxf.writeDimStyle(W, 1, 1, 1, 1, 1);
    // Leaves its table open, unlike writeView, writeUcs and writeDimStyle, hence the tableEnd that
    // follows.
    Dxf.writeBlockRecord(W);
    W.tableEnd();
    W.sectionEnd();
}

void writeBlocks(DL_Dxf& Dxf, TMemoryDxfWriter& W) {
    W.sectionBlocks();
    // The same names dxflib lists in the block record table. The blocks stay empty, as the shapes
    // go into the entities section.
    for (const char* name : {"*Model_Space", "*Paper_Space", "*Paper_Space0"}) {
        Dxf.writeBlock(W, DL_BlockData(name, 0, 0.0, 0.0, 0.0));
        Dxf.writeEndBlock(W, name);
    }
    W.sectionEnd();
}

// One shape as one entity on its layer, in the drawing's coordinates: millimetres, y flipped about the
// view's height. By layer where the layer says it all; otherwise in the shape's own colour and weight.
void writeEntity(DL_Dxf& Dxf, TMemoryDxfWriter& W, const TShape& S, const Layer& L, double Height) {
    auto Y = [Height](double V) { return Height - V; };
    // A shape takes its values from the layer only when both colour and pen agree. A 1-pixel shape
    // on a rod's layer, whose pen is 2, therefore carries its own colour as well as its own
    // weight. Otherwise 256 and the weight -1 mean "by layer".
    const bool own = S.PenColor != L.Color || penOf(S) != L.Pen;
    const DL_Attributes attributes(L.Name, own ? nearestIndexColor(S.PenColor) : 256, own ? trueColor(S.PenColor) : -1,
                                   own ? lineWeight(penOf(S)) : -1, "BYLAYER");
    switch (S.Kind) {
        case TShape::TKind::Polyline: {
            // Repeated vertices (a trace's samples often repeat a pixel) left out: CAD dislikes empty segments.
            const bool closed = S.Closed();
            std::vector<TPoint> points;
            for (size_t i = 0; i < (closed ? S.Points.size() - 1 : S.Points.size()); ++i)
                if (points.empty() || !(points.back() == S.Points[i])) points.push_back(S.Points[i]);
            if (points.size() < 2) return;  // a single pixel: no line to draw
            // The vertex count goes out before the vertices, so the repeats have to be removed
            // first. Only neighbouring repeats go: A A B B A becomes A B A.
            Dxf.writePolyline(W, DL_PolylineData(static_cast<int>(points.size()), 0, 0, closed ? 1 : 0), attributes);
            for (const TPoint& p : points) Dxf.writeVertex(W, DL_VertexData(p.X + 0.5, Y(p.Y + 0.5), 0.0));
            Dxf.writePolylineEnd(W);
            return;
        }
        case TShape::TKind::Rectangle: {
            if (emptyBox(S)) return;
            const Frame f = frameOf(S);
            // Only the outline is written; BrushColor has no part in the DXF drawing.
            Dxf.writePolyline(W, DL_PolylineData(4, 0, 0, 1), attributes);
            Dxf.writeVertex(W, DL_VertexData(f.X, Y(f.Y), 0.0));
            Dxf.writeVertex(W, DL_VertexData(f.X + f.W, Y(f.Y), 0.0));
            Dxf.writeVertex(W, DL_VertexData(f.X + f.W, Y(f.Y + f.H), 0.0));
            Dxf.writeVertex(W, DL_VertexData(f.X, Y(f.Y + f.H), 0.0));
            Dxf.writePolylineEnd(W);
            return;
        }
        case TShape::TKind::Ellipse: {
            if (emptyBox(S)) return;
            const Oval o = ovalOf(S);
            if (o.Rx == o.Ry) {
                Dxf.writeCircle(W, DL_CircleData(o.Cx, Y(o.Cy), 0.0, o.Rx), attributes);
            } else if (o.Rx > 0 && o.Ry > 0) {
                // DXF describes an ellipse by its centre, the end of its major axis relative to
                // that centre, and the ratio of minor to major, which may not exceed 1. So the
                // longer radius must be the major axis: Rx 4 and Ry 10 give the axis (0, 10) and
                // the ratio 0.4.
                const bool wide = o.Rx >= o.Ry;
                const double mx = wide ? o.Rx : 0, my = wide ? 0 : o.Ry;
                const double ratio = wide ? o.Ry / o.Rx : o.Rx / o.Ry;
                Dxf.writeEllipse(W, DL_EllipseData(o.Cx, Y(o.Cy), 0.0, mx, my, 0.0, ratio, 0.0, 2 * Pi), attributes);
            }
            return;
        }
        case TShape::TKind::Text: {
            if (S.Points.empty() || S.Text.empty()) return;
            // Its height in millimetres as in pixels; left, centred or right, its middle at the point.
            const double x = S.Points[0].X + 0.5, y = Y(S.Points[0].Y + 0.5);
            const int across = S.Align == TTextAlign::Left ? 0 : S.Align == TTextAlign::Right ? 2 : 1;
            // The point is given twice because DXF places text that is not plain left-on-baseline
            // by its second, alignment point. The 2 after across means vertically in the middle.
            // DXF measures the height of capitals, about 0.7 of the font size. Characters outside
            // Latin-1 are lost.
            Dxf.writeText(W,
                          DL_TextData(x, y, 0.0, x, y, 0.0, kTextHeight * 0.7, 1.0, 0, across, 2,
                                      QString::fromStdString(S.Text).toLatin1().toStdString(), "Standard", 0.0),
                          attributes);
            return;
        }
    }
}
}  // namespace

QByteArray LinkageDxf(const TLinkage& Linkage, const std::vector<TShape>& Shapes, QSize Size) {
    // Built before anything is written, since the layer table precedes the entities that name its
    // layers.
    const TLayers layers(Linkage, Shapes);
    DL_Dxf dxf;
    TMemoryDxfWriter w;
    writeHeader(dxf, w, Size);
    writeTables(dxf, w, layers.All);
    writeBlocks(dxf, w);
    w.sectionEntities();
    std::set<std::string> traced;
    for (const TShape& s : Shapes) {
        // insert reports false for a joint already seen, so its first trace is kept and later ones
        // are skipped.
        if (s.Trace && !traced.insert(s.Joint).second) continue;  // a trace drawn by several rods, once
        writeEntity(dxf, w, s, layers.Of(s), Size.height());
    }
    w.sectionEnd();
    dxf.writeObjects(w);
    dxf.writeObjectsEnd(w);
    w.dxfEOF();
    return QByteArray::fromStdString(w.Text_);
}
