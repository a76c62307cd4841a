// stmtool report FILE.stm [--exact] [--json]: the linkage report as text, numbers to 6 significant digits or
// every digit, or as JSON.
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
// Neither option has a value, so runReport only asks whether each is set. --json is tested first
// and carries every digit anyway, so --exact changes nothing beside it.
void addReportOptions(QCommandLineParser& Parser) {
    Parser.addOption({"json", "Print the report as JSON (every digit)."});
    Parser.addOption({"exact", "Print every digit of each number, not 6 significant ones."});
}

// Builds the whole text in memory before writing: section titles at the margin, entries indented
// by two spaces, their details by four. Digits goes to ReportSections, which formats the numbers,
// so nothing here rounds.
void writeText(const TLinkageReport& R, int Digits) {
    std::string text;
    // SIZE_MAX is the largest size_t, passed so that the limit cuts nothing off.
    for (const TReportSection& s : ReportSections(R, SIZE_MAX, Digits)) {
        text += s.Title + "\n";
        for (const TReportEntry& e : s.Entries) {
            text += "  " + e.Text + "\n";
            for (const std::string& detail : e.Details) text += "    " + detail + "\n";
        }
    }
    // Cleared so that the value handed to OutputError comes from this write and not from an
    // earlier call.
    errno = 0;
    // stdout is buffered, so fwrite can succeed while the bytes are still in memory. The flush
    // brings out a full disk or a closed pipe here, where it can still be reported.
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
        throw OutputError(errno);
}

int runReport(const QCommandLineParser& Parser, const QStringList& Arguments) {
    if (Arguments.size() != 1) throw StmtoolUsageError("report takes one file name");
    const std::unique_ptr<TLinkage> linkage = LoadLinkageToCompute(Arguments[0]);
    NoteNeverPlaced(*linkage);
    // Ctrl-C stops the sweeps, or, once they are done, the report before its first byte.
    const TInterruptGuard guard;
    // The sweep polls the flag that the guard's signal handler sets, so the guard must exist
    // before the sweep starts and outlive it.
    TSweepControl control;
    control.Cancel = &TInterruptGuard::Interrupted();
    TLinkageReport report;
    try {
        report = MakeLinkageReport(TReportInput(*linkage), control);
    } catch (const TSweepCancelled&) {
        // Turns the sweep's own exception into the one stmtool's commands share for Ctrl-C.
        throw StmtoolInterrupted();
    }
    // Catches a Ctrl-C that came too late for the sweep to notice. Past this point the report is
    // written without another look at the flag.
    if (TInterruptGuard::Interrupted()) throw StmtoolInterrupted();
    if (Parser.isSet("json")) {
        TJsonWriter w(stdout, false);
        WriteReportJson(w, report);
        w.Finish();
    } else {
        // Only the text form chooses its digits: 6 significant ones by default, all with --exact.
        writeText(report, Parser.isSet("exact") ? kExactDigits : kDefaultDisplayDigits);
    }
    return kExitOk;
}
}  // namespace

extern const StmtoolCommand ReportCommand{
    "report",
    "FILE.stm [--exact] [--json]",
    "Print the linkage report: mobility, four-bar loops, transmission angles, limits, swings, strokes, forces.",
    "The crank is swept from where the file leaves it through one turn, or between its limit positions when\n"
    "it cannot turn round; extremes are refined between whole degrees to 1e-9, limits to 1e-12 rad. Crank\n"
    "angles are the crank rod's Angle in degrees, 0 to 360, a range through 0 read through 0 (-58.4 to 58.4).\n"
    "Numbers show 6 significant digits, every digit with --exact. With --json (every digit, 0 to 360):\n"
    "  {\"dof\", \"links\", \"joints\", \"loops\": [{\"rods\": [crank, coupler, rocker], \"grashof\"}],\n"
    "   \"transmission\": [{\"joint\", \"min_deg\", \"min_at_deg\", \"max_deg\", \"max_at_deg\", \"worst_deg\"}],\n"
    "   \"limits\": [{\"joint\", \"angle_deg\"}], \"swings\": [{\"rod\", \"min_deg\", \"max_deg\"}],\n"
    "   \"strokes\": [{\"joint\", \"length\"}], \"timeRatio\"}\n"
    "grashof is crank-rocker, double-crank, double-rocker, rocker-crank, change-point or triple-rocker; a\n"
    "value the sweep could not give (no crank, or a timeRatio without a crank-rocker or a slider-crank) is null.\n"
    "A linkage with masses or loads adds its forces over the sweep's whole degrees: \"forces\":\n"
    "{\"notAvailable\", \"peakTorque\", \"peakTorqueAt_deg\", \"rmsTorque\", \"peakPower\", \"peakPowerAt_deg\",\n"
    "\"samples\", \"unavailable\", \"pins\": [{\"joint\", \"rod\", \"peak\", \"peakAt_deg\"}]} (N m, W, N).",
    addReportOptions,
    runReport,
};
