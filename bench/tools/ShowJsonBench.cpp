// stmtool show's JSON, written as a stream, for linkages of 10^4 to 10^6 joints and as many rods: the time
// per record (one joint and one rod) and the most heap the writing holds at once beside the linkage
// ("peak/model" is (linkage + writer) / linkage, which should stay well within 2).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "bench/HeapCount.h"
#include "bench/tools/BigLinkage.h"
#include "tools/JsonWriter.h"

namespace {
void BM_WriteLinkageJson(benchmark::State& State) {
    const int n = static_cast<int>(State.range(0));
    const bool compact = State.range(1) != 0;
    long long model = 0;
    const std::unique_ptr<TLinkage> linkage = BigLinkage(n, model);
    std::FILE* out = std::fopen("/dev/null", "w");
    long long peak = 0;
    for (auto _ : State) {
        HeapCount::Start();
        WriteLinkageJson(out, *linkage, {}, {}, compact);
        HeapCount::Stop();
        peak = std::max(peak, HeapCount::Peak());
    }
    std::fclose(out);
    State.counters["per_record"] = benchmark::Counter(static_cast<double>(State.iterations()) * n,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    State.counters["model_MB"] = static_cast<double>(model) / 1e6;
    State.counters["writer_peak_KB"] = static_cast<double>(peak) / 1e3;
    State.counters["peak/model"] = static_cast<double>(model + peak) / static_cast<double>(model);
}
}  // namespace

BENCHMARK(BM_WriteLinkageJson)
    ->ArgsProduct({{10000, 100000, 1000000}, {0, 1}})
    ->ArgNames({"records", "compact"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
