// The export commands as a user runs them, the built stmtool in a child process: "animate" of 360
// frames of the default linkage at 457 x 457 (time and file size), and "path" of 10^4 to 10^6 steps to
// a CSV file (time, and the child's peak memory, which should not grow with the steps).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "motion/Motion.h"

extern char** environ;

namespace {
std::filesystem::path scratch() {
    static const std::filesystem::path dir = [] {
        std::filesystem::path d =
            std::filesystem::temp_directory_path() / ("morvane-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(d);
        MakeDefaultLinkage()->SaveToFile((d / "d.stm").string());
        return d;
    }();
    return dir;
}

// Runs stmtool with Arguments; false when it fails. PeakKb receives the child's peak resident size.
bool stmtool(std::vector<std::string> Arguments, long& PeakKb) {
    Arguments.insert(Arguments.begin(), STMTOOL_PATH);
    std::vector<char*> argv;
    for (std::string& a : Arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, STMTOOL_PATH, nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return false;
    PeakKb = usage.ru_maxrss;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_Animate360Frames(benchmark::State& state) {
    const std::string in = (scratch() / "d.stm").string(), out = (scratch() / "a.gif").string();
    long peak = 0;
    for (auto _ : state)
        if (!stmtool({"animate", in, "-o", out, "--steps", "360"}, peak)) state.SkipWithError("stmtool animate failed");
    state.counters["file_kB"] = static_cast<double>(std::filesystem::file_size(out)) / 1000;
    state.counters["peak_MB"] = peak / 1024.0;
}
BENCHMARK(BM_Animate360Frames)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PathToCsv(benchmark::State& state) {
    const std::string in = (scratch() / "d.stm").string(), out = (scratch() / "p.csv").string();
    long peak = 0;
    for (auto _ : state)
        if (!stmtool({"path", in, "--steps", std::to_string(state.range(0)), "--joints", "Sw2,Sw3,Sw5", "-o", out},
                     peak))
            state.SkipWithError("stmtool path failed");
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(out)) / 1e6;
    state.counters["peak_MB"] = peak / 1024.0;
    state.counters["ns_per_step"] =
        benchmark::Counter(static_cast<double>(state.range(0)),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PathToCsv)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace
