#include "samples/FourBarSamples.h"

#include <stdexcept>

#include "motion/Motion.h"

namespace {

constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clOlive = 0x008080;

void joint(TLinkage& L, const char* Name, TFloatPoint P, uint8_t Kind, TColor Color) {
    L.AddConnection(Name, P, Kind, Color);
}

/// Turns the rod into the crank: its drive on, one degree a step.
void drive(TRod& Crank) {
    Crank.Force->Kind = 1;
    Crank.Force->StepDegrees = 1;
    Crank.Force->Magnitude = 1.0L;
}

/// The crossing of the circles about A (radius Ra) and B (radius Rb) that the motion step picks:
/// seen from A, towards B turned anticlockwise on the screen.
TFloatPoint crossing(TFloatPoint A, extended Ra, TFloatPoint B, extended Rb) {
    TFloatPoint P, Q;
    if (!IntersectCircles(MakeFloatCircle(A.X, A.Y, Ra), MakeFloatCircle(B.X, B.Y, Rb), P, Q))
        throw std::runtime_error("sample linkage does not close");
    return P;
}

/// The point D beyond Through on the ray From -> Through, at distance Total from From.
TFloatPoint beyond(TFloatPoint From, TFloatPoint Through, extended Total) {
    TFloatSegment S = MakeFloatSegment(From, Through);
    ExtendSegment(S, Total - PointDistance(From, Through));
    return S.P2;
}

}  // namespace

std::unique_ptr<TLinkage> MakeCrankRocker() {
    auto L = std::make_unique<TLinkage>();
    const TFloatPoint A{110, 300}, B{110, 255}, D{300, 300};
    const TFloatPoint C = crossing(B, 175, D, 125);
    joint(*L, "A", A, 0, clMaroon);
    joint(*L, "B", B, 1, clLime);
    joint(*L, "C", C, 2, clPurple);
    joint(*L, "D", D, 0, clMaroon);
    const TFloatPoint E = beyond(D, C, 200);
    joint(*L, "E", E, 1, clFuchsia);
    drive(L->AddRod("Crk", A, B, {"A", "B"}, clRed));
    L->AddRod("Cpl", B, C, {"B", "C"}, clBlue);
    L->AddRod("Rck", D, E, {"D", "C", "E"}, clGreen);
    return L;
}

std::unique_ptr<TLinkage> MakeClosingChain() {
    auto L = MakeDefaultLinkage();
    const TFloatPoint Tip = L->FindConnection("Sw5")->Position;
    const TFloatPoint Pivot{250, 110};
    const TFloatPoint Closing = crossing(Tip, 130, Pivot, 120);
    joint(*L, "Sw6", Closing, 2, clTeal);
    joint(*L, "Sw7", Pivot, 0, clMaroon);
    L->AddRod("R3", Tip, Closing, {"Sw5", "Sw6"}, clNavy);
    L->AddRod("R4", Pivot, Closing, {"Sw7", "Sw6"}, clOlive);
    return L;
}

std::unique_ptr<TLinkage> MakeDeadPoint() {
    auto L = std::make_unique<TLinkage>();
    const TFloatPoint A{130, 260}, B{210, 260}, D{310, 260};
    const TFloatPoint C = crossing(B, 120, D, 70);
    joint(*L, "A", A, 0, clMaroon);
    joint(*L, "B", B, 2, clLime);
    joint(*L, "C", C, 2, clPurple);
    joint(*L, "D", D, 0, clMaroon);
    const TFloatPoint E = beyond(D, C, 150);
    joint(*L, "E", E, 1, clFuchsia);
    drive(L->AddRod("Crk", A, B, {"A", "B"}, clRed));
    L->AddRod("Cpl", B, C, {"B", "C"}, clBlue);
    L->AddRod("Rck", D, E, {"D", "C", "E"}, clGreen);
    return L;
}

std::unique_ptr<TLinkage> MakeRocking() {
    auto L = std::make_unique<TLinkage>();
    const TFloatPoint A{120, 250}, B{210, 250}, D{330, 250};
    const TFloatPoint C = crossing(B, 100, D, 80);
    joint(*L, "A", A, 0, clMaroon);
    joint(*L, "B", B, 2, clLime);
    joint(*L, "C", C, 2, clPurple);
    joint(*L, "D", D, 0, clMaroon);
    const TFloatPoint E = beyond(D, C, 160);
    joint(*L, "E", E, 2, clFuchsia);
    drive(L->AddRod("Crk", A, B, {"A", "B"}, clRed));
    L->AddRod("Cpl", B, C, {"B", "C"}, clBlue);
    L->AddRod("Rck", D, E, {"D", "C", "E"}, clGreen);
    // Saved with its bind handling (a V2 file), so that it rocks as soon as it is loaded.
    L->BindPolicy = TBindPolicy::Reverse;
    return L;
}
