// stmtool run FILE.stm --steps N [--speed P] [--on-bind stretch|halt|reverse] [--motion TYPE] [-o OUT.stm]
// [--compact]
#include <cstdio>
#include <limits>

#include "tools/JsonWriter.h"
#include "tools/StmtoolCommand.h"
#include "tools/StmtoolFiles.h"
#include "tools/StmtoolOptions.h"
#include "tools/StmtoolRunLoop.h"

namespace {
void addRunOptions(QCommandLineParser& Parser) {
    // No default here, unlike render's --steps: runRun must be able to tell a missing count from a
    // typed 0 and refuses the former.
    Parser.addOption({"steps", "Number of turns of the motion loop (required).", "N"});
    Parser.addOption(SpeedOption());
    AddBindOption(Parser);
    Parser.addOption({{"o", "output"}, "Also save the final linkage to OUT.stm.", "OUT.stm"});
    AddMotionOption(Parser);
    AddCompactOption(Parser);
}

int runRun(const QCommandLineParser& Parser, const QStringList& Arguments) {
    if (Arguments.size() != 1) throw StmtoolUsageError("run takes one file name");
    if (!Parser.isSet("steps")) throw StmtoolUsageError("run needs --steps N");
    // 0 is accepted: the linkage is then printed, and saved with -o, without a turn made.
    const long long steps = ParseInteger(Parser.value("steps"), 0, std::numeric_limits<int32_t>::max(), "--steps");
    const int speed = SpeedOf(Parser);

    const std::unique_ptr<TLinkage> linkage = LoadLinkageToRun(Parser, Arguments[0]);

    // Done before the turns, so the note describes the linkage as loaded and not as the run leaves
    // it.
    NoteNeverPlaced(*linkage);
    std::vector<std::string> messages;
    // Changes the linkage in place, so the save and the JSON below both show the final state.
    // Ctrl-C throws from here, which skips both of them.
    const TRunReport report = RunTurns(*linkage, steps, speed, messages);
    // Saved before printing: a failed save prints nothing but its message.
    if (Parser.isSet("output")) SaveLinkageFile(*linkage, Parser.value("output"));
    // A halt or a lock is no error: it appears in the JSON through RunReportMembers, and the exit
    // status stays kExitOk. Scripts must read those members to learn that fewer than N turns were
    // made.
    WriteLinkageJson(stdout, *linkage, messages, RunReportMembers(report), Parser.isSet("compact"));
    return kExitOk;
}
}  // namespace

// The JSON member names in this text describe what runRun prints, so a change to the output needs
// the same change here.
extern const StmtoolCommand RunCommand{
    "run",
    "FILE.stm --steps N [--speed P] [--on-bind stretch|halt|reverse] [--motion TYPE] [-o OUT.stm] [--compact]",
    "Run N turns of the motion loop without pauses and print the final linkage as JSON.",
    "Each turn makes one motion step, in the direction of the sign of P, if the first rod's drive kind is 1\n"
    "(a general linkage: if any rod's is; otherwise nothing moves). A bind (the coupler or the closing\n"
    "chain cannot reach; in a general linkage, circles or a guide that do not meet) is handled as\n"
    "--on-bind says: with halt the run ends there and \"bind\": {\"step\", \"joint\", \"angle\"} says where\n"
    "(the turn refused, the joint that could not be placed, the crank's angle in degrees, 0 to 360); with\n"
    "reverse the crank turns back, \"reversals\" counts how often, and a linkage that binds both ways ends\n"
    "the run with \"lock\": {...} alike. \"messages\" lists the first 1000 texts the steps raised, in order;\n"
    "\"messagesDropped\" counts the rest. On a terminal a long run shows its progress on stderr; Ctrl-C\n"
    "stops it with exit status 130 and writes nothing. --motion runs the linkage with that motion type\n"
    "instead of the file's (and -o saves it so).",
    addRunOptions,
    runRun,
};
