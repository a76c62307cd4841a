#!/usr/bin/env bash
# Builds an optimised tree and runs every benchmark (or those whose executable name matches $1).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DMORVANE_TESTS=OFF -DMORVANE_BENCH=ON
cmake --build build/bench -j "$(nproc)"
for b in $(find build/bench/bench -type f -name '*Bench' -perm -u+x | sort); do
  case "$(basename "$b")" in *${1:-}*) ;; *) continue ;; esac
  echo "== $(basename "$b")"
  "$b" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
done
