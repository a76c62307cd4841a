#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <span>
#include <vector>

#include "motion/BindPolicy.h"
#include "motion/GeneralMotion.h"
#include "motion/Motion.h"

int SignOf(int I) { return I < 0 ? -1 : 1; }

int PauseMilliseconds(int Position) { return 100 - std::abs(Position); }

int DirectionOf(int Position) { return SignOf(Position); }

bool CrankDriven(const TLinkage& Linkage) {
    return !Linkage.Rods.empty() && Linkage.Rods[0]->Force->Kind == DriveKind::Crank;
}

std::string FourBarStagesRefusal(const TLinkage& Linkage) {
    const auto& rods = Linkage.Rods;
    const auto why = [](const std::string& Reason) {
        return "The four-bar stages cannot move this linkage: " + Reason;
    };
    // The joint rod R names at Index (-1 the last), or null when it names none there or the name resolves to none.
    constexpr int Last = -1;
    const auto at = [&](size_t R, int Index) -> const TConnection* {
        const auto& names = rods[R]->Connections;
        if (names.empty()) return nullptr;
        const size_t i = Index < 0 ? names.size() - 1 : static_cast<size_t>(Index);
        return i < names.size() ? Linkage.FindConnection(names[i].view()) : nullptr;
    };
    const auto allResolve = [&](size_t R) {
        for (const TShortName& N : rods[R]->Connections)
            if (!Linkage.FindConnection(N.view())) return false;
        return true;
    };
    const auto name = [&](size_t R) { return "rod " + std::to_string(R) + " (" + rods[R]->Name + ")"; };
    if (rods.empty()) return why("it has no rods (rod 0 turns as the crank, rod 1 is the coupler, rod 2 the rocker)");
    if (rods.size() > 5) return why("they move rods 0 to 4 only, and " + name(5) + " would not follow");
    for (size_t r = 0; r < rods.size(); ++r)
        if (!allResolve(r)) return why(name(r) + " names a joint there is not");
    if (rods[0]->Force->Kind != DriveKind::Crank) return why(name(0) + " is no crank");
    if (rods[0]->Connections.size() < 2) return why(name(0) + ", the crank, needs two joints");
    if (rods.size() < 3) return why("they need a coupler as rod 1 and a rocker as rod 2");
    if (rods[1]->Connections.size() < 2 || at(1, 0) != at(0, Last))
        return why(name(1) + ", the coupler, must start at the crank's last joint");
    if (rods[2]->Connections.size() < 3)
        return why(name(2) + ", the rocker, needs three joints: its pivot, the coupler's joint and its tip");
    if (at(2, 1) != at(1, Last)) return why(name(2) + ", the rocker, must hold the coupler's last joint second");
    if (rods.size() == 4) return why("a closing chain needs rods 3 and 4");
    if (rods.size() == 5) {
        if (rods[3]->Connections.size() != 2) return why(name(3) + " of the closing chain needs two joints");
        if (rods[4]->Connections.size() < 2 || at(4, 1) != at(3, Last))
            return why(name(4) + " must hold the last joint of rod 3 second");
    }
    return {};
}

namespace {
// The four-bar stages of one step compiled into plan placements and evaluated as one transaction: the
// joints the stages read and place, and the rods' stored ends they read, are copied into a few points; the
// placements run over them; and only a step that is kept is written back to the linkage, every joint placed
// in the stages' order (a joint placed twice records its trace twice) and every rod end as the stages leave
// it. A step that is refused changes nothing, so there is nothing to undo.
//
// The stages, in the placements' words:
// 0. the crank's point: the crank's stored last end turned about its stored first end (never refreshed
//    from its first joint) to the crank's new Angle, at the length those ends have; its last joint goes there;
// 1. the coupler: an RRR dyad from its first joint and from the rocker's stored first end (as it is before
//    stage 2 refreshes it), the far joint keeping its present distance from that end;
// 2. the rocker's tip, pointed from the rocker's first joint through its middle joint;
// 3. the closing chain: an RRR dyad from the first joints of rods 3 and 4, placing rod 4's second joint.
// A rod end no joint stands for (a name that does not resolve) stays as it is stored.
class TStagesStep {
public:
    explicit TStagesStep(TLinkage& Linkage)
        : L_(Linkage),
          S_(scratch()),
          Plan_(S_.Plan),
          Joints_(S_.Joints),
          Before_(S_.Before),
          Pos_(S_.Pos),
          Placed_(S_.Placed),
          Outputs_(S_.Outputs) {
        compile();
    }

