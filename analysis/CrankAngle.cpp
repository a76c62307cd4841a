#include "analysis/CrankAngle.h"

#include <cmath>

#include "linkage/editing/LinkageUndo.h"
#include "linkage/model/ExactNumber.h"
#include "linkage/model/Linkage.h"
#include "motion/Motion.h"

namespace {
constexpr extended kTurn = 2 * Pi;

/// Degrees reduced into [0, 360).
extended turnDegrees(extended D) {
    extended d = std::fmod(D, 360.0L);
    if (d < 0) d += 360;
    return d >= 360 ? 0 : d;
}

/// Radians reduced into [0, 2 pi).
extended turnRadians(extended A) {
    extended a = std::fmod(A, kTurn);
    if (a < 0) a += kTurn;
    return a >= kTurn ? 0 : a;
}

/// Walks From by Degrees in steps of at most one; false at a bind that stops it (not under Stretch).
bool walk(const TKinematicModel& Model, TBindPolicy Policy, const TCrankPose& From, extended Degrees,
          const TSweepControl& Control, double Done, double Share, TCrankWalk& Walk, extended& BindDegrees) {
    TCrankPose& Out = Walk.Pose;
    Out = From;
    Walk.Steps.clear();
    const extended steps = std::max<extended>(1, std::ceil(std::fabs(Degrees)));
    const int n = static_cast<int>(steps);
    for (int i = 1; i <= n; ++i) {
        if (Control.Cancel && Control.Cancel->load()) throw TSweepCancelled();
        const extended theta = From.Theta + DegreesToRadians(Degrees * i / n);
        const size_t bound = Model.Place(theta, Out.Positions);
        if (bound != kNoBind && Policy != TBindPolicy::Stretch) {
            BindDegrees = CrankDegrees(theta);
            return false;
        }
        Out.Theta = theta;
        for (const TJointIndex j : Walk.Recorded) Walk.Steps.push_back(Out.Positions[j]);
        if (Control.Progress && i % 8 == 0) Control.Progress(Done + Share * i / n);
    }
    return true;
}
}  // namespace

TCrankPose ModelPose(const TKinematicModel& Model) { return {Model.Angle(), Model.Positions()}; }

TCrankWalk WalkToCrankAngle(const TKinematicModel& Model, TBindPolicy Policy, const TCrankPose& From,
                            extended TargetDegrees, const TSweepControl& Control, std::vector<TJointIndex> Record) {
    TCrankWalk out;
    std::erase_if(Record, [&](TJointIndex J) { return J >= From.Positions.size(); });
    out.Recorded = std::move(Record);
    if (!Model.Driven() || Model.Cranks().empty()) {
        out.Refusal = "There is no crank to turn.";
        return out;
    }
    if (!std::isfinite(TargetDegrees)) {
        out.Refusal = "The crank angle must be a finite number of degrees.";
        return out;
    }
    out.Degrees = turnDegrees(TargetDegrees);
    // The way from where the crank stands, the shorter first: within (-180, 180].
    extended shorter = out.Degrees - turnDegrees(CrankDegrees(From.Theta));
    if (shorter > 180) shorter -= 360;
    if (shorter <= -180) shorter += 360;
    if (shorter == 0) {
        out.Reached = true;
        out.Pose = From;
        return out;
    }
    extended bindShort = 0, bindLong = 0;
    if (walk(Model, Policy, From, shorter, Control, 0, 0.5, out, bindShort)) {
        out.Reached = true;
        return out;
    }
    const extended longer = shorter > 0 ? shorter - 360 : shorter + 360;
    if (walk(Model, Policy, From, longer, Control, 0.5, 0.5, out, bindLong)) {
        out.Reached = true;
        return out;
    }
    out.Pose = {};
    out.Steps.clear();
    out.Refusal = "The crank cannot reach " + DisplayText(out.Degrees, kDefaultDisplayDigits) +
                  "\u00b0 from where it stands: the linkage binds at crank angle " +
                  DisplayText(bindShort, kDefaultDisplayDigits) + "\u00b0 one way and " +
                  DisplayText(bindLong, kDefaultDisplayDigits) + "\u00b0 the other.";
    return out;
}

