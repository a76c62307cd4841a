// Saving and loading linkage definition files of 10^3 to 10^6 joints and as many rods, the joints stored in
// shuffled order (so loading sorts them). Reports the time per record (one joint and one rod) and, for one
// load of each size, the peak heap while loading against the heap the loaded linkage keeps (counted by the
// allocation hooks below): "peak/model" should stay within about 2.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <new>
#include <numeric>
#include <random>
#include <string>

#include "bench/HeapCount.h"
#include "linkage/files/Stream.h"
#include "linkage/model/Linkage.h"

namespace {
// A scratch folder for the files, removed at exit.
struct Scratch {
    std::string Dir;
    Scratch() {
        const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        Dir = std::string(base) + "/morvane-bench-" + std::to_string(getpid());
        std::filesystem::create_directories(Dir);
    }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(Dir, ec);
    }
};

const std::string& folder() {
    static const Scratch scratch;
    return scratch.Dir;
}

// Joint names of 3 to 6 characters, like hand-made ones grown large; rods name three joints each.
std::string jointName(int I) {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";  // distinct in any letter case
    std::string s = "J";
    do {
        s += kLetters[I % 36];
        I /= 36;
    } while (I > 0);
    while (s.size() < 3) s += '_';
    return s;
}

// The file of N joints (stored shuffled) and N rods, written once per size.
const std::string& shuffledFile(int N) {
    static std::map<int, std::string> files;
    auto it = files.find(N);
    if (it != files.end()) return it->second;
    const std::string path = folder() + "/shuffled-" + std::to_string(N) + ".stm";
    std::vector<int> order(static_cast<size_t>(N));
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), std::mt19937(N));
    TMemoryStream s;
    WriteString(s, "V1");
    s.WriteInt32(N);
    for (int i : order) {
        TConnection c;
        c.Name = jointName(i);
        c.Position = {static_cast<extended>(i % 1000), static_cast<extended>(i / 1000)};
        c.Kind = static_cast<uint8_t>(i % 3);
        c.Color = static_cast<TColor>(i);
        c.WriteToStream(s);
    }
    s.WriteInt32(N);
    for (int i = 0; i < N; ++i) {
        TRod r;
        r.Name = std::string("R").append(std::to_string(i));
        r.P1 = {static_cast<extended>(i), 1};
        r.P2 = {static_cast<extended>(i), 2};
        r.Angle = 1.5L;
        r.Length = 1;
        r.Connections = {jointName(i), jointName((i + 1) % N), jointName((i + 2) % N)};
        r.Force->Kind = DriveKind::None;
        r.Width = 8;
        r.WriteToStream(s);
    }
    WriteFileReplacing(path, s.Bytes().data(), s.Bytes().size());
    return files[N] = path;
}

void perRecord(benchmark::State& State, int N) {
    State.SetItemsProcessed(State.iterations() * N);
    State.counters["per_record"] = benchmark::Counter(static_cast<double>(State.iterations()) * N,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_LoadShuffled(benchmark::State& State) {
    const int n = static_cast<int>(State.range(0));
    const std::string& path = shuffledFile(n);
    for (auto _ : State) {
        State.PauseTiming();
        auto linkage = std::make_unique<TLinkage>();
        State.ResumeTiming();
        const bool loaded = linkage->LoadFromFile(path);
        State.PauseTiming();
        if (!loaded || linkage->Connections.Count() != n) {
            State.SkipWithError("load failed");
            break;
        }
        linkage.reset();
        State.ResumeTiming();
    }
    perRecord(State, n);
}

// One load with every allocation counted: the heap the loaded linkage keeps ("model_MB") and the most the
// load held at once ("peak_MB"), both above what was allocated before it.
void BM_LoadShuffledMemory(benchmark::State& State) {
    const int n = static_cast<int>(State.range(0));
    const std::string& path = shuffledFile(n);
    double model = 0, peak = 0;
    for (auto _ : State) {
        auto linkage = std::make_unique<TLinkage>();
        HeapCount::Start();
        const bool loaded = linkage->LoadFromFile(path);
        HeapCount::Stop();
        model = static_cast<double>(HeapCount::Current());
        peak = static_cast<double>(HeapCount::Peak());
        if (!loaded) State.SkipWithError("load failed");
    }
    State.counters["model_MB"] = model / 1e6;
    State.counters["peak_MB"] = peak / 1e6;
    State.counters["peak/model"] = peak / model;
    State.counters["model_B/record"] = model / n;
}

void BM_Save(benchmark::State& State) {
    const int n = static_cast<int>(State.range(0));
    TLinkage linkage;
    linkage.LoadFromFile(shuffledFile(n));
    const std::string out = folder() + "/saved-" + std::to_string(n) + ".stm";
    for (auto _ : State) linkage.SaveToFile(out);
    perRecord(State, n);
    std::filesystem::remove(out);
}
}  // namespace

BENCHMARK(BM_LoadShuffled)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadShuffledMemory)
    ->RangeMultiplier(10)
    ->Range(1000, 1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_Save)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
