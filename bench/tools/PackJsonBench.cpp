// stmtool pack's reading of a linkage from JSON (ReadLinkageJson over a file, as pack reads it), for
// linkages of 10^4 to 10^6 joints and as many rods in the indented form show prints: the time per record
// (one joint and one rod) and the most heap the reading holds at once against the linkage it makes
// ("peak/model", which should stay within 2; the text itself is never held whole).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "bench/HeapCount.h"
#include "bench/tools/BigLinkage.h"
#include "tools/JsonWriter.h"
#include "tools/LinkageFromJson.h"

namespace {
void BM_ReadLinkageJson(benchmark::State& State) {
    const int n = static_cast<int>(State.range(0));
    const std::string path = "/tmp/morvane-pack-bench-" + std::to_string(getpid()) + ".json";
    {
        long long model = 0;
        const std::unique_ptr<TLinkage> linkage = BigLinkage(n, model);
        std::FILE* out = std::fopen(path.c_str(), "w");
        if (!out) {
            State.SkipWithError("cannot write the JSON");
            return;
        }
        WriteLinkageJson(out, *linkage, {}, {}, false);
        std::fclose(out);
    }
    long long peak = 0, model = 0;
    for (auto _ : State) {
        HeapCount::Start();
        TJsonFileSource source(path);
        std::unique_ptr<TLinkage> linkage = ReadLinkageJson(source);
        HeapCount::Stop();
        peak = std::max(peak, HeapCount::Peak());
        model = HeapCount::Current();
        State.PauseTiming();
        linkage.reset();
        State.ResumeTiming();
    }
    std::remove(path.c_str());
    State.counters["per_record"] = benchmark::Counter(static_cast<double>(State.iterations()) * n,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    State.counters["model_MB"] = static_cast<double>(model) / 1e6;
    State.counters["peak/model"] = static_cast<double>(peak) / static_cast<double>(model);
}
}  // namespace

BENCHMARK(BM_ReadLinkageJson)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->ArgName("records")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
