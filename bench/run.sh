#!/usr/bin/env bash
# Builds what the benchmarks need with the default preset, runs them and writes bench/results/:
# conversion.txt (the kernels against memcpy), readout_<model>_<build>.tsv and readout.log (the bridges in a
# JVM), summary.md (tables, ratios, fitted slopes) and ns_per_sample.png.
# BENCH_BUILD_DIR=<folder> builds and runs in another build folder instead of the preset's.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
if [ -n "${BENCH_BUILD_DIR:-}" ]; then
  build=$BENCH_BUILD_DIR
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRIDGE_TESTS=ON >/dev/null
  cmake --build "$build" --target bench_all -j"$(nproc)" >/dev/null
else
  build=build/default
  cmake --preset default >/dev/null
  cmake --build --preset default --target bench_all -j"$(nproc)" >/dev/null
fi

results=bench/results
mkdir -p "$results"
rm -f "$results"/readout_*.tsv

echo "== conversion kernels against memcpy (Google Benchmark)"
"$build/bench/conversion_bench" --benchmark_color=false --benchmark_min_time=0.1 | tee "$results/conversion.txt"

classpath="$build/bench/readoutbench.jar:$build/java/contract.jar:$build/java/simcontrol.jar"
# A fixed, touched heap: allocation then times the same in every round, and VmHWM above the heap's size is
# native memory (raw buffers, native copies). No -Xcheck:jni: it would time its checked copies instead.
jvm_options="-Xms2g -Xmx2g -XX:+AlwaysPreTouch"

# One JVM per bridge build: a variant is found first on java.library.path under the bridge's own name.
run_jvm() {
  local model=$1 variant=$2 bridges=$3
  # shellcheck disable=SC2086
  LD_LIBRARY_PATH="$build/sim" java $jvm_options \
    -Djava.library.path="$bridges:$build/sim:$build/bench/native" -cp "$classpath" \
    benchharness.ReadoutBench "$model" "$variant" "$results/readout_${model}_${variant}.tsv"
}

echo "== bridges in a JVM against the simulated drivers"
{
  for model in DC440 DC222 MSO7104; do
    run_jvm "$model" critical "$build/bridges"
    run_jvm "$model" elements "$build/bench/elements"
    run_jvm "$model" region "$build/bench/region"
  done
  run_jvm TDS2012 critical "$build/bridges"
} 2>&1 | tee "$results/readout.log"

java -Djava.awt.headless=true -cp "$classpath" benchharness.Report "$results"
echo "== written: $results/summary.md, $results/ns_per_sample.png"
