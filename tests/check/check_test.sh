#!/usr/bin/env bash
# instrument-check from an installed tree, as a lab PC runs it (bin/instrument-check): one case per run, each
# line and the exit status asserted. The tree is installed once by check_install (tests/check/CMakeLists.txt).
# Usage: check_test.sh PREFIX SOURCES CASE
set -u
prefix=$1
sources=$2
case=$3
benches=$sources/sim/benches
check=$prefix/bin/instrument-check
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

if [ "${BRIDGE_SANITIZE:-0}" = 1 ]; then
  # The sanitized bridges need AddressSanitizer's runtime loaded before the JVM, in the check's JVMs too.
  LD_PRELOAD=$(gcc -print-file-name=libasan.so)
  export LD_PRELOAD
  export ASAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_sigfpe=0:allow_user_segv_handler=1:detect_leaks=0
fi
# No driver of this machine's: only what the check puts in front.
unset LD_LIBRARY_PATH INSTRUMENT_BENCH INSTRUMENT_REPLAY VISASIM_INSTRUMENTS INSTRUMENT_RECORD INSTRUMENT_RECORD_DRIVER

# run EXPECTED-STATUS ARGS...: runs the check; its lines in $work/out, its stderr in $work/err.
run() {
  local expected=$1
  shift
  "$check" "$@" >"$work/out" 2>"$work/err"
  status=$?
  echo "--- instrument-check $*  (exit $status)"
  cat "$work/out" "$work/err"
  [ "$status" = "$expected" ] || fail "instrument-check $*: exit $status, not $expected"
}

# lines PATTERN...: the check printed exactly one line per pattern, in order, each matching its whole line
# (extended regular expressions, the bridge's name and verdict first).
lines() {
  local n=0 line
  mapfile -t got <"$work/out"
  [ "${#got[@]}" = "$#" ] || fail "$# lines expected, ${#got[@]} printed"
  for pattern in "$@"; do
    line=${got[$n]:-}
    [[ $line =~ ^$pattern$ ]] || fail "line $((n + 1)): \"$line\" does not match \"$pattern\""
    n=$((n + 1))
  done
}

