// Builds the sample linkage files that ship with Morvane3, with the same model code and file writer the
// program uses. Usage: morvane_make_samples OUTPUT_FOLDER
#include <cstdio>
#include <exception>
#include <string>

#include "samples/Samples.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const std::string Folder = argv[1];
    try {
        for (const TSample& sample : SampleLinkages()) sample.Make()->SaveToFile(Folder + "/" + sample.Name + ".stm");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
