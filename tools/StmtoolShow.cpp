// stmtool show FILE.stm
#include "tools/StmtoolCommon.h"

namespace {
int runShow(const QCommandLineParser&, const QStringList& Arguments) {
    if (Arguments.size() != 1) throw StmtoolUsageError("show takes one file name");
    const std::unique_ptr<TLinkage> linkage = LoadLinkageFile(Arguments[0]);
    PrintJson(LinkageToJson(*linkage, {}));
    return kExitOk;
}
}  // namespace

extern const StmtoolCommand ShowCommand{
    "show", "FILE.stm", "Print the linkage in FILE.stm as JSON.", "", nullptr, runShow,
};
