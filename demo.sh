#!/usr/bin/env bash
# The main job: builds what is needed, then opens every simulated instrument through its Java class,
# acquires a waveform from each, prints a table of the results and writes a plot per instrument.
#   bash demo.sh [--bench FILE] [OUTPUT-FOLDER]
# --bench FILE: the simulated drivers build their bench from that bench file (docs/bench-files.md), as
# they do from INSTRUMENT_BENCH, which the demo otherwise passes on (made absolute). On a bench file's bench,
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
cmake --build --preset default -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
build=build/default
# The simulated drivers stand where a lab machine has the vendor's: found by the system loader.
export LD_LIBRARY_PATH="$PWD/$build/sim${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
exec java -Djava.awt.headless=true -Djava.library.path="$build/bridges:$build/sim" \
  -cp "$build/java/demo.jar:$build/java/contract.jar:$build/java/simcontrol.jar:/usr/share/java/jfreechart.jar:/usr/share/java/jcommon.jar" \
  bridgedemo.Demo ${bench[@]+"${bench[@]}"} "${1:-demo-output}"
