// Runs "stmtool path", "stmtool animate" and "stmtool render" into vector SVG and DXF, and reads what
// they write back with independent readers: the CSV by hand, the SVG with QXmlStreamReader, the DXF
// with dxflib's reader, the GIF with giflib's decoder.
#include <dl_creationadapter.h>
#include <dl_dxf.h>
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QProcess>
#include <QXmlStreamReader>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

#include "linkage/view/ShapeCanvas.h"
#include "linkage/view/ViewTransform.h"
#include "motion/Motion.h"
#include "render/LinkagePicture.h"
#include "render/QPainterCanvas.h"
#include "tests/linkage/FileTestSupport.h"
#include "tests/tools/RunStmtool.h"

namespace {
using Result = StmtoolResult;
QString q(const std::string& S) { return QString::fromStdString(S); }

// RFC 4180 records: fields split at commas outside quotes, "" inside quotes a quote; CRLF ends a record.
std::vector<std::vector<std::string>> parseCsv(const std::string& Text) {
    // Goes through the text once with two pieces of state: the field being gathered and whether it
    // is inside quotes. For example "a,b_x" in quotes is the one field a,b_x, since the comma is
    // then ordinary text, and """x_x" is the field "x_x with one quote at its front.
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string field;
    bool quoted = false;
    for (size_t i = 0; i < Text.size(); ++i) {
        const char c = Text[i];
        if (quoted) {
            // The doubled quote has to be looked for before the single one, or the first of the
            // pair would end the quoted part. The extra step of i passes over the second.
            if (c == '"' && i + 1 < Text.size() && Text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            row.push_back(field);
            // An end of record is CR and LF together. A CR or LF alone falls through to the last
            // branch and becomes part of the field, so a wrong line end shows up in the
            // comparison.
            field.clear();
        } else if (c == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n') {
            row.push_back(field);
            field.clear();
            rows.push_back(row);
            row.clear();
            ++i;
        } else {
            field += c;
        }
    }
    // Anything still gathered here was not closed by a CRLF.
    EXPECT_TRUE(row.empty() && field.empty()) << "the last record lacks its CRLF";
    return rows;
}

// Reads a long double, so that the figures can be compared with the core's own without first
// losing digits to a double. Characters left over after the number fail the test.
long double real(const std::string& S) {
    char* end = nullptr;
    const long double v = std::strtold(S.c_str(), &end);
    EXPECT_EQ(*end, '\0') << S;
    return v;
}

// A name that is not there fails the test and gives an empty object, whose "x" and "y" read as 0,
// so the caller goes on without a crash and its own comparisons add to the report.
QJsonObject jointOf(const QJsonObject& Json, const char* Name) {
    for (const QJsonValue& j : Json["joints"].toArray())
        if (j["name"].toString() == Name) return j.toObject();
    ADD_FAILURE() << "no joint " << Name;
    return {};
}
}  // namespace

TEST(StmtoolPath, RowsAreTheExactPositionsStepByStep) {
    FileScratch scratch;
    MakeDefaultLinkage()->SaveToFile(scratch.Path("d.stm"));
    const QString d = q(scratch.Path("d.stm"));
    // Extra goes to the tool; Direction and Joints tell the test how to replay the run and which
    // columns to expect.
    struct Case {
        QStringList Extra;
        int Direction;
        std::vector<std::string> Joints;
    };
    // The second case asks for "sw5" and expects "Sw5": case does not matter in finding a joint,
    // and the header uses the linkage's spelling. The columns keep the order asked for. Of the
    // speed -40 the sign counts, so the replay uses direction -1.
    const Case cases[] = {
        {{}, 1, {"Sw2"}},  // the traced joints by default
        {{"--joints", "sw5,Sw1,Sw3", "--speed", "-40"}, -1, {"Sw5", "Sw1", "Sw3"}},
        {{"--joints", "Sw3", "--on-bind", "stretch"}, 1, {"Sw3"}},
    };
    constexpr int kSteps = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Extra.join(' ').toStdString());
        const Result r = RunStmtool(QStringList{"path", d, "--steps", QString::number(kSteps)} + c.Extra);
        ASSERT_EQ(r.Status, 0) << r.Err;
        const auto rows = parseCsv(r.Out);
        // The header, the start and one row for each step.
        ASSERT_EQ(rows.size(), kSteps + 2u);
        std::vector<std::string> header{"step", "angle_deg"};
        for (const std::string& j : c.Joints) header.insert(header.end(), {j + "_x", j + "_y"});
        EXPECT_EQ(rows[0], header);

        // One linkage is stepped along with the rows, so the state at row k comes from k steps,
        // not from a new run each time.
        auto expected = MakeDefaultLinkage();
        for (int step = 0; step <= kSteps; ++step) {
            if (step > 0) StepMotion(*expected, c.Direction);
            const auto& row = rows[static_cast<size_t>(step) + 1];
            ASSERT_EQ(row.size(), header.size());
            EXPECT_EQ(row[0], std::to_string(step));
            // Compared exactly, so the conversion to degrees must be the same sum in the same
            // order as the tool's: multiplying and dividing the other way round could change the
            // last bit.
            EXPECT_EQ(real(row[1]), expected->Rods[0]->Angle * 180 / Pi) << row[1];
            for (size_t j = 0; j < c.Joints.size(); ++j) {
                const TConnection* joint = expected->FindConnection(c.Joints[j]);
                // Joint j has its x in column 2 + 2 * j and its y in the one after, in the order
                // of the header built above.
                EXPECT_EQ(real(row[2 + 2 * j]), joint->Position.X) << step << " " << row[2 + 2 * j];
                EXPECT_EQ(real(row[3 + 2 * j]), joint->Position.Y) << step << " " << row[3 + 2 * j];
            }
        }
    }
}

