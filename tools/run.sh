#!/usr/bin/env bash
# Installs what is missing, builds only what the game needs and starts it in a window, with a
# local club server on a free loopback port for online play (stopped when the game ends).
# Usage: tools/run.sh [build-folder]
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
build=${1:-build}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja
fi
cmake --build "$build" --target Backgammon clubserver

# The club server: its own data folder, registration at first login allowed.
club="$build/clubdata"
mkdir -p "$club"
if [ ! -d "$club/pictures" ]; then
  mkdir -p "$club/pictures"
  cp "$build/server/pictures/"*.bmp "$club/pictures/" 2>/dev/null || true
fi
ready="$club/ready.txt"
: > "$ready"
"$build/server/clubserver" --port 0 --bind 127.0.0.1 --data "$club" --allow-registration 1 \
  --log-file "$club/clubserver.log" > "$ready" &
server=$!
trap 'kill -TERM "$server" 2>/dev/null; wait "$server" 2>/dev/null || true' EXIT
port=""
for _ in $(seq 1 100); do
  port=$(sed -n 's/^clubserver ready port=\([0-9]*\)$/\1/p' "$ready")
  [ -n "$port" ] && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$port" ]; then
  echo "The club server did not start (see $club/clubserver.log); the game runs without it." >&2
else
  # For this run only: the stored server settings are left as they are.
  export BACKGAMMON_CLUB="127.0.0.1:$port"
fi
"$build/app/Backgammon"
