// Runs the stmtool binary and checks its files, its JSON, its messages and its exit statuses.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <cmath>

#include "motion/Motion.h"
#include "tests/linkage/FileBytes.h"
#include "tests/linkage/FileTestSupport.h"
#include "tests/tools/RunStmtool.h"

namespace {
using Result = StmtoolResult;

Result stmtool(const QStringList& Arguments) { return RunStmtool(Arguments); }

QString q(const std::string& S) { return QString::fromStdString(S); }

// A missing name records a failure but does not stop the test. The empty object returned then
// makes later reads fall back to defaults such as 0 or an empty array.
QJsonObject joint(const QJsonObject& Json, const QString& Name) {
    for (const QJsonValue& j : Json["joints"].toArray())
        if (j["name"].toString() == Name) return j.toObject();
    ADD_FAILURE() << "no joint " << Name.toStdString();
    return {};
}
}  // namespace

TEST(Stmtool, DefaultWritesTheFileTheWindowSaves) {
    FileScratch scratch;
    const Result r = stmtool({"default", q(scratch.Path("d.stm"))});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out, "");
    // The expected bytes come from saving the same default linkage in this process, so the test
    // needs no stored sample file.
    MakeDefaultLinkage()->SaveToFile(scratch.Path("expected.stm"));
    EXPECT_EQ(FileText(scratch.Path("d.stm")), FileText(scratch.Path("expected.stm")));
}

TEST(Stmtool, ShowPrintsEveryField) {
    FileScratch scratch;
    MakeDefaultLinkage()->SaveToFile(scratch.Path("d.stm"));
    const Result r = stmtool({"show", q(scratch.Path("d.stm"))});
    ASSERT_EQ(r.Status, 0) << r.Err;
    const QJsonObject json = r.Json();
    const QJsonArray joints = json["joints"].toArray();
    ASSERT_EQ(joints.size(), 5);
    QStringList names;
    for (const QJsonValue& j : joints) names << j["name"].toString();
    EXPECT_EQ(names.join(','), "Sw1,Sw2,Sw3,Sw4,Sw5");
    const QJsonObject sw2 = joint(json, "Sw2");
    EXPECT_EQ(sw2["x"].toDouble(), 100);
    EXPECT_EQ(sw2["y"].toDouble(), 315);
    EXPECT_EQ(sw2["kind"].toInt(), 2);
    EXPECT_EQ(sw2["color"].toInt(), static_cast<int>(clLime));
    EXPECT_TRUE(sw2["trace"].toArray().isEmpty());
    // The fallback of true makes a missing or non-boolean field fail here; a plain toBool() would
    // turn it into false and pass.
    EXPECT_FALSE(sw2["traceClosed"].toBool(true));

    const QJsonObject r0 = json["rods"].toArray()[0].toObject();
    EXPECT_EQ(r0["name"].toString(), "R0");
    EXPECT_EQ(r0["p1"].toArray(), (QJsonArray{100, 350}));
    EXPECT_EQ(r0["p2"].toArray(), (QJsonArray{100, 315}));
    // The rod goes from (100, 350) to (100, 315), so it points along negative y: the angle is -Pi
    // / 2 and the length 350 - 315 = 35. The cast narrows the expected value to the double that
    // JSON gives back.
    EXPECT_EQ(r0["angle"].toDouble(), static_cast<double>(-Pi / 2));
    EXPECT_EQ(r0["length"].toDouble(), 35);
    EXPECT_EQ(r0["color"].toInt(), static_cast<int>(clRed));
    EXPECT_EQ(r0["connections"].toArray(), (QJsonArray{"Sw1", "Sw2"}));
    EXPECT_EQ(r0["drive"].toObject(), (QJsonObject{{"kind", 1}, {"step", 1}, {"magnitude", 1}}));
    EXPECT_EQ(r0["width"].toInt(), 8);
    // The order of the names matters here, not just the set: Sw4 comes first although Sw3 precedes
    // it in the joint list.
    EXPECT_EQ(json["rods"].toArray().at(2).toObject()["connections"].toArray(), (QJsonArray{"Sw4", "Sw3", "Sw5"}));
    EXPECT_EQ(json["messages"].toArray(), QJsonArray{});
}

