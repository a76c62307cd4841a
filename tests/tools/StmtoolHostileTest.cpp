// stmtool on hostile numbers: the extremes a command line or a file can hold and their neighbours, each with the
// status and the message it must give, nothing written on a failure; Ctrl-C during report; a command that writes
// several files writes all or none.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <QProcess>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "bench/Ladder.h"
#include "motion/Motion.h"
#include "tests/linkage/FileTestSupport.h"
#include "tests/tools/RunStmtool.h"

namespace {
QString q(const std::string& S) { return QString::fromStdString(S); }

constexpr extended kNaN = std::numeric_limits<extended>::quiet_NaN();
constexpr extended kInf = std::numeric_limits<extended>::infinity();

/// The default linkage with one number changed, saved where the table's cases read it.
struct TFile {
    const char* Name;
    void (*Change)(TLinkage&);
};
const TFile kFiles[] = {
    {"angle-1e20.stm", [](TLinkage& L) { L.Rods[0]->Angle = 1e20L; }},
    {"angle-minus-1e20.stm", [](TLinkage& L) { L.Rods[0]->Angle = -1e20L; }},
    {"angle-1e17.stm", [](TLinkage& L) { L.Rods[0]->Angle = 1e17L; }},
    {"angle-1e6.stm", [](TLinkage& L) { L.Rods[0]->Angle = 1e6L; }},
    {"angle-0.stm", [](TLinkage& L) { L.Rods[0]->Angle = 0; }},
    {"angle-1e-300.stm", [](TLinkage& L) { L.Rods[0]->Angle = 1e-300L; }},
    {"angle-nan.stm", [](TLinkage& L) { L.Rods[0]->Angle = kNaN; }},
    {"angle-inf.stm", [](TLinkage& L) { L.Rods[0]->Angle = -kInf; }},
    {"step-max.stm", [](TLinkage& L) { L.Rods[0]->Force->StepDegrees = INT32_MAX; }},
    {"step-min.stm", [](TLinkage& L) { L.Rods[0]->Force->StepDegrees = INT32_MIN; }},
    {"step-0.stm", [](TLinkage& L) { L.Rods[0]->Force->StepDegrees = 0; }},
    {"step-minus-1.stm", [](TLinkage& L) { L.Rods[0]->Force->StepDegrees = -1; }},
    {"x-1e308.stm", [](TLinkage& L) { L.FindConnection("Sw1")->Position.X = 1e308L; }},
    {"x-1e300.stm", [](TLinkage& L) { L.FindConnection("Sw1")->Position.X = 1e300L; }},
    {"length-nan.stm", [](TLinkage& L) { L.Rods[1]->Length = kNaN; }},
    {"rpm-1e7.stm", [](TLinkage& L) { L.Mechanics.Rpm = 1e7L; }},
    {"rpm-minus-1e6.stm", [](TLinkage& L) { L.Mechanics.Rpm = -1e6L; }},
    {"gravity-1e300.stm",
     [](TLinkage& L) {
         L.Mechanics.Gravity = {0, 1e300L};
     }},
    {"load-1e308.stm",
     [](TLinkage& L) {
         L.Mechanics.Loads.push_back({TLoadKind::Force, "Sw1", {1e308L, 0}, 0});
     }},
};

struct TCase {
    std::vector<std::string> Arguments;  ///< "@NAME" is the scratch file NAME, "=OUT" the output to write
    int Status;
    const char* Message;  ///< the first line on stderr starts with "stmtool: " and holds this
};

// y = log10 x on 1..2 at three Chebyshev points: a four-bar of no extreme link ratio.
const char* const kPairs = "49.02,308.43;75,352.65;100.98,385.59";
const char* const kPoints = "0,0;100,0;100,100;0,100";

// Each extreme beside a neighbour that works, or beside the neighbour on the other side of its bound.
const TCase kCases[] = {
    // A file's crank angle: reduced to within one turn past a million turns; no number, no sweep.
    {{"report", "@angle-1e20.stm"}, 0, ""},
    {{"report", "@angle-minus-1e20.stm"}, 0, ""},
    {{"report", "@angle-1e17.stm"}, 0, ""},
    {{"report", "@angle-1e6.stm"}, 0, ""},
    {{"report", "@angle-0.stm"}, 0, ""},
    {{"report", "@angle-1e-300.stm"}, 0, ""},
    {{"report", "--json", "@angle-1e20.stm"}, 0, ""},
    {{"report", "@angle-nan.stm"}, 1, "angle-nan.stm: rod \"R0\": angle must be a finite number of radians, not nan"},
    {{"analyze", "@angle-inf.stm"}, 1, "angle-inf.stm: rod \"R0\": angle must be a finite number of radians, not -inf"},
    {{"analyze", "@angle-1e20.stm"}, 0, ""},
    // A file's step: any 32-bit number, in 64-bit arithmetic.
    {{"analyze", "@step-max.stm"}, 0, ""},
    {{"analyze", "@step-min.stm"}, 0, ""},
    {{"analyze", "@step-0.stm"}, 0, ""},
    {{"analyze", "@step-minus-1.stm"}, 0, ""},
    {{"report", "@step-min.stm"}, 0, ""},
    // A file's coordinates and lengths.
    {{"analyze", "@x-1e308.stm"}, 1, "x-1e308.stm: joint \"Sw1\": x must be a number from -1e300 to 1e300, not 1e+308"},
    {{"analyze", "@x-1e300.stm"}, 0, ""},
    {{"report", "@length-nan.stm"}, 1, "rod \"R1\": length must be a number from -1e300 to 1e300, not nan"},
    // Options of analyze.
    {{"analyze", "@angle-0.stm", "--steps", "-1"},
     2,
     "--steps must be a whole number from 0 to 2147483647, not \"-1\""},
    {{"analyze", "@angle-0.stm", "--steps", "2147483648"}, 2, "--steps must be a whole number from 0 to 2147483647"},
    {{"analyze", "@angle-0.stm", "--steps", "0"}, 0, ""},
    {{"analyze", "@angle-0.stm", "--speed", "101"}, 2, "--speed must be a whole number from -100 to 100, not \"101\""},
    {{"analyze", "@angle-0.stm", "--speed", "-100"}, 0, ""},
    // synth function: the ground, the pairs' angles; a design that cannot be built is refused.
    {{"synth", "function", "--pairs", kPairs, "--ground", "1e-20", "=g.stm"},
     2,
     "--ground must be a number from 0.001 to 10^9, not \"1e-20\""},
    {{"synth", "function", "--pairs", kPairs, "--ground", "0", "=g.stm"}, 2, "--ground must be a number from 0.001"},
    {{"synth", "function", "--pairs", kPairs, "--ground", "-1", "=g.stm"}, 2, "--ground must be a number from 0.001"},
    {{"synth", "function", "--pairs", kPairs, "--ground", "nan", "=g.stm"}, 2, "--ground must be a number from 0.001"},
    {{"synth", "function", "--pairs", kPairs, "--ground", "inf", "=g.stm"}, 2, "--ground must be a number from 0.001"},
    {{"synth", "function", "--pairs", kPairs, "--ground", "1e308", "=g.stm"},
     2,
     "--ground must be a number from 0.001"},
    {{"synth", "function", "--pairs", kPairs, "--ground", "1e-300", "=g.stm"},
     2,
     "--ground must be a number from 0.001"},
    {{"synth", "function", "--pairs", kPairs, "--ground", "0.001", "=g.stm"}, 0, ""},
    {{"synth", "function", "--pairs", kPairs, "--ground", "1e9", "=g.stm"}, 0, ""},
    {{"synth", "function", "--pairs", "1e15,1;2e15,3;3e15,5", "=h.stm"},
     2,
     "--pairs: the angles lie from -1000000 to 1000000 degrees, not \"1000000000000000\""},
    {{"synth", "function", "--pairs", "45,300;75,345;1000001,390", "=h.stm"}, 2, "--pairs: the angles lie from"},
    {{"synth", "function", "--pairs", "nan,1;2,3;4,5", "=h.stm"}, 2, "--pairs: \"nan,1\" is not a pair of numbers"},
    {{"synth", "function", "--pairs", "1e5,1;2e5,3;3e5,5", "=h.stm"}, 1, "binds between the smallest and the largest"},
    // synth path: counts, budgets, limits and the points.
    {{"synth", "path", "--points", kPoints, "--count", "0", "=p.stm"},
     2,
     "--count must be a whole number from 1 to 100"},
    {{"synth", "path", "--points", kPoints, "--count", "101", "=p.stm"},
     2,
     "--count must be a whole number from 1 to 100"},
    {{"synth", "path", "--points", kPoints, "--threads", "0", "=p.stm"}, 2, "--threads must be a whole number from 1"},
    {{"synth", "path", "--points", kPoints, "--threads", "257", "=p.stm"},
     2,
     "--threads must be a whole number from 1"},
    {{"synth", "path", "--points", kPoints, "--evaluations", "0", "=p.stm"}, 2, "--evaluations must be a whole number"},
    {{"synth", "path", "--points", kPoints, "--evaluations", "1000000000001", "=p.stm"},
     2,
     "--evaluations must be a whole number from 1 to 1000000000000"},
    {{"synth", "path", "--points", kPoints, "--evaluations", "9223372036854775808", "=p.stm"},
     2,
     "--evaluations must be a whole number from 1 to 1000000000000"},
    {{"synth", "path", "--points", kPoints, "--time-limit", "0", "=p.stm"},
     2,
     "--time-limit must be a number of seconds"},
    {{"synth", "path", "--points", kPoints, "--time-limit", "inf", "=p.stm"}, 2, "--time-limit must be a number"},
    {{"synth", "path", "--points", kPoints, "--time-limit", "1e10", "=p.stm"}, 2, "--time-limit must be a number"},
    {{"synth", "path", "--points", kPoints, "--tolerance", "0", "=p.stm"}, 2, "--tolerance must be a number above 0"},
    {{"synth", "path", "--points", kPoints, "--tolerance", "1e308", "=p.stm"}, 2, "--tolerance must be a number above"},
    {{"synth", "path", "--points", kPoints, "--min-transmission", "90", "=p.stm"},
     2,
     "--min-transmission must be a number from 0 to below 90"},
    {{"synth", "path", "--points", kPoints, "--min-transmission", "-1", "=p.stm"}, 2, "--min-transmission must be"},
    {{"synth", "path", "--points", "0,0;1e308,0;0,1", "=p.stm"},
     2,
     "--points: coordinates lie from -10^9 to 10^9, not 1e+308"},
    {{"synth", "path", "--points", "0,0;1e10,0;0,1", "=p.stm"}, 2, "--points: coordinates lie from -10^9 to 10^9"},
    {{"synth", "path", "--points-file", "@points-far.csv", "=p.stm"},
     1,
     "points-far.csv: line 2: a coordinate beyond -10^9 to 10^9"},
    {{"synth", "path", "--points", kPoints, "--angles", "0,90,180,1e7", "=p.stm"},
     2,
     "--angles: the turns lie from -1000000 to 1000000 degrees, not \"1e7\""},
    {{"synth", "motion", "--poses", "0,0,0;1e308,0,10;0,1,20", "=m.stm"},
     2,
     "--poses: \"1e308,0,10\": coordinates lie from -10^9 to 10^9"},
    {{"synth", "motion", "--poses", "0,0,0;100,0,1e7;0,100,20", "=m.stm"}, 2, "angles from -1000000 to 1000000"},
    // The forces' speed, gravity and loads, on the command line and in a file.
    {{"forces", "@angle-0.stm", "--steps", "1", "--rpm", "1e7"}, 2, "--rpm must be a number from -10^6 to 10^6"},
    {{"forces", "@angle-0.stm", "--steps", "1", "--rpm", "-1e6"}, 0, ""},
    {{"forces", "@angle-0.stm", "--steps", "1", "--gravity", "0,nan"}, 2, "--gravity must be a number"},
    {{"forces", "@angle-0.stm", "--steps", "1", "--gravity", "0,1e300"}, 2, "--gravity must be a number from -10^6"},
    {{"forces", "@rpm-1e7.stm", "--steps", "1"}, 1, "mechanics: rpm must be a number from -10^6 to 10^6, not 10000000"},
    {{"forces", "@rpm-minus-1e6.stm", "--steps", "1"}, 0, ""},
    {{"report", "@gravity-1e300.stm"}, 1, "mechanics: gravity y must be a number from -10^6 to 10^6"},
    {{"forces", "@load-1e308.stm", "--steps", "1"}, 1, "mechanics.loads[0]: force x must be a number from -1e300"},
    // Control characters in a value are shown escaped, never sent to the terminal.
    {{"synth", "path", "--points", "1\x1b[2J,2;3,4;5,6", "=p.stm"}, 2, "--points: \"1\\x1b[2J,2\" is not a pair"},
    {{"analyze", "@angle-0.stm", "--speed", "1\n2"},
     2,
     "--speed must be a whole number from -100 to 100, not \"1\\n2\""},
    {{"analyze", "@angle-0.stm", "--joints",
      "\xc2\x9b"
      "31m"},
     2,
     "has no joint \"\\u009b31m\""},
    {{"frobnicate\x07"}, 2, "unknown command \"frobnicate\\x07\""},
    // A write error names the file and the system's reason.
    {{"synth", "function", "--pairs", kPairs, "-o", "/dev/full"},
     1,
     "/dev/full: Cannot write file \"/dev/full\". No space left on device"},
};

/// The first line of Text.
std::string firstLine(const std::string& Text) { return Text.substr(0, Text.find('\n')); }
}  // namespace

