// stmtool pack, and the JSON of show and run it reads: exact reals, the motion setting, --compact,
// --motion, and the errors pack reports.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <filesystem>
#include <limits>

#include "motion/Motion.h"
#include "tests/linkage/FileBytes.h"
#include "tests/linkage/FileTestSupport.h"
#include "tests/tools/RunStmtool.h"

namespace {
// Paths and names are held as std::string here while RunStmtool takes Qt strings; fromStdString
// reads the bytes as UTF-8.
QString q(const std::string& S) { return QString::fromStdString(S); }

// What the program saves after loading Path: the file pack must give for show's output of Path.
std::string savedAfterLoading(const std::string& Path, const FileScratch& Scratch) {
    TLinkage linkage;
    // The empty string stands for a file that doesn't load. The caller asserts that the result
    // isn't empty, so such a file ends the check there instead of being compared with nothing.
    if (!linkage.LoadFromFile(Path)) return {};
    // The expectation goes through load and save rather than taking the bytes of Path, because
    // pack has to match what the program writes, and that need not be the form in which Path was
    // stored. The name expected.stm is reused, so a later call overwrites it.
    linkage.SaveToFile(Scratch.Path("expected.stm"));
    return FileText(Scratch.Path("expected.stm"));
}

// show (pretty, then compact) and pack again: the file the program saves for Path, byte for byte.
void expectPackOfShowGivesTheFile(const std::string& Path, const FileScratch& Scratch) {
    const std::string expected = savedAfterLoading(Path, Scratch);
    // ASSERT_ leaves only this helper. The test that called it goes on with its next file.
    ASSERT_FALSE(expected.empty());
    for (const char* form : {"", "--compact"}) {
        SCOPED_TRACE(form);
        QStringList args{"show", q(Path)};
        // The first form is the empty string and adds no argument at all; passing "" on would hand
        // stmtool an empty argument.
        if (*form) args << form;
        const StmtoolResult shown = RunStmtool(args);
        ASSERT_EQ(shown.Status, 0) << shown.Err;
        PutFile(Scratch.Path("shown.json"), shown.Out);
        // The loop runs twice with the same output name. Without the removal, a second pack that
        // wrote nothing but returned 0 would be compared with the file of the first pass and seem
        // right.
        std::filesystem::remove(Scratch.Path("packed.stm"));
        const StmtoolResult packed =
            RunStmtool({"pack", q(Scratch.Path("shown.json")), "-o", q(Scratch.Path("packed.stm"))});
        ASSERT_EQ(packed.Status, 0) << packed.Err;
        // With -o the result goes to the file, and standard output has to stay empty.
        EXPECT_EQ(packed.Out, "");
        EXPECT_EQ(FileText(Scratch.Path("packed.stm")), expected);
    }
}

// Finite values at the edges of the format, and names that need escapes or are Latin-1.
FileBytes oddButFiniteFile() {
    // denorm_min is the smallest subnormal above zero and max the largest finite value. Both need
    // all the range of extended when they are printed and read back.
    constexpr extended kMin = std::numeric_limits<extended>::denorm_min();
    constexpr extended kMax = std::numeric_limits<extended>::max();
    // 1e4000L and 1e-4000L lie far outside the range of a double, so a step through double
    // anywhere between show and pack would turn them into infinity and 0. -0.0L checks that the
    // sign of zero survives. In the names, a quote, a backslash, a newline and \x01 need JSON
    // escapes, while \xE9, \xC9 and \xFF are single Latin-1 bytes. A hex escape runs on over
    // following hex digits: \xE9t ends at the t, but an a to f in that place would be swallowed.
    return FileBytes()
        .Header("V2")
        .Int(4)
        .Joint("", -0.0L, kMin, 255, -1)
        .Joint("q\"b\\s\n\x01", kMax, -kMax, 0, 0x123456)
        .Joint("\xE9t\xC9 long name", 1.0L / 3, 0.1L, 2, 7)
        .Joint("A", std::numeric_limits<extended>::min(), 1e-4000L, 1, 0)
        .Int(2)
        .Rod("R\xFF", {"A", "\xE9t\xC9", ""}, 0, -2.5e300L, 4.9e-4950L, -5, 1e4000L, -3)
        .Rod("", {}, 257, 0, 0, std::numeric_limits<int32_t>::min(), -0.0L, std::numeric_limits<int32_t>::max())
        .Int(1)
        .Int(2);
}
}  // namespace