TEST(Stmtool, ShowWritesRealsShortestAndNamesAsLatin1) {
    FileScratch scratch;
    // In the file each accented letter is the single byte E9, which is not valid UTF-8 by itself,
    // so show has to convert the name before it can write JSON.
    ASSERT_TRUE(FileBytes().Header().Int(1).Joint("\xE9t\xE9", 0.1L, 1.0L / 3).Int(0).WriteTo(scratch.Path("l.stm")));
    const Result r = stmtool({"show", q(scratch.Path("l.stm"))});
    ASSERT_EQ(r.Status, 0) << r.Err;
    // This searches the raw text because parsing would hide the spelling: a longer run of digits
    // can give the same double. The comma in the pattern rules out further digits after 0.1.
    EXPECT_NE(r.Out.find("\"x\": 0.1,"), std::string::npos) << r.Out;
    const QJsonObject j = r.Json()["joints"].toArray()[0].toObject();
    EXPECT_EQ(j["name"].toString(), QString::fromUtf8("\u00e9t\u00e9"));
    EXPECT_EQ(j["y"].toDouble(), static_cast<double>(1.0L / 3));
}

TEST(Stmtool, RunStepsTheMotion) {
    FileScratch scratch;
    MakeDefaultLinkage()->SaveToFile(scratch.Path("d.stm"));
    struct Case {
        const char* Speed;
        int Steps;
        double Sw2X, Sw2Y, Sw5X, Sw5Y;
    };
    // Sw2 circles (100, 350) at radius 35, one degree a step. One step back gives x = 100 - 35 sin
    // 1° = 99.389, two steps forwards give 100 + 35 sin 2° = 101.221, and 90 steps reach (135,
    // 350). The last row shows that speed 0 still moves forwards.
    const Case cases[] = {
        {nullptr, 90, 135, 350, 341.304, 230.989},  // speed 80 by default: forwards
        {"-80", 1, 99.389, 315.005, 248.167, 200.011},
        {"0", 2, 101.221, 315.021, 253.663, 200.045},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Steps);
        QStringList args{"run", q(scratch.Path("d.stm")), "--steps", QString::number(c.Steps)};
        // A null Speed leaves the option out altogether, which is how the first row exercises the
        // default.
        if (c.Speed) args << "--speed" << c.Speed;
        const Result r = stmtool(args);
        ASSERT_EQ(r.Status, 0) << r.Err;
        const QJsonObject json = r.Json();
        // The table holds three decimals, so the tolerance is half a unit of the last one.
        EXPECT_NEAR(joint(json, "Sw2")["x"].toDouble(), c.Sw2X, 5e-4);
        EXPECT_NEAR(joint(json, "Sw2")["y"].toDouble(), c.Sw2Y, 5e-4);
        EXPECT_NEAR(joint(json, "Sw5")["x"].toDouble(), c.Sw5X, 5e-4);
        EXPECT_NEAR(joint(json, "Sw5")["y"].toDouble(), c.Sw5Y, 5e-4);
        // Within the first turn a trace gains one point a step.
        EXPECT_EQ(joint(json, "Sw2")["trace"].toArray().size(), c.Steps);
    }
}

TEST(Stmtool, RunClosesTheTraceAndSavesTheFinalState) {
    FileScratch scratch;
    MakeDefaultLinkage()->SaveToFile(scratch.Path("d.stm"));
    const Result r = stmtool({"run", q(scratch.Path("d.stm")), "--steps", "362", "-o", q(scratch.Path("out.stm"))});
    ASSERT_EQ(r.Status, 0) << r.Err;
    const QJsonObject sw2 = joint(r.Json(), "Sw2");
    EXPECT_TRUE(sw2["traceClosed"].toBool());
    // At a degree a step, step 361 brings Sw2 back to where step 1 left it. The trace therefore
    // holds 361 points after 362 steps, and the last step adds none.
    EXPECT_EQ(sw2["trace"].toArray().size(), 361);
    // After one step Sw2 stands near (100.611, 315.005); the trace holds it as whole numbers,
    // (101, 315).
    EXPECT_EQ(sw2["trace"].toArray()[0].toArray(), (QJsonArray{101, 315}));

    TLinkage saved;
    ASSERT_TRUE(saved.LoadFromFile(scratch.Path("out.stm")));
    auto expected = MakeDefaultLinkage();
    // The same 362 steps are made in this process, forwards as the command goes by default, to get
    // a state to compare the saved file with.
    for (int i = 0; i < 362; ++i) StepMotion(*expected, 1);
    // Stepping leaves traces on these joints. They are cleared because the file is expected to
    // load back without them.
    for (auto& j : std::vector<TConnection*>{expected->FindConnection("Sw2"), expected->FindConnection("Sw3"),
                                             expected->FindConnection("Sw5")})
        j->ClearTrace();
    EXPECT_EQ(FileSnapshot(saved), FileSnapshot(*expected));
}

