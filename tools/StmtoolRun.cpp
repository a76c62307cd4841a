// stmtool run FILE.stm --steps N [--speed P] [--motion TYPE] [-o OUT.stm] [--compact]
#include <cstdio>
#include <limits>

#include "tools/JsonWriter.h"
#include "tools/StmtoolCommon.h"

namespace {
void addRunOptions(QCommandLineParser& Parser) {
    Parser.addOption({"steps", "Number of turns of the motion loop (required).", "N"});
    Parser.addOption(
        {"speed", "Position of the speed control, -100 to 100; its sign gives the direction (default 80).", "P", "80"});
    Parser.addOption({{"o", "output"}, "Also save the final linkage to OUT.stm.", "OUT.stm"});
    AddMotionOption(Parser);
    AddCompactOption(Parser);
}

int runRun(const QCommandLineParser& Parser, const QStringList& Arguments) {
    if (Arguments.size() != 1) throw StmtoolUsageError("run takes one file name");
    if (!Parser.isSet("steps")) throw StmtoolUsageError("run needs --steps N");
    const long long steps = ParseInteger(Parser.value("steps"), 0, std::numeric_limits<int32_t>::max(), "--steps");
    const int speed = static_cast<int>(ParseInteger(Parser.value("speed"), -100, 100, "--speed"));

    if (Parser.isSet("motion")) ParseMotionType(Parser.value("motion"));  // a usage error before any file is read

    const std::unique_ptr<TLinkage> linkage = LoadLinkageFile(Arguments[0]);
    ApplyMotionOption(Parser, *linkage);
    std::vector<std::string> messages;
    RunTurns(*linkage, steps, speed, messages);
    // Saved before printing: a failed save prints nothing but its message.
    if (Parser.isSet("output")) SaveLinkageFile(*linkage, Parser.value("output"));
    WriteLinkageJson(stdout, *linkage, messages, {}, Parser.isSet("compact"));
    return kExitOk;
}
}  // namespace

extern const StmtoolCommand RunCommand{
    "run",
    "FILE.stm --steps N [--speed P] [--motion TYPE] [-o OUT.stm] [--compact]",
    "Run N turns of the motion loop without pauses and print the final linkage as JSON.",
    "Each turn makes one motion step, in the direction of the sign of P, if the first rod's drive kind is 1\n"
    "(otherwise nothing moves). \"messages\" lists the texts the steps raised, in order. --motion runs the\n"
    "linkage with that motion type instead of the file's (and -o saves it so).",
    addRunOptions,
    runRun,
};
