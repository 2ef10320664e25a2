#!/usr/bin/env bash
# The main job: builds what is needed, then opens every simulated instrument through its Java class,
# acquires a waveform from each, prints a table of the results and writes a plot per instrument.
set -eu
cd "$(dirname "$0")"
bash scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
build=build/default
# The simulated drivers stand where a lab machine has the vendor's: found by the system loader.
export LD_LIBRARY_PATH="$PWD/$build/sim${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
exec java -Djava.awt.headless=true -Djava.library.path="$build/bridges:$build/sim" \
  -cp "$build/java/demo.jar:$build/java/contract.jar:$build/java/simcontrol.jar:/usr/share/java/jfreechart.jar:/usr/share/java/jcommon.jar" \
  bridgedemo.Demo "${1:-demo-output}"
