#!/usr/bin/env bash
# Builds the native core benchmark (optimised) and prints the median of each command through the
# whole road next to the same statements through sqlite3 alone (taken in turns, so that a change
# of load weighs on both), a full database bring-up, and the start-up check of the user database
# with a long history (built once into the same folder).
# The 100 MB resource database is built once into $QUENDAL_BENCH_DIR (default /tmp/quendal-bench).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${QUENDAL_BENCH_BUILD:-build-bench}
reps=${QUENDAL_BENCH_REPETITIONS:-10}
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUENDAL_BUILD_TESTS=OFF -DQUENDAL_BUILD_BENCHMARKS=ON \
  -DQUENDAL_WITH_WINDOW=OFF -DQUENDAL_BUILD_WEB=OFF >/dev/null
cmake --build "$dir" --target core_bench -j "$(nproc)" >/dev/null

out=$(mktemp /tmp/quendal-bench-XXXXXX.json)
log=$(mktemp /tmp/quendal-bench-XXXXXX.log)
# Run a copy, as an installed program is one: the file just written by the linker keeps its
# cached pages in a state that slows code-heavy work by some 5 % until the page cache is dropped.
bin=$(mktemp /tmp/quendal-bench-XXXXXX.bin)
trap 'rm -f "$out" "$log" "$bin"' EXIT
cp "$dir/bench/core_bench" "$bin" && chmod +x "$bin"
# The program's progress lines go to standard output; the figures come from the JSON file.
if ! "$bin" --benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true \
  --benchmark_out="$out" --benchmark_out_format=json "$@" >/dev/null 2>"$log"; then
  cat "$log" >&2
  exit 1
fi
grep -h '^Load Average' "$log" || true

node - "$out" <<'JS'
const report = JSON.parse(require('fs').readFileSync(process.argv[2], 'utf8'));
const runs = report.benchmarks;
console.log('SQLite ' + report.context.sqlite_version + ' (bundled, the same library for both columns)');
const median = {}, pairs = {};
for (const b of runs) {
  if (b.aggregate_name !== 'median') continue;
  const name = b.run_name.replace(/\/iterations:\d+$/, '');
  if (name.startsWith('pair/')) pairs[name.slice(5)] = [b.core_us, b.sqlite_us];  // microseconds
  else median[name] = b.real_time * { ns: 1e-3, us: 1, ms: 1e3 }[b.time_unit];
}
const fmt = (us) => (us >= 1000 ? (us / 1000).toFixed(2) + ' ms' : us.toFixed(1) + ' µs').padStart(10);
console.log('command'.padEnd(28) + 'core'.padStart(10) + 'sqlite3'.padStart(10) + '   ratio');
for (const [cmd, [core, plain]] of Object.entries(pairs)) {
  console.log(cmd.padEnd(28) + fmt(core) + fmt(plain) + '   ' + (core / plain).toFixed(2));
}
for (const name of Object.keys(median).filter((n) => n.startsWith('bring_up/'))) {
  console.log(('bring-up ' + name.slice(9)).padEnd(28) + fmt(median[name]));
}
for (const name of Object.keys(median).filter((n) => n.startsWith('user_check/'))) {
  console.log(name.slice(11).padEnd(34) + fmt(median[name]));
}
JS