// The files come from the samples, the fuzz corpus and three built here. Those that don't load or
// that show a null are passed over; the rest make the round trip through
// expectPackOfShowGivesTheFile. The two lists checked at the end keep the test from passing
// because it skipped too much.
TEST(StmtoolPack, PackOfShowGivesTheSameFile) {
    FileScratch scratch;
    std::vector<std::string> files;
    for (const char* folder : {MORVANE_SAMPLES_DIR, MORVANE_SOURCE_DIR "/fuzz/corpus"})
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().extension() == ".stm") files.push_back(entry.path().string());
    ASSERT_TRUE(oddButFiniteFile().WriteTo(scratch.Path("odd.stm")));
    files.push_back(scratch.Path("odd.stm"));
    auto moved = MakeDefaultLinkage();
    // Stepping the linkage first leaves coordinates that come out of the motion's arithmetic, so
    // the round trip has to carry reals with many digits and not just round starting values.
    for (int i = 0; i < 77; ++i) StepMotion(*moved, 1);
    // Both settings differ from the defaults, fourbar and stretch. If pack dropped either, the
    // saved bytes would differ.
    moved->MotionType = TMotionType::General;
    moved->BindPolicy = TBindPolicy::Reverse;
    moved->SaveToFile(scratch.Path("v2.stm"));
    files.push_back(scratch.Path("v2.stm"));
    // With mechanics (V3): a centre given before the motion moved the rod, the loads, the units.
    moved->Rods[0]->Mechanics.SetCentre({1.0L / 3, 2}, {0, 0}, {1, 0});
    // 0.1L has no exact binary form, so show must print enough digits for pack to find the same
    // extended again.
    moved->Rods[1]->Mechanics.Mass = 0.1L;
    moved->Rods[2]->Mechanics.HasInertia = true;
    moved->Rods[2]->Mechanics.Inertia = 1e-7L;
    // This replaces the whole Mechanics value, its loads included, so the loads have to be set
    // after it.
    moved->Mechanics = {TLengthUnit::Centimetre, 2.54L, {0, 9.80665L}, 33.3L, {}};
    // A force carries a vector and leaves the number at 0; a torque carries the number and leaves
    // the vector empty. Having one of both covers the two forms a load takes in the JSON.
    moved->Mechanics.Loads = {{TLoadKind::Force, "sw5", {-1, 0.5L}, 0}, {TLoadKind::Torque, "R1", {}, -2}};
    moved->SaveToFile(scratch.Path("v3.stm"));
    files.push_back(scratch.Path("v3.stm"));

    std::vector<std::string> skipped, packed;
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        TLinkage linkage;
        bool loads = false;
        try {
            // A file can be refused in two ways, by a false result or by a std::runtime_error, and
            // both leave loads false. An exception of another type isn't caught and fails the
            // test.
            loads = linkage.LoadFromFile(path);
        } catch (const std::runtime_error&) {
        }
        if (!loads) continue;  // a damaged or foreign file: show refuses it
        // Infinities and NaN show as null, which no JSON number can bring back.
        if (RunStmtool({"show", q(path)}).Out.find("null") != std::string::npos) {
            // The search above looks at the whole text, so a name containing "null" would bring a
            // file here too. The exact comparison of this list after the loop would then fail and
            // show it.
            skipped.push_back(std::filesystem::path(path).filename().string());
            continue;
        }
        expectPackOfShowGivesTheFile(path, scratch);
        packed.push_back(std::filesystem::path(path).filename().string());
    }
    // Equality, not mere presence: one more file that shows a null makes the test fail. A new
    // corpus file with an infinity or a NaN has to be added here.
    EXPECT_EQ(skipped, std::vector<std::string>{"odd-reals.stm"});
    // These names are looked up one by one because directory_iterator gives no fixed order and the
    // folders may hold other files. A missing name means that the file was not found, did not load
    // or was skipped.
    for (const char* name : {"Wiper.stm", "default.stm", "odd.stm", "v2.stm", "v3.stm", "v3-mechanics.stm"})
        EXPECT_NE(std::find(packed.begin(), packed.end(), name), packed.end()) << name;
}

