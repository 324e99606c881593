#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
# Usage: tools/test.sh [build-folder] [extra cmake arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
build=${1:-build}
shift || true
cmake -S . -B "$build" -G Ninja "$@"
cmake --build "$build"
# A few end-to-end tests (real windows, real servers, wall-clock waits) can miss their time on a
# machine loaded by the parallel run; such a test gets up to two more runs, and every failed
# run stays in the log.
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --repeat until-pass:3
