#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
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
// The joint named at position Index of the rod's names, or nullptr when the rod has no such name or
// the name does not resolve. Index -1 means the last name.
TConnection* jointAt(const TLinkage& Linkage, const TRod& Rod, int Index) {
    const auto& names = Rod.Connections;
    if (names.empty()) return nullptr;
    const size_t i = Index < 0 ? names.size() - 1 : static_cast<size_t>(Index);
    if (i >= names.size()) return nullptr;
    return Linkage.FindConnection(names[i].view());
}

constexpr int Last = -1;

void say(const TMessageSink& ShowMessage, const char* Text) {
    if (ShowMessage) ShowMessage(Text);
}

// What a step may change, so that a refused step can be undone exactly: the ends and angle of
// rods 0 to 4, taken first, and for each joint a stage places, taken just before it is placed, the
// position and the trace's recording state. A trace only grows or closes during a step, so its length
// and closed flag restore it.
class TStepUndo {
public:
    explicit TStepUndo(const TLinkage& Linkage) {
        const size_t n = std::min(Linkage.Rods.size(), Rods_.size());
        for (size_t i = 0; i < n; ++i) {
            const TRod& r = *Linkage.Rods[i];
            Rods_[i] = {r.P1.X, r.P1.Y, r.P2.X, r.P2.Y, r.Angle};
        }
        RodCount_ = n;
    }

    /// Keeps C's state as it is before the next placement (a step places at most four joints).
    void Keep(TConnection* C) {
        Joints_[JointCount_++] = {C,
                                  C->Position.X,
                                  C->Position.Y,
                                  C->LastPixel.X,
                                  C->LastPixel.Y,
                                  C->PrevPixel.X,
                                  C->PrevPixel.Y,
                                  C->Trace.size(),
                                  C->TraceClosed};
    }

    void Restore(TLinkage& Linkage) const {
        for (size_t i = 0; i < RodCount_; ++i) {
            TRod& r = *Linkage.Rods[i];
            r.P1 = {Rods_[i].P1X, Rods_[i].P1Y};
            r.P2 = {Rods_[i].P2X, Rods_[i].P2Y};
            r.Angle = Rods_[i].Angle;
        }
        // Latest first, so that a joint placed twice ends in the state it had before its first placement.
        for (size_t i = JointCount_; i-- > 0;) {
            const Joint& j = Joints_[i];
            j.C->Position = {j.X, j.Y};
            j.C->LastPixel = {j.LastX, j.LastY};
            j.C->PrevPixel = {j.PrevX, j.PrevY};
            j.C->TraceClosed = j.TraceClosed;
            j.C->Trace.resize(j.TraceSize);
        }
    }

private:
    // Plain members without initialisers: a step makes one record, and only the entries counted are read.
    struct Rod {
        extended P1X, P1Y, P2X, P2Y, Angle;
    };
    struct Joint {
        TConnection* C;
        extended X, Y;
        int32_t LastX, LastY, PrevX, PrevY;
        size_t TraceSize;
        bool TraceClosed;
    };

    std::array<Rod, 5> Rods_;
    size_t RodCount_ = 0;
    std::array<Joint, 4> Joints_;
    size_t JointCount_ = 0;
};

// Moves a joint by the motion, first keeping its state in Undo when the step may be undone.
void place(TConnection* C, TFloatPoint P, TStepUndo* Undo) {
    if (Undo) Undo->Keep(C);
    C->SetPosition(P);
}

void stepCrank(TLinkage& Linkage, int Direction, TStepUndo* Undo) {
    TRod& crank = *Linkage.Rods[0];
    crank.Angle = StagesCrankAngle(crank.Angle, Direction, crank.Force->StepDegrees);
    // The crank keeps its stored pivot; it is not refreshed from the first joint.
    TurnSegmentTo(crank.P1, crank.P2, crank.Angle);
    if (TConnection* pin = jointAt(Linkage, crank, Last)) place(pin, crank.P2, Undo);
}

// Each stage below returns the joint its circles could not place (a bind), or nullptr.
TConnection* stepCoupler(TLinkage& Linkage, TStepUndo* Undo) {
    TRod& coupler = *Linkage.Rods[1];
    if (TConnection* first = jointAt(Linkage, coupler, 0)) coupler.P1 = first->Position;
    // The far joint keeps its distance from the rocker's pivot as it stands before the rocker moves;
    // without a rocker there is nothing to hold it, and it stays.
    TConnection* j = jointAt(Linkage, coupler, Last);
    if (!j || Linkage.Rods.size() < 3) return nullptr;
    const TRod& rocker = *Linkage.Rods[2];
    const TFloatCircle c1 = MakeFloatCircle(coupler.P1.X, coupler.P1.Y, coupler.Length);
    const TFloatCircle c2 = MakeFloatCircle(rocker.P1.X, rocker.P1.Y, PointDistance(rocker.P1, j->Position));
    TFloatPoint a, b;
    if (!IntersectCircles(c1, c2, a, b)) return j;
    place(j, a, Undo);
    coupler.P2 = a;
    return nullptr;
}