TEST(Stmtool, RunReportsTheStepsMessagesAndStandsStillWithoutDrive) {
    FileScratch scratch;
    // A rocker with two names raises "???" each step; a crank whose drive kind is 2 keeps everything still.
    auto linkage = MakeDefaultLinkage();
    // Rod 2 connects Sw4, Sw3 and Sw5; dropping the last leaves the two names that cause the
    // message.
    linkage->Rods[2]->Connections.pop_back();
    linkage->SaveToFile(scratch.Path("rocker.stm"));
    // A fresh linkage keeps the shortened rod out of the second file, so that file differs from
    // the default by its drive kind alone.
    linkage = MakeDefaultLinkage();
    linkage->Rods[0]->Force->Kind = 2;
    linkage->SaveToFile(scratch.Path("still.stm"));

    Result r = stmtool({"run", q(scratch.Path("rocker.stm")), "--steps", "3"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    // Three steps must give three entries: repeated messages are kept, not merged into one.
    EXPECT_EQ(r.Json()["messages"].toArray(), (QJsonArray{"???", "???", "???"}));

    r = stmtool({"run", q(scratch.Path("still.stm")), "--steps", "50"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    // A crank turning a degree a step would have brought y to about 327.5 after 50 steps, so 315
    // shows that it did not move.
    EXPECT_EQ(joint(r.Json(), "Sw2")["y"].toDouble(), 315);
    EXPECT_EQ(r.Json()["messages"].toArray(), QJsonArray{});
}

TEST(Stmtool, FailuresSayWhyAndTouchNoFile) {
    FileScratch scratch;
    MakeDefaultLinkage()->SaveToFile(scratch.Path("d.stm"));
    const std::string full = FileText(scratch.Path("d.stm"));
    // The header survives the cut, so loading gets past it and then runs out of bytes. This relies
    // on the default file being longer than 300 bytes.
    PutFile(scratch.Path("cut.stm"), full.substr(0, 300));
    // The rest of this file is a plain empty linkage, which leaves the header as the reason for
    // the refusal.
    ASSERT_TRUE(FileBytes().Header("v1").Int(0).Int(0).WriteTo(scratch.Path("v1.stm")));
    // This is the output named by runs whose input cannot be loaded; its text must survive them.
    PutFile(scratch.Path("keep.stm"), "keep");

    struct Case {
        QStringList Args;
        std::string Err;
    };
    const std::string missing = scratch.Path("missing.stm");
    // The directory "none" is never made, so creating a file inside it fails even though the
    // scratch directory itself is writable.
    const std::string cut = scratch.Path("cut.stm"), v1 = scratch.Path("v1.stm"), none = scratch.Path("none/out.stm");
    // File errors name the file first, as the command line gave it; the message itself is the window's.
    const Case cases[] = {
        {{"show", q(missing)},
         "stmtool: " + missing + ": Cannot open file \"" + missing + "\". No such file or directory\n"},
        {{"show", q(cut)}, "stmtool: " + cut + ": Stream read error\n"},
        {{"show", q(v1)}, "stmtool: \"" + v1 + "\" is not a linkage definition file\n"},
        {{"run", q(v1), "--steps", "1", "-o", q(scratch.Path("keep.stm"))},
         "stmtool: \"" + v1 + "\" is not a linkage definition file\n"},
        {{"run", q(cut), "--steps", "1", "-o", q(scratch.Path("keep.stm"))},
         "stmtool: " + cut + ": Stream read error\n"},
        {{"run", q(scratch.Path("d.stm")), "--steps", "1", "-o", q(none)},
         "stmtool: " + none + ": Cannot create file \"" + none + "\". No such file or directory\n"},
        {{"default", q(none)},
         "stmtool: " + none + ": Cannot create file \"" + none + "\". No such file or directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Args.join(' ').toStdString());
        const Result r = stmtool(c.Args);
        // Status 1 means the work failed; a wrong command line gives 2, as the usage test below
        // checks.
        EXPECT_EQ(r.Status, 1);
        EXPECT_EQ(r.Err, c.Err);
        // Nothing may reach standard output either, even where the run itself worked and just its
        // -o file could not be created.
        EXPECT_EQ(r.Out, "");
    }
    EXPECT_EQ(FileText(scratch.Path("keep.stm")), "keep");
    // The whole directory is listed, so a partial output or a leftover temporary file would show
    // up here as an extra name.
    EXPECT_EQ(scratch.Names(), (std::vector<std::string>{"cut.stm", "d.stm", "keep.stm", "v1.stm"}));
}

TEST(Stmtool, EveryWriterFeedsAPipeAndLeavesADeviceInItsPlace) {
    FileScratch scratch;
    MakeDefaultLinkage()->SaveToFile(scratch.Path("d.stm"));
    const QString d = q(scratch.Path("d.stm"));
    const Result shown = stmtool({"show", d});
    ASSERT_EQ(shown.Status, 0);
    // The pack case needs JSON as its input, and what show printed serves for that.
    PutFile(scratch.Path("d.json"), shown.Out);
    // Ordinary outputs go into this subdirectory, which leaves the same names free in the scratch
    // directory for the pipes and devices.
    std::filesystem::create_directory(scratch.Path("files"));

    struct Case {
        const char* Out;   // the output's name
        QStringList Args;  // OUT stands for it
    };
    // The link check after the loop picks the path case by its index, 6, so a new case belongs
    // after it.
    const Case cases[] = {
        {"default.stm", {"default", "OUT"}},
        {"run.stm", {"run", d, "--steps", "3", "-o", "OUT"}},
        {"pack.stm", {"pack", q(scratch.Path("d.json")), "-o", "OUT"}},
        {"render.png", {"render", d, "--steps", "20", "-o", "OUT"}},
        {"render.dxf", {"render", d, "-o", "OUT"}},
        {"animate.gif", {"animate", d, "--steps", "4", "-o", "OUT"}},
        {"path.csv", {"path", d, "--steps", "5", "-o", "OUT"}},
    };
    auto run = [&](const Case& C, const std::string& Out) {
        QStringList args = C.Args;
        // The anchors restrict the replacement to an argument that is exactly OUT, so a path
        // containing those letters stays as it is.
        args.replaceInStrings(QRegularExpression("^OUT$"), q(Out));
        return stmtool(args);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Out);
        const std::string file = scratch.Path(std::string("files/") + c.Out);
        ASSERT_EQ(run(c, file).Status, 0);
        // The bytes written to an ordinary file are the reference for the pipe. They must not be
        // empty, or the comparison would prove nothing.
        const std::string expected = FileText(file);
        ASSERT_FALSE(expected.empty());

        const std::string fifo = scratch.Path(c.Out);
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
        // No reader has opened the pipe yet. A blocking open for writing would wait for one and
        // hang the test, so the command has to notice this and give up.
        const Result alone = run(c, fifo);
        EXPECT_EQ(alone.Status, 1);
        EXPECT_EQ(alone.Err,
                  "stmtool: " + fifo + ": Cannot create file \"" + fifo + "\". No process is reading the pipe\n");
        // O_NONBLOCK lets this open return at once although no writer exists yet. The reader must
        // be open before the next run, which would otherwise fail like the last one.
        const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        // Nothing drains the pipe until the command has exited, so the whole output must fit or
        // the writer would block for good. The call returns the capacity actually set, which is
        // compared with the size needed.
        ASSERT_GE(::fcntl(reader, F_SETPIPE_SZ, 1 << 20), static_cast<int>(expected.size()));
        const Result read = run(c, fifo);
        EXPECT_EQ(read.Status, 0) << read.Err;
        EXPECT_EQ(DrainPipe(reader), expected);
        ::close(reader);
        // A writer that made a new file and renamed it over the path would leave an ordinary file
        // here instead of the pipe.
        EXPECT_EQ(NodeKind(fifo), "fifo");
        // The device node made next uses the same path, so the pipe has to go first.
        std::filesystem::remove(fifo);

        if (geteuid() != 0) continue;                                        // only root may make a device node
        ASSERT_EQ(::mknod(fifo.c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);  // full: every write fails
        const Result full = run(c, fifo);
        EXPECT_EQ(full.Status, 1);
        EXPECT_EQ(full.Err, "stmtool: " + fifo + ": Cannot write file \"" + fifo + "\". No space left on device\n");
        EXPECT_EQ(NodeKind(fifo), "char");
        std::filesystem::remove(fifo);
    }

    // Written through a link to a file that does not exist yet: made where the link points.
    std::filesystem::create_symlink("files/made.csv", scratch.Path("link.csv"));
    // The link's target is relative, so it is resolved from the directory holding the link and not
    // from the working directory.
    ASSERT_EQ(run(cases[6], scratch.Path("link.csv")).Status, 0);
    EXPECT_EQ(NodeKind(scratch.Path("link.csv")), "link");
    // The loop already wrote files/path.csv with the same command and input, so both files must
    // hold the same bytes.
    EXPECT_EQ(FileText(scratch.Path("files/made.csv")), FileText(scratch.Path("files/path.csv")));
}

TEST(Stmtool, UsageErrorsSayWhatIsWrongInOneLine) {
    FileScratch scratch;
    MakeDefaultLinkage()->SaveToFile(scratch.Path("d.stm"));
    const QString d = q(scratch.Path("d.stm"));
    // The cases cover no command, an unknown one, missing or extra arguments, an option without
    // its value, values out of range or not numeric, and an option that belongs to another
    // command.
    const QStringList cases[] = {
        {},
        {"bogus"},
        {"show"},
        {"show", d, d},
        {"default"},
        {"run", d},
        {"run", d, "--steps"},
        {"run", d, "--steps", "-1"},
        {"run", d, "--steps", "ten"},
        {"run", d, "--steps", "1", "--speed", "101"},
        {"show", d, "--steps", "1"},
        {"show", d, "--bogus"},
    };
    for (const QStringList& args : cases) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const Result r = stmtool(args);
        EXPECT_EQ(r.Status, 2);
        // "stmtool: what is wrong", then the pointer to the help; not the help itself.
        const size_t firstEnd = r.Err.find('\n');
        // This has to stop the test: npos + 1 wraps to 0, and the substr below would then compare
        // the whole text.
        ASSERT_NE(firstEnd, std::string::npos) << r.Err;
        // With a start position of 0, rfind can match nowhere but at the very beginning, which
        // makes it a prefix test.
        EXPECT_EQ(r.Err.rfind("stmtool: ", 0), 0u) << r.Err;
        EXPECT_GT(firstEnd, std::string("stmtool: ").size()) << r.Err;
        // Comparing all that follows the first line also proves that the message itself takes one
        // line.
        EXPECT_EQ(r.Err.substr(firstEnd + 1), "Try 'stmtool --help'\n") << r.Err;
        EXPECT_EQ(r.Out, "");
    }
}

TEST(Stmtool, HelpDocumentsEveryCommand) {
    const Result r = stmtool({"--help"});
    EXPECT_EQ(r.Status, 0);
    // The check is for presence alone, so the wording and layout around these pieces can change
    // freely.
    for (const char* text : {"stmtool default OUT.stm", "stmtool show FILE.stm", "stmtool run FILE.stm --steps N",
                             "--speed", "--output", "\"traceClosed\"", "Exit status", "stmtool path FILE.stm --steps N",
                             "stmtool animate FILE.stm -o OUT.gif", "--vector", "--on-bind", "--every"})
        EXPECT_NE(r.Out.find(text), std::string::npos) << text;
    // Without --help this command line would be a usage error, since it names neither a file nor
    // --steps; asking for help has to win.
    const Result run = stmtool({"run", "--help"});
    EXPECT_EQ(run.Status, 0);
    EXPECT_NE(run.Out.find("--steps <N>"), std::string::npos) << run.Out;
}
