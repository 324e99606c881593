#!/usr/bin/env bash
# Adds to each committed seed corpus the inputs of the long runs (<build>/fuzz-corpus/<target>,
# made by tools/fuzz/run.sh with runs = 0) that add coverage, minimised by libFuzzer's merge.
# Usage: tools/fuzz/merge.sh <build folder> [target regex]
set -uo pipefail
build=${1:?usage: merge.sh <build folder> [regex]}
pattern=${2:-.}
here=$(cd "$(dirname "$0")" && pwd)
export BACKGAMMON_BACKEND=headless
export LSAN_OPTIONS=suppressions=$here/lsan.supp:print_suppressions=0
export ASAN_OPTIONS=detect_odr_violation=1
homes=$(mktemp -d /dev/shm/bg-fuzz-merge.XXXXXX 2>/dev/null || mktemp -d)
trap 'rm -rf "$homes"' EXIT
grep -E "^[^|]*($pattern)" "$build/fuzz_targets.txt" | while IFS="|" read -r name program dir dict; do
  found=$build/fuzz-corpus/$name
  [ -d "$found" ] || continue
  before=$(ls "$dir/corpus/$name" | wc -l)
  mkdir -p "$homes/$name"
  BACKGAMMON_HOME=$homes/$name "$program" -merge=1 -close_fd_mask=2 -max_len=16384 -timeout=10 \
    "$dir/corpus/$name" "$found" > "$build/fuzz-logs/$name.merge.log" 2>&1 || echo "merge $name: failed (see the log)"
  echo "merge $name: $before -> $(ls "$dir/corpus/$name" | wc -l) inputs, $(du -sk "$dir/corpus/$name" | cut -f1) KB"
done
