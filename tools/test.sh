#!/usr/bin/env bash
# Builds everything and runs every test on a fresh Debian 12 machine.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
tools/npm-ci.sh

step() { printf '\n=== %s\n' "$*"; }

step "native build and tests"
# The window tests read real laws where the official test documents lie beside the checkout.
laws=()
[ -d ../shared/laws/gii ] && laws=(-DQUENDAL_LAWS_DIR="$(cd ../shared/laws/gii && pwd)")
tools/build.sh build -DQUENDAL_AUTOMATION=ON "${laws[@]}"
ctest --test-dir build --output-on-failure -j "$(nproc)"

step "start-up killed at random moments (tools/kill-test.sh runs many more by hand)"
tools/kill-test.sh build --kills 80

step "package: install into a temporary prefix, desktop entry, metainfo, the same .deb under three umasks and from a second build folder, lintian"
tools/package-test.sh build

# The sanitizer build and the fuzz targets run beside the steps below, which mostly wait on the
# window; at a lower priority, so that the window's timing is not theirs. Their output follows
# at the end.
sanitized() {
  step "native tests under AddressSanitizer and UndefinedBehaviorSanitizer"
  tools/build.sh build-asan -DQUENDAL_SANITIZE=ON -DQUENDAL_WITH_WINDOW=OFF -DQUENDAL_BUILD_WEB=OFF \
    -DQUENDAL_BUILD_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=Debug
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-asan --output-on-failure -j "$(nproc)" -LE window

  step "fuzz targets, 60 seconds each (clang, AddressSanitizer and UndefinedBehaviorSanitizer)"
  tools/fuzz.sh 60
}
mkdir -p build
sanitized_log=build/sanitized.log
( set -e; renice -n 10 -p "$BASHPID" >/dev/null; sanitized ) >"$sanitized_log" 2>&1 &
sanitized_pid=$!
trap 'kill "$sanitized_pid" 2>/dev/null || true' EXIT

if [ -f tools/resdb/vitest.config.ts ]; then
  step "resource database builder"
  npm run --silent test:resdb
fi

if [ -f tools/vitest.config.ts ]; then
  step "build tools"
  npm run --silent test:tools
fi

if [ -f web/vitest.config.ts ]; then
  step "web interface"
  npm run --silent typecheck:web
  npm run --silent test:web
fi

if [ -f e2e/vitest.config.ts ]; then
  step "end-to-end tests in the real window"
  QUENDAL_BUILD_DIR="$PWD/build" xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- npm run --silent test:e2e
fi

sanitized_status=0
wait "$sanitized_pid" || sanitized_status=$?
trap - EXIT
cat "$sanitized_log"
exit "$sanitized_status"
