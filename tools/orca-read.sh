#!/usr/bin/env bash
# Reads a law with Orca under Xvfb and prints what it speaks:
#   tools/orca-read.sh [BUILD_DIR] [ABBR] [PRESSES] [KEY]   (defaults: build StVO 12 h)
# Needs orca and python3-pyatspi (tools/install-deps.sh) and a build with -DQUENDAL_AUTOMATION=ON.
set -euo pipefail
cd "$(dirname "$0")/.."
export QUENDAL_BUILD_DIR=$(realpath "${1:-build}")
exec xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- npx tsx tools/orca-read.ts "${2:-StVO}" "${3:-12}" "${4:-h}"
