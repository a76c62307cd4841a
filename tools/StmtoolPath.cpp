// stmtool path FILE.stm --steps N [--joints A,B,...] [--speed P] [--on-bind POLICY] [--motion TYPE] [-o OUT.csv]
//
// One CSV row per step: the step, the crank's angle in degrees and the named joints' positions, each
// number the shortest decimal that reads back as the exact long double.
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "render/TextFields.h"
#include "tools/StmtoolCommand.h"
#include "tools/StmtoolCsv.h"
#include "tools/StmtoolOptions.h"
#include "tools/StmtoolRunLoop.h"

namespace {
void addPathOptions(QCommandLineParser& Parser) {
    Parser.addOption({"steps", "Number of turns of the motion loop (required).", "N"});
    Parser.addOption({"joints", "The joints to list, by name, comma-separated (default: the traced ones).", "A,B,..."});
    Parser.addOption(SpeedOption());
    AddBindOption(Parser);
    AddMotionOption(Parser);
    Parser.addOption({{"o", "output"}, "Write the CSV to OUT.csv instead of standard output.", "OUT.csv"});
}

int runPath(const QCommandLineParser& Parser, const QStringList& Arguments) {
    if (Arguments.size() != 1) throw StmtoolUsageError("path takes one file name");
    if (!Parser.isSet("steps")) throw StmtoolUsageError("path needs --steps N");
    const long long steps = ParseInteger(Parser.value("steps"), 0, std::numeric_limits<int32_t>::max(), "--steps");
    const int speed = SpeedOf(Parser);

    const std::unique_ptr<TLinkage> linkage = LoadLinkageToRun(Parser, Arguments[0]);

    const std::vector<const TConnection*> joints = CsvJoints(Parser, *linkage, Arguments[0]);

    TCsvSink sink(Parser.isSet("output") ? std::optional<QString>(Parser.value("output")) : std::nullopt);
    std::string& out = sink.Buffer;
    out += "step,angle_deg";
    for (const TConnection* c : joints) {
        const std::string name = Latin1ToUtf8(c->Name);
        out += ',' + CsvField(name + "_x") + ',' + CsvField(name + "_y");
    }
    out += "\r\n";
    TMessageCounts messages;
    TRunLoop loop(*linkage, speed, steps, messages.Sink());
    for (long long step = 0; step <= steps; ++step) {
        // A halt or a lock ends the rows where the run ends.
        if (step > 0 && !loop.Run(1)) break;
        out += std::to_string(step);
        out += ',';
        if (!linkage->Rods.empty()) PutNumber(out, linkage->Rods[0]->Angle * 180 / Pi);
        for (const TConnection* c : joints) {
            out += ',';
            PutNumber(out, c->Position.X);
            out += ',';
            PutNumber(out, c->Position.Y);
        }
        out += "\r\n";
        sink.Flush();
    }
    sink.Commit();
    messages.Report();
    PrintRunEnd(loop.Report());
    return kExitOk;
}
}  // namespace

extern const StmtoolCommand PathCommand{
    "path",
    "FILE.stm --steps N [--joints A,B,...] [--speed P] [--on-bind POLICY] [--motion TYPE] [-o OUT.csv]",
    "Run N turns of the motion loop and write the joints' positions at each step as CSV.",
    "Columns: step,angle_deg,A_x,A_y,B_x,B_y,... with a header row; row 0 is the file's own state, row k\n"
    "the state after k turns. angle_deg is the crank's (rod 0's) angle in degrees, empty without rods.\n"
    "Numbers are the shortest decimals that read back as the exact positions; names are quoted as\n"
    "RFC 4180 says. The joints default to the traced ones (kind 2), in name order. Texts the steps raise\n"
    "(\"???\") are counted on stderr.",
    addPathOptions,
    runPath,
};