void stepRocker(TLinkage& Linkage, const TMessageSink& ShowMessage, TStepUndo* Undo) {
    TRod& rocker = *Linkage.Rods[2];
    if (TConnection* pivot = jointAt(Linkage, rocker, 0)) rocker.P1 = pivot->Position;
    if (rocker.Connections.size() < 3) {
        say(ShowMessage, "???");
        return;
    }
    TConnection* middle = jointAt(Linkage, rocker, 1);
    if (!middle) return;
    const extended e = Round(rocker.Length - PointDistance(rocker.P1, middle->Position));
    TFloatSegment s = MakeFloatSegment(rocker.P1, middle->Position);
    ExtendSegment(s, e);
    rocker.P2 = s.P2;
    if (TConnection* tip = jointAt(Linkage, rocker, Last)) place(tip, rocker.P2, Undo);
}

TConnection* stepChain(TLinkage& Linkage, const TMessageSink& ShowMessage, TStepUndo* Undo) {
    TRod& first = *Linkage.Rods[3];
    if (TConnection* j = jointAt(Linkage, first, 0)) first.P1 = j->Position;
    const TFloatCircle c1 = MakeFloatCircle(first.P1.X, first.P1.Y, first.Length);
    if (first.Connections.size() != 2) {
        say(ShowMessage, "???");
        return nullptr;
    }
    // The chain closes only with its second rod present and naming the closing joint.
    if (Linkage.Rods.size() < 5) return nullptr;
    TRod& second = *Linkage.Rods[4];
    if (TConnection* j = jointAt(Linkage, second, 0)) second.P1 = j->Position;
    TConnection* closing = jointAt(Linkage, second, 1);
    if (!closing) return nullptr;
    const TFloatCircle c2 = MakeFloatCircle(second.P1.X, second.P1.Y, second.Length);
    TFloatPoint a, b;
    if (!IntersectCircles(c1, c2, a, b)) return closing;
    place(closing, a, Undo);
    second.P2 = a;
    first.P2 = a;
    return nullptr;
}
// The stages of one step in Direction; returns the joint of the first bind, or nullptr. With an Undo
// record the stages keep what they change in it and stop at a bind (the caller then undoes the step).
TConnection* runStages(TLinkage& Linkage, int Direction, const TMessageSink& ShowMessage, TStepUndo* Undo) {
    const size_t rods = Linkage.Rods.size();
    if (rods == 0) return nullptr;
    stepCrank(Linkage, Direction, Undo);
    TConnection* bind = nullptr;
    if (rods > 1) bind = stepCoupler(Linkage, Undo);
    if (bind && Undo) return bind;
    if (rods > 2) stepRocker(Linkage, ShowMessage, Undo);
    if (rods > 3) {
        TConnection* chainBind = stepChain(Linkage, ShowMessage, Undo);
        if (!bind) bind = chainBind;
    }
    return bind;
}

/// The four-bar stages as an engine of StepUnderBindPolicy: through binds they are StepMotion; a try
/// keeps what the stages change in an undo record and restores it on a bind, and holds back the
/// messages it raises until the step is kept.
class TFourBarEngine {
public:
    TFourBarEngine(TLinkage& Linkage, const TMessageSink& ShowMessage) : L_(Linkage), Show_(ShowMessage) {}

    void StepThroughBinds(int Direction) { runStages(L_, Direction, Show_, nullptr); }

    TStepBind TryStep(int Direction) {
        TStepUndo undo(L_);
        std::vector<std::string> held;
        TMessageSink hold;
        if (Show_) hold = [&held](const std::string& Text) { held.push_back(Text); };
        if (const TConnection* bind = runStages(L_, Direction, hold, &undo)) {
            const extended angle = L_.Rods[0]->Angle;
            undo.Restore(L_);
            return {bind, angle};
        }
        for (const std::string& text : held) Show_(text);
        return {};
    }

private:
    TLinkage& L_;
    const TMessageSink& Show_;
};
}  // namespace

void StepMotion(TLinkage& Linkage, int Direction, const TMessageSink& ShowMessage) {
    runStages(Linkage, Direction, ShowMessage, nullptr);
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
