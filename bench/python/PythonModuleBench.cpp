// The Python module as a script uses it, Debian's python3 in a child process: the default linkage's
// path of 10^4 to 10^6 steps of three joints into a numpy array, and its report. The child's time
// includes starting Python and importing numpy and morvane (BM_Import alone).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <string>
#include <vector>

extern char** environ;

namespace {
// Runs python3 -c Script with the module on its path; false when it fails. PeakKb receives the child's
// peak resident size.
bool python(const std::string& Script, long& PeakKb) {
    std::vector<std::string> arguments{PYTHON_PATH, "-c", Script};
    std::vector<std::string> environment{"PYTHONPATH=" MODULE_DIR};
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("PYTHONPATH=", 0) != 0) environment.push_back(*e);
    std::vector<char*> argv, envp;
    for (std::string& a : arguments) argv.push_back(a.data());
    for (std::string& e : environment) envp.push_back(e.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, PYTHON_PATH, nullptr, nullptr, argv.data(), envp.data()) != 0) return false;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return false;
    PeakKb = usage.ru_maxrss;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void run(benchmark::State& State, const std::string& Script) {
    long peak = 0;
    for (auto _ : State)
        if (!python(Script, peak)) State.SkipWithError("python3 failed");
    State.counters["peak_MB"] = peak / 1024.0;
}

void BM_Import(benchmark::State& state) { run(state, "import morvane"); }
BENCHMARK(BM_Import)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Path(benchmark::State& state) {
    run(state, "import morvane\nmorvane.default_linkage().path(" + std::to_string(state.range(0)) +
                   ", ['Sw2', 'Sw3', 'Sw5'])");
    state.counters["ns_per_step"] =
        benchmark::Counter(static_cast<double>(state.range(0)),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Path)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Report(benchmark::State& state) { run(state, "import morvane\nmorvane.default_linkage().report()"); }
BENCHMARK(BM_Report)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace
