#!/usr/bin/env bash
# Fails, naming each file and line, when a C++ source of the project differs from what clang-format
# (the repo's .clang-format) makes of it. Build folders are not the project's sources.
set -euo pipefail
cd "$(dirname "$0")/.."
find . -path ./build -prune -o -path './build-*' -prune -o -path ./.git -prune -o \
  -type f \( -name '*.cpp' -o -name '*.h' \) -print0 |
  sort -z | xargs -0 clang-format --dry-run --Werror
