// The 10-byte extended codec on the values linkage files hold: coordinates, lengths and angles.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/Values.h"
#include "linkage/files/ExtendedCodec.h"

namespace {

void BM_EncodeExtended(benchmark::State& State) {
    const std::vector<extended> v = BenchValues();
    size_t i = 0;
    for (auto _ : State) {
        benchmark::DoNotOptimize(EncodeExtended(v[i]));
        i = (i + 1) % v.size();
    }
}
BENCHMARK(BM_EncodeExtended);

void BM_DecodeExtended(benchmark::State& State) {
    std::vector<TExtendedBytes> b;
    for (extended x : BenchValues()) b.push_back(EncodeExtended(x));
    size_t i = 0;
    for (auto _ : State) {
        benchmark::DoNotOptimize(DecodeExtended(b[i]));
        i = (i + 1) % b.size();
    }
}
BENCHMARK(BM_DecodeExtended);
}  // namespace