TEST(StmtoolHostile, ExtremesAndTheirNeighbours) {
    FileScratch scratch;
    for (const TFile& f : kFiles) {
        const auto linkage = MakeDefaultLinkage();
        f.Change(*linkage);
        linkage->SaveToFile(scratch.Path(f.Name));
    }
    std::ofstream(scratch.Path("points-far.csv")) << "0,0\n1e308,0\n0,1\n";
    const std::vector<std::string> inputs = scratch.Names();
    for (const TCase& c : kCases) {
        QStringList arguments;
        std::string shown;
        for (const std::string& a : c.Arguments) {
            shown += a + " ";
            if (a[0] == '@') {
                arguments << q(scratch.Path(a.substr(1)));
            } else if (a[0] == '=') {
                arguments << "-o" << q(scratch.Path(a.substr(1)));
            } else {
                arguments << QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size()));
            }
        }
        SCOPED_TRACE(shown);
        const StmtoolResult r = RunStmtool(arguments);
        EXPECT_EQ(r.Status, c.Status) << r.Err;
        if (c.Status == 0) {
            EXPECT_EQ(r.Err, "");
        } else {
            EXPECT_EQ(r.Err.rfind("stmtool: ", 0), 0u) << r.Err;
            EXPECT_NE(firstLine(r.Err).find(c.Message), std::string::npos) << r.Err;
            // One line (and the pointer to the help for a usage error), nothing the terminal would take as
            // a command.
            EXPECT_EQ(r.Err.find('\x1b'), std::string::npos);
            EXPECT_EQ(r.Err.find("\xc2\x9b"), std::string::npos);
            const size_t lines = static_cast<size_t>(std::count(r.Err.begin(), r.Err.end(), '\n'));
            EXPECT_EQ(lines, c.Status == 2 ? 2u : 1u) << r.Err;
            EXPECT_EQ(scratch.Names(), inputs) << "a failed command wrote a file";
        }
        for (const std::string& name : scratch.Names())
            if (std::find(inputs.begin(), inputs.end(), name) == inputs.end())
                std::filesystem::remove(scratch.Path(name));
    }
}

