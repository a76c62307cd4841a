/*
 * Builds a four-bar linkage, a crank, coupler and rocker on two fixed joints, with 3 * (4 - 1) - 2
 * * 4 = 1 degree of freedom.
 */
#include "motion/Motion.h"

namespace {
// A joint already listed under Name keeps its own place, kind and color.
void addMissing(TLinkage& Linkage, const std::string& Name, TFloatPoint P, uint8_t Kind, TColor Color) {
    if (!Linkage.FindConnection(Name)) Linkage.AddConnection(Name, P, Kind, Color);
}
}  // namespace

void BuildDefaultLinkage(TLinkage& Linkage) {
    const TRod& crank = Linkage.AddRod("R0", {100, 350}, {100, 315}, {"Sw1", "Sw2"}, clRed, 8, CrankDrive(1, 1.0L));
    addMissing(Linkage, "Sw1", crank.P1, JointKind::Fixed, clMaroon);
    addMissing(Linkage, "Sw2", crank.P2, JointKind::Traced, clLime);

    // Starts where Sw2 stands, so Sw2 has to be added first.
    const TRod& coupler =
        Linkage.AddRod("R1", Linkage.FindConnection("Sw2")->Position, {250, 300}, {"Sw2", "Sw3"}, clBlue);
    addMissing(Linkage, "Sw3", coupler.P2, JointKind::Moving, clBlue);

    // Sw3's (250, 300) lies on this rod, 50 from P1 and 100 from P2.
    const TRod& rocker = Linkage.AddRod("R2", {250, 350}, {250, 200}, {"Sw4", "Sw3", "Sw5"}, clGreen);
    addMissing(Linkage, "Sw4", rocker.P1, JointKind::Fixed, clMaroon);
    addMissing(Linkage, "Sw5", rocker.P2, JointKind::Moving, clFuchsia);

    Linkage.Invalidate();
}

std::unique_ptr<TLinkage> MakeDefaultLinkage() {
    auto linkage = std::make_unique<TLinkage>();
    BuildDefaultLinkage(*linkage);
    return linkage;
}
