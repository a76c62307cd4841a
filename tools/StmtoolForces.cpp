// stmtool forces FILE.stm [--steps N] [--rpm R] [--gravity GX,GY] [--speed P] [--on-bind POLICY] [--motion TYPE]
//                         [-o OUT.csv]
//
// The driver torque and every pin's force at each step of the motion, as CSV: the kinetostatics of each
// pose (dynamics/Kinetostatics.h), under the file's masses, gravity, speed and loads or those given.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "linkage/model/ExactNumber.h"
#include "qtshared/TextFields.h"
#include "tools/ForcesTable.h"
#include "tools/MotionRun.h"
#include "tools/StmtoolCommand.h"
#include "tools/StmtoolCsv.h"
#include "tools/StmtoolOptions.h"
#include "tools/StmtoolRunLoop.h"

namespace {
// runForces and the helpers it calls look these options up by name as text. A name that is asked
// for but not added here still compiles; Qt only warns of it at run time.
void addForcesOptions(QCommandLineParser& Parser) {
    Parser.addOption({"steps", "Number of turns of the motion loop (default: one turn of the crank).", "N"});
    Parser.addOption({"rpm", "The first crank's speed in revolutions per minute, instead of the file's.", "R"});
    Parser.addOption({"gravity",
                      "Gravity in m/s^2 in the model's axes (0,9.81 points down the screen), instead of "
                      "the file's.",
                      "GX,GY"});
    Parser.addOption(SpeedOption());
    AddBindOption(Parser);
    AddMotionOption(Parser);
    Parser.addOption({{"o", "output"}, "Write the CSV to OUT.csv instead of standard output.", "OUT.csv"});
}

void putNumber(std::string& Out, extended V) {
    // FormatExact works in this local buffer, so its result is appended before the function
    // returns.
    char buffer[64];
    Out += FormatExact(V, buffer);
}

// What the speed and gravity mean something for: a million revolutions a minute, and a million m/s^2 (some
// hundred thousand g), lie beyond any machine; past them the inertia forces only overflow.
constexpr TRealRange kRpmRange{-1e6L, 1e6L, true, true, "from -10^6 to 10^6"};
// Applied to each component by itself, not to the length of the vector, so both may be 10^6 at
// once.
constexpr TRealRange kGravityRange{-1e6L, 1e6L, true, true, "from -10^6 to 10^6"};

// Reads the options before the file, then writes the heading and the rows. Pins and Sliders fix
// the columns, so the row code must go through them in the same order as the heading code and put
// out a field for each, filled or empty.
int runForces(const QCommandLineParser& Parser, const QStringList& Arguments) {
    if (Arguments.size() != 1) throw StmtoolUsageError("forces takes one file name");
    // -1 stands for an option not given, which no parsed value can be. An explicit 0 is therefore
    // kept and yields row 0 alone.
    const long long asked = Parser.isSet("steps")
                                ? ParseInteger(Parser.value("steps"), 0, std::numeric_limits<int32_t>::max(), "--steps")
                                : -1;
    TForceSettings settings;
    if (Parser.isSet("rpm")) settings.Rpm = RealOptionOf(Parser, "rpm", kRpmRange);
    if (Parser.isSet("gravity")) {
        const QStringList xy = Parser.value("gravity").split(',');
        if (xy.size() != 2)
            throw StmtoolUsageError("--gravity takes GX,GY, not \"" +
                                    QuotedValue(Parser.value("gravity")).toStdString() + "\"");
        settings.Gravity =
            TFloatPoint{ParseReal(xy[0], kGravityRange, "--gravity"), ParseReal(xy[1], kGravityRange, "--gravity")};
    }
    const int speed = SpeedOf(Parser);

    const std::unique_ptr<TLinkage> linkage = LoadLinkageToRun(Parser, Arguments[0]);
    // The table and the run loop below are given the same linkage: the loop moves it, and the
    // table reads the pose it has reached.
    TForcesTable table(*linkage, settings);
    const long long steps = asked >= 0 ? asked : table.OneTurn();

    TCsvSink sink(Parser.isSet("output") ? std::optional<QString>(Parser.value("output")) : std::nullopt);
    std::string& out = sink.Buffer;
    out += "step,angle_deg,torque";
    for (const TJointIndex j : table.Pins()) {
        const std::string name = Latin1ToUtf8(linkage->Connections.Objects(static_cast<int>(j))->Name);
        // The suffix is joined before CsvField sees the name, so any quoting goes round the whole
        // heading and not just the name.
        for (const char* column : {"_fx", "_fy"}) out += ',' + CsvField(name + column);
    }
    // A slider's normal force: NAME_n, and NAME_n2, ... for a joint's further guides.
    const std::vector<TForceSlider>& sliders = table.Sliders();
    for (size_t i = 0; i < sliders.size(); ++i) {
        // Counts back over neighbouring entries with the same joint, so a joint's guides must
        // stand together in the list. For joints 4, 4, 7 nth becomes 1, 2, 1, giving the endings
        // _n, _n2 and _n. The test nth <= i comes first and keeps i - nth from passing below zero.
        size_t nth = 1;
        while (nth <= i && sliders[i - nth].Joint == sliders[i].Joint) ++nth;
        const std::string name = Latin1ToUtf8(linkage->Connections.Objects(static_cast<int>(sliders[i].Joint))->Name);
        out += ',' + CsvField(name + "_n" + (nth > 1 ? std::to_string(nth) : std::string()));
    }
    out += "\r\n";
    TMessageCounts messages;
    // The message counts are declared before the loop that reports into them, and so outlive it.
    TRunLoop loop(*linkage, speed, steps, messages.Sink());
    // Row 0 is written without a turn, so 3 steps make 4 rows, 0 to 3, from 3 calls of Run.
    for (long long row = 0; row <= steps; ++row) {
        // A halt or a lock ends the rows where the run ends.
        if (row > 0 && !loop.Run(1)) break;
        // Read after the turn and before any value of the row is asked for, so that the row
        // describes the new pose.
        table.Read();
        const TPoseForces& f = table.Forces();
        out += std::to_string(row);
        out += ',';
        // The commas are written whether or not there is a value; a missing angle leaves an empty
        // field and the later columns keep their places.
        if (table.Angle()) putNumber(out, *table.Angle());
        out += ',';
        if (f.Available) putNumber(out, f.Torque);
        if (const std::string note = table.Disagreement(row); !note.empty())
            std::fprintf(stderr, "stmtool: %s\n", note.c_str());
        // The pair of values is built before the test inside the loop, so the conditions here keep
        // PinForces from being indexed when no forces are available. The zeros are never written.
        for (size_t i = 0; i < table.Pins().size(); ++i)
            for (const extended v : {f.Available ? f.PinForces[i].X : 0, f.Available ? f.PinForces[i].Y : 0}) {
                out += ',';
                if (f.Available) putNumber(out, v);
            }
        for (size_t i = 0; i < sliders.size(); ++i) {
            out += ',';
            if (f.Available) putNumber(out, f.SliderNormals[i]);
        }
        out += "\r\n";
        sink.Flush();
    }
    // Reached only when the rows are done: an exception in the loop above skips the commit.
    sink.Commit();
    messages.Report();
    PrintRunEnd(loop.Report());
    for (const std::string& line : table.NotAvailable()) std::fprintf(stderr, "stmtool: %s\n", line.c_str());
    // A run that a halt or a lock cut short, or one with empty fields, also ends with kExitOk.
    return kExitOk;
}
}  // namespace

