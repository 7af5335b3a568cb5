#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) and runs each for SECONDS (default 60):
#   tools/fuzz.sh [seconds] [build dir]
# The corpus grows in the build tree, seeded from tests/fuzz/seeds; a crash leaves its input
# there (crash-*) and makes the script fail.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
dir=${2:-build-fuzz}
CC=clang CXX=clang++ tools/build.sh "$dir" -DQUENDAL_FUZZ=ON -DQUENDAL_BUILD_TESTS=OFF -DQUENDAL_WITH_WINDOW=OFF \
  -DQUENDAL_BUILD_WEB=OFF -DQUENDAL_BUILD_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
failed=0
for target in message asset_path; do
  corpus="$dir/fuzz/corpus/$target" artifacts="$dir/fuzz/artifacts/$target"
  mkdir -p "$corpus" "$artifacts"
  log="$dir/fuzz/$target.log"
  dict=()
  [ -f "tests/fuzz/$target.dict" ] && dict=(-dict="tests/fuzz/$target.dict")
  stamp="$dir/fuzz/$target.start"
  touch "$stamp"
  status=0
  "$dir/tests/fuzz/fuzz_$target" "${dict[@]}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -close_fd_mask=1 \
    -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus" "tests/fuzz/seeds/$target" >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  crashes=$(find "$artifacts" -type f -newer "$stamp" \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
  echo "fuzz_$target: ${runs:-0} inputs in ${seconds} s, $crashes crashes (exit $status)"
  if [ "$status" -ne 0 ] || [ "$crashes" -ne 0 ]; then
    failed=1
    tail -40 "$log"
  fi
done
exit "$failed"
