// Numbers as text: the exact form (the shortest decimal that reads back) against the display precision's
// rounding, on the values a linkage's tables and report hold.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/Values.h"
#include "linkage/model/ExactNumber.h"

namespace {

void BM_FormatExact(benchmark::State& State) {
    const std::vector<extended> v = BenchValues();
    char buffer[64];
    size_t i = 0;
    for (auto _ : State) {
        benchmark::DoNotOptimize(FormatExact(v[i], buffer));
        i = (i + 1) % v.size();
    }
}
BENCHMARK(BM_FormatExact);

void BM_FormatDisplay(benchmark::State& State) {
    const std::vector<extended> v = BenchValues();
    char buffer[64];
    size_t i = 0;
    const int digits = static_cast<int>(State.range(0));
    for (auto _ : State) {
        benchmark::DoNotOptimize(FormatDisplay(v[i], digits, buffer));
        i = (i + 1) % v.size();
    }
}
BENCHMARK(BM_FormatDisplay)->Arg(6)->Arg(21);
}  // namespace
