#!/usr/bin/env bash
# Builds what the benchmarks need with the default preset, runs them and writes perf/results/:
# conversion.txt (the kernels against memcpy), readout_<model>_<build>.tsv and readout.log (the bridges in a
# JVM), holds.tsv and holds.log (the holds of the elements and another thread's allocation latency while
# large reads run, under G1 and ZGC), summary.md (tables, ratios, fitted slopes) and ns_per_sample.png.
# conversion_x86.txt (the 32-bit Windows build's plain loop against its SSE2 kernels, under Wine).
# loaders.txt (the simulated drivers' bench-file loader and recording reader on large inputs).
# PERF_HOLD_SECONDS=<s> sets how long each of those runs lasts (15 s).
# PERF_BUILD_DIR=<folder> builds and runs in another build folder instead of the preset's.
# PERF_JOBS=<n> builds with n jobs (as many as the machine has processors).
# PERF_STEPS="<steps>" runs only those of the steps conversion, x86, loaders, readout, repeats (the shipped
# bridges twice more at the goals' sizes), checked (under -Xcheck:jni) and holds (all seven); the summary is
# written from the files in perf/results/ whichever ran.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
jobs=${PERF_JOBS:-$(nproc)}
if [ -n "${PERF_BUILD_DIR:-}" ]; then
  build=$PERF_BUILD_DIR
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRIDGE_TESTS=ON >/dev/null
  cmake --build "$build" --target perf_all -j"$jobs" >/dev/null
else
  build=build/default
  cmake --preset default >/dev/null
  cmake --build --preset default --target perf_all -j"$jobs" >/dev/null
fi

results=perf/results
mkdir -p "$results"
steps=" ${PERF_STEPS:-conversion x86 loaders readout repeats checked holds} "
step() { [[ $steps == *" $1 "* ]]; }

if step conversion; then
  echo "== conversion kernels against memcpy (Google Benchmark)"
  "$build/perf/conversion_perf" --benchmark_color=false --benchmark_min_time=0.1 | tee "$results/conversion.txt"
fi

if step x86; then
  echo "== the 32-bit Windows build's conversion kernels under Wine"
  if command -v wine >/dev/null && command -v i686-w64-mingw32-g++ >/dev/null; then
    cmake --preset windows-x86 >/dev/null
    cmake --build --preset windows-x86 --target conversion_timing -j"$jobs" >/dev/null
    WINEPREFIX="$PWD/build/wine-prefix" WINEDEBUG=-all bash tests/windows/wine_prefix.sh wine >/dev/null
    WINEPREFIX="$PWD/build/wine-prefix" WINEDEBUG=-all wine build/windows-x86/conversion_timing.exe |
      tr -d '\r' | tee "$results/conversion_x86.txt"
  else
    echo "  skipped: no wine or no MinGW-w64 (scripts/install-windows-deps.sh)"
  fi
fi

if step loaders; then
  echo "== the simulated drivers' loaders on large inputs"
  "$build/perf/loader_perf" | tee "$results/loaders.txt"
fi

classpath="$build/perf/readoutperf.jar:$build/java/contract.jar:$build/java/simcontrol.jar"
# A fixed, touched heap: allocation then times the same in every round, and VmHWM above the heap's size is
# native memory (raw buffers, native copies). No -Xcheck:jni but in the step that times it.
jvm_options="-Xms2g -Xmx2g -XX:+AlwaysPreTouch"

# One JVM per bridge build: a variant is found first on java.library.path under the bridge's own name. The
# builds none/ and raw/ (the driver's share, the Java alternative) are loaded beside it from perf/.
# Options after the third argument go to the JVM.
run_jvm() {
  local model=$1 variant=$2 bridges=$3
  shift 3
  # shellcheck disable=SC2086
  LD_LIBRARY_PATH="$build/sim" java $jvm_options "$@" \
    -Djava.library.path="$bridges:$build/sim:$build/perf/native" -Dreadout.builds="$build/perf" -cp "$classpath" \
    perfharness.ReadoutPerf "$model" "$variant" "$results/readout_${model}_${variant}.tsv"
}

# The reads that the goals name: 1e6, 3e6 and 1e7 samples, in one segment and in 100.
goal_totals=1000000,3000000,10000000

