#include <cmath>
#include <cstdlib>

#include "motion/GeneralMotion.h"
#include "motion/Motion.h"

int SignOf(int I) { return I < 0 ? -1 : 1; }

int PauseMilliseconds(int Position) { return 100 - std::abs(Position); }

int DirectionOf(int Position) { return SignOf(Position); }

bool CrankDriven(const TLinkage& Linkage) { return !Linkage.Rods.empty() && Linkage.Rods[0]->Force->Kind == 1; }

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

void stepCrank(TLinkage& Linkage, int Direction) {
    TRod& crank = *Linkage.Rods[0];
    crank.Angle += DegreesToRadians(static_cast<extended>(Direction) * crank.Force->StepDegrees);
    // Reduced only upwards: running backwards the angle keeps falling.
    if (crank.Angle > 2 * Pi) crank.Angle -= 2 * Pi;
    // The crank keeps its stored pivot; it is not refreshed from the first joint.
    TurnSegmentTo(crank.P1, crank.P2, crank.Angle);
    if (TConnection* pin = jointAt(Linkage, crank, Last)) pin->SetPosition(crank.P2);
}

void stepCoupler(TLinkage& Linkage) {
    TRod& coupler = *Linkage.Rods[1];
    if (TConnection* first = jointAt(Linkage, coupler, 0)) coupler.P1 = first->Position;
    // The far joint keeps its distance from the rocker's pivot as it stands before the rocker moves;
    // without a rocker there is nothing to hold it, and it stays.
    TConnection* j = jointAt(Linkage, coupler, Last);
    if (!j || Linkage.Rods.size() < 3) return;
    const TRod& rocker = *Linkage.Rods[2];
    const TFloatCircle c1 = MakeFloatCircle(coupler.P1.X, coupler.P1.Y, coupler.Length);
    const TFloatCircle c2 = MakeFloatCircle(rocker.P1.X, rocker.P1.Y, PointDistance(rocker.P1, j->Position));
    TFloatPoint a, b;
    if (IntersectCircles(c1, c2, a, b)) {
        j->SetPosition(a);
        coupler.P2 = a;
    }
}

void stepRocker(TLinkage& Linkage, const TMessageSink& ShowMessage) {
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
    if (TConnection* tip = jointAt(Linkage, rocker, Last)) tip->SetPosition(rocker.P2);
}

void stepChain(TLinkage& Linkage, const TMessageSink& ShowMessage) {
    TRod& first = *Linkage.Rods[3];
    if (TConnection* j = jointAt(Linkage, first, 0)) first.P1 = j->Position;
    const TFloatCircle c1 = MakeFloatCircle(first.P1.X, first.P1.Y, first.Length);
    if (first.Connections.size() != 2) {
        say(ShowMessage, "???");
        return;
    }
    // The chain closes only with its second rod present and naming the closing joint.
    if (Linkage.Rods.size() < 5) return;
    TRod& second = *Linkage.Rods[4];
    if (TConnection* j = jointAt(Linkage, second, 0)) second.P1 = j->Position;
    TConnection* closing = jointAt(Linkage, second, 1);
    if (!closing) return;
    const TFloatCircle c2 = MakeFloatCircle(second.P1.X, second.P1.Y, second.Length);
    TFloatPoint a, b;
    if (IntersectCircles(c1, c2, a, b)) {
        closing->SetPosition(a);
        second.P2 = a;
        first.P2 = a;
    }
}
}  // namespace

void StepMotion(TLinkage& Linkage, int Direction, const TMessageSink& ShowMessage) {
    const size_t rods = Linkage.Rods.size();
    if (rods == 0) return;
    stepCrank(Linkage, Direction);
    if (rods > 1) stepCoupler(Linkage);
    if (rods > 2) stepRocker(Linkage, ShowMessage);
    if (rods > 3) stepChain(Linkage, ShowMessage);
}

TStepResult StepLinkage(TLinkage& Linkage, const TStepOptions& Options) {
    if (Linkage.MotionType == TMotionType::General) return StepGeneral(Linkage, Options);
    TStepResult result;
    result.Direction = Options.Direction;
    if (!CrankDriven(Linkage)) return result;
    StepMotion(Linkage, Options.Direction, Options.ShowMessage);
    result.Outcome = TStepResult::TOutcome::Moved;
    return result;
}
