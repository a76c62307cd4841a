// stmtool path FILE.stm --steps N [--joints A,B,...] [--speed P] [--on-bind POLICY] [--motion TYPE] [-o OUT.csv]
//
// One CSV row per step: the step, the crank's angle in degrees and the named joints' positions, each
// number the shortest decimal that reads back as the exact long double.
#include <limits>
#include <memory>

#include "tools/MotionTable.h"
#include "tools/StmtoolCommand.h"
#include "tools/StmtoolCsv.h"
#include "tools/StmtoolOptions.h"

namespace {
void addPathOptions(QCommandLineParser& Parser) {
    AddTableOptions(Parser, "Number of turns of the motion loop (required).");
}

int runPath(const QCommandLineParser& Parser, const QStringList& Arguments) {
    if (Arguments.size() != 1) throw StmtoolUsageError("path takes one file name");
    if (!Parser.isSet("steps")) throw StmtoolUsageError("path needs --steps N");
    const long long steps = ParseInteger(Parser.value("steps"), 0, std::numeric_limits<int32_t>::max(), "--steps");
    const int speed = SpeedOf(Parser);

    const std::unique_ptr<TLinkage> linkage = LoadLinkageToRun(Parser, Arguments[0]);
    NoteNeverPlaced(*linkage);
    TMotionTable table(*linkage, CsvJoints(Parser, *linkage, Arguments[0]), TTableColumns::Positions);
    WriteMotionTable(Parser, *linkage, speed, steps, table);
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
