// stmtool pack FILE.json -o OUT.stm: writes the linkage that a JSON text in the form "show" prints
// describes. Every real is read from its decimal text straight into an extended, so that the JSON of
// "show" packs into the same file again; the linkage is built while the text is read.
#include "linkage/files/Stream.h"
#include "qtshared/LocalFileName.h"
#include "tools/LinkageFromJson.h"
#include "tools/StmtoolCommand.h"
#include "tools/StmtoolFiles.h"

namespace {
void addPackOptions(QCommandLineParser& Parser) {
    Parser.addOption({{"o", "output"}, "The linkage definition file to write (required).", "OUT.stm"});
}

int runPack(const QCommandLineParser& Parser, const QStringList& Arguments) {
    if (Arguments.size() != 1) throw StmtoolUsageError("pack takes one file name");
    if (!Parser.isSet("output")) throw StmtoolUsageError("pack needs -o OUT.stm");
    const QString& path = Arguments[0];
    std::unique_ptr<TLinkage> linkage;
    try {
        TJsonFileSource source(LocalFileName(path));
        linkage = ReadLinkageJson(source);
    } catch (const EJsonError& e) {
        throw std::runtime_error(path.toStdString() + ":" + std::to_string(e.Line) + ":" + std::to_string(e.Column) +
                                 ": " + e.what());
    } catch (const EStreamError& e) {  // the file cannot be opened or read
        throw StmtoolFileError(path, e.what());
    }
    SaveLinkageFile(*linkage, Parser.value("output"));
    return kExitOk;
}
}  // namespace

extern const StmtoolCommand PackCommand{
    "pack",
    "FILE.json -o OUT.stm",
    "Write the linkage FILE.json describes (the JSON form \"show\" prints) as a linkage definition file.",
    "Reals are read exactly, so that packing the output of \"show\" writes the same file again. \"trace\",\n"
    "\"traceClosed\", \"messages\" and other top-level members are ignored. May be left out: a joint's\n"
    "\"color\" (0); a rod's \"p1\" and \"p2\" (its first and last joints' positions), \"angle\" and \"length\"\n"
    "(from p1 and p2), \"color\" (0), \"drive\" (kind 2, no drive), \"width\" (8); a drive's \"step\" and\n"
    "\"magnitude\" (0); \"motion\" and its members (fourbar, stretch). An error names its line, column and\n"
    "member path; then nothing is written.",
    addPackOptions,
    runPack,
};
