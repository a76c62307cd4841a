#!/usr/bin/env bash
# Builds and runs every test: once in a normal build, once under AddressSanitizer + UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
export CTEST_OUTPUT_ON_FAILURE=1

# The sources are as clang-format makes them.
bash scripts/check-format.sh

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVANE_WERROR=ON
cmake --build build/release -j "$jobs"
ctest --test-dir build/release -j "$jobs"

cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DMORVANE_WERROR=ON -DMORVANE_SANITIZE=ON -DMORVANE_BENCH=OFF
cmake --build build/asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1 \
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
LSAN_OPTIONS=suppressions="$PWD/scripts/lsan.supp":print_suppressions=0 \
  ctest --test-dir build/asan -j "$jobs"

# The fuzzers still build and take every seed without a finding (scripts/fuzz.sh fuzzes for longer).
cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DMORVANE_FUZZ=ON -DMORVANE_WITH_QT=OFF -DMORVANE_TESTS=OFF -DMORVANE_BENCH=OFF
cmake --build build/fuzz -j "$jobs" --target LoadFromFileFuzzer PackFuzzer CommandLineFuzzer MakeFuzzCorpus
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ASAN_OPTIONS=detect_leaks=1 \
  build/fuzz/fuzz/LoadFromFileFuzzer -runs=0 fuzz/corpus
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ASAN_OPTIONS=detect_leaks=1 \
  build/fuzz/fuzz/PackFuzzer -runs=0 fuzz/pack-corpus
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ASAN_OPTIONS=detect_leaks=1 \
  build/fuzz/fuzz/CommandLineFuzzer -runs=0 -timeout=60 fuzz/command-corpus