TEST(StmtoolPack, ShowPrintsRealsExactlyAndTheMotionSetting) {
    FileScratch scratch;
    auto linkage = MakeDefaultLinkage();
    linkage->MotionType = TMotionType::General;
    linkage->BindPolicy = TBindPolicy::Halt;
    linkage->SaveToFile(scratch.Path("g.stm"));
    const StmtoolResult r = RunStmtool({"show", q(scratch.Path("g.stm"))});
    ASSERT_EQ(r.Status, 0) << r.Err;
    // R1's length sqrt(22725) and R0's angle -pi/2 to the last bit of the extended, not of a double.
    EXPECT_NE(r.Out.find("\"length\": 150.74813431681335406,"), std::string::npos) << r.Out;
    // The comma in the searched text ends the number, so further digits after the last one would
    // also fail the match.
    EXPECT_NE(r.Out.find("\"angle\": -1.5707963267948966193,"), std::string::npos) << r.Out;
    // A whole number is printed without a decimal point or an exponent.
    EXPECT_NE(r.Out.find("\"x\": 100,"), std::string::npos) << r.Out;
    // Comparing the whole object also rules out extra members in "motion".
    EXPECT_EQ(r.Json()["motion"].toObject(), (QJsonObject{{"type", "general"}, {"onBind", "halt"}}));

    // A linkage left at its defaults still shows both members of "motion"; they are not left out
    // for having default values.
    MakeDefaultLinkage()->SaveToFile(scratch.Path("d.stm"));
    EXPECT_EQ(RunStmtool({"show", q(scratch.Path("d.stm"))}).Json()["motion"].toObject(),
              (QJsonObject{{"type", "fourbar"}, {"onBind", "stretch"}}));
}

// --compact: the same JSON on one line, for show and for run.
TEST(StmtoolPack, CompactIsTheSameJsonOnOneLine) {
    FileScratch scratch;
    MakeDefaultLinkage()->SaveToFile(scratch.Path("d.stm"));
    const QString d = q(scratch.Path("d.stm"));
    // show and run both take --compact; the 20 steps give run something to report.
    const QStringList commands[] = {{"show", d}, {"run", d, "--steps", "20"}};
    for (const QStringList& command : commands) {
        SCOPED_TRACE(command.join(' ').toStdString());
        const StmtoolResult pretty = RunStmtool(command);
        const StmtoolResult compact = RunStmtool(QStringList(command) << "--compact");
        ASSERT_EQ(pretty.Status, 0) << pretty.Err;
        ASSERT_EQ(compact.Status, 0) << compact.Err;
        // The lower bound shows that the pretty form really is spread over many lines, so the
        // single newline below is an effect of --compact.
        EXPECT_GT(std::count(pretty.Out.begin(), pretty.Out.end(), '\n'), 100);
        EXPECT_EQ(std::count(compact.Out.begin(), compact.Out.end(), '\n'), 1);
        EXPECT_EQ(compact.Out.back(), '\n');
        // No space may stand anywhere, not even inside a string. This holds only as long as no
        // name or message in these two outputs contains one.
        EXPECT_EQ(compact.Out.find(' '), std::string::npos);
        // Qt reads the reals as doubles, so this compares the structure and the values to a
        // double's precision. ShowPrintsRealsExactlyAndTheMotionSetting checks the further digits.
        EXPECT_EQ(compact.Json(), pretty.Json());
    }
}