// Report on a linkage whose sweeps take seconds: Ctrl-C stops it with 130 and nothing on standard output.
TEST(StmtoolHostile, CtrlCStopsTheReport) {
    FileScratch scratch;
    Ladder(20000)->SaveToFile(scratch.Path("ladder.stm"));
    for (const char* json : {"", "--json"}) {
        QStringList arguments{"report", q(scratch.Path("ladder.stm"))};
        if (*json) arguments << json;
        ASSERT_NO_FATAL_FAILURE(ExpectCtrlCStops(arguments));
    }
}

// synth path with a folder in the way of its second file: it fails naming that file, and writes none of them.
TEST(StmtoolHostile, SynthPathWritesAllItsFilesOrNone) {
    FileScratch scratch;
    const QStringList arguments{"synth",
                                "path",
                                "--points",
                                kPoints,
                                "--any-order",
                                "--count",
                                "3",
                                "--seed",
                                "1",
                                "-o",
                                q(scratch.Path("pair.stm"))};
    ASSERT_EQ(::mkdir(scratch.Path("pair-2.stm").c_str(), 0755), 0);
    const StmtoolResult blocked = RunStmtool(arguments);
    EXPECT_EQ(blocked.Status, 1);
    EXPECT_EQ(blocked.Err, "stmtool: " + scratch.Path("pair-2.stm") + ": Cannot create file \"" +
                               scratch.Path("pair-2.stm") + "\". Is a directory\n");
    EXPECT_EQ(scratch.Names(), std::vector<std::string>{"pair-2.stm"});

    std::filesystem::remove(scratch.Path("pair-2.stm"));
    const StmtoolResult written = RunStmtool(arguments);
    ASSERT_EQ(written.Status, 0) << written.Err;
    const std::vector<std::string> names = scratch.Names();
    EXPECT_NE(std::find(names.begin(), names.end(), "pair-2.stm"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "pair.stm"), names.end());
}
