#include "samples/GeneralSamples.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include "motion/GeneralMotion.h"

namespace {

constexpr int ViewSize = 457;
constexpr int Margin = 24;

/// A linkage drawn in the mechanism's own units with y upwards, as books draw it; Build turns it into
/// view pixels (y downwards), scaled and centred so that every joint's path over one turn fills the view.
class TSketch {
public:
    void Joint(const char* Name, TFloatPoint P, uint8_t Kind, TColor Color) {
        Joints_.push_back({Name, P, Kind, Color});
    }
    /// A rod through the named joints, Width pixels wide; Drive 1 makes it a crank turning one degree a
    /// step, 3 a guide.
    void Rod(const char* Name, TColor Color, std::initializer_list<const char*> Names, uint8_t Drive = 2,
             int32_t Width = 8) {
        Rods_.push_back({Name, std::vector<std::string>(Names.begin(), Names.end()), Color, Drive, Width});
    }
    TFloatPoint At(const char* Name) const {
        for (const auto& j : Joints_)
            if (j.Name == Name) return j.P;
        throw std::logic_error(std::string("no joint ") + Name);
    }

    std::unique_ptr<TLinkage> Build() const {
        // One turn at unit scale gives the extent of every joint's path.
        auto probe = make(1, 0, 0);
        extended minX = 1e30L, maxX = -1e30L, minY = 1e30L, maxY = -1e30L;
        auto extend = [&] {
            for (int i = 0; i < probe->Connections.Count(); ++i) {
                const TFloatPoint p = probe->Connections.Objects(i)->Position;
                minX = std::min(minX, p.X), maxX = std::max(maxX, p.X);
                minY = std::min(minY, p.Y), maxY = std::max(maxY, p.Y);
            }
        };
        extend();
        TStepOptions options;
        for (int i = 0; i < 360; ++i) {
            StepGeneral(*probe, options);
            extend();
        }
        const extended scale = (ViewSize - 2 * Margin) / std::max(maxX - minX, maxY - minY);
        return make(scale, ViewSize / 2.0L - scale * (minX + maxX) / 2, ViewSize / 2.0L - scale * (minY + maxY) / 2);
    }

private:
    struct TJointSketch {
        std::string Name;
        TFloatPoint P;
        uint8_t Kind;
        TColor Color;
    };
    struct TRodSketch {
        std::string Name;
        std::vector<std::string> Names;
        TColor Color;
        uint8_t Drive;
        int32_t Width;
    };

    // The view's pixels: (x, -y) scaled, then shifted.
    std::unique_ptr<TLinkage> make(extended Scale, extended Dx, extended Dy) const {
        auto L = std::make_unique<TLinkage>();
        L->MotionType = TMotionType::General;
        for (const auto& j : Joints_)
            L->AddConnection(j.Name, {j.P.X * Scale + Dx, -j.P.Y * Scale + Dy}, j.Kind, j.Color);
        for (const auto& r : Rods_) {
            std::vector<TShortName> names(r.Names.begin(), r.Names.end());
            const TFloatPoint p1 = L->FindConnection(r.Names.front())->Position;
            const TFloatPoint p2 = L->FindConnection(r.Drive == 3 ? r.Names[1] : r.Names.back())->Position;
            const TForce drive = r.Drive == DriveKind::Crank ? CrankDrive(1, 1.0L) : TForce{r.Drive, 0, 0};
            L->AddRod(r.Name, p1, p2, std::move(names), r.Color, r.Width, drive);
        }
        return L;
    }

