// Every sample's motion, bit for bit: each sample run a long way under the general motion and each bind
// policy, forwards and then back, with every joint's position and every rod's drawn ends folded into one
// hash after every step. The hashes were taken from the motion as it was designed; a change that moves any
// joint by one unit of long-double rounding, anywhere along those runs, changes one of them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "motion/GeneralMotion.h"
#include "samples/FourBarSamples.h"
#include "samples/GeneralSamples.h"

namespace {
using TMaker = std::unique_ptr<TLinkage> (*)();

/// FNV-1a over the significant bytes of the values.
struct THash {
    uint64_t Value = 14695981039346656037ull;
    void Add(const void* Bytes, size_t Count) {
        const auto* b = static_cast<const unsigned char*>(Bytes);
        for (size_t i = 0; i < Count; ++i) Value = (Value ^ b[i]) * 1099511628211ull;
    }
    // The ten bytes of the x87 format; the rest of a long double is padding.
    void Add(extended V) { Add(&V, 10); }
    void Add(const TFloatPoint& P) {
        Add(P.X);
        Add(P.Y);
    }
};

uint64_t runHash(TMaker Make, TBindPolicy Policy, int Steps) {
    auto L = Make();
    L->MotionType = TMotionType::General;
    L->BindPolicy = Policy;
    THash h;
    int direction = 1;
    for (int i = 0; i < 2 * Steps; ++i) {
        TStepOptions o;
        o.Direction = i < Steps ? direction : -direction;
        const TStepResult r = StepLinkage(*L, o);
        h.Add(&r.Outcome, sizeof r.Outcome);
        if (i < Steps) direction = r.Direction;
        for (int j = 0; j < L->Connections.Count(); ++j) h.Add(L->Connections.Objects(j)->Position);
        for (const auto& rod : L->Rods) {
            h.Add(rod->P1);
            h.Add(rod->P2);
            h.Add(rod->Angle);
        }
    }
    return h.Value;
}

struct Sample {
    const char* Name;
    TMaker Make;
    uint64_t Stretch, Halt, Reverse;
};
// clang-format off
const Sample kSamples[] = {
    {"Wiper", MakeDefaultLinkage, 0x52d6f8f4a98ee7d4ull, 0x52d6f8f4a98ee7d4ull, 0x52d6f8f4a98ee7d4ull},
    {"CrankRocker", MakeCrankRocker, 0x913d4e70fb0ad7c3ull, 0x913d4e70fb0ad7c3ull, 0x913d4e70fb0ad7c3ull},
    {"ClosingChain", MakeClosingChain, 0x32bde4f432f51720ull, 0x32bde4f432f51720ull, 0x32bde4f432f51720ull},
    {"DeadPoint", MakeDeadPoint, 0x116e67a6568abf45ull, 0x2f441cd48d1dceb2ull, 0x67ed12a682b1d49eull},
    {"Rocking", MakeRocking, 0x508dbc6817c9c7a4ull, 0x414e172af108b478ull, 0x800d972447879b34ull},
    {"Jansen", MakeJansenLeg, 0x48d6bea6fcdb038bull, 0x48d6bea6fcdb038bull, 0x48d6bea6fcdb038bull},
    {"Klann", MakeKlannLeg, 0x27ca7f2d67c03d6aull, 0x27ca7f2d67c03d6aull, 0x27ca7f2d67c03d6aull},
    {"ChebyshevLambda", MakeChebyshevLambda, 0x47cbb369eaac27eaull, 0x47cbb369eaac27eaull, 0x47cbb369eaac27eaull},
    {"Peaucellier", MakePeaucellier, 0x0522abfeb19f47b2ull, 0x0522abfeb19f47b2ull, 0x0522abfeb19f47b2ull},
    {"WattLinkage", MakeWattLinkage, 0x83076127732c68f2ull, 0x83076127732c68f2ull, 0x83076127732c68f2ull},
    {"Hoekens", MakeHoekens, 0x2b5adabeec875d3eull, 0x2b5adabeec875d3eull, 0x2b5adabeec875d3eull},
    {"SixBar", MakeSixBar, 0xe1cbfff28edc5dffull, 0xe1cbfff28edc5dffull, 0xe1cbfff28edc5dffull},
    {"CrankSlider", MakeCrankSlider, 0xbb466b7dfb727d6full, 0xbb466b7dfb727d6full, 0xbb466b7dfb727d6full},
};
// clang-format on
constexpr int kSteps = 2000;

}  // namespace

TEST(MotionBits, EverySampleMovesAsDesignedBitForBit) {
    for (const Sample& s : kSamples) {
        SCOPED_TRACE(s.Name);
        const uint64_t got[3] = {runHash(s.Make, TBindPolicy::Stretch, kSteps),
                                 runHash(s.Make, TBindPolicy::Halt, kSteps),
                                 runHash(s.Make, TBindPolicy::Reverse, kSteps)};
        EXPECT_EQ(got[0], s.Stretch);
        EXPECT_EQ(got[1], s.Halt);
        EXPECT_EQ(got[2], s.Reverse);
    }
}