// The pretty form is Qt's indented form, as stmtool printed it before, apart from the reals' digits.
TEST(StmtoolPack, PrettyFormIsQtsIndentedForm) {
    FileScratch scratch;
    auto linkage = MakeDefaultLinkage();
    for (int i = 0; i < 3; ++i) StepMotion(*linkage, 1);  // traces of three points, reals of every kind
    linkage->SaveToFile(scratch.Path("d.stm"));
    const StmtoolResult r = RunStmtool({"run", q(scratch.Path("d.stm")), "--steps", "2"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    // Qt writes the reals as doubles: compare with the document Qt makes of the same JSON.
    const QByteArray qt = QJsonDocument(r.Json()).toJson(QJsonDocument::Indented);
    const QByteArray ours = QByteArray::fromStdString(r.Out);
    const QList<QByteArray> a = qt.split('\n'), b = ours.split('\n');
    // The lines are compared by index below, so a different count has to stop the test here.
    ASSERT_EQ(a.size(), b.size());
    for (qsizetype i = 0; i < a.size(); ++i) {
        // Strings, brackets, whole numbers and short reals come out the same in both forms and
        // need no closer look.
        if (a[i] == b[i]) continue;
        // Only a number may differ, in its digits: "...": 150.74813431681335406 against 150.74813431681335.
        const qsizetype colon = a[i].lastIndexOf(' ');
        // The last space comes before the number, either after a member's colon or at the end of
        // the indentation of an array item. A differing line without one can't be a number in
        // either place.
        ASSERT_GT(colon, 0) << a[i].toStdString();
        // The member's name and the indentation have to agree exactly; only the text after the
        // last space may differ.
        EXPECT_EQ(a[i].left(colon), b[i].left(colon)) << i;
        EXPECT_EQ(a[i].mid(colon + 1).chopped(a[i].endsWith(',') ? 1 : 0).toDouble(),
                  b[i].mid(colon + 1).chopped(b[i].endsWith(',') ? 1 : 0).toDouble())
            << b[i].toStdString();
    }
}

// A hand-written linkage: members left out take the values the documentation gives; joints in any order.
TEST(StmtoolPack, LeftOutMembersTakeTheirDefaults) {
    FileScratch scratch;
    PutFile(scratch.Path("small.json"), R"({
  "joints": [
    {"name": "B", "x": 100, "y": 270, "kind": 2, "color": 255},
    {"name": "A", "x": 100, "y": 300, "kind": 0}
  ],
  "rods": [
    {"name": "crank", "connections": ["A", "B"], "drive": {"kind": 1, "step": 2, "magnitude": 1}}
  ],
  "motion": {"onBind": "halt"}
})");
    // This document lists B before A, while the linkage built below adds A first. The equal bytes
    // at the end show that the order of the joints in the JSON leaves no trace in the file.
    const StmtoolResult r = RunStmtool({"pack", q(scratch.Path("small.json")), "-o", q(scratch.Path("small.stm"))});
    ASSERT_EQ(r.Status, 0) << r.Err;
    // The rods may come first: their ends are still taken from the joints that follow.
    PutFile(scratch.Path("rods-first.json"), R"({"rods": [{"name": "crank", "connections": ["A", "B"],
  "drive": {"kind": 1, "step": 2, "magnitude": 1}}], "motion": {"onBind": "halt"},
  "joints": [{"name": "B", "x": 100, "y": 270, "kind": 2, "color": 255}, {"name": "A", "x": 100, "y": 300, "kind": 0}]})");
    const StmtoolResult first =
        RunStmtool({"pack", q(scratch.Path("rods-first.json")), "-o", q(scratch.Path("rods-first.stm"))});
    ASSERT_EQ(first.Status, 0) << first.Err;
    // Same content with the two arrays exchanged, so the files must be equal too. The comparison
    // with the expected linkage below then covers both.
    EXPECT_EQ(FileText(scratch.Path("rods-first.stm")), FileText(scratch.Path("small.stm")));
    TLinkage expected;
    // The JSON gives A no color, and the file must hold 0 for it.
    expected.AddConnection("A", {100, 300}, 0, 0);
    expected.AddConnection("B", {100, 270}, 2, 255);
    // The JSON has neither p1 nor p2 for the rod. They come from its joints in the order of
    // "connections": A gives (100, 300) and B gives (100, 270). The 0, the 8 and what
    // CrankDrive(2) sets beyond the step and magnitude are likewise values the JSON leaves to
    // pack.
    expected.AddRod("crank", {100, 300}, {100, 270}, {"A", "B"}, 0, 8, CrankDrive(2));
    // Only the bind policy is set here, since the JSON's "motion" has no "type" and the motion
    // type keeps its default.
    expected.BindPolicy = TBindPolicy::Halt;
    expected.SaveToFile(scratch.Path("expected.stm"));
    EXPECT_EQ(FileText(scratch.Path("small.stm")), FileText(scratch.Path("expected.stm")));
}

