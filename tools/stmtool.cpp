// stmtool: the command-line companion of Morvane. Writes, shows, runs, draws, analyses and packs linkage definition
// files.
//
// Each command is a StmtoolCommand in its own file; STMTOOL_COMMANDS lists them once.
#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>
#include <cstring>
#include <exception>

#include "tools/JsonReader.h"
#include "tools/StmtoolCommand.h"
#include "tools/StmtoolOptions.h"

// The list is expanded twice, once to declare the commands and once to fill kCommands, so the two
// can't drift apart. Its order is also the order of the commands in the help.
#define STMTOOL_COMMANDS(X) \
    X(DefaultCommand)       \
    X(ShowCommand)          \
    X(RunCommand)           \
    X(RenderCommand)        \
    X(PackCommand)          \
    X(PathCommand)          \
    X(AnimateCommand)       \
    X(AnalyzeCommand)       \
    X(ForcesCommand)        \
    X(ReportCommand)        \
    X(SynthCommand)

// The extern is needed because a const object at namespace scope otherwise has internal linkage
// and could not be defined in another file.
#define STMTOOL_DECLARE(Command) extern const StmtoolCommand Command;
STMTOOL_COMMANDS(STMTOOL_DECLARE)
#undef STMTOOL_DECLARE

namespace {
#define STMTOOL_ENTRY(Command) &Command,
// The table holds addresses only, so it is ready before any command object's own initialisation
// has run.
const StmtoolCommand* const kCommands[] = {STMTOOL_COMMANDS(STMTOOL_ENTRY)};
#undef STMTOOL_ENTRY

// Only the general help ends with this text; the help of a single command leaves it out.
const char kJsonHelp[] =
    "JSON (printed by show and run, read by pack):\n"
    "  {\"joints\": [{\"name\", \"x\", \"y\", \"kind\", \"color\", \"trace\": [[x, y], ...], \"traceClosed\"}, ...],\n"
    "   \"rods\": [{\"name\", \"p1\": [x, y], \"p2\": [x, y], \"angle\", \"length\", \"color\", \"connections\": "
    "[...],\n"
    "             \"drive\": {\"kind\", \"step\", \"magnitude\"}, \"width\"}, ...],\n"
    "   \"motion\": {\"type\": \"fourbar\"|\"general\", \"onBind\": \"stretch\"|\"halt\"|\"reverse\"},\n"
    "   \"messages\": [...]}\n"
    "  run adds its report: \"messagesDropped\" (messages after the first 1000, not listed), with\n"
    "  --on-bind reverse \"reversals\", and when a bind ended the run \"bind\" (halt) or \"lock\" (reverse,\n"
    "  both ways bind): {\"step\", \"joint\", \"angle\"}.\n"
    "  Joints in the list's (name) order, rods in order, members in name order; indented, or on one line\n"
    "  with --compact. Every real is exact: the shortest decimal that reads back to the same extended\n"
    "  value (up to 21 significant digits; an infinity or NaN shows as null, which pack refuses); colours\n"
    "  as 0x00BBGGRR numbers; name bytes as Latin-1 characters.\n"
    "\n"
    "Exit status: 0 on success; 1 when a file can't be read or written (the message is on stderr and no\n"
    "output file is written or changed), including a file that is not a linkage definition file; 2 for a\n"
    "command line stmtool can't use (one line saying what is wrong is on stderr); 130 when Ctrl-C stopped\n"
    "the turns of run, render, path, analyze or animate, the sweeps of report or the search of synth (no\n"
    "output file written). Failure messages start with \"stmtool: \" and, for a file, its name:\n"
    "\"stmtool: d.stm: Stream read error\"; a value they quote has its control characters escaped (\\x1b).\n"
    "Every number is checked against its range first; the commands that compute refuse a file holding a\n"
    "coordinate or length beyond 1e300 or not a number, or an angle that is not finite.";

// Names must match exactly, including case; null means there is no such command.
const StmtoolCommand* findCommand(const QString& Name) {
    for (const StmtoolCommand* c : kCommands)
        if (Name == QLatin1String(c->Name)) return c;
    return nullptr;
}

// The command is the first argument that is not an option.
const StmtoolCommand* commandOf(int Argc, char** Argv) {
    // The scan starts at 1 to skip the program name and works on the raw arguments, because the
    // command decides which application object main creates. The first argument without a leading
    // dash settles it, even when it names no command: for "stmtool --compact show" that is "show".
    // An empty argument also counts, and finds nothing.
    for (int i = 1; i < Argc; ++i)
        if (Argv[i][0] != '-') return findCommand(QString::fromLocal8Bit(Argv[i]));
    return nullptr;
}

QString commandUsage(const StmtoolCommand& C) {
    return QStringLiteral("stmtool %1 %2").arg(QLatin1String(C.Name), QLatin1String(C.Arguments));
}

// The option lines QCommandLineParser writes for the command's own options.
QString optionsOf(const StmtoolCommand& C) {
    // AddOptions may be null, for a command without options of its own.
    if (!C.AddOptions) return {};
    // This parser is used for its help text only. It gets neither the help nor the version option,
    // so those two are not repeated under every command.
    QCommandLineParser parser;
    C.AddOptions(parser);
    const QString help = parser.helpText();
    // Everything up to and including the heading is cut off; 9 is the length of "Options:" and its
    // newline. Without the heading the result is empty, and overview() then leaves out the
    // command's options section.
    const qsizetype at = help.indexOf("Options:\n");
    return at < 0 ? QString() : help.mid(at + 9);
}

QString commandNames() {
    QStringList names;
    for (const StmtoolCommand* c : kCommands) names << QLatin1String(c->Name);
    return names.join(", ");
}

QString overview() {
    QString text =
        "Writes, shows, runs, draws, analyses and packs Morvane linkage definition files (.stm).\n\nCommands:\n";
    for (const StmtoolCommand* c : kCommands) {
        text += "\n  " + commandUsage(*c) + "\n      " + QLatin1String(c->Summary) + "\n";
        // Details is tested for length, not for null, so a command with nothing to add needs an
        // empty string. Line breaks inside it are indented to line up with the summary.
        if (std::strlen(c->Details) > 0)
            text += "      " + QString(QLatin1String(c->Details)).replace("\n", "\n      ") + "\n";
        const QString options = optionsOf(*c);
        if (!options.isEmpty()) {
            text += "    Options of " + QLatin1String(c->Name) + ":\n";
            for (const QString& line : options.split('\n', Qt::SkipEmptyParts)) text += "    " + line + "\n";
        }
    }
    text += "\n\"stmtool COMMAND --help\" shows one command's usage and options.\n\n";
    text += QLatin1String(kJsonHelp);
    return text;
}

void setUp(QCommandLineParser& Parser, const StmtoolCommand* Command) {
    Parser.addHelpOption();
    Parser.addVersionOption();
    // A null command covers both a missing and an unknown name. Either way the parser gets the
    // general help and no command options.
    if (!Command) {
        Parser.setApplicationDescription(overview());
        Parser.addPositionalArgument("command", commandNames() + " (see above).", "COMMAND [ARGS...]");
        return;
    }
    QString description = QLatin1String(Command->Summary);
    if (std::strlen(Command->Details) > 0) description += "\n" + QLatin1String(Command->Details);
    Parser.setApplicationDescription(description);
    // Declaring the command's name as a positional argument puts it and its arguments in the usage
    // line. It does not consume the name, which dispatch still finds first in the list.
    Parser.addPositionalArgument(
        Command->Name, "The command.",
        QStringLiteral("%1 %2").arg(QLatin1String(Command->Name), QLatin1String(Command->Arguments)));
    // The same AddOptions fills the real parser here and the temporary one in optionsOf, so the
    // general help lists the options that are accepted.
    if (Command->AddOptions) Command->AddOptions(Parser);
}

// What is wrong, and where to read more; the full help would bury the one line that matters.
int usageError(const QString& Message) {
    // The message can quote what the user typed, so control characters are escaped before it
    // reaches the terminal.
    std::fprintf(stderr, "stmtool: %s\nTry 'stmtool --help'\n", EscapedControls(Message.toStdString()).c_str());
    return kExitUsage;
}

int dispatch(const QCommandLineParser& Parser, const StmtoolCommand* Command, const QStringList& Positional) {
    // An empty list tells a missing command from an unknown one: plain "stmtool" gives the first
    // message, and "stmtool foo" the second, quoting foo.
    if (!Command) {
        if (Positional.isEmpty()) return usageError("no command given");
        return usageError(QStringLiteral("unknown command \"%1\"").arg(QuotedValue(Positional[0])));
    }
    // Commands report failure by throwing, and the exit status is chosen here. The handler for
    // std::exception must stay last, since it would also take any type derived from it.
    try {
        // The first positional argument is the command's own name, so "run a.stm" hands Run only
        // "a.stm".
        return Command->Run(Parser, Positional.mid(1));
    } catch (const StmtoolUsageError& e) {
        return usageError(QString::fromStdString(e.what()));
    } catch (const StmtoolInterrupted&) {
        std::fputs("stmtool: interrupted, nothing written\n", stderr);
        return kExitInterrupted;
    } catch (const std::exception& e) {
        // A message names files and quotes values: a control character in one is shown, not sent.
        std::fprintf(stderr, "stmtool: %s\n", EscapedControls(e.what()).c_str());
        return kExitFailure;
    }
}
}  // namespace

int main(int argc, char** argv) {
    const StmtoolCommand* command = commandOf(argc, argv);
    // A command may supply its own kind of application object; the others, and an unknown or
    // missing command, get a plain QCoreApplication. It must exist before arguments() is called
    // below, and it lives until main returns, as Qt keeps a reference to argc.
    std::unique_ptr<QCoreApplication> app = command && command->CreateApplication
                                                ? command->CreateApplication(argc, argv)
                                                : std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName("stmtool");
    QCoreApplication::setApplicationVersion(MORVANE_VERSION);

    QCommandLineParser parser;
    setUp(parser, command);
    // parse() only reports an error, whereas process() would print it and exit by itself; this way
    // a bad option ends in the same short message and status as other usage errors.
    if (!parser.parse(QCoreApplication::arguments())) return usageError(parser.errorText());
    // Help and version are answered before dispatch, so they work without a command and without
    // the arguments one would need. If both are given, help wins.
    if (parser.isSet("help")) {
        std::fputs(parser.helpText().toLocal8Bit().constData(), stdout);
        return kExitOk;
    }
    if (parser.isSet("version")) {
        std::printf("stmtool %s\n", MORVANE_VERSION);
        return kExitOk;
    }
    return dispatch(parser, command, parser.positionalArguments());
}
