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
#include "linkage/Linkage.h"
#include "linkage/Stream.h"
#include "tools/JsonWriter.h"

namespace {
// N joints with three-letter names and N rods naming three joints each; reals of every kind (whole
// numbers, thirds, square roots) so that the shortest-form search runs as it does on real files.
std::unique_ptr<TLinkage> bigLinkage(int N, long long& ModelBytes) {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const auto name = [](int I) {
        std::string s = "J";
        do {
            s += kLetters[I % 36];
            I /= 36;
        } while (I > 0);
        return s;
    };
    // The joints go through the file reader, which sorts them all at once.
    TMemoryStream joints;
    joints.WriteInt32(N);
    for (int i = 0; i < N; ++i) {
        TConnection c;
        c.Name = name(i);
        c.Position = {static_cast<extended>(i % 1000), static_cast<extended>(i) / 3};
        c.Kind = static_cast<uint8_t>(i % 3);
        c.Color = static_cast<TColor>(i);
        c.WriteToStream(joints);
    }
    TMemoryStream input(joints.Bytes());
    HeapCount::Start();
    auto linkage = std::make_unique<TLinkage>();
    linkage->Connections.load(input);
    for (int i = 0; i < N; ++i)
        linkage->AddRod("R" + std::to_string(i), {static_cast<extended>(i), 1},
                        {static_cast<extended>(i), std::sqrt(static_cast<extended>(i))},
                        {name(i), name((i + 1) % N), name((i + 2) % N)}, 0);
    HeapCount::Stop();
    ModelBytes = HeapCount::Current();
    return linkage;
}

void BM_WriteLinkageJson(benchmark::State& State) {
    const int n = static_cast<int>(State.range(0));
    const bool compact = State.range(1) != 0;
    long long model = 0;
    const std::unique_ptr<TLinkage> linkage = bigLinkage(n, model);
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
