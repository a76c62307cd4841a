#include "samples/FourBarSamples.h"

#include <stdexcept>

#include "motion/Motion.h"

namespace {

void joint(TLinkage& L, const char* Name, TFloatPoint P, uint8_t Kind, TColor Color) {
    L.AddConnection(Name, P, Kind, Color);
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

/// A crank-rocker: crank A-B, coupler B-C (Coupler long) and rocker D-E through C (Rocker from D, its
/// tip E Total from D). PinKind and TipKind are the kinds of B and E; the coupler joint C is traced.
std::unique_ptr<TLinkage> crankRocker(TFloatPoint A, TFloatPoint B, TFloatPoint D, extended Coupler, extended Rocker,
                                      extended Total, uint8_t PinKind, uint8_t TipKind) {
    auto L = std::make_unique<TLinkage>();
    const TFloatPoint C = crossing(B, Coupler, D, Rocker);
    joint(*L, "A", A, 0, clMaroon);
    joint(*L, "B", B, PinKind, clLime);
    joint(*L, "C", C, 2, clPurple);
    joint(*L, "D", D, 0, clMaroon);
    const TFloatPoint E = beyond(D, C, Total);
    joint(*L, "E", E, TipKind, clFuchsia);
    L->AddRod("Crk", A, B, {"A", "B"}, clRed, 8, CrankDrive(1, 1.0L));
    L->AddRod("Cpl", B, C, {"B", "C"}, clBlue);
    L->AddRod("Rck", D, E, {"D", "C", "E"}, clGreen);
    return L;
}

}  // namespace

std::unique_ptr<TLinkage> MakeCrankRocker() {
    return crankRocker({110, 300}, {110, 255}, {300, 300}, 175, 125, 200, 1, 1);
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
    return crankRocker({130, 260}, {210, 260}, {310, 260}, 120, 70, 150, 2, 1);
}

std::unique_ptr<TLinkage> MakeRocking() {
    auto L = crankRocker({120, 250}, {210, 250}, {330, 250}, 100, 80, 160, 2, 2);
    // Saved with its bind handling (a V2 file), so that it rocks as soon as it is loaded.
    L->BindPolicy = TBindPolicy::Reverse;
    return L;
}
