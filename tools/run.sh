#!/usr/bin/env bash
# Installs what is missing, builds only what the game needs and starts it in a window.
# Usage: tools/run.sh [build-folder]
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
build=${1:-build}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja
fi
cmake --build "$build" --target Backgammon
exec "$build/app/Backgammon"
