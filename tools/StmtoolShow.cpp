// stmtool show FILE.stm [--compact]
#include <cstdio>

#include "tools/JsonWriter.h"
#include "tools/StmtoolCommand.h"
#include "tools/StmtoolFiles.h"
#include "tools/StmtoolOptions.h"

namespace {
// Uses the same JSON writer as run, with no messages and no extra members, as no step is made. The
// linkage is printed just as LoadLinkageFile returns it.
int runShow(const QCommandLineParser& Parser, const QStringList& Arguments) {
    if (Arguments.size() != 1) throw StmtoolUsageError("show takes one file name");
    const std::unique_ptr<TLinkage> linkage = LoadLinkageFile(Arguments[0]);
    WriteLinkageJson(stdout, *linkage, {}, {}, Parser.isSet("compact"));
    return kExitOk;
}
}  // namespace

// AddCompactOption serves directly as the registering function, --compact being the sole option.
extern const StmtoolCommand ShowCommand{
    "show",
    "FILE.stm [--compact]",
    "Print the linkage in FILE.stm as JSON.",
    "Every real is given exactly, so that \"stmtool pack\" of the output writes the same file again.",
    AddCompactOption,
    runShow,
};
