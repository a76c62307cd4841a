/*
 * Keeps one constant table of sample names and builder functions and lends out views of it; no
 * linkage is built until a caller runs an entry's Make.
 */
#include "samples/Samples.h"

#include <array>

#include "motion/Motion.h"
#include "samples/FourBarSamples.h"
#include "samples/GeneralSamples.h"

namespace {
/// How many samples move by the four-bar stages; they come first.
constexpr size_t kFourBarSamples = 5;

// The size must grow with the list: one set too large compiles but leaves null Name and Make at
// the end.
constexpr std::array<TSample, 16> kSamples{{
    {"Wiper", MakeDefaultLinkage},
    {"CrankRocker", MakeCrankRocker},
    {"ClosingChain", MakeClosingChain},
    {"DeadPoint", MakeDeadPoint},
    {"Rocking", MakeRocking},
    {"Jansen", MakeJansenLeg},
    {"Klann", MakeKlannLeg},
    {"ChebyshevLambda", MakeChebyshevLambda},
    {"Peaucellier", MakePeaucellier},
    {"WattLinkage", MakeWattLinkage},
    {"Hoekens", MakeHoekens},
    {"SixBar", MakeSixBar},
    {"CrankSlider", MakeCrankSlider},
    {"Triad", MakeTriad},
    {"Stephenson", MakeStephensonSixBar},
    {"DoubleButterfly", MakeDoubleButterfly},
}};
}  // namespace

std::span<const TSample> SampleLinkages() { return kSamples; }

// Skips indexes 0 to 4, leaving 11 of the 16 entries.
std::span<const TSample> GeneralSampleLinkages() { return SampleLinkages().subspan(kFourBarSamples); }
