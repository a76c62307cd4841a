// stmtool analyze FILE.stm [--steps N] [--joints A,B,...] [--speed P] [--on-bind POLICY] [--motion TYPE] [-o OUT.csv]
//
// As path, with each joint's first and second derivatives with respect to the driving crank's angle (in
// radians) beside its position: worked out analytically at every step, empty where not available.
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "motion/Kinematics.h"
#include "tools/StmtoolCommand.h"
#include "tools/StmtoolCsv.h"
#include "tools/StmtoolOptions.h"

namespace {
void addAnalyzeOptions(QCommandLineParser& Parser) {
    AddTableOptions(Parser, "Number of turns of the motion loop (default: one turn of the crank).");
}

int runAnalyze(const QCommandLineParser& Parser, const QStringList& Arguments) {
    if (Arguments.size() != 1) throw StmtoolUsageError("analyze takes one file name");
    const std::optional<long long> asked =
        Parser.isSet("steps")
            ? std::optional(ParseInteger(Parser.value("steps"), 0, std::numeric_limits<int32_t>::max(), "--steps"))
            : std::nullopt;
    const int speed = SpeedOf(Parser);

    const std::unique_ptr<TLinkage> linkage = LoadLinkageToRun(Parser, Arguments[0]);
    const std::vector<const TConnection*> joints = CsvJoints(Parser, *linkage, Arguments[0]);
    // The motion's shape stays as the run goes: one model serves every row.
    const TKinematicModel model(*linkage);
    const TRod* crank = model.Cranks().empty() ? nullptr : linkage->Rods[model.Cranks().front().Rod].get();
    long long steps = 0;
    if (asked) {
        steps = *asked;
    } else if (crank && crank->Force->StepDegrees != 0) {
        // In 64 bits: the file's step may be any 32-bit number, INT32_MIN too.
        const long long step = std::llabs(static_cast<long long>(crank->Force->StepDegrees));
        steps = (360 + step - 1) / step;
    }
    std::vector<TJointIndex> indices;
    for (const TConnection* c : joints) {
        int index = 0;
        linkage->Connections.Find(c->Name, index);
        indices.push_back(static_cast<TJointIndex>(index));
    }

    std::vector<TFloatPoint> positions = model.Positions();
    std::vector<TJointMotion> motions(model.PointCount());
    WriteMotionTable(Parser, *linkage, speed, steps, joints, {"_x", "_y", "_vx", "_vy", "_ax", "_ay"},
                     [&](std::string& Out) {
                         for (size_t j = 0; j < model.JointCount(); ++j)
                             positions[j] = linkage->Connections.Objects(static_cast<int>(j))->Position;
                         const TRod* angle = crank ? crank : linkage->Rods.empty() ? nullptr : linkage->Rods[0].get();
                         model.Differentiate(positions, motions);
                         if (angle) PutNumber(Out, RadiansToDegrees(angle->Angle));
                         for (const TJointIndex j : indices) {
                             const TJointMotion& m = motions[j];
                             for (const extended v : {positions[j].X, positions[j].Y}) {
                                 Out += ',';
                                 PutNumber(Out, v);
                             }
                             for (const extended v : {m.Velocity.X, m.Velocity.Y, m.Acceleration.X, m.Acceleration.Y}) {
                                 Out += ',';
                                 if (m.Known) PutNumber(Out, v);
                             }
                         }
                     });
    return kExitOk;
}
}  // namespace

extern const StmtoolCommand AnalyzeCommand{
    "analyze",
    "FILE.stm [--steps N] [--joints A,B,...] [--speed P] [--on-bind POLICY] [--motion TYPE] [-o OUT.csv]",
    "Run the motion loop and write the joints' positions, velocities and accelerations at each step as CSV.",
    "Columns: step,angle_deg, then for each joint NAME_x,NAME_y,NAME_vx,NAME_vy,NAME_ax,NAME_ay, with a header\n"
    "row; row 0 is the file's own state, row k the state after k turns (default: one turn of the crank).\n"
    "angle_deg is the driving crank's angle in degrees (rod 0's in the four-bar stages). The velocities and\n"
    "accelerations are the first and second derivatives of the positions with respect to that angle in\n"
    "radians, worked out exactly from the motion's placements; their fields are empty where a joint's are\n"
    "not available (a limit position, a bind, or a joint placed from one). Joints and numbers as for path.",
    addAnalyzeOptions,
    runAnalyze,
};