# Each bridge's PASS line, as the default bench and the example benches give it.
pass_dc440='dc440 PASS DC440: 2 channels of 1000 values within the 1 V full scale \(1: -0\.40[0-9]* V to 0\.40[0-9]* V, 2: -0\.40[0-9]* V to 0\.40[0-9]* V\), each read in [0-9.]+ ms or less'
pass_dc222=${pass_dc440//dc440/dc222}; pass_dc222=${pass_dc222//DC440/DC222}
pass_dp210=${pass_dc440//dc440/dp210}; pass_dp210=${pass_dp210//DC440/DP210}
pass_tds='tds2012 PASS TEKTRONIX,TDS 2012,C010001,.*: 2 channels of 2500 values within the instrument.s 256 codes \(1: -1 V to 1 V, 2: 0 V to 1\.2 V\), each read in [0-9.]+ ms or less'
pass_mso='mso7104 PASS AGILENT TECHNOLOGIES,MSO7104A,MY47000001,[^:]*: 4 channels of 1000 values within the instrument.s 256 codes \(1: [^)]*\), each read in [0-9.]+ ms or less'
tds_first='; taken off the simulated USB before it, as connecting the MSO7104 alone would: the "TEKTRONIX,TDS 2012,C010001,[^"]*" at USB0::0x0699::0x0368::C010001::INSTR'
forced='; channel 1: no trigger came within 1000 ms, the bridge forced one; channel 2: no trigger came within 1000 ms, the bridge forced one'
absent() { echo "$1 SKIP no $2 found: nativeInitialize returned false \(the driver has no digitizer at $3, or it did not answer\)"; }
absent_dc440=$(absent dc440 DC440 PCI::BUS29::SLOT14)
absent_dc222=$(absent dc222 DC222 PCI::BUS29::SLOT15)
absent_dp210=$(absent dp210 DP210 PCI::INSTR0)
# A line without the time its reads took, which a replay at full speed does not repeat.
untimed() { sed -E 's/, each read in [0-9.]+ ms or less/, each read in (a time) or less/'; }
not_named() { echo "$1 SKIP not named \(--only\)"; }

case $case in
  simulated)
    # The default bench: every bridge in its own JVM, each oscilloscope alone on the simulated USB.
    run 0 --simulated
    lines "$pass_dc440" "$pass_dc222" "$pass_dp210" "$pass_tds" "$pass_mso" ;;
  default-bench)
    # The bench file of the default bench: the TDS2012 listed first, taken off the MSO7104's USB.
    run 0 --simulated --bench "$benches/default.toml"
    lines "$pass_dc440" "$pass_dc222" "$pass_dp210" "$pass_tds" "$pass_mso$tds_first" ;;
  trigger-never)
    # Every digitizer's read forced: the bridge works, the trigger never comes; a note, not a failure.
    run 0 --simulated --bench "$benches/trigger-never.toml"
    lines "$pass_dc440$forced" "$pass_dc222$forced" "$pass_dp210$forced" "$pass_tds" "$pass_mso$tds_first" ;;
  clipping)
    # An input beyond the full scale reads as the ends of it: the digitizer works, the note says it clips.
    run 0 --simulated --bench "$benches/clipping-input.toml" --only dc440
    lines 'dc440 PASS DC440: 2 channels of 1000 values within the 1 V full scale \(1: -0\.5 V to 0\.5 V, 2: -0\.15 V to 0\.25 V\), each read in [0-9.]+ ms or less; channel 1: [0-9]+% of its values at the ends of the -0\.5 V to 0\.5 V full scale: the input goes beyond it \(clipping\)' \
      "$(not_named dc222)" "$(not_named dp210)" "$(not_named tds2012)" "$(not_named mso7104)"
    run 1 --simulated --bench "$benches/clipping-tds2012.toml" --only tds2012,mso7104
    lines "$(not_named dc440)" "$(not_named dc222)" "$(not_named dp210)" \
      'tds2012 PASS TEKTRONIX,TDS 2012,C010001,.*: 2 channels of 2500 values within the instrument.s 256 codes \(1: -6\.12 V to 4\.08 V, 2: -0\.2 V to 0\.6 V\), each read in [0-9.]+ ms or less; channel 1: its values span the whole code range \(-6\.12 V to 4\.08 V\): the input reaches the ends of the screen \(clipping\)' \
      'mso7104 FAIL no MSO7104 on the simulated USB after the "TEKTRONIX,TDS 2012,C010001,[^"]*" at USB0::0x0699::0x0368::C010001::INSTR' ;;
  flaky-usb)
    # Every third read from the MSO7104 fails: a failure the lab must see, named with the driver's text.
    run 1 --simulated --bench "$benches/flaky-usb.toml"
    lines "$pass_dc440" "$pass_dc222" "$pass_dp210" \
      'tds2012 SKIP no TDS2012 on the simulated USB after the "AGILENT TECHNOLOGIES,MSO7104A,MY47000001,[^"]*" at USB0::0x0957::0x175D::MY47000001::INSTR' \
      'mso7104 FAIL channel 3: nativeGetData raised DeviceException: VI_ERROR_IO: Could not perform operation because of I/O error\.' ;;
  missing)
    # A desk with one oscilloscope: what is not there is skipped, and fails when named.
    run 0 --simulated --bench "$benches/one-scope.toml"
    lines "$absent_dc440" "$absent_dc222" "$absent_dp210" \
      'tds2012 PASS TEKTRONIX,TDS 2012,C012345,.*: 2 channels of 2500 values within the instrument.s 256 codes \(1: -1 V to 1 V, 2: 0 V to 1\.2 V\), each read in [0-9.]+ ms or less' \
      'mso7104 SKIP no MSO7104 on the simulated USB after the "TEKTRONIX,TDS 2012,C012345,[^"]*" at USB0::0x0699::0x0368::C012345::INSTR'
    run 1 --simulated --bench "$benches/one-scope.toml" --only dc440
    lines 'dc440 FAIL no DC440 found: nativeInitialize returned false \(the driver has no digitizer at PCI::BUS29::SLOT14, or it did not answer\)' \
      "$(not_named dc222)" "$(not_named dp210)" "$(not_named tds2012)" "$(not_named mso7104)" ;;
  refused)
    # A bench file that the simulated drivers refuse: every bridge fails with their line, not as absent.
    bench=$sources/java/test/bridgetest/benches/refused.toml
    refusal="FAIL the simulated drivers refused the bench file: ${bench//./\\.}:6: digitizer\[1\]\.chanels: is not a key of this table \(did you mean channels\?\)"
    run 1 --simulated --bench "$bench"
    lines "dc440 $refusal" "dc222 $refusal" "dp210 $refusal" "tds2012 $refusal" "mso7104 $refusal" ;;
  driver-not-found)
    # No driver on this machine and no --simulated: explained as the troubleshooting page explains it.
    order='in none of the folders of LD_LIBRARY_PATH \(not set\), the ldconfig cache, /lib and /usr/lib, in that order \(java\.library\.path is not searched for a driver\): install the vendor.s driver as its installer does, or run with --simulated to check the bridge on the simulated drivers \(docs/troubleshooting\.md\)'
    run 1 --only dc440,mso7104
    lines "dc440 FAIL driver not found: the system loader found the bridge's driver libAqDrv4\.so $order" \
      "$(not_named dc222)" "$(not_named dp210)" "$(not_named tds2012)" \
      "mso7104 FAIL driver not found: the system loader found the bridge's driver libvisa\.so $order" ;;
  broken-tree)
    # A damaged copy of the tree: no contract.jar (the wrong class path); a bridge that is no library, one missing.
    cp -a "$prefix" "$work/tree"
    check=$work/tree/bin/instrument-check
    jars=$work/tree/share/instrument-bridges/java
    mv "$jars/contract.jar" "$work/contract.jar"
    run 1 --simulated --only dc440,tds2012
    wrong_cp="FAIL wrong class path: tovid\.tarsk\.olem\.k417\.[a-z]+\.[a-z]+\.[A-Za-z0-9]+ is not on the class path \(${jars//./\\.}/instrument-check\.jar:${jars//./\\.}/contract\.jar(:[^)]*)?\): contract\.jar must lie beside instrument-check\.jar \(docs/troubleshooting\.md\)"
    lines "dc440 $wrong_cp" "$(not_named dc222)" "$(not_named dp210)" "tds2012 $wrong_cp" "$(not_named mso7104)"
    mv "$work/contract.jar" "$jars/contract.jar"
    rm "$work/tree/lib/instrument-bridges/libdp210bridge.so"
    echo "not a library" >"$work/tree/lib/instrument-bridges/libtds2012bridge.so"
    run 1 --simulated
    lines "$pass_dc440" "$pass_dc222" \
      "dp210 SKIP not in ${work//./\\.}/tree/lib/instrument-bridges: no libdp210bridge\.so" \
      "tds2012 FAIL not a Linux library: libtds2012bridge\.so in ${work//./\\.}/tree/lib/instrument-bridges is damaged or a file of another system: use the Linux package" \
      "$pass_mso" ;;
  timeout)
    # A JVM that runs past --timeout is ended, and the bridge fails on a line that says so.
    run 1 --simulated --bench "$benches/slow-instrument.toml" --only tds2012 --timeout 1
    lines "$(not_named dc440)" "$(not_named dc222)" "$(not_named dp210)" \
      'tds2012 FAIL its JVM did not finish within 1 s and was ended( \(the last call that returned: .*\))?' \
      "$(not_named mso7104)" ;;
  arguments)
    # The check itself cannot run: exit 2, one line that says why, nothing checked.
    run 2 --frobnicate
    grep -qx 'instrument-check: unknown argument "--frobnicate"' "$work/err" || fail "the unknown argument is not named"
    run 2 --only dc440,dsox
    grep -qx 'instrument-check: --only: "dsox" is no bridge (dc440, dc222, dp210, tds2012, mso7104)' "$work/err" || fail "the unknown bridge is not named"
    run 2 --bench "$benches/default.toml"
    grep -q -- '--bench names a bench file of the simulated drivers: give --simulated too' "$work/err" || fail "--bench alone"
    run 2 --simulated --bench "$work/none.toml"
    grep -qx "instrument-check: no bench file $work/none.toml" "$work/err" || fail "a missing bench file"
    mkdir "$work/empty"
    run 2 --library-path "$work/empty"
    grep -q "^instrument-check: no bridges in $work/empty " "$work/err" || fail "a folder without bridges"
    run 2 --timeout 0
    run 2 --only "$(printf 'dc440\001')"
    grep -qx 'instrument-check: --only: "dc440\\x01" is no bridge (dc440, dc222, dp210, tds2012, mso7104)' "$work/err" || fail "a control character is not escaped"
    [ ! -s "$work/out" ] || fail "a refused command line printed lines" ;;
  record-replay)
    # Every session recorded, named by bridge and time; replaying each at home gives the same line.
    run 0 --simulated --bench "$benches/trigger-never.toml" --record "$work/rec" --report "$work/report.md"
    cp "$work/out" "$work/recorded"
    mapfile -t recorded <"$work/recorded"
    for line in "${recorded[@]}"; do
      bridge=${line%% *}
      [[ $line =~ \;\ recorded\ in\ ($bridge-[0-9]{8}-[0-9]{6}\.rec)$ ]] || { fail "$bridge's line names no recording"; continue; }
      file=$work/rec/${BASH_REMATCH[1]}
      [ -s "$file" ] || fail "$file is not there"
      head -1 "$file" | grep -q '^instrument-recording 1 driver=' || fail "$file is no recording"
      grep -qF "$file" "$work/report.md" || fail "the report does not name $file"
      run 0 --replay "$file"
      replayed=$(grep "^$bridge " "$work/out" | untimed)
      expected=$(untimed <<<"${line%; recorded in *}")
      [ "$replayed" = "$expected" ] || fail "the replay of $bridge gives \"$replayed\", not \"$expected\""
      [ "$(grep -c ' SKIP not in the replay of ' "$work/out")" = 4 ] || fail "the replay checked other bridges"
    done
    [[ ${recorded[0]} =~ ^$pass_dc440$forced ]] || fail "the DC440's recorded session: ${recorded[0]}"
    # A recording of a failing session replays as the same failure.
    run 1 --simulated --bench "$benches/flaky-usb.toml" --only mso7104 --record "$work/flaky"
    line=$(grep '^mso7104 ' "$work/out")
    run 1 --replay "$work"/flaky/mso7104-*.rec
    [ "$(grep '^mso7104 ' "$work/out" | untimed)" = "$(untimed <<<"${line%; recorded in *}")" ] || fail "the flaky session's replay differs" ;;
  report)
    # The report: the lines as Markdown, and beside it the JSON with what was found.
    run 1 --simulated --bench "$benches/flaky-usb.toml" --only dc440,mso7104 --report "$work/report/lab.md"
    for bridge in dc440 dc222 dp210 tds2012 mso7104; do
      verdict=$(awk -v b="$bridge" '$1 == b { print $2 }' "$work/out")
      grep -q "^| $bridge | $verdict | " "$work/report/lab.md" || fail "the report's table has no row $bridge $verdict"
    done
    python3 - "$work/report/lab.json" <<'PY' || fail "the JSON report"
