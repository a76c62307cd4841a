// stmtool default OUT.stm
#include "motion/Motion.h"
#include "tools/StmtoolCommand.h"
#include "tools/StmtoolFiles.h"

namespace {
int runDefault(const QCommandLineParser&, const QStringList& Arguments) {
    // Checked before anything is built, so a wrong count of names writes no file.
    if (Arguments.size() != 1) throw StmtoolUsageError("default takes one file name");
    const std::unique_ptr<TLinkage> linkage = MakeDefaultLinkage();
    SaveLinkageFile(*linkage, Arguments[0]);
    return kExitOk;
}
}  // namespace

// The nullptr stands where other commands name their option-adding function; with no options of
// its own, runDefault leaves its parser unnamed.
extern const StmtoolCommand DefaultCommand{
    "default", "OUT.stm", "Write the built-in default linkage, as the window saves it right after start-up.",
    "",        nullptr,   runDefault,
};
