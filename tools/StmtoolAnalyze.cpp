// stmtool analyze FILE.stm [--steps N] [--joints A,B,...] [--speed P] [--on-bind POLICY] [--motion TYPE] [-o OUT.csv]
//
// As path, with each joint's first and second derivatives with respect to the driving crank's angle (in
// radians) beside its position: worked out analytically at every step, empty where not available.
#include <limits>
#include <memory>
#include <optional>

#include "tools/MotionTable.h"
#include "tools/StmtoolCommand.h"
#include "tools/StmtoolCsv.h"
#include "tools/StmtoolOptions.h"

namespace {
void addAnalyzeOptions(QCommandLineParser& Parser) {
    AddTableOptions(Parser, "Number of turns of the motion loop (default: one turn of the crank).");
}

int runAnalyze(const QCommandLineParser& Parser, const QStringList& Arguments) {
    if (Arguments.size() != 1) throw StmtoolUsageError("analyze takes one file name");
    const std::optional<long long> asked =
        Parser.isSet("steps")
            ? std::optional(ParseInteger(Parser.value("steps"), 0, std::numeric_limits<int32_t>::max(), "--steps"))
            : std::nullopt;
    const int speed = SpeedOf(Parser);

    const std::unique_ptr<TLinkage> linkage = LoadLinkageToRun(Parser, Arguments[0]);
    NoteNeverPlaced(*linkage);
    TMotionTable table(*linkage, CsvJoints(Parser, *linkage, Arguments[0]), TTableColumns::Motions);
    WriteMotionTable(Parser, *linkage, speed, asked ? *asked : table.OneTurn(), table);
    return kExitOk;
}
}  // namespace

// A const object at namespace scope is local to its file unless declared extern, and the command
// list has to reach this one.
extern const StmtoolCommand AnalyzeCommand{
    "analyze",
    "FILE.stm [--steps N] [--joints A,B,...] [--speed P] [--on-bind POLICY] [--motion TYPE] [-o OUT.csv]",
    "Run the motion loop and write the joints' positions, velocities and accelerations at each step as CSV.",
    "Columns: step,angle_deg, then for each joint NAME_x,NAME_y,NAME_vx,NAME_vy,NAME_ax,NAME_ay, with a header\n"
    "row; row 0 is the file's own state, row k the state after k turns (default: one turn of the crank).\n"
    "angle_deg is the driving crank's angle in degrees (rod 0's in the four-bar stages). The velocities and\n"
    "accelerations are the first and second derivatives of the positions with respect to that angle in\n"
    "radians, worked out exactly from the motion's placements; their fields are empty where a joint's are\n"
    "not available (a limit position, a bind, or a joint placed from one). Joints and numbers as for path.",
    addAnalyzeOptions,
    runAnalyze,
};
