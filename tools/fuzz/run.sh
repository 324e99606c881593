#!/usr/bin/env bash
# Runs the libFuzzer programs of a fuzz build (cmake -DBG_FUZZ=ON with clang), several at once.
# Usage: tools/fuzz/run.sh <build folder> [runs per target] [jobs] [target regex]
#   runs > 0: a fixed number of runs with a fixed seed (CI: the same commit gives the same result;
#             a slow target's <name>.runs beside its code lowers it)
#   runs = 0: until stopped or FUZZ_SECONDS (default 300) pass, new inputs kept in
#             <build>/fuzz-corpus/<target> (minimise them into the committed corpus afterwards)
# Each target starts from its committed seeds and reproducers. A finding fails the script; its
# reproducer is written to <build>/fuzz-findings/<target>/ and named in the log.
set -uo pipefail
build=${1:?usage: run.sh <build folder> [runs] [jobs] [regex]}
runs=${2:-2000}
jobs=${3:-4}
pattern=${4:-.}
list=$build/fuzz_targets.txt
if [ ! -s "$list" ]; then
  echo "run.sh: $list is missing: configure with -DBG_FUZZ=ON and build the target 'fuzzers'" >&2
  exit 2
fi
logs=$build/fuzz-logs
mkdir -p "$logs"
export BACKGAMMON_BACKEND=headless
# The Ogg decoder library leaks a few bytes per stream it fails to open (outside our code).
export LSAN_OPTIONS=suppressions=$(cd "$(dirname "$0")" && pwd)/lsan.supp:print_suppressions=0
# One definition linked twice from the same source (the net objects, in libTransport.so and in
# the online library) is not reported; definitions that differ still are.
export ASAN_OPTIONS=detect_odr_violation=1
# The targets' data folders (registry, trace files) in memory when possible: files are written
# and synced on every input.
homes=$build/fuzz-home
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  homes=$(mktemp -d /dev/shm/bg-fuzz-home.XXXXXX)
  trap 'rm -rf "$homes"' EXIT
fi
run_one() {
  local name=$1 program=$2 dir=$3 dict=$4
  local findings=$build/fuzz-findings/$name
  local home=$homes/$name
  mkdir -p "$findings" "$home"
  # The targets' own messages (a damaged store reported, a refused picture) are dropped: the
  # findings, libFuzzer's output and the sanitizers' reports still reach the log.
  local args=(-artifact_prefix="$findings/" -print_final_stats=1 -rss_limit_mb=2048 -timeout=10 -max_len=16384
              -close_fd_mask=2)
  [ -n "$dict" ] && args+=(-dict="$dict")
  # libFuzzer adds what it finds to the first folder: never a committed one.
  local corpora=("$build/fuzz-corpus/$name")
  if [ "$runs" -gt 0 ]; then
    rm -rf "$build/fuzz-corpus/$name"  # a fixed start: the same commit gives the same runs
    # A target whose every input drives a whole screen (a few runs a second) keeps a smaller
    # fixed number of runs in <name>.runs beside its code.
    local count=$runs
    if [ -f "$dir/$name.runs" ] && [ "$(< "$dir/$name.runs")" -lt "$runs" ]; then
      count=$(< "$dir/$name.runs")
    fi
    args+=(-seed=1 -runs="$count")
  else
    args+=(-max_total_time="${FUZZ_SECONDS:-300}")
  fi
  mkdir -p "$build/fuzz-corpus/$name"
  corpora+=("$dir/corpus/$name")
  [ -d "$dir/repro/$name" ] && corpora+=("$dir/repro/$name")
  if BACKGAMMON_HOME=$home "$program" "${args[@]}" "${corpora[@]}" > "$logs/$name.log" 2>&1; then
    echo "fuzz $name: $(grep -E '^(#[0-9]+.*DONE|Done [0-9]+ runs)' "$logs/$name.log" | tail -1)"
  else
    echo "fuzz $name: FAILED; reproducer in $findings:"
    ls "$findings" | sed 's/^/    /'
    tail -60 "$logs/$name.log"
    return 1
  fi
}
export -f run_one
export build runs logs homes
status=0
grep -E "^[^|]*($pattern)" "$list" |
  xargs -d '\n' -P "$jobs" -n 1 bash -c 'IFS="|" read -r n p d t <<< "$0"; run_one "$n" "$p" "$d" "$t"' || status=1
exit $status