if step readout; then
rm -f "$results"/readout_*.tsv
echo "== bridges in a JVM against the simulated drivers"
{
  for model in DC440 DC222 MSO7104; do
    run_jvm "$model" critical "$build/bridges"
    run_jvm "$model" whole "$build/perf/whole"
    run_jvm "$model" elements "$build/perf/elements"
    run_jvm "$model" region "$build/perf/region"
  done
  run_jvm TDS2012 critical "$build/bridges"
} 2>&1 | tee "$results/readout.log"
fi

# The shipped bridges twice more at the goals' sizes, each in a JVM of its own: the goals are judged on the
# median of three runs.
if step repeats; then
rm -f "$results"/readout_*_critical[23].tsv
echo "== the shipped bridges at the goals' sizes, two runs more"
{
  for run in 2 3; do
    for model in DC440 DC222; do
      run_jvm "$model" "critical$run" "$build/bridges" -Dreadout.totals="$goal_totals"
    done
  done
} 2>&1 | tee "$results/repeats.log"
fi

# The shipped bridges in a JVM under -Xcheck:jni, as the JVM suites run them: its checked JNI copies an array
# at every lend of its elements.
if step checked; then
rm -f "$results"/readout_*_checked.tsv
echo "== the shipped bridges under -Xcheck:jni"
{
  for model in DC440 DC222; do
    run_jvm "$model" checked "$build/bridges" -Xcheck:jni -Dreadout.totals="$goal_totals"
  done
} 2>&1 | tee "$results/checked.log"
fi

# One JVM per collector and build: a thread reading 1e7 samples back to back beside a thread that allocates,
# the JVM's gc log kept to count the threads stalled by a hold and the collections it delayed.
hold_seconds=${PERF_HOLD_SECONDS:-15}
gc_log=$(mktemp)
trap 'rm -f "$gc_log"' EXIT
run_holds() {
  local collector=$1 model=$2 label=$3 bridges=$4
  # shellcheck disable=SC2086
  LD_LIBRARY_PATH="$build/sim" java $jvm_options -XX:+Use${collector}GC \
    -Xlog:gc=debug,gc+jni=debug,gc+start=info:file="$gc_log"::filecount=0 \
    -Djava.library.path="$bridges:$build/sim:$build/perf/native" -cp "$classpath" \
    perfharness.HoldPerf "$model" "$label" 10000000 "$hold_seconds" "$results/holds.tsv"
  local stalled locker stalls longest
  stalled=$(grep -c "Thread stalled by JNI critical section" "$gc_log" || true)
  locker=$(grep -c "GCLocker Initiated GC" "$gc_log" || true)
  stalls=$(grep -c "GC Locker Stall" "$gc_log" || true)
  longest=$({ grep -o "GC Locker Stall ([^)]*) [0-9.]*ms" "$gc_log" || true; } | awk '{ v = $NF; sub("ms", "", v); if (v + 0 > m) m = v + 0 } END { printf "%.3f", m }')
  sed -i "\$ s/\$/\t$stalled\t$locker\t$stalls\t$longest/" "$results/holds.tsv"
  echo "  gc log: $stalled allocations stalled by a hold, $locker GCLocker-initiated collections, $stalls GC Locker stalls (longest $longest ms)"
}

if step holds; then
echo "== holds of the elements and another thread's allocations while large reads run"
rm -f "$results/holds.tsv"
{
  for collector in G1 Z; do
    run_holds "$collector" DC440 none "$build/bridges"
    for model in DC440 DC222; do
      run_holds "$collector" "$model" whole "$build/perf/whole"
      run_holds "$collector" "$model" bridge "$build/bridges"
    done
  done
} 2>&1 | tee "$results/holds.log"
sed -i "1 s/\$/\tallocations_stalled\tgclocker_collections\tgc_locker_stalls\tlongest_stall_ms/" "$results/holds.tsv"
fi

echo "== the recording drivers' cost per call"
"$build/perf/record_perf" "$build/sim" "$build/record" | tee "$results/record.txt"

java -Djava.awt.headless=true -cp "$classpath" perfharness.Report "$results"
echo "== written: $results/summary.md, $results/ns_per_sample.png"
