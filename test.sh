#!/usr/bin/env bash
# Builds everything and runs all the tests: once as built for use, once under AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -eu
cd "$(dirname "$0")"
bash scripts/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
for preset in default asan; do
  echo "=== $preset build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "=== $preset tests"
  # G1 named: a JVM that takes the machine for a small one would choose the serial collector itself.
  JAVA_TOOL_OPTIONS=-XX:+UseG1GC ctest --preset "$preset" -j "$jobs"
  if [ "$preset" = default ]; then
    # The JVM suites ran above under G1; once more under the concurrent collectors.
    for collector in -XX:+UseZGC -XX:+UseShenandoahGC; do
      echo "=== $preset JVM tests under $collector"
      JAVA_TOOL_OPTIONS=$collector ctest --preset "$preset" -L jvm -j "$jobs"
    done
  fi
done
# The fuzz harnesses of the data paths, built with clang: their corpora replayed as built and under
# valgrind, then every target fuzzed for a minute, several at once.
echo "=== fuzz build"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
echo "=== fuzz corpora, replayed and under valgrind"
ctest --preset fuzz -j "$jobs"
echo "=== fuzzing"
bash tests/fuzz/run.sh "${FUZZ_SECONDS:-60}"
# The Windows DLLs: cross-built with MinGW-w64, their PE tables checked, each bridge run under Wine beside
# its simulated driver. Both word sizes share one Wine prefix in the build folder.
bash scripts/install-windows-deps.sh
for preset in windows-x64 windows-x86; do
  echo "=== $preset build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "=== $preset tests"
  ctest --preset "$preset" -j "$jobs"
done
echo "All tests passed."
