// The 10-byte extended codec on the values linkage files hold: coordinates, lengths and angles.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "linkage/files/ExtendedCodec.h"

namespace {
std::vector<extended> values() {
    std::mt19937_64 random(1);
    std::uniform_real_distribution<double> coordinate(-2000, 2000);
    std::vector<extended> v(4096);
    for (extended& x : v) x = static_cast<extended>(coordinate(random)) / 3;
    return v;
}

void BM_EncodeExtended(benchmark::State& State) {
    const std::vector<extended> v = values();
    size_t i = 0;
    for (auto _ : State) {
        benchmark::DoNotOptimize(EncodeExtended(v[i]));
        i = (i + 1) % v.size();
    }
}
BENCHMARK(BM_EncodeExtended);

void BM_DecodeExtended(benchmark::State& State) {
    std::vector<TExtendedBytes> b;
    for (extended x : values()) b.push_back(EncodeExtended(x));
    size_t i = 0;
    for (auto _ : State) {
        benchmark::DoNotOptimize(DecodeExtended(b[i]));
        i = (i + 1) % b.size();
    }
}
BENCHMARK(BM_DecodeExtended);
}  // namespace