// The cases share one input and one output path. The output file exists beforehand with known
// text, so a pack that opened or emptied it before finding the error would be noticed at the end.
TEST(StmtoolPack, ErrorsNameThePlaceAndWriteNothing) {
    FileScratch scratch;
    const std::string in = scratch.Path("in.json");
    const std::string out = scratch.Path("out.stm");
    PutFile(out, "keep");
    struct Case {
        std::string Json;
        std::string Error;  // after "IN:"
    };
    const std::string digits(100000, '7');  // a value quoted in a message shows its first 40 characters
    const std::string euros = [] {
        std::string s;
        for (int i = 0; i < 50; ++i) s += "\xE2\x82\xAC";
        return s;
    }();
    // The cut counts characters, not bytes. A euro sign takes three bytes in UTF-8, so 40 of them
    // are 120 of the 150 bytes. A cut after 40 bytes would end inside the fourteenth sign, since
    // thirteen take 39.
    const std::string cut40 = euros.substr(0, 120) + "...";
    // An error starts with line and column, both counted from 1: in {"joints": [} the stray brace
    // is the 13th character. A missing member is reported at the object that lacks it and an
    // unknown one at its value, so "colour" gives column 64, where the 5 stands. A member given
    // twice is reported at its second name. After the position comes the path to the value, such
    // as rods[2].connections[1]. A changed space in a case's JSON moves its expected column.
    const Case cases[] = {
        {"", "1:1: expected a value, found the end of the text"},
        {R"({"joints": [})", "1:13: expected a value, found '}'"},
        {"{\n  \"joints\": [],\n  \"rods\": [1 2]\n}", "3:14: expected ',' or ']' after an item, found '2'"},
        {R"({"joints": [], "rods": []} x)", "1:28: unexpected text after the JSON value"},
        {R"({"joints": [], "joints": [], "rods": []})", "1:16: the member \"joints\" appears twice"},
        {R"({"joints": [], "rods": ["\x"]})", "1:27: an unknown escape in a string"},
        {R"({"joints": [], "rods": [01]})", "1:26: unexpected '1' in a number"},
        {"[]", "1:1: expected an object with \"joints\" and \"rods\", not an array"},
        {R"({"joints": []})", "1:1: the member \"rods\" is missing"},
        {R"({"joints": {}, "rods": []})", "1:12: joints: expected an array, not an object"},
        {R"({"joints": [{"name": "A", "x": 1, "kind": 0}], "rods": []})",
         "1:13: joints[0]: the member \"y\" is missing"},
        {R"({"joints": [{"name": "A", "x": 1, "y": null, "kind": 0}], "rods": []})",
         "1:40: joints[0].y: expected a number, not null"},
        {R"({"joints": [{"name": "A", "x": 1, "y": 1e5000, "kind": 0}], "rods": []})",
         "1:40: joints[0].y: 1e5000 is out of range for an extended real"},
        {R"({"joints": [{"name": "A", "x": 1, "y": 2, "kind": 256}], "rods": []})",
         "1:51: joints[0].kind: 256 is out of range (0 to 255)"},
        {R"({"joints": [{"name": "A", "x": 1, "y": 2, "kind": 1.0}], "rods": []})",
         "1:51: joints[0].kind: expected a whole number, not 1.0"},
        {R"({"joints": [{"name": "\u0100", "x": 1, "y": 2, "kind": 1}], "rods": []})",
         "1:22: joints[0].name: \"\xC4\x80\" has a character beyond Latin-1 (U+00FF)"},
        {R"({"joints": [{"name": "A", "x": 1, "y": 2, "kind": 1}, {"name": "a", "x": 1, "y": 2, "kind": 1}], "rods": []})",
         "1:64: joints[1].name: \"a\" names another joint already (letter case does not count)"},
        {R"({"joints": [{"name": "b", "x": 1, "y": 2, "kind": 1}, {"name": "A", "x": 1, "y": 2, "kind": 1}, {"name": "c", "x": 1, "y": 2, "kind": 1}, {"name": "B", "x": 1, "y": 2, "kind": 1}], "rods": []})",
         "1:148: joints[3].name: \"B\" names another joint already (letter case does not count)"},
        {R"({"joints": [{"name": "A", "x": 1, "y": 2, "kind": 1, "colour": 5}], "rods": []})",
         "1:64: joints[0].colour: unknown member"},
        {R"({"joints": [], "rods": [{"name": "R", "p1": [0, 0], "p2": [1, 1]}]})",
         "1:25: rods[0]: the member \"connections\" is missing"},
        {R"({"joints": [], "rods": [{}, {}, {"name": "R", "connections": ["A", 5]}]})",
         "1:25: rods[0]: the member \"name\" is missing"},
        {R"({"joints": [], "rods": [{"name": "R", "p1": [0, 0], "p2": [1, 1], "connections": []}, {"name": "R", "p1": [0, 0], "p2": [1, 1], "connections": []}, {"name": "R", "connections": ["A", 5]}]})",
         "1:184: rods[2].connections[1]: expected a string, not a number"},
        {R"({"joints": [], "rods": [{"name": "R", "connections": ["Sw12"]}]})",
         "1:55: rods[0].connections[0]: \"Sw12\" is longer than 3 characters"},
        {R"({"joints": [], "rods": [{"name": "R", "connections": ["A"]}]})",
         "1:25: rods[0].p1 is missing, and the rod names no joint to take it from"},
        {R"({"joints": [], "rods": [{"name": "R", "connections": [], "p1": [0], "p2": [0, 0]}]})",
         "1:64: rods[0].p1: expected [x, y], not 1 numbers"},
        {R"({"joints": [], "rods": [{"name": "R", "connections": [], "p1": [0, 0], "p2": [0, 0], "width": 2147483648}]})",
         "1:95: rods[0].width: 2147483648 is out of range (-2147483648 to 2147483647)"},
        {R"({"joints": [], "rods": [{"name": "R", "connections": [], "p1": [0, 0], "p2": [0, 0], "drive": {"step": 1}}]})",
         "1:95: rods[0].drive: the member \"kind\" is missing"},
        {R"({"joints": [], "rods": [], "motion": {"type": "fancy"}})",
         "1:47: motion.type: expected \"fourbar\" or \"general\", not \"fancy\""},
        {R"({"joints": [], "rods": [], "motion": {"onBind": 1}})",
         "1:49: motion.onBind: expected a string, not a number"},
        {R"({"joints": [], "rods": [], "motion": {"type": "general", "bind": "halt"}})",
         "1:66: motion.bind: unknown member"},
        // The mechanics: a mass or inertia below 0, a unit not known, a load on nothing there is.
        {R"({"joints": [], "rods": [{"name": "R", "connections": [], "p1": [0, 0], "p2": [0, 0], "mass": -0.5}]})",
         "1:94: rods[0].mass: a mass of -0.5 kg is below 0"},
        {R"({"joints": [], "rods": [{"name": "R", "connections": [], "p1": [0, 0], "p2": [0, 0], "inertia": -1}]})",
         "1:97: rods[0].inertia: an inertia of -1 kg m^2 is below 0"},
        {R"({"joints": [], "rods": [{"name": "R", "connections": [], "p1": [0, 0], "p2": [0, 0], "centre": [1]}]})",
         "1:96: rods[0].centre: expected [x, y], not 1 numbers"},
        {R"({"joints": [], "rods": [], "mechanics": {"lengthUnit": "ft"}})",
         "1:56: mechanics.lengthUnit: expected \"mm\", \"cm\", \"m\" or \"in\", not \"ft\""},
        {R"({"joints": [], "rods": [], "mechanics": {"modelUnit": 0}})",
         "1:55: mechanics.modelUnit: a model unit of 0 is not above 0"},
        {R"({"joints": [], "rods": [], "mechanics": {"loads": [{"joint": "Q", "force": [1, 2]}]}})",
         "1:62: mechanics.loads[0].joint: no joint is named \"Q\""},
        {R"({"joints": [], "rods": [], "mechanics": {"loads": [{"rod": "R9", "torque": 1}]}})",
         "1:60: mechanics.loads[0].rod: no rod is named \"R9\""},
        {R"({"joints": [{"name": "A", "x": 1, "y": 2, "kind": 1}], "rods": [], "mechanics": {"loads": [{"joint": "A"}]}})",
         "1:92: mechanics.loads[0]: the member \"force\" is missing"},
        {R"({"joints": [], "rods": [], "mechanics": {"loads": [{"torque": 1}]}})",
         "1:52: mechanics.loads[0]: expected a \"joint\" with a \"force\" or a \"rod\" with a \"torque\""},
        {R"({"joints": [], "rods": [], "mechanics": {"rpm": 1, "speed": 2}})", "1:61: mechanics.speed: unknown member"},
        // Too small for an extended is out of range as too large is.
        {R"({"joints": [{"name": "A", "x": 1, "y": 1e-5000, "kind": 0}], "rods": []})",
         "1:40: joints[0].y: 1e-5000 is out of range for an extended real"},
        {R"({"joints": [{"name": "A", "x": -1e-5000, "y": 1, "kind": 0}], "rods": []})",
         "1:32: joints[0].x: -1e-5000 is out of range for an extended real"},
        {R"({"joints": [{"name": "A", "x": 1, "y": )" + digits + R"(, "kind": 0}], "rods": []})",
         "1:40: joints[0].y: " + digits.substr(0, 40) + "... is out of range for an extended real"},
        {R"({"joints": [{"name": "A", "x": 1, "y": 2, "kind": )" + digits + "}], \"rods\": []}",
         "1:51: joints[0].kind: " + digits.substr(0, 40) + "... is out of range (0 to 255)"},
        {R"({"joints": [{"name": ")" + euros + R"(", "x": 1, "y": 2, "kind": 1}], "rods": []})",
         "1:22: joints[0].name: \"" + cut40 + "\" has a character beyond Latin-1 (U+00FF)"},
        {R"({"joints": [], "rods": [], "motion": {"type": ")" + euros + "\"}}",
         "1:47: motion.type: expected \"fourbar\" or \"general\", not \"" + cut40 + "\""},
        // Of several faults, a syntax fault comes first wherever it stands, then the document's shape, the
        // joints, the rods and the motion setting, whatever the order of the members.
        {R"({"joints": [{"name": 5}], "rods": [})", "1:36: expected a value, found '}'"},
        {R"({"joints": [{"name": 5}]})", "1:1: the member \"rods\" is missing"},
        {R"({"rods": [{"name": 5}], "joints": [{"name": 6}]})",
         "1:45: joints[0].name: expected a string, not a number"},
        {R"({"rods": [{"name": "R", "connections": ["A", 5]}], "joints": []})",
         "1:46: rods[0].connections[1]: expected a string, not a number"},
        {R"({"motion": {"type": "x"}, "joints": [], "rods": [5]})",
         "1:50: rods[0]: expected a rod (an object), not a number"},
        {R"({"rods": [{"name": "R", "connections": ["A"]}], "joints": [{"name": "a", "x": 1, "y": 2, "kind": 0}], "motion": {"type": "x"}})",
         "1:122: motion.type: expected \"fourbar\" or \"general\", not \"x\""},
    };
    for (const Case& c : cases) {
        // Some cases hold 100000 digits; the cut keeps the trace readable.
        SCOPED_TRACE(c.Json.substr(0, 200));
        PutFile(in, c.Json);
        const StmtoolResult r = RunStmtool({"pack", q(in), "-o", q(out)});
        EXPECT_EQ(r.Status, 1);
        // The whole error output is compared, so a second message or a different path would fail
        // as well.
        EXPECT_EQ(r.Err, "stmtool: " + in + ":" + c.Error + "\n");
        EXPECT_EQ(r.Out, "");
    }
    EXPECT_EQ(FileText(out), "keep");
    // Nothing but the two files may be left in the folder, so a temporary file that pack leaves
    // behind after an error would show up here.
    EXPECT_EQ(scratch.Names(), (std::vector<std::string>{"in.json", "out.stm"}));

    // A file that can't be opened has no line or column; the message gives only its path and the
    // reason. The status is still 1, as for faulty JSON.
    const StmtoolResult missing = RunStmtool({"pack", q(scratch.Path("none.json")), "-o", q(out)});
    EXPECT_EQ(missing.Status, 1);
    EXPECT_EQ(missing.Err, "stmtool: " + scratch.Path("none.json") + ": Cannot open file \"" +
                               scratch.Path("none.json") + "\". No such file or directory\n");
    // No output, no input, and two inputs. in.json still holds the last faulty case, so status 2
    // instead of 1 also shows that the arguments are refused before the contents count.
    for (const QStringList& args : {QStringList{"pack", q(in)}, QStringList{"pack", "-o", q(out)},
                                    QStringList{"pack", q(in), q(in), "-o", q(out)}}) {
        const StmtoolResult usage = RunStmtool(args);
        EXPECT_EQ(usage.Status, 2) << args.join(' ').toStdString();
    }
    EXPECT_EQ(FileText(out), "keep");
}

