// stmtool report FILE.stm [--json]: the linkage report as text, or as JSON.
#include <cerrno>
#include <cstdio>
#include <memory>

#include "analysis/LinkageReport.h"
#include "tools/JsonWriter.h"
#include "tools/StmtoolCommand.h"
#include "tools/StmtoolFiles.h"
#include "tools/StmtoolTerminal.h"

namespace {
void addReportOptions(QCommandLineParser& Parser) { Parser.addOption({"json", "Print the report as JSON."}); }

void writeJson(const TLinkageReport& R) {
    TJsonWriter w(stdout, false);
    const auto joint = [&](TJointIndex J) { w.String(J < R.JointNames.size() ? R.JointNames[J] : std::string()); };
    const auto rod = [&](uint32_t I) { w.String(I < R.RodNames.size() ? R.RodNames[I] : std::string()); };
    const auto real = [&](const char* Key, extended V, bool Known = true) {
        w.Key(Key);
        if (Known)
            w.Real(V);
        else
            w.Null();
    };
    w.BeginObject();
    w.Key("dof");
    w.Integer(R.DegreesOfFreedom);
    w.Key("links");
    w.Integer(R.Links);
    w.Key("joints");
    w.Integer(R.Joints);
    w.Key("loops");
    w.BeginArray();
    for (const TFourBarLoop& l : R.Loops) {
        w.BeginObject();
        w.Key("rods");
        w.BeginArray();
        for (const uint32_t r : l.Rods) rod(r);
        w.EndArray();
        w.Key("grashof");
        w.Utf8String(GrashofName(l.Class));
        w.EndObject();
    }
    w.EndArray();
    w.Key("transmission");
    w.BeginArray();
    for (const TTransmission& t : R.Transmission) {
        w.BeginObject();
        w.Key("joint");
        joint(t.Joint);
        real("min_deg", t.Min, t.Swept);
        real("min_at_deg", t.MinAt, t.Swept);
        real("max_deg", t.Max, t.Swept);
        real("max_at_deg", t.MaxAt, t.Swept);
        real("worst_deg", t.Worst, t.Swept);
        w.EndObject();
    }
    w.EndArray();
    w.Key("limits");
    w.BeginArray();
    for (const TLimitReport& l : R.Limits) {
        w.BeginObject();
        w.Key("joint");
        joint(l.Joint);
        real("angle_deg", l.Angle);
        w.EndObject();
    }
    w.EndArray();
    w.Key("swings");
    w.BeginArray();
    for (const TSwing& s : R.Swings) {
        w.BeginObject();
        w.Key("rod");
        rod(s.Rod);
        real("min_deg", s.Min);
        real("max_deg", s.Max);
        w.EndObject();
    }
    w.EndArray();
    w.Key("strokes");
    w.BeginArray();
    for (const TStroke& s : R.Strokes) {
        w.BeginObject();
        w.Key("joint");
        joint(s.Joint);
        real("length", s.Length);
        w.EndObject();
    }
    w.EndArray();
    real("timeRatio", R.TimeRatio.value_or(0), R.TimeRatio.has_value());
    w.EndObject();
    w.Finish();
}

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
    if (Parser.isSet("json"))
        writeJson(report);
    else
        writeText(report);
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
    "value the sweep could not give (no crank, or a timeRatio without a crank-rocker) is null.",
    addReportOptions,
    runReport,
};
