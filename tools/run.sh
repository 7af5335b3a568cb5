#!/usr/bin/env bash
# Builds the reader on a fresh Debian 12 machine and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
tools/npm-ci.sh
tools/build.sh build-release -DCMAKE_BUILD_TYPE=Release -DQUENDAL_BUILD_TESTS=OFF -DQUENDAL_BUILD_BENCHMARKS=OFF
exec build-release/quendal
