#!/usr/bin/env bash
# Fuzzes TLinkage::LoadFromFile for SECONDS seconds (default 60) with libFuzzer, ASan and UBSan (clang).
#   scripts/fuzz.sh [SECONDS] [extra libFuzzer options...]
# Builds in $MORVANE_FUZZ_BUILD (default build/fuzz); works on a copy of the seed corpus fuzz/corpus in
# that folder, so the committed seeds stay as they are. A crash leaves its input as crash-* in the build
# folder; replay it with: build/fuzz/fuzz/LoadFromFileFuzzer crash-...
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
build=${MORVANE_FUZZ_BUILD:-build/fuzz}
jobs=$(nproc)

scripts/install-deps.sh
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DMORVANE_FUZZ=ON -DMORVANE_WITH_QT=OFF -DMORVANE_TESTS=OFF -DMORVANE_BENCH=OFF
cmake --build "$build" -j "$jobs" --target LoadFromFileFuzzer

work="$build/corpus"
mkdir -p "$work"
cp -n fuzz/corpus/* "$work"/
cd "$build"
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ASAN_OPTIONS=detect_leaks=1 \
  fuzz/LoadFromFileFuzzer -max_total_time="$seconds" -rss_limit_mb=2048 -malloc_limit_mb=512 -timeout=10 \
  -max_len=4096 -print_final_stats=1 "$@" corpus