TEST(StmtoolPath, AgreesWithRunAtTheSameSteps) {
    FileScratch scratch;
    MakeDefaultLinkage()->SaveToFile(scratch.Path("d.stm"));
    const QString d = q(scratch.Path("d.stm"));
    const Result path = RunStmtool({"path", d, "--steps", "25", "--joints", "Sw2,Sw3", "-o", q(scratch.Path("p.csv"))});
    ASSERT_EQ(path.Status, 0) << path.Err;
    // With -o the table goes to the file and standard output stays empty.
    EXPECT_EQ(path.Out, "");
    const auto rows = parseCsv(FileText(scratch.Path("p.csv")));
    ASSERT_EQ(rows.size(), 27u);
    // The start, the first step, one in the middle and the last, each against a separate run of
    // that many steps.
    for (const int steps : {0, 1, 13, 25}) {
        SCOPED_TRACE(steps);
        const Result run = RunStmtool({"run", d, "--steps", QString::number(steps)});
        ASSERT_EQ(run.Status, 0) << run.Err;
        const auto& row = rows[static_cast<size_t>(steps) + 1];
        const QJsonObject json = run.Json();
        // The CSV has more digits than the JSON's double, so it is narrowed before the exact
        // comparison.
        EXPECT_EQ(static_cast<double>(real(row[2])), jointOf(json, "Sw2")["x"].toDouble());
        EXPECT_EQ(static_cast<double>(real(row[3])), jointOf(json, "Sw2")["y"].toDouble());
        EXPECT_EQ(static_cast<double>(real(row[4])), jointOf(json, "Sw3")["x"].toDouble());
        EXPECT_EQ(static_cast<double>(real(row[5])), jointOf(json, "Sw3")["y"].toDouble());
        // The CSV gives degrees and the JSON radians. The conversion back rounds, and the constant
        // has 15 digits, so this one comparison takes a tolerance.
        EXPECT_NEAR(static_cast<double>(real(row[1])) * 3.14159265358979 / 180,
                    json["rods"].toArray()[0].toObject()["angle"].toDouble(), 1e-12);
    }
}

TEST(StmtoolPath, MotionOptionRunsAsRunDoes) {
    // The wiper moved by the general motion lies off where the four-bar stages put it (they round the
    // rocker's remainder), so the rows show which motion ran.
    FileScratch scratch;
    MakeDefaultLinkage()->SaveToFile(scratch.Path("d.stm"));
    const QString d = q(scratch.Path("d.stm"));
    const Result run = RunStmtool({"run", d, "--steps", "10", "--motion", "general"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    const Result stages = RunStmtool({"path", d, "--steps", "10", "--joints", "Sw5"});
    ASSERT_EQ(stages.Status, 0) << stages.Err;
    const Result general = RunStmtool({"path", d, "--steps", "10", "--joints", "Sw5", "--motion", "general"});
    ASSERT_EQ(general.Status, 0) << general.Err;
    const auto rows = parseCsv(general.Out);
    // Twelve rows: the header, the start and ten steps, so rows[11] is the position after the
    // tenth, the one that run reports.
    ASSERT_EQ(rows.size(), 12u);
    EXPECT_EQ(static_cast<double>(real(rows[11][2])), jointOf(run.Json(), "Sw5")["x"].toDouble());
    EXPECT_EQ(static_cast<double>(real(rows[11][3])), jointOf(run.Json(), "Sw5")["y"].toDouble());
    // Shows that --motion had an effect: without it the same ten steps end elsewhere, so the two
    // comparisons above could not pass by accident.
    EXPECT_NE(parseCsv(stages.Out)[11], rows[11]);

    const Result bad = RunStmtool({"path", d, "--steps", "3", "--motion", "bent", "-o", q(scratch.Path("p.csv"))});
    EXPECT_EQ(bad.Status, 2);
    EXPECT_NE(bad.Err.find("--motion"), std::string::npos) << bad.Err;
    // The refused command left no p.csv behind; the earlier runs wrote to standard output.
    EXPECT_EQ(scratch.Names(), (std::vector<std::string>{"d.stm"}));
}

TEST(StmtoolPath, OutputIsReplacedAsALinkageFileIs) {
    FileScratch scratch;
    MakeDefaultLinkage()->SaveToFile(scratch.Path("d.stm"));
    const QString d = q(scratch.Path("d.stm"));
    const Result expected = RunStmtool({"path", d, "--steps", "3"});
    ASSERT_EQ(expected.Status, 0) << expected.Err;

    // A hard-linked target keeps its links.
    PutFile(scratch.Path("p.csv"), "old");
    // Two names for one file. Had the tool put a new file in its place by renaming, link.csv would
    // still hold "old".
    std::filesystem::create_hard_link(scratch.Path("p.csv"), scratch.Path("link.csv"));
    Result r = RunStmtool({"path", d, "--steps", "3", "-o", q(scratch.Path("p.csv"))});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(FileText(scratch.Path("link.csv")), expected.Out);
    // The contents could agree in two separate files; this asks whether both names still stand for
    // the same one.
    EXPECT_TRUE(std::filesystem::equivalent(scratch.Path("p.csv"), scratch.Path("link.csv")));
    // Leaves p.csv with a single name, so the next part tests the folder's permissions and not the
    // hard link again.
    std::filesystem::remove(scratch.Path("link.csv"));

    // A writable file in a folder that takes no new file is overwritten in place, by an ordinary user
    // (permissions do not hold back root, so as root stmtool runs as nobody).
    constexpr uid_t kNobody = 65534;
    // Root gives the folder and the file to the user the child will run as. The owner's bits then
    // decide, as they do when an ordinary user runs the test.
    if (geteuid() == 0) {
        ASSERT_EQ(::chown(scratch.Dir().c_str(), kNobody, kNobody), 0);
        ASSERT_EQ(::chown(scratch.Path("p.csv").c_str(), kNobody, kNobody), 0);
    }
    // Read and enter, but no write: no file can be created in the folder or renamed over another,
    // while p.csv itself stays writable.
    ASSERT_EQ(::chmod(scratch.Dir().c_str(), 0555), 0);
    // Nobody may be unable to reach the build tree (a clone in a private folder): the child runs a copy of
    // stmtool from a folder everyone can read.
    FileScratch tools;
    // The folder has to be open to others before the child, already running as another user, can
    // start the copy inside it.
    ASSERT_EQ(::chmod(tools.Dir().c_str(), 0755), 0);
    std::filesystem::copy_file(STMTOOL_PATH, tools.Path("stmtool"));
    QProcess p;
    if (geteuid() == 0)
        p.setChildProcessModifier([] {
            // Runs in the child before stmtool starts. The group goes first, because after setuid
            // the process may no longer change it. On failure _exit leaves at once, without the
            // parent's exit handlers, and 99 tells this apart from the tool's own statuses.
            if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(99);
        });
    p.start(q(tools.Path("stmtool")), {"path", d, "--steps", "3", "-o", q(scratch.Path("p.csv"))});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_EQ(FileText(scratch.Path("p.csv")), expected.Out);
    // The folder's listing shows that no helper file remains beside the two.
    EXPECT_EQ(scratch.Names(), (std::vector<std::string>{"d.stm", "p.csv"}));
    // Given back its write permission so that the scratch folder can be emptied and removed.
    ASSERT_EQ(::chmod(scratch.Dir().c_str(), 0755), 0);
}

TEST(StmtoolPath, NamesAreQuotedAndALinkageWithoutRodsHasNoAngle) {
    FileScratch scratch;
    TLinkage linkage;
    // The three names cover a comma, a quote, and a joint that gets no columns: c is added with 1
    // where the others have 2, so it is not among the joints written by default.
    linkage.AddConnection("a,b", {1, 2}, 2, clRed);
    linkage.AddConnection("\"x", {3.5L, -4}, 2, clRed);
    linkage.AddConnection("c", {0, 0}, 1, clRed);
    linkage.SaveToFile(scratch.Path("q.stm"));
    const Result r = RunStmtool({"path", q(scratch.Path("q.stm")), "--steps", "1"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    // The quote in the second name is doubled inside the quoted field. Without a rod there is no
    // crank angle, so that field is empty between its commas, and both rows are alike because
    // nothing moves. The joint "x comes before a,b, though it was added after it.
    EXPECT_EQ(r.Out,
              "step,angle_deg,\"\"\"x_x\",\"\"\"x_y\",\"a,b_x\",\"a,b_y\"\r\n"
              "0,,3.5,-4,1,2\r\n"
              "1,,3.5,-4,1,2\r\n");
}

// Numbers as show writes them: whole ones below 2^53 with all their digits, however round, the rest in
// their shortest form.
TEST(StmtoolPath, NumbersAreWrittenAsShowWritesThem) {
    FileScratch scratch;
    TLinkage linkage;
    // 1e15 lies below 2^53, about 9.007e15, and so has all its digits. 1e20 further down lies
    // above it and takes the short form with an exponent. Minus zero keeps its sign.
    linkage.AddConnection("A", {100000, 1e15L}, 2, clRed);
    linkage.AddConnection("B", {-3000000, 0.1L}, 2, clRed);
    linkage.AddConnection("C", {1e20L, -0.0L}, 2, clRed);
    linkage.SaveToFile(scratch.Path("n.stm"));
    const Result r = RunStmtool({"path", q(scratch.Path("n.stm")), "--steps", "0"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out,
              "step,angle_deg,A_x,A_y,B_x,B_y,C_x,C_y\r\n"
              "0,,100000,1000000000000000,-3000000,0.1,1e+20,-0\r\n");
    // The same numbers through show, which has to agree member by member.
    const Result show = RunStmtool({"show", q(scratch.Path("n.stm")), "--compact"});
    for (const char* member : {"\"x\":100000,", "\"y\":1000000000000000}", "\"x\":-3000000,", "\"x\":1e+20,"})
        EXPECT_NE(show.Out.find(member), std::string::npos) << member << " in " << show.Out;
}

TEST(StmtoolPath, ErrorsWriteNothing) {
    FileScratch scratch;
    MakeDefaultLinkage()->SaveToFile(scratch.Path("d.stm"));
    // The first 200 bytes of a good file: it exists and opens, but ends too early.
    PutFile(scratch.Path("cut.stm"), FileText(scratch.Path("d.stm")).substr(0, 200));
    // Stands at the output path before each command, so a command that emptied or replaced it
    // before finding its error would be caught.
    PutFile(scratch.Path("old.csv"), "old");
    const QString d = q(scratch.Path("d.stm")), out = q(scratch.Path("old.csv"));
    struct Case {
        QStringList Args;
        int Status;
        std::string Err;  // a part of stderr
    };
    // Status 2 is for a command line that cannot be carried out as written, an unknown joint
    // included; status 1 is for files that cannot be read or written.
    const Case cases[] = {
        {{"path", d, "--steps", "5", "--joints", "Sw2,Nope", "-o", out},
         2,
         "has no joint \"Nope\"; its joints are: Sw1, Sw2, Sw3, Sw4, Sw5\n"},
        {{"path", d, "--joints", "Sw2"}, 2, "path needs --steps N"},
        {{"path", d, "--steps", "5", "--on-bind", "bounce", "-o", out}, 2, "--on-bind must be"},
        {{"path", d, "--steps", "-1", "-o", out}, 2, "--steps"},
        {{"path", q(scratch.Path("cut.stm")), "--steps", "5", "-o", out},
         1,
         "stmtool: " + scratch.Path("cut.stm") + ": Stream read error\n"},
        {{"path", d, "--steps", "5", "-o", q(scratch.Path("no/such.csv"))},
         1,
         "stmtool: " + scratch.Path("no/such.csv")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Args.join(' ').toStdString());
        const Result r = RunStmtool(c.Args);
        EXPECT_EQ(r.Status, c.Status);
        EXPECT_NE(r.Err.find(c.Err), std::string::npos) << r.Err;
        EXPECT_EQ(r.Out, "");
        EXPECT_EQ(FileText(scratch.Path("old.csv")), "old");
        // The three files from above and nothing more, so no temporary file survives an error
        // either.
        EXPECT_EQ(scratch.Names(), (std::vector<std::string>{"cut.stm", "d.stm", "old.csv"}));
    }
}

namespace {
// The default linkage after Steps turns forwards.
std::unique_ptr<TLinkage> defaultAfter(int Steps) {
    auto linkage = MakeDefaultLinkage();
    for (int i = 0; i < Steps; ++i) StepMotion(*linkage, 1);
    return linkage;
}

// QColor::name() gives "#rrggbb" in small letters, the form in which the SVG attribute is
// compared.
QString hex(TColor C) { return ToQColor(C).name(); }
QString num(double V) { return QString::number(V, 'g', 12); }
}  // namespace

TEST(StmtoolRenderVector, SvgShapesAreTheDrawnShapesWhereThePixelsAre) {
    FileScratch scratch;
    MakeDefaultLinkage()->SaveToFile(scratch.Path("d.stm"));
    for (const int steps : {0, 120}) {
        SCOPED_TRACE(steps);
        const Result r = RunStmtool({"render", q(scratch.Path("d.stm")), "-o", q(scratch.Path("v.svg")), "--vector",
                                     "--steps", QString::number(steps), "--size", "400x380"});
        ASSERT_EQ(r.Status, 0) << r.Err;
        const auto linkage = defaultAfter(steps);
        // Collects the shapes instead of painting them, so the SVG can be compared with what the
        // drawing code asked for.
        TShapeCanvas canvas;
        const std::vector<TShape> shapes = LinkageShapes(*linkage, canvas, 400, 380);
        const QImage pixels = PaintedImage(*linkage, QSize(400, 380));

        QFile file(q(scratch.Path("v.svg")));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&file);
        // Counts the shapes met so far. The SVG must hold them in the order drawn, since later
        // shapes cover earlier ones.
        size_t at = 0;
        // Going on without skipping descends into the element just read, which is wanted for svg
        // alone. The others are skipped to their end, so that the next call finds their sibling.
        while (xml.readNextStartElement()) {
            const QXmlStreamAttributes a = xml.attributes();
            if (xml.name() == QLatin1String("svg")) {
                EXPECT_EQ(a.value("viewBox"), QLatin1String("0 0 400 380"));
                continue;  // into the document
            }
            // The title is a description and matches no shape, so it must not move the count on.
            if (xml.name() == QLatin1String("title")) {
                xml.skipCurrentElement();
                continue;
            }
            ASSERT_LT(at, shapes.size()) << xml.name().toString().toStdString();
            const TShape& s = shapes[at++];
            EXPECT_EQ(a.value("stroke"), hex(s.PenColor));
            // A pen of width 0 still draws a line one pixel wide, so the file has to say 1.
            EXPECT_EQ(a.value("stroke-width").toInt(), std::max(1, s.PenWidth));
            const int l = s.Points[0].X, t = s.Points[0].Y;
            switch (s.Kind) {
                case TShape::TKind::Polyline: {
                    EXPECT_EQ(xml.name(), QLatin1String(s.Closed() ? "polygon" : "polyline"));
                    QStringList points;
                    // A closed shape repeats its first point at the end; a polygon closes by
                    // itself, so that point is left out. Half a pixel is added because a line
                    // through pixel 100 runs through its centre, 100.5.
                    for (size_t i = 0; i < s.Points.size() - (s.Closed() ? 1 : 0); ++i)
                        points << num(s.Points[i].X + 0.5) + "," + num(s.Points[i].Y + 0.5);
                    EXPECT_EQ(a.value("points").toString(), points.join(' '));
                    EXPECT_EQ(a.value("fill"), QLatin1String("none"));
                    break;
                }
                case TShape::TKind::Rectangle: {
                    // The stroke's middle runs through the box's outermost pixels.
                    EXPECT_EQ(xml.name(), QLatin1String("rect"));
                    EXPECT_EQ(a.value("x").toDouble(), l + 0.5);
                    EXPECT_EQ(a.value("y").toDouble(), t + 0.5);
                    // The box's far edge lies one past its last pixel. A square from 95 to 105
                    // covers pixels 95 to 104, so the outline starts at 95.5 and is 105 - 95 - 1 =
                    // 9 wide, ending at 104.5.
                    EXPECT_EQ(a.value("width").toDouble(), s.Points[1].X - l - 1);
                    EXPECT_EQ(a.value("height").toDouble(), s.Points[1].Y - t - 1);
                    EXPECT_EQ(a.value("fill"), hex(s.BrushColor));
                    break;
                }
                case TShape::TKind::Ellipse: {
                    EXPECT_EQ(xml.name(), QLatin1String("circle"));
                    EXPECT_EQ(a.value("cx").toDouble(), (l + s.Points[1].X) / 2.0);
                    EXPECT_EQ(a.value("cy").toDouble(), (t + s.Points[1].Y) / 2.0);
                    // Half the box less half the line's width: a box from 96 to 104 gives the
                    // centre 100 and the radius 4 - 0.5 = 3.5.
                    EXPECT_EQ(a.value("r").toDouble(), (s.Points[1].X - l) / 2.0 - 0.5);
                    EXPECT_EQ(a.value("fill"), hex(s.BrushColor));
                    break;
                }
                case TShape::TKind::Text:
                    ADD_FAILURE() << "the default drawing has no texts";
                    break;
            }
            xml.skipCurrentElement();
        }
        EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
        // The check inside the loop catches an element too many; this one catches a shape that was
        // left out.
        EXPECT_EQ(at, shapes.size());

        // Where the pixel picture shows them: each joint's marker fill at its centre (the last marker drawn
        // there; without traces, nothing else covers it) and the view's frame on the outermost pixels.
        if (steps == 0) {
            for (const TShape& s : shapes) {
                // Lines have no fill to look at, and shapes that belong to no rod are not markers.
                if (s.Kind == TShape::TKind::Polyline || s.Rod < 0) continue;
                const int cx = (s.Points[0].X + s.Points[1].X) / 2, cy = (s.Points[0].Y + s.Points[1].Y) / 2;
                EXPECT_EQ(QColor(pixels.pixel(cx, cy)), ToQColor(s.BrushColor)) << s.Joint;
            }
        }
        // The frame is the first shape; its colour has to reach both the first and the last pixel
        // of the 400 x 380 picture.
        EXPECT_EQ(QColor(pixels.pixel(0, 0)), ToQColor(shapes[0].PenColor));
        EXPECT_EQ(QColor(pixels.pixel(399, 379)), ToQColor(shapes[0].PenColor));
    }
}

namespace {
// What dxflib's reader finds in a DXF file.
struct TDxfContent : DL_CreationAdapter {
    struct Polyline {
        std::string Layer;
        bool Closed;
        // The number of vertices that the polyline declares, kept apart from those that really
        // follow so that the test can compare the two.
        int Count;
        std::vector<std::pair<double, double>> Vertices;
    };
    struct Circle {
        std::string Layer;
        double X, Y, R;
    };
    std::map<std::string, int> LayerColor24;
    std::vector<std::string> Layers;
    std::vector<Polyline> Polylines;
    std::vector<Circle> Circles;
    // Stays -1 when the file names no unit, so a missing variable cannot pass for a real one.
    int Units = -1;
    void addLayer(const DL_LayerData& D) override {
        Layers.push_back(D.name);
        // The reader sets attributes before it makes each call, so colour and layer must be taken
        // here, during the callback, and not afterwards.
        LayerColor24[D.name] = attributes.getColor24();
    }
    void addPolyline(const DL_PolylineData& D) override {
        // Bit 1 of the flags marks a closed polyline. The list of vertices starts empty and is
        // filled by the calls that follow.
        Polylines.push_back({attributes.getLayer(), (D.flags & 1) != 0, static_cast<int>(D.number), {}});
    }
    // Vertices arrive after the polyline they belong to and before the next one, so the last
    // polyline is the one to add to.
    void addVertex(const DL_VertexData& D) override { Polylines.back().Vertices.emplace_back(D.x, D.y); }
    void addCircle(const DL_CircleData& D) override {
        Circles.push_back({attributes.getLayer(), D.cx, D.cy, D.radius});
    }
    void setVariableInt(const std::string& Name, int Value, int) override {
        // Called for each whole-number variable of the header; the others are passed over.
        if (Name == "$INSUNITS") Units = Value;
    }
    struct Text {
        std::string Layer, Value;
        double X, Y;
        // The horizontal justification as the file codes it: 0 is left, 1 is centred.
        int Across;
    };
    std::vector<Text> Texts;
    void addText(const DL_TextData& D) override {
        Texts.push_back({attributes.getLayer(), D.text, D.apx, D.apy, D.hJustification});
    }
};
}  // namespace

TEST(StmtoolRenderVector, DxfReadsBackWithALayerPerRodAndTracedJoint) {
    FileScratch scratch;
    MakeDefaultLinkage()->SaveToFile(scratch.Path("d.stm"));
    // No --vector here: the ending .dxf is enough to choose the format.
    const Result r = RunStmtool({"render", q(scratch.Path("d.stm")), "-o", q(scratch.Path("d.dxf")), "--steps", "150"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    std::istringstream in(FileText(scratch.Path("d.dxf")));
    TDxfContent dxf;
    DL_Dxf reader;
    // The reader works through the whole text and calls the adapter above for what it finds.
    ASSERT_TRUE(reader.in(in, &dxf));

    EXPECT_EQ(dxf.Units, 4);  // millimetres
    EXPECT_EQ(dxf.Layers, (std::vector<std::string>{"0", "R0", "R1", "R2", "Path Sw2"}));
    EXPECT_EQ(dxf.LayerColor24["R0"], 0xFF0000);  // red, as 0xRRGGBB
    EXPECT_EQ(dxf.LayerColor24["R1"], 0x0000FF);
    EXPECT_EQ(dxf.LayerColor24["R2"], 0x008000);

    const auto linkage = defaultAfter(150);
    // A DXF's y runs upwards and the picture's downwards, so y is taken from the picture's height,
    // 457, after moving to the pixel's centre: pixel (100, 349) becomes (100.5, 107.5).
    auto flipped = [](TPoint P) { return std::pair<double, double>(P.X + 0.5, 457 - (P.Y + 0.5)); };
    std::map<std::string, int> polylinesOn;
    for (const auto& p : dxf.Polylines) {
        ++polylinesOn[p.Layer];
        // The vertices that came must be as many as the polyline announced.
        EXPECT_EQ(p.Count, static_cast<int>(p.Vertices.size()));
    }
    // The frame; per rod its outline and its squares (Sw1 on R0, Sw4 on R2); Sw2's trace once.
    EXPECT_EQ(polylinesOn, (std::map<std::string, int>{{"0", 1}, {"R0", 2}, {"R1", 1}, {"R2", 2}, {"Path Sw2", 1}}));
    EXPECT_EQ(dxf.Polylines[0].Vertices,
              (std::vector<std::pair<double, double>>{{0.5, 456.5}, {456.5, 456.5}, {456.5, 0.5}, {0.5, 0.5}}));
    EXPECT_TRUE(dxf.Polylines[0].Closed);
    // Sw1's square: pixels 95..104 across and 345..354 down, 100.5 mm up at most.
    EXPECT_EQ(dxf.Polylines[2].Layer, "R0");
    // Index 2 because the frame and R0's outline come first. The heights follow from the flip: 457
    // - 345.5 = 111.5 and 457 - 354.5 = 102.5.
    EXPECT_EQ(dxf.Polylines[2].Vertices,
              (std::vector<std::pair<double, double>>{{95.5, 111.5}, {104.5, 111.5}, {104.5, 102.5}, {95.5, 102.5}}));
    // The trace: an open polyline through the recorded pixels, repeats left out.
    const auto& trace =
        *std::find_if(dxf.Polylines.begin(), dxf.Polylines.end(), [](const auto& p) { return p.Layer == "Path Sw2"; });
    EXPECT_FALSE(trace.Closed);
    std::vector<std::pair<double, double>> expected;
    // Leaves out a point equal to the one just before it, and no others: where the path crosses
    // itself later, the point is kept.
    for (const TPoint& p : linkage->FindConnection("Sw2")->Trace)
        if (expected.empty() || expected.back() != flipped(p)) expected.push_back(flipped(p));
    EXPECT_EQ(trace.Vertices, expected);

    // Discs: Sw2 on R0 and R1, Sw3 on R1 and R2, Sw5 on R2, at the joints' pixels, radius 3.5.
    ASSERT_EQ(dxf.Circles.size(), 5u);
    const char* names[] = {"Sw2", "Sw2", "Sw3", "Sw3", "Sw5"};
    const char* layers[] = {"R0", "R1", "R1", "R2", "R2"};
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(names[i]);
        // The discs sit on the joint rounded to a pixel, not on its exact place, because the
        // drawing itself is made in whole pixels.
        const TPoint p = RoundPoint(linkage->FindConnection(names[i])->Position);
        EXPECT_EQ(dxf.Circles[i].Layer, layers[i]);
        // No half pixel here, unlike the lines: a disc's box reaches equally far on both sides of
        // the joint's pixel coordinate, so its centre is that whole number.
        EXPECT_EQ(dxf.Circles[i].X, p.X);
        EXPECT_EQ(dxf.Circles[i].Y, 457 - p.Y);
        EXPECT_EQ(dxf.Circles[i].R, 3.5);
    }
}

namespace {
// The frames of a GIF as they show, each drawn over the previous one (its rectangle; transparent pixels
// keep what was there).
struct TGifFrames {
    std::vector<QImage> Frames;
    // In hundredths of a second, the unit of the GIF format: 4 is 25 frames a second.
    std::vector<int> Delays;
    bool Loops = false;
};

// Gives whole pictures although the file may store just the part that changed in each frame. On an
// unreadable file it fails the test and returns no frames, so callers assert the number of frames
// before they index.
TGifFrames decodeGif(const std::string& Path) {
    TGifFrames out;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(Path.c_str(), &error);
    if (!gif) {
        ADD_FAILURE() << GifErrorString(error);
        return out;
    }
    // Reads all the frames into memory at once; on failure the file is still closed before
    // leaving.
    if (DGifSlurp(gif) != GIF_OK) {
        ADD_FAILURE() << GifErrorString(gif->Error);
        DGifCloseFile(gif, &error);
        return out;
    }
    // One canvas for all frames: each is painted over what the previous ones left.
    QImage canvas(gif->SWidth, gif->SHeight, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    for (int k = 0; k < gif->ImageCount; ++k) {
        const SavedImage& image = gif->SavedImages[k];
        GraphicsControlBlock gcb{};
        DGifSavedExtensionToGCB(gif, k, &gcb);
        // The composition below relies on this: a frame that asked to be cleared or undone after
        // showing would need another treatment.
        EXPECT_EQ(gcb.DisposalMode, DISPOSE_DO_NOT);
        out.Delays.push_back(gcb.DelayTime);
        // A frame's own colour table takes precedence over the one shared by the file.
        const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
        const GifImageDesc& d = image.ImageDesc;
        for (int y = 0; y < d.Height; ++y)
            for (int x = 0; x < d.Width; ++x) {
                // The pixels are stored row by row within the frame's rectangle, hence Width and
                // not the canvas's width; Left and Top place them on the canvas.
                const int i = image.RasterBits[y * d.Width + x];
                if (i == gcb.TransparentColor) continue;
                const GifColorType c = map->Colors[i];
                canvas.setPixel(d.Left + x, d.Top + y, qRgb(c.Red, c.Green, c.Blue));
            }
        // A copy, because the canvas is painted on for the next frame.
        out.Frames.push_back(canvas.copy());
        for (int e = 0; e < image.ExtensionBlockCount; ++e) {
            const ExtensionBlock& b = image.ExtensionBlocks[e];
            // The block that asks for repetition is recognised by its 11-byte name, and its data
            // is in the block after it, so there must be one.
            if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 &&
                std::memcmp(b.Bytes, "NETSCAPE2.0", 11) == 0 && e + 1 < image.ExtensionBlockCount) {
                const ExtensionBlock& loop = image.ExtensionBlocks[e + 1];
                // A 1 followed by a 16-bit count, low byte first; the count 0 means repeat without
                // end.
                out.Loops = loop.ByteCount == 3 && loop.Bytes[0] == 1 && loop.Bytes[1] == 0 && loop.Bytes[2] == 0;
            }
        }
    }
    DGifCloseFile(gif, &error);
    return out;
}
}  // namespace

// The drawings that explain the linkage, as --draw asks: texts in the SVG and on the DXF's layer "Notes",
// marks in the pixels; a word --draw does not know is a usage error.
TEST(StmtoolRenderVector, DrawingsAreTextsAndMarksOnTheirLayer) {
    FileScratch scratch;
    MakeDefaultLinkage()->SaveToFile(scratch.Path("d.stm"));
    const QString in = q(scratch.Path("d.stm"));
    Result r = RunStmtool({"render", in, "-o", q(scratch.Path("d.svg")), "--vector", "--draw", "labels,dimensions"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    QFile svg(q(scratch.Path("d.svg")));
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&svg);
    QStringList texts;
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("text")) {
            // The text's y is then its middle line, so it sits centred at its place whatever the
            // font's height.
            EXPECT_EQ(xml.attributes().value("dominant-baseline"), QLatin1String("central"));
            texts << xml.readElementText();
        }
    // Each rod's name with its dimension, then the joints. R2 is followed at once by Sw1: it has
    // no dimension of its own.
    EXPECT_EQ(texts, (QStringList{"R0", "35", "R1", "150.748", "R2", "Sw1", "Sw2", "Sw3", "Sw4", "Sw5"}));

    r = RunStmtool({"render", in, "-o", q(scratch.Path("d.dxf")), "--draw", "labels", "--digits", "9"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    std::istringstream dxfText(FileText(scratch.Path("d.dxf")));
    TDxfContent dxf;
    DL_Dxf reader;
    ASSERT_TRUE(reader.in(dxfText, &dxf));
    // The layer "Notes" comes after the rods'. There is no "Path Sw2" here, because without steps
    // nothing has been traced.
    EXPECT_EQ(dxf.Layers, (std::vector<std::string>{"0", "R0", "R1", "R2", "Notes"}));
    // Three rod names and five joint names, so index 3 is the first joint, Sw1.
    ASSERT_EQ(dxf.Texts.size(), 8u);
    EXPECT_EQ(dxf.Texts[3].Value, "Sw1");
    EXPECT_EQ(dxf.Texts[3].Layer, "Notes");
    EXPECT_EQ(dxf.Texts[3].Across, 0);  // left
    // Sw1 is at (100, 350) and its name 8.5 to the right and 8.5 above: x is 108.5, and y is 341.5
    // in the picture, turned over to 457 - 341.5 = 115.5.
    EXPECT_EQ(dxf.Texts[3].X, 108.5);
    EXPECT_EQ(dxf.Texts[3].Y, 457 - 341.5);
    EXPECT_EQ(dxf.Texts[0].Across, 1);  // a rod's name centred

    // The ground under Sw1 (100, 350), in black, where the plain picture is white.
    r = RunStmtool({"render", in, "-o", q(scratch.Path("g.png")), "--draw", "ground"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    // Nine pixels below the joint, clear of its square, which ends at 354. The same pixel in the
    // plain picture is checked next, so the black must come from the ground.
    EXPECT_EQ(QImage(q(scratch.Path("g.png"))).pixel(100, 359), 0xFF000000u);
    ASSERT_EQ(RunStmtool({"render", in, "-o", q(scratch.Path("p.png"))}).Status, 0);
    EXPECT_EQ(QImage(q(scratch.Path("p.png"))).pixel(100, 359), 0xFFFFFFFFu);

    // The first word is a good one, so this shows that each word of the list is checked and that
    // the message names the bad one.
    const Result bad = RunStmtool({"render", in, "-o", q(scratch.Path("b.png")), "--draw", "labels,names"});
    EXPECT_EQ(bad.Status, 2);
    EXPECT_NE(bad.Err.find("--draw takes labels, dimensions, sliders, ground and arrows, not \"names\""),
              std::string::npos)
        << bad.Err;
    EXPECT_EQ(RunStmtool({"render", in, "-o", q(scratch.Path("b.png")), "--digits", "2"}).Status, 2);
}

TEST(StmtoolAnimate, FrameKIsTheRenderAfterKTimesKSteps) {
    FileScratch scratch;
    MakeDefaultLinkage()->SaveToFile(scratch.Path("d.stm"));
    const QString d = q(scratch.Path("d.stm"));
    struct Case {
        // These options change the picture or the motion and must be given to render too, or its
        // picture would not be the frame's.
        QStringList Extra;    // to animate and render alike
        QStringList Animate;  // to animate only
        int Steps, Every, Delay;
        QSize Size;
    };
    // The delay follows from --fps: 10 frames a second are 10 hundredths each, and the default of
    // 4 is 25 a second. The size is multiplied by --scale, so 200x150 at 2 gives 400 x 300.
    const Case cases[] = {
        {{}, {}, 5, 1, 4, {457, 457}},
        {{"--size", "200x150", "--speed", "-40", "--scale", "2"}, {"--fps", "10"}, 30, 7, 10, {400, 300}},
        {{"--motion", "general", "--speed", "100"}, {}, 90, 30, 4, {457, 457}},
        {{"--zoom", "1.5", "--center", "180,280"}, {}, 20, 10, 4, {457, 457}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.Extra + c.Animate).join(' ').toStdString());
        const Result r = RunStmtool(QStringList{"animate", d, "-o", q(scratch.Path("a.gif")), "--steps",
                                                QString::number(c.Steps), "--every", QString::number(c.Every)} +
                                    c.Extra + c.Animate);
        ASSERT_EQ(r.Status, 0) << r.Err;
        EXPECT_EQ(r.Err, "");  // no progress line off a terminal
        const TGifFrames gif = decodeGif(scratch.Path("a.gif"));
        // Rounded up: 30 steps with every 7th shown give (30 + 6) / 7 = 5 frames, after 0, 7, 14,
        // 21 and 28 steps. The first is the start position, and the state after the last step has
        // no frame when Steps is a multiple of Every: 20 by 10 shows 0 and 10.
        const int frames = (c.Steps + c.Every - 1) / c.Every;
        ASSERT_EQ(static_cast<int>(gif.Frames.size()), frames);
        EXPECT_TRUE(gif.Loops);
        for (int k = 0; k < frames; ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(gif.Delays[static_cast<size_t>(k)], c.Delay);
            // A separate render from the start for each frame, so an error that built up from
            // frame to frame in the animation would show.
            const Result png = RunStmtool(
                QStringList{"render", d, "-o", q(scratch.Path("f.png")), "--steps", QString::number(k * c.Every)} +
                c.Extra);
            ASSERT_EQ(png.Status, 0) << png.Err;
            // Brought to the format of decodeGif's canvas, so that the comparison is between
            // colours and not between ways of storing them.
            const QImage expected = QImage(q(scratch.Path("f.png"))).convertToFormat(QImage::Format_RGB32);
            ASSERT_EQ(gif.Frames[static_cast<size_t>(k)].size(), c.Size);
            // Every pixel has to agree, which holds because the palette keeps each colour exactly
            // and none is replaced by a near one.
            EXPECT_TRUE(gif.Frames[static_cast<size_t>(k)] == expected);
        }
    }
}

TEST(StmtoolAnimate, RefusesMoreThan255ColoursAndBadCommandLines) {
    FileScratch scratch;
    // White, black and one rod colour each: 255 colours fit, 256 do not.
    for (const int rods : {253, 254}) {
        TLinkage linkage;
        // The multiples of 0x010203 all differ, and none is black or white: the largest, 254
        // times, is 0xFFFEFA. Each rod stands one further to the right than the last, so each
        // one's colour is seen.
        for (int i = 0; i < rods; ++i)
            linkage.AddRod("R", {10.0L + i, 10}, {10.0L + i, 100}, {}, static_cast<TColor>(0x010203 * (i + 1)), 2);
        linkage.SaveToFile(scratch.Path("many" + std::to_string(rods) + ".stm"));
    }
    Result r = RunStmtool({"animate", q(scratch.Path("many253.stm")), "-o", q(scratch.Path("ok.gif")), "--steps", "1"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    ASSERT_EQ(decodeGif(scratch.Path("ok.gif")).Frames.size(), 1u);
    // Removed so that the listing checked after each failing command holds just the linkage files.
    std::filesystem::remove(scratch.Path("ok.gif"));

    MakeDefaultLinkage()->SaveToFile(scratch.Path("d.stm"));
    const QString d = q(scratch.Path("d.stm")), out = q(scratch.Path("a.gif"));
    struct Case {
        QStringList Args;
        int Status;
        std::string Err;
    };
    // The first and the last case fail in the work itself, on the colours and on a folder that is
    // not there, with status 1; the others are refused for their command line, with status 2.
    const Case cases[] = {
        {{"animate", q(scratch.Path("many254.stm")), "-o", out, "--steps", "1"},
         1,
         "draws in 256 colours; a GIF holds at most 255"},
        {{"animate", d, "--steps", "3"}, 2, "animate needs -o OUT.gif"},
        {{"animate", d, "-o", q(scratch.Path("a.png")), "--steps", "3"}, 2, ".gif"},
        {{"animate", d, "-o", out}, 2, "--steps"},
        {{"animate", d, "-o", out, "--steps", "0"}, 2, "--steps"},
        {{"animate", d, "-o", out, "--steps", "3", "--every", "0"}, 2, "--every"},
        {{"animate", d, "-o", out, "--steps", "3", "--fps", "101"}, 2, "--fps"},
        {{"animate", d, "-o", out, "--steps", "3", "--scale", "0.1"}, 2, "--scale"},
        {{"animate", d, "-o", out, "--steps", "3", "--on-bind", "wait"}, 2, "--on-bind"},
        {{"animate", d, "-o", out, "--steps", "3", "--motion", "bent"}, 2, "--motion"},
        {{"animate", d, "-o", out, "--steps", "3", "--size", "0x5"}, 2, "--size"},
        {{"animate", d, "-o", q(scratch.Path("no/a.gif")), "--steps", "3"}, 1, scratch.Path("no/a.gif") + ": "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Args.join(' ').toStdString());
        r = RunStmtool(c.Args);
        EXPECT_EQ(r.Status, c.Status);
        EXPECT_NE(r.Err.find(c.Err), std::string::npos) << r.Err;
        // No a.gif after any of them, not even after the colour error, which is found from what is
        // drawn.
        EXPECT_EQ(scratch.Names(), (std::vector<std::string>{"d.stm", "many253.stm", "many254.stm"}));
    }
}

TEST(StmtoolAnimate, FittedFramesShowWhatEveryFrameDraws) {
    // Nothing traced: the joints' places in the other frames are in no frame's drawing. Fitted, every frame
    // shows all that any of them draws.
    FileScratch scratch;
    auto lk = MakeDefaultLinkage();
    // A joint that is not traced leaves no path in the drawing, so a frame does not show where the
    // joint was before.
    lk->FindConnection("Sw2")->Kind = JointKind::Moving;
    lk->SaveToFile(scratch.Path("d.stm"));
    // Three frames, after 0, 50 and 100 steps; the state after 150 has none and must not count
    // towards the fit.
    const Result r = RunStmtool({"animate", q(scratch.Path("d.stm")), "-o", q(scratch.Path("a.gif")), "--steps", "150",
                                 "--every", "50", "--fit"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    const TGifFrames gif = decodeGif(scratch.Path("a.gif"));
    ASSERT_EQ(gif.Frames.size(), 3u);
    // Grows to hold the drawing of each frame. The view can be computed once all three are in, so
    // the motion is gone through twice: here with replay, and below with lk.
    TModelBox box;
    auto replay = MakeDefaultLinkage();
    replay->FindConnection("Sw2")->Kind = JointKind::Moving;
    // Steps before each frame but the first, so replay ends at the last frame, after 100 steps, as
    // the check below needs.
    for (int k = 0; k < 3; ++k) {
        if (k > 0)
            for (int i = 0; i < 50; ++i) StepMotion(*replay, 1);
        box.Add(DrawnBox(*replay));
    }
    const TViewTransform fit = FitTransform(box, 457, 457);
    // The last frame's drawing alone would fit tighter: the fit is of all of them.
    EXPECT_FALSE(fit == FitTransform(DrawnBox(*replay), 457, 457));
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        // lk has been saved but not moved, so it still stands at the start and can go through the
        // same positions again, now drawn with the common view.
        if (k > 0)
            for (int i = 0; i < 50; ++i) StepMotion(*lk, 1);
        // Compared with the picture drawn here from the computed view, not with a render --fit,
        // which would know of one position alone.
        EXPECT_TRUE(gif.Frames[static_cast<size_t>(k)] == LinkagePictureImage(*lk, {.View = {fit, false, 457, 457}}));
    }
}
