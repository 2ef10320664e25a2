#!/usr/bin/env bash
# The main job: builds what is needed, installs it as a package's tree, checks every bridge against its
# simulated instrument with that tree's instrument-check --simulated (its lines, and its report in the output
# folder), then opens every simulated instrument through its Java class, acquires a waveform from each,
# prints a table of the results and writes a plot per instrument.
#   bash demo.sh [--bench FILE] [OUTPUT-FOLDER]
# CMAKE_BUILD_PARALLEL_LEVEL: the number of build jobs (else one per processor).
# Exits with 1 when the check or the demo failed.
# --bench FILE: the simulated drivers build their bench from that bench file (docs/bench-files.md), as
# they do from INSTRUMENT_BENCH, which the demo otherwise passes on (made absolute); the check is given it too. On a bench file's bench,
# an instrument that its bridge cannot reach there is skipped, on a line that says why.
set -eu
bench=()
if [ "${1:-}" = --bench ]; then
  [ $# -ge 2 ] || { echo "demo.sh: --bench needs a bench file" >&2; exit 2; }
  [ -f "$2" ] || { echo "demo.sh: no bench file $2" >&2; exit 2; }
  # The path as the caller gave it, made absolute before the script moves to its own folder.
  bench=(--bench "$(cd "$(dirname "$2")" && pwd)/$(basename "$2")")
  shift 2
fi
# INSTRUMENT_BENCH as well, since the JVMs run in the script's folder.
case "${INSTRUMENT_BENCH:-/}" in
  /*) ;;
  *) INSTRUMENT_BENCH="$PWD/$INSTRUMENT_BENCH"; export INSTRUMENT_BENCH ;;
esac
cd "$(dirname "$0")"
bash scripts/install-deps.sh
cmake --preset default >/dev/null
# As many build jobs as CMAKE_BUILD_PARALLEL_LEVEL says, as CMake itself takes it; else one per processor.
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}
case "$jobs" in
  ''|*[!0-9]*|0*) echo "demo.sh: CMAKE_BUILD_PARALLEL_LEVEL must be a whole number of build jobs from 1, not '$jobs'" >&2; exit 2 ;;
esac
cmake --build --preset default -j "$jobs" >/dev/null
build=build/default
# The simulated drivers stand where a lab machine has the vendor's: found by the system loader.
export LD_LIBRARY_PATH="$PWD/$build/sim${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
output=${1:-demo-output}
mkdir -p "$output"
# The check as a lab PC runs it (docs/checking-a-lab-pc.md), from an installed tree of this build.
tree=$PWD/$build/check-tree
rm -rf "$tree"
cmake --install "$build" --prefix "$tree" >/dev/null
echo "instrument-check --simulated${bench[@]+ ${bench[*]}}:"
checked=0
(unset LD_LIBRARY_PATH; "$tree/bin/instrument-check" --simulated ${bench[@]+"${bench[@]}"} --report "$output/check-report.md") ||
  checked=$?
echo "The check's report: $output/check-report.md (and check-report.json beside it)"
echo
demo=0
java -Djava.awt.headless=true -Djava.library.path="$build/bridges:$build/sim" \
  -cp "$build/java/demo.jar:$build/java/contract.jar:$build/java/simcontrol.jar:/usr/share/java/jfreechart.jar:/usr/share/java/jcommon.jar:/usr/share/java/org.jfree.svg.jar" \
  bridgedemo.Demo ${bench[@]+"${bench[@]}"} "$output" || demo=$?
[ "$checked" = 0 ] && [ "$demo" = 0 ] || exit 1
