#include "motion/GeneralMotion.h"

#include "motion/BindPolicy.h"

namespace {
TGeneralMotion& motionOf(TLinkage& Linkage) {
    TGeneralMotion* motion = Linkage.Kept.Find<TGeneralMotion>();
    if (!motion || !motion->Made.Fresh(Linkage)) {
        motion = &Linkage.Kept.Keep(std::make_shared<TGeneralMotion>());
        motion->Made.Made(Linkage);
        motion->Plan = MakeMotionPlan(Linkage);
        motion->Joints.resize(motion->Plan.JointCount);
        for (size_t j = 0; j < motion->Joints.size(); ++j)
            motion->Joints[j] = Linkage.Connections.Objects(static_cast<int>(j));
        for (const TPlacement& p : motion->Plan.Placements)
            motion->Moves.push_back({motion->Joints[PlacedJoint(p)], PlacedJoint(p)});
        motion->Angles.resize(motion->Plan.Cranks.size());
        motion->Positions.resize(motion->Plan.JointCount);
        motion->Placed.resize(motion->Plan.Placements.size());
        std::vector<uint8_t> placed(motion->Plan.JointCount, 0);
        for (const TPlacement& p : motion->Plan.Placements) placed[PlacedJoint(p)] = 1;
        const auto moves = [&placed](TJointIndex J) { return J != kNoJoint && placed[J]; };
        for (const TRodEnds& e : motion->Plan.Ends)
            if (moves(e.First) || moves(e.Last))
                motion->MovingEnds.push_back(
                    {e.Rod, moves(e.First) ? e.First : kNoJoint, moves(e.Last) ? e.Last : kNoJoint});
    }
    return *motion;
}

/// The general motion as an engine of StepUnderBindPolicy: a step is worked out in the motion's
/// working space, without touching the linkage, and written to the linkage only when it is taken.
class TGeneralEngine {
public:
    TGeneralEngine(TLinkage& Linkage, TGeneralMotion& Motion) : L_(Linkage), M_(Motion) {}

    void StepThroughBinds(int Direction) {
        compute(Direction);
        commit(Direction);
    }

    TStepBind TryStep(int Direction) {
        const size_t bound = compute(Direction);
        const extended angle = M_.Angles.empty() ? 0 : M_.Angles.front();
        TStepBind bind;
        if (bound != kNoBind) bind = {M_.Joints[PlacedJoint(M_.Plan.Placements[bound])], angle};
        // What no placement needed must still hold: a redundant rod that would stretch binds.
        else if (const size_t broken = FirstBrokenCheck(M_.Plan, M_.Positions); broken != kNoBind)
            bind = {M_.Joints[M_.Plan.Checks[broken].Joint], angle};
        if (!bind.Joint) {
            commit(Direction);
            return {};
        }
        // The step is not taken: the working positions go back to where it started, as the joints stand.
        M_.Positions.swap(M_.Start);
        return bind;
    }

private:
    // The step's crank angles and joint positions; returns the first placement that bound, or kNoBind.
    size_t compute(int Direction) {
        const std::vector<TCrankDrive>& cranks = M_.Plan.Cranks;
        for (size_t k = 0; k < cranks.size(); ++k)
            M_.Angles[k] = GeneralCrankAngle(L_.Rods[cranks[k].Rod]->Angle, Direction, cranks[k].StepDegrees);
        // The last step's two poses predict this one's only when that step went the same way from where the
        // one before it left the joints, and nothing moved them since.
        bool still = true;
        if (!M_.Current || L_.Dragged) {
            for (size_t j = 0; j < M_.Joints.size(); ++j) {
                const TFloatPoint p = M_.Joints[j]->Position;
                still = still && M_.Current && p == M_.Positions[j];
                M_.Positions[j] = p;
            }
            M_.AllEnds = true;
            M_.Current = true;
        }
        Continued_ = M_.HasLast && M_.LastDirection == Direction && still;
        const bool predict = Continued_ && M_.HasBefore;
        M_.Start.assign(M_.Positions.begin(), M_.Positions.end());
        return EvaluatePlan(M_.Plan, M_.Angles, M_.Positions, M_.Placed, kNoBind,
                            predict ? std::span<const TFloatPoint>(M_.Before) : std::span<const TFloatPoint>());
    }

    // Writes the step to the linkage once: the joints it placed, the cranks' angles, the rods' drawn ends.
    void commit(int Direction) {
        const TMotionPlan& plan = M_.Plan;
        const std::vector<TFloatPoint>& at = M_.Positions;
        // The joints and rods lie apart on the heap: each is asked for a few ahead of its write, so that a
        // large linkage's step does not wait on memory for every one in turn.
        constexpr size_t kAhead = 64;
        const size_t moves = M_.Moves.size();
        for (size_t i = 0; i < moves; ++i) {
            if (i + kAhead < moves) {
                const TConnection* ahead = M_.Moves[i + kAhead].Joint;
                __builtin_prefetch(&ahead->Position, 1);
                __builtin_prefetch(&ahead->TraceClosed, 1);
            }
            if (!M_.Placed[i]) continue;
            // SetPosition, its recording taken only for a joint that records.
            TConnection& c = *M_.Moves[i].Joint;
            if (c.Kind == JointKind::Traced && !c.TraceClosed)
                c.SetPosition(at[M_.Moves[i].Index]);
            else
                c.Position = at[M_.Moves[i].Index];
        }
        for (size_t k = 0; k < plan.Cranks.size(); ++k) L_.Rods[plan.Cranks[k].Rod]->Angle = M_.Angles[k];
        const std::vector<TRodEnds>& ends = M_.AllEnds ? plan.Ends : M_.MovingEnds;
        for (size_t i = 0; i < ends.size(); ++i) {
            if (i + kAhead < ends.size()) {
                const TRod* ahead = L_.Rods[ends[i + kAhead].Rod].get();
                __builtin_prefetch(&ahead->P1, 1);
                __builtin_prefetch(reinterpret_cast<const char*>(&ahead->P2 + 1) - 1, 1);
            }
            const TRodEnds& e = ends[i];
            TRod& rod = *L_.Rods[e.Rod];
            if (e.First != kNoJoint) rod.P1 = at[e.First];
            if (e.Last != kNoJoint) rod.P2 = at[e.Last];
        }
        M_.AllEnds = false;
        // This step started where the last one ended when it continued it: those are its two poses.
        M_.Before.swap(M_.Start);
        M_.HasBefore = Continued_;
        M_.HasLast = true;
        M_.LastDirection = Direction;
    }

    TLinkage& L_;
    TGeneralMotion& M_;
    bool Continued_ = false;  ///< the step computed started where the last one ended, the same way
};
}  // namespace

bool HasCrank(const TLinkage& Linkage) {
    for (const auto& rod : Linkage.Rods)
        if (rod->Force->Kind == DriveKind::Crank) return true;
    return false;
}

const TMotionPlan& GeneralPlan(TLinkage& Linkage) { return motionOf(Linkage).Plan; }

const TGeneralMotion* KeptGeneralMotion(const TLinkage& Linkage) { return Linkage.Kept.Find<TGeneralMotion>(); }

TStepResult StepGeneral(TLinkage& Linkage, const TStepOptions& Options) {
    TStepResult result;
    result.Direction = Options.Direction;
    if (!HasCrank(Linkage)) return result;
    TGeneralEngine engine(Linkage, motionOf(Linkage));
    return StepUnderBindPolicy(Linkage.BindPolicy, Options.Direction, engine);
}
