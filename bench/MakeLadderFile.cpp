// Writes the ladder of rhombus cells (bench/Ladder.h) as a linkage file, for timing stmtool's commands on it:
//     MakeLadderFile CELLS OUT.stm
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "bench/Ladder.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: MakeLadderFile CELLS OUT.stm\n");
        return 2;
    }
    try {
        Ladder(std::atoi(argv[1]))->SaveToFile(argv[2]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