    std::vector<TJointSketch> Joints_;
    std::vector<TRodSketch> Rods_;
};

TFloatPoint polar(TFloatPoint Centre, extended Radius, extended Degrees) {
    const extended a = DegreesToRadians(Degrees);
    return {Centre.X + Radius * std::cos(a), Centre.Y + Radius * std::sin(a)};
}

/// Of the two crossings of the circles about A (radius Ra) and B (radius Rb), the one nearer Hint.
TFloatPoint crossing(TFloatPoint A, extended Ra, TFloatPoint B, extended Rb, TFloatPoint Hint) {
    TFloatPoint p, q;
    if (!IntersectCircles(MakeFloatCircle(A.X, A.Y, Ra), MakeFloatCircle(B.X, B.Y, Rb), p, q))
        throw std::logic_error("sample linkage does not close");
    const extended dp = PointDistance(p, Hint), dq = PointDistance(q, Hint);
    return dq < dp ? q : p;
}

/// The point at Distance from From towards To.
TFloatPoint along(TFloatPoint From, TFloatPoint To, extended Distance) {
    const extended d = PointDistance(From, To);
    return {From.X + (To.X - From.X) * Distance / d, From.Y + (To.Y - From.Y) * Distance / d};
}

/// A crank-rocker that swings the rocker joint on the circle about Pivot (radius Rocker) between the
/// angles From and To (degrees), driven from the crank pivot Drive: adds the crank pivot "E", the crank
/// pin "F", the crank "Crk" and the coupler "Dcp" to the rocker joint Joint, at the swing's end From.
void addSwing(TSketch& S, const char* Joint, TFloatPoint Pivot, extended Rocker, extended From, extended To,
              TFloatPoint Drive) {
    const TFloatPoint a = polar(Pivot, Rocker, From), b = polar(Pivot, Rocker, To);
    // At the two ends of the swing crank and coupler lie in line: stretched out and folded back.
    const extended da = PointDistance(Drive, a), db = PointDistance(Drive, b);
    // da and db are coupler + crank and coupler - crank, in either order: the pin lies the coupler's
    // length from a, on the line through the crank pivot.
    const extended coupler = (da + db) / 2;
    const TFloatPoint pin = along(a, Drive, coupler);
    S.Joint("E", Drive, 0, clMaroon);
    S.Joint("F", pin, 1, clLime);
    S.Rod("Crk", clRed, {"E", "F"}, 1);
    S.Rod("Dcp", clGray, {"F", Joint});
}

}  // namespace

std::unique_ptr<TLinkage> MakeJansenLeg() {
    // Jansen's lengths; the crank turns about O, the frame's other pivot Z lies a to the left and l below.
    const extended a = 38, b = 41.5L, c = 39.3L, d = 40.1L, e = 55.8L, f = 39.4L, g = 36.7L, h = 65.7L, i = 49, j = 50,
                   k = 61.9L, l = 7.8L, m = 15;
    TSketch S;
    const TFloatPoint O{0, 0}, Z{-a, -l};
    const TFloatPoint M = polar(O, m, 0);
    const TFloatPoint B = crossing(M, j, Z, b, {-a, 100});    // upper joint
    const TFloatPoint C = crossing(M, k, Z, c, {-a, -100});   // lower joint
    const TFloatPoint D = crossing(B, e, Z, d, {-200, 0});    // the upper triangle's outer corner
    const TFloatPoint F = crossing(D, f, C, g, {-200, -50});  // the lower triangle's upper corner
    const TFloatPoint G = crossing(F, h, C, i, {-a, -300});   // the foot
    S.Joint("O", O, 0, clMaroon);
    S.Joint("Z", Z, 0, clMaroon);
    S.Joint("M", M, 1, clLime);
    S.Joint("B", B, 1, clBlue);
    S.Joint("C", C, 1, clBlue);
    S.Joint("D", D, 1, clTeal);
    S.Joint("F", F, 1, clTeal);
    S.Joint("G", G, 2, clFuchsia);
    S.Rod("m", clRed, {"O", "M"}, 1);
    S.Rod("j", clBlue, {"M", "B"});
    S.Rod("k", clBlue, {"M", "C"});
    S.Rod("b", clGreen, {"Z", "B"});
    S.Rod("c", clGreen, {"Z", "C"});
    S.Rod("d", clNavy, {"Z", "D"});
    S.Rod("e", clNavy, {"B", "D"});
    S.Rod("f", clOlive, {"D", "F"});
    S.Rod("g", clPurple, {"F", "C"});
    S.Rod("h", clPurple, {"F", "G"});
    S.Rod("i", clPurple, {"C", "G"});
    return S.Build();
}

std::unique_ptr<TLinkage> MakeKlannLeg() {
    // A leg of Klann's type with proportions of its own (not the patent's). Crank O-M; the coupler triangle M-P-K held
    // by the rocker F1-P; the leg triangle K-R-G held by the rocker F2-R, its foot G at the bottom.
    TSketch S;
    const TFloatPoint O{0, 0}, F1{-2.07L, -0.65L}, F2{-2.38L, 2}, M{1, 0};
    const TFloatPoint P{-1.6L, 1.15L}, K{-2.68L, 1.13L}, R{-4.01L, 3.01L}, G{-2.83L, -3.37L};
    S.Joint("O", O, 0, clMaroon);
    S.Joint("F1", F1, 0, clMaroon);
    S.Joint("F2", F2, 0, clMaroon);
    S.Joint("M", M, 1, clLime);
    S.Joint("P", P, 1, clBlue);
    S.Joint("K", K, 1, clBlue);
    S.Joint("R", R, 1, clTeal);
    S.Joint("G", G, 2, clFuchsia);
    S.Rod("Crk", clRed, {"O", "M"}, 1);
    S.Rod("MP", clBlue, {"M", "P"});
    S.Rod("MK", clBlue, {"M", "K"});
    S.Rod("PK", clBlue, {"P", "K"});
    S.Rod("R1", clGreen, {"F1", "P"});
    S.Rod("KR", clPurple, {"K", "R"});
    S.Rod("KG", clPurple, {"K", "G"});
    S.Rod("RG", clPurple, {"R", "G"});
    S.Rod("R2", clGreen, {"F2", "R"});
    return S.Build();
}

namespace {
/// Ground 2, crank 1 about A, rocker 2.5 about D, and a coupler 5 long from the crank pin whose middle
/// the rocker holds; P, its far end, traced. Up chooses the assembly with the coupler above the frame.
TSketch straightFourBar(TFloatPoint A, TFloatPoint D, extended CrankDegrees, bool Up) {
    TSketch S;
    const TFloatPoint B = polar(A, 1, CrankDegrees);
    const TFloatPoint C = crossing(B, 2.5L, D, 2.5L, {(A.X + D.X) / 2, Up ? 10.0L : -10.0L});
    const TFloatPoint P = along(B, C, 5);
    S.Joint("A", A, 0, clMaroon);
    S.Joint("D", D, 0, clMaroon);
    S.Joint("B", B, 1, clLime);
    S.Joint("C", C, 1, clBlue);
    S.Joint("P", P, 2, clFuchsia);
    S.Rod("Crk", clRed, {"A", "B"}, 1);
    S.Rod("Cpl", clBlue, {"B", "C", "P"});
    S.Rod("Rck", clGreen, {"D", "C"});
    return S;
}
}  // namespace

std::unique_ptr<TLinkage> MakeChebyshevLambda() { return straightFourBar({0, 0}, {2, 0}, 90, true).Build(); }

std::unique_ptr<TLinkage> MakeHoekens() {
    // Named after Hoekens' linkage, the lambda's cognate, but built as the lambda mirrored: the crank
    // about a pivot 2 beyond the rocker's instead of 2 before it. Its coupler end draws the lambda's own
    // curve, straight stretch and all, moved along the line and run the other way round.
    return straightFourBar({4, 0}, {2, 0}, 90, true).Build();
}

std::unique_ptr<TLinkage> MakePeaucellier() {
    // The cell: arms O-B and O-D of 5, a rhombus B-C-D-P of side 2. The inner corner C swings on a
    // circle through O (about Q, radius 2), so the outer corner P keeps to the line x = (25 - 4) / 4.
    TSketch S;
    const TFloatPoint O{0, 0}, Q{2, 0};
    const TFloatPoint C = polar(Q, 2, -45);
    const TFloatPoint B = crossing(O, 5, C, 2, {0, 10}), D = crossing(O, 5, C, 2, {0, -10});
    const TFloatPoint P = crossing(B, 2, D, 2, {10, 0});
    S.Joint("O", O, 0, clMaroon);
    S.Joint("Q", Q, 0, clMaroon);
    S.Joint("C", C, 1, clBlue);
    S.Joint("B", B, 1, clTeal);
    S.Joint("D", D, 1, clTeal);
    S.Joint("P", P, 2, clFuchsia);
    addSwing(S, "C", Q, 2, -45, 45, {7.5L, -1.5L});
    S.Rod("Rck", clGreen, {"Q", "C"});
    S.Rod("OB", clNavy, {"O", "B"});
    S.Rod("OD", clNavy, {"O", "D"});
    S.Rod("BC", clBlue, {"B", "C"});
    S.Rod("CD", clBlue, {"C", "D"});
    S.Rod("DP", clPurple, {"D", "P"});
    S.Rod("PB", clPurple, {"P", "B"});
    return S.Build();
}

