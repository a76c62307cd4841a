#include "motion/GeneralMotion.h"

#include "motion/BindPolicy.h"

namespace {
TGeneralMotion& motionOf(TLinkage& Linkage) {
    std::shared_ptr<TGeneralMotion>& motion = Linkage.GeneralMotion;
    // The counts and the joint list's generation are checked as well: whatever changed the linkage, the
    // plan's indices stay within it and the joints the motion points at are the list's.
    if (!motion || motion->Plan.ShapeVersion != Linkage.ShapeVersion() ||
        motion->JointsGeneration != Linkage.Connections.Generation() ||
        motion->Plan.JointCount != static_cast<size_t>(Linkage.Connections.Count()) ||
        motion->Plan.RodCount != Linkage.Rods.size()) {
        motion = std::make_shared<TGeneralMotion>();
        motion->Plan = MakeMotionPlan(Linkage);
        motion->Joints.resize(motion->Plan.JointCount);
        for (size_t j = 0; j < motion->Joints.size(); ++j)
            motion->Joints[j] = Linkage.Connections.Objects(static_cast<int>(j));
        motion->JointsGeneration = Linkage.Connections.Generation();
        for (const TPlacement& p : motion->Plan.Placements)
            motion->Moves.push_back({motion->Joints[PlacedJoint(p)], PlacedJoint(p)});
        motion->Angles.resize(motion->Plan.Cranks.size());
        motion->Positions.resize(motion->Plan.JointCount);
        motion->Placed.resize(motion->Plan.Placements.size());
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
        if (bound != kNoBind) return {M_.Joints[PlacedJoint(M_.Plan.Placements[bound])], angle};
        // What no placement needed must still hold: a redundant rod that would stretch binds.
        if (const size_t broken = FirstBrokenCheck(M_.Plan, M_.Positions); broken != kNoBind)
            return {M_.Joints[M_.Plan.Checks[broken].Joint], angle};
        commit(Direction);
        return {};
    }

private:
    // The step's crank angles and joint positions; returns the first placement that bound, or kNoBind.
    size_t compute(int Direction) {
        const std::vector<TCrankDrive>& cranks = M_.Plan.Cranks;
        for (size_t k = 0; k < cranks.size(); ++k)
            M_.Angles[k] = GeneralCrankAngle(L_.Rods[cranks[k].Rod]->Angle, Direction, cranks[k].StepDegrees);
        for (size_t j = 0; j < M_.Joints.size(); ++j) M_.Positions[j] = M_.Joints[j]->Position;
        // The last step's two poses predict this one's only when that step went the same way from where the
        // one before it left the joints, and nothing moved them since.
        Continued_ = M_.HasLast && M_.LastDirection == Direction && M_.Positions == M_.Last;
        const bool predict = Continued_ && M_.HasBefore;
        return EvaluatePlan(M_.Plan, M_.Angles, M_.Positions, M_.Placed, kNoBind,
                            predict ? std::span<const TFloatPoint>(M_.Before) : std::span<const TFloatPoint>());
    }

    void commit(int Direction) {
        const TMotionPlan& plan = M_.Plan;
        for (size_t i = 0; i < M_.Moves.size(); ++i)
            if (M_.Placed[i]) M_.Moves[i].Joint->SetPosition(M_.Positions[M_.Moves[i].Index]);
        for (size_t k = 0; k < plan.Cranks.size(); ++k) L_.Rods[plan.Cranks[k].Rod]->Angle = M_.Angles[k];
        for (const TRodEnds& e : plan.Ends) {
            TRod& rod = *L_.Rods[e.Rod];
            if (e.First != kNoJoint) rod.P1 = M_.Joints[e.First]->Position;
            if (e.Last != kNoJoint) rod.P2 = M_.Joints[e.Last]->Position;
        }
        // This step started where the last one ended when it continued it: those are its two poses.
        M_.Before.swap(M_.Last);
        M_.HasBefore = Continued_;
        M_.Last = M_.Positions;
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

TStepResult StepGeneral(TLinkage& Linkage, const TStepOptions& Options) {
    TStepResult result;
    result.Direction = Options.Direction;
    if (!HasCrank(Linkage)) return result;
    TGeneralEngine engine(Linkage, motionOf(Linkage));
    return StepUnderBindPolicy(Linkage.BindPolicy, Options.Direction, engine);
}
