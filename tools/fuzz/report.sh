#!/usr/bin/env bash
# Prints the figures of the last fuzz runs of a build folder (tools/fuzz/run.sh writes the logs):
# per target the executions per second, the total executions, the coverage (edges and features)
# at the end, the size of the corpus, and at which execution the coverage last grew.
set -uo pipefail
logs=${1:?usage: report.sh <build folder>}/fuzz-logs
printf "%-22s %10s %12s %6s %7s %10s %14s %s\n" target exec/s executions edges features corpus "last growth" status
for log in "$logs"/*.log; do
  [[ $log == *.merge.log ]] && continue
  name=$(basename "$log" .log)
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  final=$(grep -E "^#[0-9]+" "$log" | grep -E "cov: " | tail -1)
  cov=$(sed -n 's/.*cov: \([0-9]*\).*/\1/p' <<< "$final")
  ft=$(sed -n 's/.*ft: \([0-9]*\).*/\1/p' <<< "$final")
  corp=$(sed -n 's/.*corp: \([0-9]*\/[0-9]*[a-zA-Z]*\).*/\1/p' <<< "$final")
  grew=$(grep -E "^#[0-9]+[[:space:]]+NEW" "$log" | tail -1 | sed 's/^#\([0-9]*\).*/\1/')
  status=ok
  grep -qE "ERROR: (AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer|libFuzzer)|runtime error:" "$log" && status=FINDING
  printf "%-22s %10s %12s %6s %7s %10s %14s %s\n" "$name" "${rate:-?}" "${execs:-?}" "${cov:-?}" "${ft:-?}" "${corp:-?}" "${grew:-0}" "$status"
done