    /// Places the stages' joints with the crank turned in Direction; returns the first placement that bound
    /// (the coupler's or the chain's circles do not meet), or kNoBind. Nothing in the linkage changes.
    size_t Evaluate(int Direction) {
        if (L_.Rods.empty()) return kNoBind;
        const TRod& crank = *L_.Rods[0];
        Angle_ = StagesCrankAngle(crank.Angle, Direction, crank.Force->StepDegrees);
        std::copy_n(Before_.begin(), Count_, Pos_.begin());
        const size_t n = Plan_.Placements.size();
        return EvaluatePlan(Plan_, {&Angle_, 1}, std::span(Pos_.data(), Count_), std::span(Placed_.data(), n), kNoBind,
                            {}, std::span(Outputs_.data(), n));
    }

    /// Writes what the last Evaluate worked out to the linkage, then sends the stages' messages.
    void Commit(const TMessageSink& ShowMessage) {
        if (L_.Rods.empty()) return;
        L_.Rods[0]->Angle = Angle_;
        const size_t n = Plan_.Placements.size();
        for (size_t i = 0; i < n; ++i)
            if (TConnection* c = Joints_[PlacedJoint(Plan_.Placements[i])]; c && Placed_[i])
                c->SetPosition(Outputs_[i]);
        for (size_t e = 0; e < EndCount_; ++e) {
            TRod& rod = *L_.Rods[e / 2];
            end(Ends_[e], e % 2 == 0 ? rod.P1 : rod.P2);
        }
        if (ShowMessage)
            for (int i = 0; i < Messages_; ++i) ShowMessage("???");
    }

    /// The joint that placement I places (a dyad's is always a joint).
    const TConnection* JointOf(size_t I) const { return Joints_[PlacedJoint(Plan_.Placements[I])]; }
    /// The crank's Angle the last Evaluate turned it to.
    extended Angle() const { return Angle_; }

private:
    // The joint named at position Index of the rod's names, or nullptr when the rod has no such name or the
    // name does not resolve. Index kLast means the last name.
    TConnection* jointAt(const TRod& Rod, int Index) const {
        const auto& names = Rod.Connections;
        if (names.empty()) return nullptr;
        const size_t i = Index < 0 ? names.size() - 1 : static_cast<size_t>(Index);
        if (i >= names.size()) return nullptr;
        return L_.FindConnection(names[i].view());
    }
    static constexpr int kLast = -1;

    // At most nine joints and seven stored ends: the crank's two, the rocker's first, and one for each rod end
    // whose name does not resolve.
    static constexpr size_t kMaxPoints = 16;
    static constexpr size_t kMaxPlacements = 4;

    // The plan the step is compiled into and the points it is worked out on, one set per thread, taken up
    // afresh by each step: a step would otherwise spend a sixth of its time allocating a plan of a few entries
    // and clearing the points. They are read last before the step's messages are sent, so a message sink that
    // steps again on this thread finds them free.
    struct TScratch {
        TMotionPlan Plan;
        std::array<TConnection*, kMaxPoints> Joints;
        std::array<TFloatPoint, kMaxPoints> Before, Pos;
        std::array<uint8_t, kMaxPlacements> Placed;
        std::array<TFloatPoint, kMaxPlacements> Outputs;
    };
    static TScratch& scratch() {
        static thread_local TScratch s;
        s.Plan.Cranks.clear();
        s.Plan.Placements.clear();
        return s;
    }

    // The point that stands for joint C (one per joint), or a new one for a stored rod end.
    TJointIndex joint(TConnection* C) {
        for (uint32_t i = 0; i < Count_; ++i)
            if (Joints_[i] == C) return i;
        return add(C, C->Position);
    }
    TJointIndex stored(TFloatPoint P) { return add(nullptr, P); }
    TJointIndex add(TConnection* C, TFloatPoint P) {
        Joints_[Count_] = C;
        Before_[Count_] = P;
        return Count_++;
    }
    size_t place(const TPlacement& P) {
        Plan_.Placements.push_back(P);
        return Plan_.Placements.size() - 1;
    }

    // What a rod end becomes: as stored; the position its joint had once the placements before its stage were
    // made (the stages refresh a rod's first end from its joint as they come to it); or where a placement put
    // its joint, when it placed it.
    struct TEnd {
        enum class TKind : uint8_t { Stored, JointAfter, PlacedBy };
        TKind Kind = TKind::Stored;
        TJointIndex Point = 0;
        size_t Placement = 0;  ///< JointAfter: how many placements come before; PlacedBy: the placement
    };
    void refreshed(size_t Rod, TJointIndex Point) {
        Ends_[2 * Rod] = {TEnd::TKind::JointAfter, Point, Plan_.Placements.size()};
    }
    void placedBy(size_t Rod, size_t Placement) { Ends_[2 * Rod + 1] = {TEnd::TKind::PlacedBy, 0, Placement}; }
    void end(const TEnd& E, TFloatPoint& Out) const {
        if (E.Kind == TEnd::TKind::PlacedBy) {
            if (Placed_[E.Placement]) Out = Outputs_[E.Placement];
        } else if (E.Kind == TEnd::TKind::JointAfter) {
            Out = Before_[E.Point];
            for (size_t i = 0; i < E.Placement; ++i)
                if (Placed_[i] && PlacedJoint(Plan_.Placements[i]) == E.Point) Out = Outputs_[i];
        }
    }

    void compile() {
        const size_t rods = L_.Rods.size();
        if (rods == 0) return;
        EndCount_ = 2 * std::min<size_t>(rods, 5);
        // Stage 0: the crank keeps its stored pivot; it is not refreshed from the first joint.
        const TRod& crank = *L_.Rods[0];
        const TJointIndex pivot = stored(crank.P1), crankEnd = stored(crank.P2);
        Plan_.Cranks.push_back({0, pivot, crank.Force->StepDegrees, 1});
        TConnection* pin = jointAt(crank, kLast);
        TCrankPoint turn{pin ? joint(pin) : crankEnd, 0, 0};
        turn.MeasureFrom = crankEnd;
        placedBy(0, place(turn));
        if (rods < 2) return;

        // Stage 1: the far joint keeps its distance from the rocker's pivot as it stands before the rocker
        // moves; without a rocker there is nothing to hold it, and it stays.
        const TRod& coupler = *L_.Rods[1];
        TConnection* start = jointAt(coupler, 0);
        const TJointIndex a = start ? joint(start) : stored(coupler.P1);
        if (start) refreshed(1, a);
        TConnection* far = jointAt(coupler, kLast);
        TJointIndex rockerEnd = kNoJoint;
        if (far && rods >= 3) {
            rockerEnd = stored(L_.Rods[2]->P1);
            TRRRDyad dyad{joint(far), a, rockerEnd, coupler.Length, 0};
            dyad.StagesCrossing = dyad.MeasureB = true;
            placedBy(1, place(dyad));
        }
        if (rods < 3) return;

        // Stage 2: the rocker points from its pivot through its middle joint.
        const TRod& rocker = *L_.Rods[2];
        TConnection* rockerPivot = jointAt(rocker, 0);
        if (!rockerPivot && rockerEnd == kNoJoint) rockerEnd = stored(rocker.P1);
        const TJointIndex p = rockerPivot ? joint(rockerPivot) : rockerEnd;
        if (rockerPivot) refreshed(2, p);
        if (rocker.Connections.size() < 3) {
            ++Messages_;
        } else if (TConnection* middle = jointAt(rocker, 1)) {
            TConnection* rockerTip = jointAt(rocker, kLast);
            const TJointIndex x = rockerTip ? joint(rockerTip) : stored(rocker.P2);
            placedBy(2, place(TRockerTip{x, p, joint(middle), rocker.Length}));
        }
        if (rods < 4) return;

        // Stage 3: the chain closes only with rod 3 of two names and rod 4 present, naming the closing joint.
        const TRod& first = *L_.Rods[3];
        TConnection* firstStart = jointAt(first, 0);
        const TJointIndex c1 = firstStart ? joint(firstStart) : stored(first.P1);
        if (firstStart) refreshed(3, c1);
        if (first.Connections.size() != 2) {
            ++Messages_;
            return;
        }
        if (rods < 5) return;
        const TRod& second = *L_.Rods[4];
        TConnection* secondStart = jointAt(second, 0);
        const TJointIndex c2 = secondStart ? joint(secondStart) : stored(second.P1);
        if (secondStart) refreshed(4, c2);
        TConnection* closing = jointAt(second, 1);
        if (!closing) return;
        TRRRDyad dyad{joint(closing), c1, c2, first.Length, second.Length};
        dyad.StagesCrossing = true;
        const size_t i = place(dyad);
        placedBy(3, i);
        placedBy(4, i);
    }

