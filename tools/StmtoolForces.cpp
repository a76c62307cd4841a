// stmtool forces FILE.stm [--steps N] [--rpm R] [--gravity GX,GY] [--speed P] [--on-bind POLICY] [--motion TYPE]
//                         [-o OUT.csv]
//
// The driver torque and every pin's force at each step of the motion, as CSV: the kinetostatics of each
// pose (dynamics/Kinetostatics.h), under the file's masses, gravity, speed and loads or those given.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dynamics/Kinetostatics.h"
#include "linkage/ExactNumber.h"
#include "motion/Kinematics.h"
#include "render/TextFields.h"
#include "tools/MotionRun.h"
#include "tools/StmtoolCommand.h"
#include "tools/StmtoolCsv.h"
#include "tools/StmtoolOptions.h"
#include "tools/StmtoolRunLoop.h"

namespace {
void addForcesOptions(QCommandLineParser& Parser) {
    Parser.addOption({"steps", "Number of turns of the motion loop (default: one turn of the crank).", "N"});
    Parser.addOption({"rpm", "The first crank's speed in revolutions per minute, instead of the file's.", "R"});
    Parser.addOption({"gravity",
                      "Gravity in m/s^2 in the model's axes (0,9.81 points down the screen), instead of "
                      "the file's.",
                      "GX,GY"});
    Parser.addOption(SpeedOption());
    AddBindOption(Parser);
    AddMotionOption(Parser);
    Parser.addOption({{"o", "output"}, "Write the CSV to OUT.csv instead of standard output.", "OUT.csv"});
}

void putNumber(std::string& Out, extended V) {
    char buffer[64];
    Out += FormatExact(V, buffer);
}

extended realOption(const QString& Text, const char* What) {
    extended v = 0;
    if (!ParseExtended(Text.trimmed().toStdString(), v) || !std::isfinite(v))
        throw StmtoolUsageError(std::string(What) + " takes a number, not \"" + Text.toStdString() + "\"");
    return v;
}

int runForces(const QCommandLineParser& Parser, const QStringList& Arguments) {
    if (Arguments.size() != 1) throw StmtoolUsageError("forces takes one file name");
    const long long asked = Parser.isSet("steps")
                                ? ParseInteger(Parser.value("steps"), 0, std::numeric_limits<int32_t>::max(), "--steps")
                                : -1;
    TForceSettings settings;
    if (Parser.isSet("rpm")) settings.Rpm = realOption(Parser.value("rpm"), "--rpm");
    if (Parser.isSet("gravity")) {
        const QStringList xy = Parser.value("gravity").split(',');
        if (xy.size() != 2)
            throw StmtoolUsageError("--gravity takes GX,GY, not \"" + Parser.value("gravity").toStdString() + "\"");
        settings.Gravity = TFloatPoint{realOption(xy[0], "--gravity"), realOption(xy[1], "--gravity")};
    }
    const int speed = SpeedOf(Parser);

    const std::unique_ptr<TLinkage> linkage = LoadLinkageToRun(Parser, Arguments[0]);
    // The motion's shape stays as the run goes: one model and one forces problem serve every row.
    const TKinematicModel model(*linkage);
    TKinetostatics forces(*linkage, model, settings);
    const TRod* crank = model.Cranks().empty() ? nullptr : linkage->Rods[model.Cranks().front().Rod].get();
    long long steps = 0;
    if (asked >= 0) {
        steps = asked;
    } else if (crank && crank->Force->StepDegrees != 0) {
        steps = (360 + std::abs(crank->Force->StepDegrees) - 1) / std::abs(crank->Force->StepDegrees);
    }
    std::vector<const TConnection*> pins;
    for (const TForcePin& p : forces.Pins()) pins.push_back(linkage->Connections.Objects(static_cast<int>(p.Joint)));

    std::vector<TFloatPoint> positions = model.Positions();
    std::vector<TJointMotion> motions(model.PointCount());
    std::vector<TRodMotion> rods(model.RodCount());
    std::map<std::string, long long> missing;  // why not available, and at how many rows

    TCsvSink sink(Parser.isSet("output") ? std::optional<QString>(Parser.value("output")) : std::nullopt);
    std::string& out = sink.Buffer;
    out += "step,angle_deg,torque";
    for (const TConnection* c : pins) {
        const std::string name = Latin1ToUtf8(c->Name);
        for (const char* column : {"_fx", "_fy"}) out += ',' + CsvField(name + column);
    }
    out += "\r\n";
    TMessageCounts messages;
    TRunLoop loop(*linkage, speed, steps, messages.Sink());
    for (long long row = 0; row <= steps; ++row) {
        // A halt or a lock ends the rows where the run ends.
        if (row > 0 && !loop.Run(1)) break;
        out += std::to_string(row);
        out += ',';
        for (size_t j = 0; j < model.JointCount(); ++j)
            positions[j] = linkage->Connections.Objects(static_cast<int>(j))->Position;
        const TRod* angle = crank ? crank : linkage->Rods.empty() ? nullptr : linkage->Rods[0].get();
        const extended theta = angle ? angle->Angle : 0;
        model.Differentiate(positions, motions);
        model.RodMotions(theta, positions, motions, rods);
        const TPoseForces f = forces.Solve(theta, positions, motions, rods);
        if (angle) putNumber(out, RadiansToDegrees(angle->Angle));
        out += ',';
        if (f.Available) {
            putNumber(out, f.Torque);
            if (f.Disagreement > kVirtualWorkTolerance)
                std::fprintf(stderr,
                             "stmtool: step %lld: the torque %s N m disagrees with virtual work (%s N m) by %s\n", row,
                             ExactText(f.Torque).c_str(), ExactText(f.VirtualWorkTorque).c_str(),
                             ExactText(f.Disagreement).c_str());
        } else {
            ++missing[f.Reason];
        }
        for (size_t i = 0; i < pins.size(); ++i)
            for (const extended v : {f.Available ? f.PinForces[i].X : 0, f.Available ? f.PinForces[i].Y : 0}) {
                out += ',';
                if (f.Available) putNumber(out, v);
            }
        out += "\r\n";
        sink.Flush();
    }
    sink.Commit();
    messages.Report();
    PrintRunEnd(loop.Report());
    for (const auto& [reason, rows] : missing)
        std::fprintf(stderr, "stmtool: forces not available at %lld row%s: %s\n", rows, rows == 1 ? "" : "s",
                     reason.c_str());
    return kExitOk;
}
}  // namespace

extern const StmtoolCommand ForcesCommand{
    "forces",
    "FILE.stm [--steps N] [--rpm R] [--gravity GX,GY] [--speed P] [--on-bind POLICY] [--motion TYPE] [-o OUT.csv]",
    "Run the motion loop and write the driver torque and the pins' forces at each step as CSV.",
    "Columns: step,angle_deg,torque, then NAME_fx,NAME_fy for every joint that joins two or more links (every\n"
    "fixed joint a link turns on among them): the force on the joint's first rod, in rod order, from the rest\n"
    "of the linkage, in N. torque is the first crank's driving torque in N m, positive the way its angle\n"
    "grows. Masses, gravity, speed and loads are the file's; --rpm and --gravity (m/s^2, model axes: 0,9.81\n"
    "points down the screen) override its own. Row 0 is the linkage as it stands, row k after k turns\n"
    "(default: one turn of the crank). A value not available is an empty field, and why is said on stderr;\n"
    "so is a torque that disagrees with virtual work by more than 1e-9.",
    addForcesOptions,
    runForces,
};