std::unique_ptr<TLinkage> MakeWattLinkage() {
    // Rockers 2 long about W1 and W2, pointing opposite ways, joined by a coupler 2 long; its middle M is
    // traced. The left rocker can turn from -90 to 36.87 degrees, where the coupler lies in line with the
    // right rocker (a dead point); a crank-rocker about E swings it from -88 to 35, nearly all of that.
    // At a dead point the motion turns back on the assembly it came by, so M draws one half of Watt's
    // figure of eight, never the other half, which belongs to the mirror assembly.
    TSketch S;
    const TFloatPoint W1{-2, 1}, W2{2, -1};
    const TFloatPoint A = polar(W1, 2, -88);
    const TFloatPoint B = crossing(A, 2, W2, 2, {0, -1});
    S.Joint("W1", W1, 0, clMaroon);
    S.Joint("W2", W2, 0, clMaroon);
    S.Joint("A", A, 1, clBlue);
    S.Joint("B", B, 1, clBlue);
    S.Joint("M", along(A, B, 1), 2, clFuchsia);
    addSwing(S, "A", W1, 2, -88, 35, {0, 3});
    S.Rod("Rk1", clGreen, {"W1", "A"});
    S.Rod("Cpl", clNavy, {"A", "M", "B"});
    S.Rod("Rk2", clGreen, {"W2", "B"});
    // A trace is drawn in the colour of each rod that names its joint, the last on top: a thin rod along
    // the coupler, drawn after it, gives M's path a colour of its own.
    S.Rod("Pen", clFuchsia, {"A", "M", "B"}, 2, 2);
    return S.Build();
}

std::unique_ptr<TLinkage> MakeSixBar() {
    // Crank O-B, coupler B-C, rocker triangle D-C-T; from its corner T a second coupler T-U to the
    // output rocker G-U, whose tip U is traced, as is the middle V of the second coupler.
    TSketch S;
    const TFloatPoint O{0, 0}, D{4, 0.5L}, G{6.5L, 4};
    const TFloatPoint B = polar(O, 1, 0);
    const TFloatPoint C = crossing(B, 3.5L, D, 3, {2, 10});
    const TFloatPoint T = crossing(D, 2.5L, C, 2, {10, 5});
    const TFloatPoint U = crossing(T, 3, G, 2, {10, 10});
    S.Joint("O", O, 0, clMaroon);
    S.Joint("D", D, 0, clMaroon);
    S.Joint("G", G, 0, clMaroon);
    S.Joint("B", B, 1, clLime);
    S.Joint("C", C, 1, clBlue);
    S.Joint("T", T, 1, clBlue);
    S.Joint("V", along(T, U, 1.5L), 2, clTeal);
    S.Joint("U", U, 2, clFuchsia);
    S.Rod("Crk", clRed, {"O", "B"}, 1);
    S.Rod("Cpl", clBlue, {"B", "C"});
    S.Rod("DC", clGreen, {"D", "C"});
    S.Rod("CT", clGreen, {"C", "T"});
    S.Rod("DT", clGreen, {"D", "T"});
    S.Rod("TU", clNavy, {"T", "V", "U"});
    S.Rod("Out", clPurple, {"G", "U"});
    return S.Build();
}

std::unique_ptr<TLinkage> MakeCrankSlider() {
    // Crank O-B, connecting rod B-M-S, the slider S on the guide through the fixed G1 and G2.
    TSketch S;
    const TFloatPoint O{0, 0}, B = polar(O, 1, 60);
    const TFloatPoint G1{1.5L, 0}, G2{4.5L, 0};
    const TFloatPoint Slider{B.X + std::sqrt(3.0L * 3.0L - B.Y * B.Y), 0};
    S.Joint("O", O, 0, clMaroon);
    S.Joint("G1", G1, 0, clMaroon);
    S.Joint("G2", G2, 0, clMaroon);
    S.Joint("B", B, 1, clLime);
    S.Joint("M", along(B, Slider, 1.5L), 2, clTeal);
    S.Joint("S", Slider, 2, clFuchsia);
    S.Rod("Crk", clRed, {"O", "B"}, 1);
    S.Rod("Con", clBlue, {"B", "M", "S"});
    S.Rod("Gde", clGray, {"G1", "G2", "S"}, 3);
    return S.Build();
}

