#!/usr/bin/env bash
# Runs every fuzz target (or those named) of the fuzz build for a time, several at once:
#   bash tests/fuzz/run.sh <seconds> [target ...]
# FUZZ_RUNS=<n> stops each target after n executions instead (the time still bounds it). FUZZ_WORKERS=<w>
# runs w processes per target on one shared corpus (each reloads what the others add), n split between
# them. New inputs go to build/fuzz/corpus-work/<target>, the seeds of tests/fuzz/corpus/<target> (and for
# bench_file the bench files where the project keeps them, as in tests/fuzz/CMakeLists.txt) are read only; a
# crash leaves its input in build/fuzz/artifacts/<target>/. Prints each target's executions
# (summed over its workers) and rate; fails when a target found something. FUZZ_BUILD=<folder> names another
# fuzz build than build/fuzz.
set -eu
cd "$(dirname "$0")/../.."
seconds=${1:?usage: run.sh <seconds> [target ...]}
shift
build=${FUZZ_BUILD:-build/fuzz}
bin=$build/tests/fuzz
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for seeds in tests/fuzz/corpus/*/; do targets+=("$(basename "$seeds")"); done
fi
jobs=${FUZZ_JOBS:-$(nproc 2>/dev/null || echo 2)}
runs=${FUZZ_RUNS:--1}
workers=${FUZZ_WORKERS:-1}
[ "$runs" -lt 0 ] || runs=$(( (runs + workers - 1) / workers ))
# Shorter allocation stacks: a found input is replayed for the whole story.
export ASAN_OPTIONS=${ASAN_OPTIONS:-malloc_context_size=10}

# The seed folders of a target, read only.
seeds_of() {
  echo "tests/fuzz/corpus/$1"
  [ "$1" != bench_file ] || echo sim/benches java/test/bridgetest/benches
}

# The longest input of a target: 8 KiB, and for bench_file room for nesting far beyond its limit (the seeds
# hold keys, headers and arrays 20,000 deep, 40 KB).
max_len_of() {
  if [ "$1" = bench_file ]; then echo 65536; else echo 8192; fi
}

run_one() {
  local target=$1 log=$2
  mkdir -p "$build/corpus-work/$target" "$build/artifacts/$target"
  "$bin/fuzz_$target" -max_total_time="$seconds" -runs="$runs" -detect_leaks=1 -timeout=20 -rss_limit_mb=4096 \
    -max_len="$(max_len_of "$target")" -print_final_stats=1 -artifact_prefix="$build/artifacts/$target/" \
    "$build/corpus-work/$target" $(seeds_of "$target") >"$log" 2>&1
}

# Each job leaves its exit status beside its log: bash may forget a finished job's status once its process id
# is taken again, so the verdicts never rest on `wait PID`.
run_job() {
  local status=0
  run_one "$@" || status=$?
  echo "$status" >"$2.status"
}

logs_of() {
  local target=$1
  if [ "$workers" -eq 1 ]; then echo "$build/artifacts/$target.log"; return; fi
  for w in $(seq 1 "$workers"); do echo "$build/artifacts/$target.$w.log"; done
}

failed=0
for target in "${targets[@]}"; do
  [ -x "$bin/fuzz_$target" ] || { echo "no fuzz target $target (build the fuzz preset first)"; exit 2; }
  for log in $(logs_of "$target"); do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do sleep 1; done
    rm -f "$log.status"
    run_job "$target" "$log" &
  done
done
wait
declare -A verdicts
for target in "${targets[@]}"; do
  for log in $(logs_of "$target"); do
    status=$(cat "$log.status" 2>/dev/null || echo "none: the job ended without a status")
    # 72 is libFuzzer's exit after an interrupt: nothing found, the run cut short.
    case $status in
      0) ;;
      72) verdicts[$target]=${verdicts[$target]:-"interrupted, nothing found"} ;;
      *) verdicts[$target]="FOUND (exit $status, see $(logs_of "$target" | tr '\n' ' '))"; failed=1 ;;
    esac
  done
done
for target in "${targets[@]}"; do
  executions=0 rate=0 peak=0
  for log in $(logs_of "$target"); do
    e=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    r=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
    p=$(sed -n 's/^stat::peak_rss_mb: *//p' "$log" | tail -1)
    executions=$((executions + ${e:-0})) rate=$((rate + ${r:-0}))
    [ "${p:-0}" -le "$peak" ] || peak=$p
  done
  printf '%-24s %12s executions %8s exec/s %6s MB  %s\n' "$target" "$executions" "$rate" "$peak" \
    "${verdicts[$target]:-clean}"
done
exit $failed
