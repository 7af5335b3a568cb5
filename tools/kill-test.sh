#!/usr/bin/env bash
# Kills the program's start-up at random moments (first starts, starts after reset, starts with
# data) and checks that every following start comes up with nothing acknowledged lost:
#   tools/kill-test.sh [BUILD_DIR] [--kills N] [--seed S]     (default: build-kill, 300 kills)
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build-kill
if [ $# -gt 0 ] && [ "${1#--}" = "$1" ]; then dir=$1; shift; fi
if [ ! -f "$dir/CMakeCache.txt" ]; then
  cmake -S . -B "$dir" -G Ninja -DQUENDAL_WITH_WINDOW=OFF -DQUENDAL_BUILD_WEB=OFF -DQUENDAL_BUILD_BENCHMARKS=OFF >/dev/null
fi
cmake --build "$dir" --target startup_kill -j "$(nproc)" >/dev/null
exec "$dir/tests/startup_kill" "$@"