// A const at namespace scope is private to its source file by default; extern lets other files
// refer to this one.
extern const StmtoolCommand ForcesCommand{
    "forces",
    "FILE.stm [--steps N] [--rpm R] [--gravity GX,GY] [--speed P] [--on-bind POLICY] [--motion TYPE] [-o OUT.csv]",
    "Run the motion loop and write the driver torque and the pins' forces at each step as CSV.",
    "Columns: step,angle_deg,torque, then NAME_fx,NAME_fy for every joint that joins two or more links (every\n"
    "fixed joint a link turns on among them): the force on the joint's first rod, in rod order, from the rest\n"
    "of the linkage, in N; then NAME_n for every joint that slides on a guide (NAME_n2, ... for its further\n"
    "guides): the guide's force on it normal to the guide, in N, positive along the guide's direction (first\n"
    "joint to second) turned a quarter turn the way the model's angles grow. torque is the first crank's driving "
    "torque in N m, positive the way its angle\n"
    "grows. Masses, gravity, speed and loads are the file's; --rpm and --gravity (m/s^2, model axes: 0,9.81\n"
    "points down the screen) override its own. Row 0 is the linkage as it stands, row k after k turns\n"
    "(default: one turn of the crank). A value not available is an empty field, and why is said on stderr;\n"
    "so is a torque that disagrees with virtual work by more than 1e-9.",
    addForcesOptions,
    runForces,
};
