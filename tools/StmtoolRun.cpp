// stmtool run FILE.stm --steps N [--speed P] [-o OUT.stm]
#include <limits>

#include "tools/StmtoolCommon.h"

namespace {
void addRunOptions(QCommandLineParser& Parser) {
    Parser.addOption({"steps", "Number of turns of the motion loop (required).", "N"});
    Parser.addOption(SpeedOption());
    Parser.addOption({{"o", "output"}, "Also save the final linkage to OUT.stm.", "OUT.stm"});
}

int runRun(const QCommandLineParser& Parser, const QStringList& Arguments) {
    if (Arguments.size() != 1) throw StmtoolUsageError("run takes one file name");
    if (!Parser.isSet("steps")) throw StmtoolUsageError("run needs --steps N");
    const long long steps = ParseInteger(Parser.value("steps"), 0, std::numeric_limits<int32_t>::max(), "--steps");
    const int speed = SpeedOf(Parser);

    const std::unique_ptr<TLinkage> linkage = LoadLinkageFile(Arguments[0]);
    std::vector<std::string> messages;
    RunTurns(*linkage, steps, speed, messages);
    // Saved before printing: a failed save prints nothing but its message.
    if (Parser.isSet("output")) SaveLinkageFile(*linkage, Parser.value("output"));
    PrintJson(LinkageToJson(*linkage, messages));
    return kExitOk;
}
}  // namespace

extern const StmtoolCommand RunCommand{
    "run",
    "FILE.stm --steps N [--speed P] [-o OUT.stm]",
    "Run N turns of the motion loop without pauses and print the final linkage as JSON.",
    "Each turn makes one motion step, in the direction of the sign of P, if the first rod's drive kind is 1\n"
    "(otherwise nothing moves). \"messages\" lists the texts the steps raised, in order.",
    addRunOptions,
    runRun,
};
