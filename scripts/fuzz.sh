#!/usr/bin/env bash
# Fuzzes for SECONDS seconds (default 60) with libFuzzer, ASan and UBSan (clang): TLinkage::LoadFromFile
# (load, the default), the JSON reader and pack's reading of a linkage (pack), or the command lines of
# stmtool's analyze, report and synth (command; needs Qt 6 Core and Gui).
#   scripts/fuzz.sh [load|pack|command] [SECONDS] [extra libFuzzer options...]
# Builds in $MORVANE_FUZZ_BUILD (default build/fuzz); works on a copy of the target's seed corpus
# (fuzz/corpus, fuzz/pack-corpus, fuzz/command-corpus) in that folder, so the committed seeds stay as they are. A crash leaves
# its input as crash-* in the build folder; replay it with: build/fuzz/fuzz/LoadFromFileFuzzer crash-...
# (or PackFuzzer, CommandLineFuzzer).
set -euo pipefail
cd "$(dirname "$0")/.."
target=load
if [[ ${1:-} == load || ${1:-} == pack || ${1:-} == command ]]; then
  target=$1
  shift
fi
seconds=${1:-60}
shift || true
build=${MORVANE_FUZZ_BUILD:-build/fuzz}
jobs=$(nproc)
case $target in
  load) fuzzer=LoadFromFileFuzzer seeds=fuzz/corpus max_len=4096 ;;
  pack) fuzzer=PackFuzzer seeds=fuzz/pack-corpus max_len=16384 ;;
  command) fuzzer=CommandLineFuzzer seeds=fuzz/command-corpus max_len=1024 ;;
esac

scripts/install-deps.sh
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DMORVANE_FUZZ=ON -DMORVANE_WITH_QT=OFF -DMORVANE_TESTS=OFF -DMORVANE_BENCH=OFF
cmake --build "$build" -j "$jobs" --target "$fuzzer"

work="$build/$(basename "$seeds")"
mkdir -p "$work"
cp -n "$seeds"/* "$work"/
cd "$build"
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ASAN_OPTIONS=detect_leaks=1 \
  fuzz/"$fuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 -malloc_limit_mb=512 -timeout=10 \
  -max_len="$max_len" -print_final_stats=1 "$@" "$(basename "$work")"
