// The large linkage the benchmarks share: a ladder of rhombus cells driven by a crank-rocker, each moving
// joint placed by the crossing of two circles.
#pragma once

#include <cmath>
#include <memory>
#include <string>

#include "linkage/model/Linkage.h"

// Three-byte joint names from 106 symbols that no letter case folding touches, in ascending order:
// the joint list stays sorted as they are added, so building a large ladder costs no reshuffling.
inline std::string LadderName(int I) {
    static const std::string symbols = [] {
        std::string s;
        for (int c = 0x21; c <= 0x40; ++c) s += static_cast<char>(c);
        for (int c = 0x5B; c <= 0x60; ++c) s += static_cast<char>(c);
        for (int c = 0x7B; c <= 0x7E; ++c) s += static_cast<char>(c);
        for (int c = 0x80; c <= 0xBF; ++c) s += static_cast<char>(c);
        return s;
    }();
    const int n = static_cast<int>(symbols.size());
    return {symbols[I / (n * n) % n], symbols[I / n % n], symbols[I % n]};
}

// Cells fixed pivots G(i) = (10 i, 0) along the ground, a rung of 10 from each to its moving joint
// M(i), and a rail of 10 from M(i) to M(i + 1): rhombus cells that copy the first rung's swing down the
// ladder. A Grashof crank-rocker swings the first rung between 60 and 120 degrees, so no cell binds.
// 2 Cells + 4 joints, 2 Cells + 3 rods; 10 Cells model units long.
inline std::unique_ptr<TLinkage> Ladder(int Cells) {
    auto L = std::make_unique<TLinkage>();
    L->MotionType = TMotionType::General;
    const extended s = 10;
    auto m = [&](int i) {
        const extended a = DegreesToRadians(-60);  // the view's y runs down: the rungs point up
        return TFloatPoint{s * i + s * std::cos(a), s * std::sin(a)};
    };
    for (int i = 0; i <= Cells; ++i) {
        L->AddConnection(LadderName(2 * i), {s * i, 0}, JointKind::Fixed, clRed);
        L->AddConnection(LadderName(2 * i + 1), m(i), JointKind::Moving, clBlue);
    }
    // The crank-rocker: crank pivot E, crank pin F, coupler F-M(0); at the start the crank and the
    // coupler lie in line, the rung at its 60 degree end.
    const TFloatPoint e{-20, 10}, a = m(0),
                                  b{s * std::cos(DegreesToRadians(-120)), s * std::sin(DegreesToRadians(-120))};
    const extended da = PointDistance(e, a), db = PointDistance(e, b), coupler = (da + db) / 2;
    const TFloatPoint f{a.X + (e.X - a.X) * coupler / da, a.Y + (e.Y - a.Y) * coupler / da};
    const std::string en = LadderName(2 * Cells + 2), fn = LadderName(2 * Cells + 3);
    L->AddConnection(en, e, JointKind::Fixed, clRed);
    L->AddConnection(fn, f, JointKind::Moving, clRed);
    L->AddRod("Crk", e, f, {en, fn}, clRed, 8, TForce{DriveKind::Crank, 1, 0});
    L->AddRod("Dcp", f, a, {fn, LadderName(1)}, clRed);
    for (int i = 0; i <= Cells; ++i) {
        L->AddRod("Rng", {s * i, 0}, m(i), {LadderName(2 * i), LadderName(2 * i + 1)}, clGreen);
        if (i < Cells) L->AddRod("Rl", m(i), m(i + 1), {LadderName(2 * i + 1), LadderName(2 * i + 3)}, clBlue);
    }
    return L;
}

/// A ladder of Joints joints (at least 4, even).
inline std::unique_ptr<TLinkage> LadderOfJoints(int Joints) { return Ladder((Joints - 4) / 2); }
