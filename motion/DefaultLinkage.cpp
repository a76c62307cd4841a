#include "motion/Motion.h"

namespace {
TRod& addRod(TLinkage& Linkage) {
    auto rod = std::make_unique<TRod>();
    rod->Force->Kind = 2;
    rod->Width = 8;
    rod->Color = 0;
    Linkage.Rods.push_back(std::move(rod));
    return *Linkage.Rods.back();
}

void setEnds(TRod& Rod, TFloatPoint P1, TFloatPoint P2) {
    Rod.P1 = P1;
    Rod.P2 = P2;
    Rod.Angle = SegmentAngle(P1, P2);
    Rod.Length = PointDistance(P1, P2);
}

void addMissing(TLinkage& Linkage, const std::string& Name, TFloatPoint P, uint8_t Kind, TColor Color) {
    if (!Linkage.FindConnection(Name)) Linkage.AddConnection(Name, P, Kind, Color);
}
}  // namespace

void BuildDefaultLinkage(TLinkage& Linkage) {
    TRod& crank = addRod(Linkage);
    crank.Name = "R0";
    crank.Color = clRed;
    setEnds(crank, {100, 350}, {100, 315});
    crank.Connections = {"Sw1", "Sw2"};
    addMissing(Linkage, "Sw1", crank.P1, 0, clMaroon);
    addMissing(Linkage, "Sw2", crank.P2, 2, clLime);
    crank.Force->Kind = 1;
    crank.Force->Magnitude = 1.0L;
    crank.Force->StepDegrees = 1;

    TRod& coupler = addRod(Linkage);
    coupler.Name = "R1";
    coupler.Color = clBlue;
    setEnds(coupler, Linkage.FindConnection("Sw2")->Position, {250, 300});
    coupler.Connections = {"Sw2", "Sw3"};
    addMissing(Linkage, "Sw3", coupler.P2, 1, clBlue);

    TRod& rocker = addRod(Linkage);
    rocker.Name = "R2";
    rocker.Color = clGreen;
    setEnds(rocker, {250, 350}, {250, 200});
    rocker.Connections = {"Sw4", "Sw3", "Sw5"};
    addMissing(Linkage, "Sw4", rocker.P1, 0, clMaroon);
    addMissing(Linkage, "Sw5", rocker.P2, 1, clFuchsia);

    Linkage.Invalidate();
}

std::unique_ptr<TLinkage> MakeDefaultLinkage() {
    auto linkage = std::make_unique<TLinkage>();
    BuildDefaultLinkage(*linkage);
    return linkage;
}