import json, sys
report = json.load(open(sys.argv[1]))
assert report["java"]["version"] and report["system"]["name"], "no Java or system versions"
assert report["simulated"] is True
results = {r["bridge"]: r for r in report["results"]}
assert list(results) == ["dc440", "dc222", "dp210", "tds2012", "mso7104"], list(results)
dc440 = results["dc440"]
assert dc440["verdict"] == "PASS" and dc440["description"] == "DC440" and dc440["channels"] == 2, dc440
assert [r["channel"] for r in dc440["reads"]] == [1, 2], dc440["reads"]
for r in dc440["reads"]:
    assert r["values"] == 1000 and -0.5 <= r["min"] < r["max"] <= 0.5 and r["ns"] > 0, r
    assert abs(r["mean"]) < 0.05 and 0.25 < r["rms"] < 0.3, r
assert any(c["call"].startswith("nativeGetData(1, 1000, 1, 1000)") and c["ns"] > 0 for c in dc440["calls"]), dc440["calls"]
mso = results["mso7104"]
assert mso["verdict"] == "FAIL" and mso["failures"] == ["channel 3: nativeGetData raised DeviceException: VI_ERROR_IO: Could not perform operation because of I/O error."], mso
assert [r["channel"] for r in mso["reads"]] == [1, 2, 4], mso["reads"]
assert results["tds2012"]["verdict"] == "SKIP" and results["tds2012"]["reason"] == "not named (--only)"
PY
    ;;
  *) echo "no case $case"; exit 2 ;;
esac
if [ "$failures" -gt 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "$case: as expected"