    TLinkage& L_;
    TScratch& S_;
    TMotionPlan& Plan_;
    uint32_t Count_ = 0;
    std::array<TConnection*, kMaxPoints>& Joints_;  ///< by point: the joint it stands for, or null
    std::array<TFloatPoint, kMaxPoints>&Before_, &Pos_;
    std::array<uint8_t, kMaxPlacements>& Placed_;
    std::array<TFloatPoint, kMaxPlacements>& Outputs_;
    std::array<TEnd, 10> Ends_{};  ///< rod r's first end at 2 r, its last at 2 r + 1, for rods 0 to 4
    size_t EndCount_ = 0;
    int Messages_ = 0;  ///< how many "???" the step says
    extended Angle_ = 0;
};

/// The four-bar stages as an engine of StepUnderBindPolicy: a step is worked out on the stages' points and
/// written to the linkage only when it is taken, and only the step that is kept speaks.
class TFourBarEngine {
public:
    TFourBarEngine(TLinkage& Linkage, const TMessageSink& ShowMessage) : Stages_(Linkage), Show_(ShowMessage) {}

    void StepThroughBinds(int Direction) {
        Stages_.Evaluate(Direction);
        Stages_.Commit(Show_);
    }

    TStepBind TryStep(int Direction) {
        if (const size_t bound = Stages_.Evaluate(Direction); bound != kNoBind)
            return {Stages_.JointOf(bound), Stages_.Angle()};
        Stages_.Commit(Show_);
        return {};
    }

private:
    TStagesStep Stages_;
    const TMessageSink& Show_;
};
}  // namespace

void StepMotion(TLinkage& Linkage, int Direction, const TMessageSink& ShowMessage) {
    TStagesStep stages(Linkage);
    stages.Evaluate(Direction);
    stages.Commit(ShowMessage);
}

extended StagesCrankAngle(extended Angle, int Direction, int32_t StepDegrees) {
    extended a = Angle + DegreesToRadians(static_cast<extended>(Direction) * StepDegrees);
    if (a > 2 * Pi) a -= 2 * Pi;
    return a;
}

extended GeneralCrankAngle(extended Angle, int Direction, int32_t StepDegrees) {
    extended a = Angle + DegreesToRadians(static_cast<extended>(Direction) * StepDegrees);
    if (a >= 0 && a < 2 * Pi) return a;
    // fmod is exact; adding 2 pi to a tiny negative remainder can round up to 2 pi, which is 0.
    a = std::fmod(a, 2 * Pi);
    if (a < 0) a += 2 * Pi;
    return a >= 2 * Pi ? 0 : a;
}

extended CrankDegrees(extended Angle) {
    extended d = std::fmod(Angle * 180 / Pi, 360.0L);
    if (d < 0) d += 360;
    // fmod is exact, but adding 360 to a tiny negative remainder can round up to 360.
    if (d >= 360) d = 0;
    return d;
}

TStepResult StepFourBar(TLinkage& Linkage, const TStepOptions& Options) {
    TFourBarEngine engine(Linkage, Options.ShowMessage);
    return StepUnderBindPolicy(Linkage.BindPolicy, Options.Direction, engine);
}

TStepResult StepLinkage(TLinkage& Linkage, const TStepOptions& Options) {
    if (Linkage.MotionType == TMotionType::General) return StepGeneral(Linkage, Options);
    TStepResult result;
    result.Direction = Options.Direction;
    if (!CrankDriven(Linkage)) return result;
    return StepFourBar(Linkage, Options);
}