std::unique_ptr<TLinkage> MakeTriad() {
    // The crank O-A and its coupler A-P hold the plate P-Q-R (one rod through three joints not on a
    // line), which two links hold to the base pivots G and H: no joint of the plate can be placed before
    // the others, so the three are solved together. The plate's point T is traced.
    TSketch S;
    const TFloatPoint O{0, 0}, A{1, 0}, P{3.9L, 2.9L}, Q{4.6L, 2.4L}, R{5.3L, 0.9L}, T{4.6L, 2.1L};
    const TFloatPoint G{2.1L, 6.3L}, H{5.1L, -0.4L};
    S.Joint("O", O, 0, clMaroon);
    S.Joint("G", G, 0, clMaroon);
    S.Joint("H", H, 0, clMaroon);
    S.Joint("A", A, 1, clLime);
    S.Joint("P", P, 1, clBlue);
    S.Joint("Q", Q, 1, clBlue);
    S.Joint("R", R, 1, clBlue);
    S.Joint("T", T, 2, clFuchsia);
    S.Rod("Crk", clRed, {"O", "A"}, 1);
    S.Rod("Cpl", clGray, {"A", "P"});
    S.Rod("Plt", clTeal, {"P", "T", "Q", "R"});
    S.Rod("GQ", clGreen, {"G", "Q"});
    S.Rod("HR", clGreen, {"H", "R"});
    return S.Build();
}

std::unique_ptr<TLinkage> MakeStephensonSixBar() {
    // Two plates that share no joint: the crank plate turns about O with its corners A and B; the rocker
    // plate swings about D with its corners C and E; the link A-C closes the first loop, the links B-F and
    // F-E the second. F, where the last two meet, is traced.
    TSketch S;
    const TFloatPoint O{0, 0}, D{4, 0}, A{1, 0}, B{0.35L, 0.9L};
    const TFloatPoint C{4.2L, 2.6L}, E{5.6L, 1.3L}, F{3.1L, 3.9L};
    S.Joint("O", O, 0, clMaroon);
    S.Joint("D", D, 0, clMaroon);
    S.Joint("A", A, 1, clLime);
    S.Joint("B", B, 1, clLime);
    S.Joint("C", C, 1, clBlue);
    S.Joint("E", E, 1, clBlue);
    S.Joint("F", F, 2, clFuchsia);
    S.Rod("Crk", clRed, {"O", "A", "B"}, 1);
    S.Rod("AC", clGray, {"A", "C"});
    S.Rod("Rkr", clGreen, {"D", "C", "E"});
    S.Rod("BF", clNavy, {"B", "F"});
    S.Rod("FE", clNavy, {"F", "E"});
    return S.Build();
}

std::unique_ptr<TLinkage> MakeDoubleButterfly() {
    // Two plates, the butterflies, pinned together at M: P-Q-M held by the crank's coupler at P and by a
    // link to the base pivot G at Q, M-R-U held by links to the base pivots H and K. Neither plate can be
    // placed without the other: the five joints are solved together. M is traced.
    TSketch S;
    const TFloatPoint O{0, 0}, A{1, 0}, P{3.7L, 3.2L}, Q{1.8L, 2.4L}, M{3.4L, 3.5L}, R{6.1L, 2.2L}, U{5.3L, -0.3L};
    const TFloatPoint G{0.3L, 5.4L}, H{6.7L, 6.5L}, K{7.4L, -0.6L};
    S.Joint("O", O, 0, clMaroon);
    S.Joint("G", G, 0, clMaroon);
    S.Joint("H", H, 0, clMaroon);
    S.Joint("K", K, 0, clMaroon);
    S.Joint("A", A, 1, clLime);
    S.Joint("P", P, 1, clBlue);
    S.Joint("Q", Q, 1, clBlue);
    S.Joint("M", M, 2, clFuchsia);
    S.Joint("R", R, 1, clTeal);
    S.Joint("U", U, 1, clTeal);
    S.Rod("Crk", clRed, {"O", "A"}, 1);
    S.Rod("Cpl", clGray, {"A", "P"});
    S.Rod("Bf1", clBlue, {"P", "Q", "M"});
    S.Rod("Bf2", clTeal, {"M", "R", "U"});
    S.Rod("GQ", clGreen, {"G", "Q"});
    S.Rod("HR", clGreen, {"H", "R"});
    S.Rod("KU", clGreen, {"K", "U"});
    return S.Build();
}
