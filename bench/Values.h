// The values the number benchmarks share: what a linkage's files, tables and report hold, coordinates,
// lengths and angles, as 4096 reals between -667 and 667 with all their digits.
#pragma once

#include <random>
#include <vector>

#include "geometry/Geometry.h"

inline std::vector<extended> BenchValues() {
    std::mt19937_64 random(1);
    std::uniform_real_distribution<double> coordinate(-2000, 2000);
    std::vector<extended> v(4096);
    for (extended& x : v) x = static_cast<extended>(coordinate(random)) / 3;
    return v;
}
