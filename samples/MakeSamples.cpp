// Builds the sample linkage files that ship with Morvane3, with the same model code and file writer the
// program uses. Usage: morvane_make_samples OUTPUT_FOLDER
#include <cstdio>
#include <exception>
#include <string>

#include "motion/Motion.h"
#include "samples/FourBarSamples.h"
#include "samples/GeneralSamples.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const std::string Folder = argv[1];
    try {
        MakeDefaultLinkage()->SaveToFile(Folder + "/Wiper.stm");
        MakeCrankRocker()->SaveToFile(Folder + "/CrankRocker.stm");
        MakeClosingChain()->SaveToFile(Folder + "/ClosingChain.stm");
        MakeDeadPoint()->SaveToFile(Folder + "/DeadPoint.stm");
        MakeRocking()->SaveToFile(Folder + "/Rocking.stm");
        MakeJansenLeg()->SaveToFile(Folder + "/Jansen.stm");
        MakeKlannLeg()->SaveToFile(Folder + "/Klann.stm");
        MakeChebyshevLambda()->SaveToFile(Folder + "/ChebyshevLambda.stm");
        MakePeaucellier()->SaveToFile(Folder + "/Peaucellier.stm");
        MakeWattLinkage()->SaveToFile(Folder + "/WattLinkage.stm");
        MakeHoekens()->SaveToFile(Folder + "/Hoekens.stm");
        MakeSixBar()->SaveToFile(Folder + "/SixBar.stm");
        MakeCrankSlider()->SaveToFile(Folder + "/CrankSlider.stm");
        MakeTriad()->SaveToFile(Folder + "/Triad.stm");
        MakeStephensonSixBar()->SaveToFile(Folder + "/Stephenson.stm");
        MakeDoubleButterfly()->SaveToFile(Folder + "/DoubleButterfly.stm");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
