// stmtool report FILE.stm [--json]: the linkage report as text, or as JSON.
#include <cerrno>
#include <cstdio>
#include <memory>

#include "analysis/LinkageReport.h"
#include "tools/JsonWriter.h"
#include "tools/ReportJson.h"
#include "tools/StmtoolCommand.h"
#include "tools/StmtoolFiles.h"
#include "tools/StmtoolOptions.h"
#include "tools/StmtoolTerminal.h"

namespace {
void addReportOptions(QCommandLineParser& Parser) { Parser.addOption({"json", "Print the report as JSON."}); }

void writeText(const TLinkageReport& R) {
    std::string text;
    for (const TReportSection& s : ReportSections(R)) {
        text += s.Title + "\n";
        for (const TReportEntry& e : s.Entries) {
            text += "  " + e.Text + "\n";
            for (const std::string& detail : e.Details) text += "    " + detail + "\n";
        }
    }
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
        throw OutputError(errno);
}

int runReport(const QCommandLineParser& Parser, const QStringList& Arguments) {
    if (Arguments.size() != 1) throw StmtoolUsageError("report takes one file name");
    const std::unique_ptr<TLinkage> linkage = LoadLinkageToCompute(Arguments[0]);
    NoteNeverPlaced(*linkage);
    // Ctrl-C stops the sweeps, or, once they are done, the report before its first byte.
    const TInterruptGuard guard;
    TSweepControl control;
    control.Cancel = &TInterruptGuard::Interrupted();
    TLinkageReport report;
    try {
        report = MakeLinkageReport(TReportInput(*linkage), control);
    } catch (const TSweepCancelled&) {
        throw StmtoolInterrupted();
    }
    if (TInterruptGuard::Interrupted()) throw StmtoolInterrupted();
    if (Parser.isSet("json")) {
        TJsonWriter w(stdout, false);
        WriteReportJson(w, report);
        w.Finish();
    } else {
        writeText(report);
    }
    return kExitOk;
}
}  // namespace

extern const StmtoolCommand ReportCommand{
    "report",
    "FILE.stm [--json]",
    "Print the linkage report: mobility, four-bar loops, transmission angles, limits, swings, strokes.",
    "The crank is swept from where the file leaves it through one turn, or between its limit positions when\n"
    "it cannot turn round; extremes are refined between whole degrees to 1e-9, limits to 1e-12 rad. Crank\n"
    "angles are the crank rod's Angle in degrees, 0 to 360. With --json:\n"
    "  {\"dof\", \"links\", \"joints\", \"loops\": [{\"rods\": [crank, coupler, rocker], \"grashof\"}],\n"
    "   \"transmission\": [{\"joint\", \"min_deg\", \"min_at_deg\", \"max_deg\", \"max_at_deg\", \"worst_deg\"}],\n"
    "   \"limits\": [{\"joint\", \"angle_deg\"}], \"swings\": [{\"rod\", \"min_deg\", \"max_deg\"}],\n"
    "   \"strokes\": [{\"joint\", \"length\"}], \"timeRatio\"}\n"
    "grashof is crank-rocker, double-crank, double-rocker, rocker-crank, change-point or triple-rocker; a\n"
    "value the sweep could not give (no crank, or a timeRatio without a crank-rocker or a slider-crank) is null.",
    addReportOptions,
    runReport,
};
