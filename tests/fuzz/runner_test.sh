#!/usr/bin/env bash
# The fuzz runner's verdicts, from stand-in targets that exit as libFuzzer does: 0 when nothing was found, 72
# when interrupted, anything else for a finding. Many short jobs through few slots, so that the runner meets
# jobs that ended long before it collects them, and process ids that came round again.
# Usage: runner_test.sh WORK_DIR
set -u
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$1
rm -rf "$work" && mkdir -p "$work/tests/fuzz"
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

stand_in() {  # name exit-status
  printf '#!/bin/sh\necho "stat::number_of_executed_units: 5"\nexit %s\n' "$2" >"$work/tests/fuzz/fuzz_$1"
  chmod +x "$work/tests/fuzz/fuzz_$1"
}
stand_in clean 0
stand_in cut 72
stand_in crash 1
stand_in leak 77

# target list expected-exit: what the runner must say of each target
check() {
  local want=$1; shift
  local out status=0
  out=$(cd "$source_dir" && FUZZ_BUILD="$work" FUZZ_JOBS=2 FUZZ_WORKERS=${WORKERS:-1} bash tests/fuzz/run.sh 1 "$@" 2>&1) ||
    status=$?
  [ "$status" = "$want" ] || fail "run.sh $* exited $status, not $want: $out"
  case $out in *"not a child"*) fail "run.sh $* lost a job: $out" ;; esac
  echo "$out"
}

out=$(check 0 clean clean clean clean clean clean clean clean)
[ "$(grep -c ' clean$' <<<"$out")" = 8 ] || fail "eight clean runs not each reported clean: $out"
out=$(WORKERS=12 check 0 clean cut)
grep -q '^clean .* clean$' <<<"$out" || fail "a clean target over 12 workers not reported clean: $out"
grep -q '^cut .*interrupted, nothing found$' <<<"$out" || fail "an interrupted target not reported so: $out"
grep -q '^clean .* 60 executions' <<<"$out" || fail "the executions of 12 workers not summed: $out"
out=$(check 1 clean crash leak)
grep -q '^crash .*FOUND (exit 1' <<<"$out" || fail "a crash not reported: $out"
grep -q '^leak .*FOUND (exit 77' <<<"$out" || fail "a leak not reported: $out"
grep -q '^clean .* clean$' <<<"$out" || fail "a clean target beside findings not reported clean: $out"
out=$(check 2 missing)
grep -q 'no fuzz target missing' <<<"$out" || fail "an unknown target not named: $out"

if [ "$failures" -gt 0 ]; then echo "$failures failures"; exit 1; fi
echo "the fuzz runner's verdicts hold"