void ApplyCrankPose(TLinkage& Linkage, const TKinematicModel& Model, const TCrankWalk& Walk, TLinkageEdit& Edit) {
    const std::vector<TFloatPoint>& p = Walk.Pose.Positions;
    if (!Walk.Reached || p.size() != Model.PointCount()) return;
    const int joints = std::min<int>(Linkage.Connections.Count(), static_cast<int>(Model.JointCount()));
    // The traced joints through every step of the way, so that their paths record it.
    const size_t recorded = Walk.Recorded.size();
    for (size_t k = 0; k < recorded; ++k) {
        const TJointIndex j = Walk.Recorded[k];
        if (j >= static_cast<TJointIndex>(joints) || !Model.Moves(j)) continue;
        TConnection& c = *Linkage.Connections.Objects(static_cast<int>(j));
        if (c.Kind != JointKind::Traced) continue;
        Edit.NotePosition(c);
        Edit.NoteTrace(c);
        // A step that left the joint where it was (it bound, and stretching kept it) records nothing, as the
        // motion's step does not place it then.
        for (size_t s = k; s < Walk.Steps.size(); s += recorded)
            if (!(Walk.Steps[s] == c.Position)) c.SetPosition(Walk.Steps[s]);
    }
    for (int j = 0; j < joints; ++j) {
        if (!Model.Moves(static_cast<TJointIndex>(j))) continue;
        TConnection& c = *Linkage.Connections.Objects(j);
        if (c.Position == p[static_cast<size_t>(j)]) continue;
        Edit.NotePosition(c);
        c.Position = p[static_cast<size_t>(j)];
    }
    // The driving crank's Angle exactly the degrees asked for, a whole number of turns from where the walk
    // took it: the general motion keeps its cranks within one turn, the four-bar stages go on from theirs.
    const extended walked = Walk.Pose.Theta;
    const extended turns = std::nearbyint((walked * 180 / Pi - Walk.Degrees) / 360);
    const bool general = Model.MotionType() == TMotionType::General;
    const extended driving = DegreesToRadians(general ? Walk.Degrees : Walk.Degrees + 360 * turns);
    const auto& cranks = Model.Cranks();
    const auto position = [&](TJointIndex I, TFloatPoint Else) { return I < p.size() ? p[I] : Else; };
    for (size_t r = 0; r < Linkage.Rods.size(); ++r) {
        TRod& rod = *Linkage.Rods[r];
        Edit.NoteRod(static_cast<int>(r), rod);
        if (general) {
            if (r < Model.RodCount()) {
                const TRodEndPoints& e = Model.RodEnds()[r];
                if (e.First != kNoJoint) rod.P1 = position(e.First, rod.P1);
                if (e.Last != kNoJoint) rod.P2 = position(e.Last, rod.P2);
            }
            continue;
        }
        // The four-bar stages: rod 0 turns about its own first end; the others run from their first joint to
        // their last, as the stages place them.
        if (r == 0) continue;
        int first = 0, last = 0;
        if (!rod.Connections.empty() && Linkage.Connections.Find(rod.Connections.front().view(), first) &&
            Linkage.Connections.Find(rod.Connections.back().view(), last)) {
            rod.P1 = Linkage.Connections.Objects(first)->Position;
            rod.P2 = Linkage.Connections.Objects(last)->Position;
        }
    }
    for (size_t k = 0; k < cranks.size(); ++k) {
        if (cranks[k].Rod >= Linkage.Rods.size()) continue;
        TRod& rod = *Linkage.Rods[cranks[k].Rod];
        rod.Angle = k == 0 ? driving : turnRadians(Model.CrankAngle(k, walked));
        if (!general && cranks[k].Rod == 0) TurnSegmentTo(rod.P1, rod.P2, rod.Angle);
    }
}