// --motion runs the linkage with the motion type it names, and run -o saves that setting.
TEST(StmtoolPack, MotionOptionOverridesTheFilesSetting) {
    FileScratch scratch;
    MakeDefaultLinkage()->SaveToFile(scratch.Path("d.stm"));
    const QString d = q(scratch.Path("d.stm"));
    // With 0 steps the linkage doesn't move, so the saved file can differ from d.stm only through
    // the motion option.
    StmtoolResult r = RunStmtool({"run", d, "--steps", "0", "--motion", "general", "-o", q(scratch.Path("g.stm"))});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Json()["motion"].toObject()["type"].toString(), "general");
    TLinkage saved;
    ASSERT_TRUE(saved.LoadFromFile(scratch.Path("g.stm")));
    EXPECT_EQ(saved.MotionType, TMotionType::General);
    // --motion replaces the type alone; the bind policy stays as the file had it.
    EXPECT_EQ(saved.BindPolicy, TBindPolicy::Stretch);

    // The way back starts from the file saved above. Once the type is fourbar again, both settings
    // are at their defaults and the bytes must equal those of d.stm.
    r = RunStmtool(
        {"run", q(scratch.Path("g.stm")), "--steps", "0", "--motion", "fourbar", "-o", q(scratch.Path("f.stm"))});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(FileText(scratch.Path("f.stm")), FileText(scratch.Path("d.stm")));  // back to V1

    // render takes the option as well.
    r = RunStmtool({"render", d, "-o", q(scratch.Path("g.png")), "--motion", "general"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    // An unknown value is a usage error for both commands. "Fourbar" shows that letter case counts
    // here, unlike in the names of joints.
    for (const QStringList& args : {QStringList{"run", d, "--steps", "1", "--motion", "fancy"},
                                    QStringList{"render", d, "-o", q(scratch.Path("x.png")), "--motion", "Fourbar"}}) {
        r = RunStmtool(args);
        EXPECT_EQ(r.Status, 2) << args.join(' ').toStdString();
        EXPECT_NE(r.Err.find("--motion must be fourbar or general"), std::string::npos) << r.Err;
    }
    EXPECT_FALSE(std::filesystem::exists(scratch.Path("x.png")));
}

TEST(StmtoolPack, HelpDocumentsPackAndTheNewOptions) {
    const StmtoolResult r = RunStmtool({"--help"});
    EXPECT_EQ(r.Status, 0);
    // These are looked for as parts of the help text, so the wording around them may change
    // freely.
    for (const char* text : {"stmtool pack FILE.json -o OUT.stm", "--compact", "--motion", "\"motion\": {\"type\""})
        EXPECT_NE(r.Out.find(text), std::string::npos) << text;
}

// The README's small crank and rocker, as a reader copies it from the page: it packs, and a whole turn moves it with no
// "???", its traced joint closing its path; with 5 in place of R1's "C" pack names the place the README says.
TEST(StmtoolPack, TheReadmeExamplePacksAndRuns) {
    // The README is read from the source tree, which ties its text to this test. The example has
    // to start with the four blanks and the joint "A" searched for below, and it ends at the first
    // empty line.
    const std::string readme = FileText(MORVANE_SOURCE_DIR "/README.md");
    const size_t begin = readme.find("    {\"joints\": [{\"name\": \"A\"");
    ASSERT_NE(begin, std::string::npos);
    const size_t end = readme.find("\n\n", begin);
    ASSERT_NE(end, std::string::npos);
    // Without the four blanks that make it a code block, as the rendered page shows it.
    std::string example;
    for (size_t line = begin; line < end;) {
        const size_t next = readme.find('\n', line) + 1;
        example += readme.substr(line + 4, next - line - 4);
        line = next;
    }
    FileScratch scratch;
    PutFile(scratch.Path("crank.json"), example);
    StmtoolResult r = RunStmtool({"pack", q(scratch.Path("crank.json")), "-o", q(scratch.Path("crank.stm"))});
    ASSERT_EQ(r.Status, 0) << r.Err;
    r = RunStmtool({"run", q(scratch.Path("crank.stm")), "--steps", "362"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    const QJsonObject run = r.Json();
    // No message may appear during the run.
    EXPECT_EQ(run["messages"].toArray().size(), 0);
    // Starting from false, the check also fails if the output has no joint "B".
    bool tracedClosed = false;
    for (const QJsonValue joint : run["joints"].toArray())
        if (joint["name"] == "B") tracedClosed = joint["traceClosed"].toBool();
    EXPECT_TRUE(tracedClosed);

    std::string wrong = example;
    const size_t r1 = wrong.find("[\"B\", \"C\"]");
    ASSERT_NE(r1, std::string::npos);
    // The 10 is the length of the searched text, ["B", "C"], so exactly that array is replaced.
    wrong.replace(r1, 10, "[\"B\", 5]");
    PutFile(scratch.Path("crank.json"), wrong);
    r = RunStmtool({"pack", q(scratch.Path("crank.json")), "-o", q(scratch.Path("bad.stm"))});
    EXPECT_EQ(r.Status, 1);
    // 7:47 counts lines and columns in the example without its four blanks. Moving the array
    // within the README's example changes these numbers, and the README's own statement of the
    // place with them.
    EXPECT_NE(r.Err.find("crank.json:7:47: rods[1].connections[1]: expected a string, not a number"), std::string::npos)
        << r.Err;
}

// A pipe tells no size: pack reads it to its end, in pieces, as it reads a file.
TEST(StmtoolPack, PacksFromAPipe) {
    FileScratch scratch;
    MakeDefaultLinkage()->SaveToFile(scratch.Path("d.stm"));
    const StmtoolResult shown = RunStmtool({"show", q(scratch.Path("d.stm"))});
    ASSERT_EQ(shown.Status, 0) << shown.Err;
    // JSON allows blanks after the value, so the padding makes the input longer without changing
    // what it describes.
    const std::string text = shown.Out + std::string(200000, ' ');  // more than one piece
    QProcess p;
    // The process is started directly because the test has to write to its standard input, which
    // pack then opens by name as /dev/stdin.
    p.start(STMTOOL_PATH, {"pack", "/dev/stdin", "-o", q(scratch.Path("piped.stm"))});
    ASSERT_TRUE(p.waitForStarted());
    p.write(text.data(), static_cast<qint64>(text.size()));
    // pack reads until the end of the input. Without closing the channel that end would never
    // come, and waitForFinished would give up after its 60 seconds. The bytes already handed to
    // write are still sent first.
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // d.stm was saved by the program itself, so it can serve as the expected file directly.
    EXPECT_EQ(FileText(scratch.Path("piped.stm")), FileText(scratch.Path("d.stm")));
}
