#!/usr/bin/env bash
# One bridge under Wine with the recording driver in front of its simulated driver, laid out as on a lab PC
# where a JVM loads the bridge by its full path: the recorder in the host program's folder (where a JVM's
# java.exe is, the first place Windows looks), the bridge in a folder of its own, the simulated driver
# elsewhere, the working directory elsewhere again. CASE:
#   recorded       INSTRUMENT_RECORD_DRIVER names the simulated driver; the harness checks the recording
#                  against the calls that driver received; nobody but the user may open the recording.
#   system-folder  INSTRUMENT_RECORD_DRIVER unset, the simulated driver in the system folder of the Wine
#                  prefix that WINEPREFIX names (kept for this case), and recorded from there.
#   not-first      the recorder in a folder of PATH and in the working directory, not in the program's
#                  folder, the simulated driver in the system folder (as system-folder): Windows loads the
#                  system folder's driver straight away, and nothing is recorded.
#   itself         INSTRUMENT_RECORD_DRIVER names the recorder (its path, its bare name): refused, said once,
#                  every call fails, nothing recorded.
#   no-driver      INSTRUMENT_RECORD_DRIVER unset, no driver in the system folder: said once, every call fails.
#   unwritable     a recording in a folder that does not exist, over a file that exists, or none named: said
#                  once, and the bridge's whole dialogue returns what it returns without a recorder.
# Usage: recording_test.sh CASE ARCH WINE PROGRAM BRIDGE_DLL RECORDER_DLL SIMULATED_DLL KEEP_DIR
#   KEEP_DIR: where the recorded case leaves its recording (<bridge>.rec), for the fixtures of the replay.
set -u
case=$1
arch=$2
wine=$3
program=$4
bridge_dll=$5
recorder_dll=$6
simulated_dll=$7
keep=$8
work=$(mktemp -d)
placed=""
trap 'rm -rf "$work"; [ -z "$placed" ] || rm -f "$placed"' EXIT
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
# Wine's drive Z: is the root of the file system.
windows_path() { printf 'Z:%s' "$(printf '%s' "$1" | tr / '\\')"; }

driver=$(basename "$recorder_dll")
bridge=$(basename "$bridge_dll" .dll)
mkdir -p "$work/host" "$work/bridges" "$work/simulated" "$work/out" "$work/elsewhere"
cp "$program" "$recorder_dll" "$work/host/"
cp "$bridge_dll" "$work/bridges/"
cp "$simulated_dll" "$work/simulated/"
host_program=$work/host/$(basename "$program")
bridge_path=$(windows_path "$work/bridges/$bridge.dll")
simulated_path=$(windows_path "$work/simulated/$driver")
recording=$work/out/session.rec

# run OPTION...: the harness from the working directory elsewhere, the bridge by its full path; stdout
# shown, the recorder's stderr in $work/stderr (without Wine's carriage returns).
run() {
  (cd "$work/elsewhere" && "$wine" "$host_program" "$bridge_path" "$@" 2>"$work/stderr.raw")
  local rc=$?
  tr -d '\r' <"$work/stderr.raw" >"$work/stderr"
  echo "recorder's stderr:"
  sed 's/^/  /' "$work/stderr"
  return $rc
}

# said_once TEXT: the recorder said one thing on stderr, and it holds TEXT.
said_once() {
  local lines
  lines=$(grep -c '^instrument recorder: ' "$work/stderr")
  [ "$lines" = 1 ] || fail "$case: the recorder said $lines things, expected one"
  grep -qF "$1" "$work/stderr" || fail "$case: the recorder did not say '$1'"
}

# The recording's permissions as Wine maps its access list to the file's mode: nothing for others.
owner_only() {
  local mode
  mode=$(stat -c %a "$1")
  [ $((8#$mode & 8#007)) = 0 ] || fail "$case: the recording is open to others (mode $mode)"
}

# The simulated driver into the system folder of the prefix (removed on exit). A 32-bit program's system
# folder is SysWOW64 in a 64-bit prefix.
place_in_system_folder() {
  local folder=$WINEPREFIX/drive_c/windows/system32
  if [ "$arch" = x86 ] && [ -d "$WINEPREFIX/drive_c/windows/syswow64" ]; then
    folder=$WINEPREFIX/drive_c/windows/syswow64
  fi
  placed=$folder/$driver
  cp "$simulated_dll" "$placed"
}

case $case in
recorded)
  export INSTRUMENT_RECORD_DRIVER=$simulated_path INSTRUMENT_RECORD=$(windows_path "$recording")
  run "--driver=$simulated_path" "--recording=$INSTRUMENT_RECORD" || fail "the recorded dialogue"
  [ ! -s "$work/stderr" ] || fail "the recorder said something"
  [ -f "$recording" ] && owner_only "$recording" && mkdir -p "$keep" && cp "$recording" "$keep/$bridge.rec"
  ;;
system-folder)
  unset INSTRUMENT_RECORD_DRIVER
  place_in_system_folder
  export INSTRUMENT_RECORD=$(windows_path "$recording")
  run --driver=system "--recording=$INSTRUMENT_RECORD" || fail "the dialogue recorded from the system folder's driver"
  [ ! -s "$work/stderr" ] || fail "the recorder said something"
  ;;
not-first)
  unset INSTRUMENT_RECORD_DRIVER
  place_in_system_folder
  rm "$work/host/$driver"
  mkdir -p "$work/path"
  cp "$recorder_dll" "$work/path/"
  cp "$recorder_dll" "$work/elsewhere/"
  export INSTRUMENT_RECORD=$(windows_path "$recording")
  WINEPATH=$(windows_path "$work/path") run --driver=system || fail "the dialogue with the system folder's driver"
  [ ! -e "$recording" ] || fail "the recorder in PATH or the working directory was loaded: a recording was made"
  [ ! -s "$work/stderr" ] || fail "the recorder said something"
  ;;
itself)
  export INSTRUMENT_RECORD=$(windows_path "$recording")
  for named in "$(windows_path "$work/host/$driver")" "$driver"; do
    echo "--- INSTRUMENT_RECORD_DRIVER=$named"
    export INSTRUMENT_RECORD_DRIVER=$named
    run --no-driver || fail "$named: the bridge's calls did not all fail"
    said_once "will not load itself as the real driver $named"
    [ ! -e "$recording" ] || fail "$named: a recording was made"
  done
  ;;
no-driver)
  unset INSTRUMENT_RECORD_DRIVER
  export INSTRUMENT_RECORD=$(windows_path "$recording")
  run --no-driver || fail "the bridge's calls did not all fail"
  said_once "cannot load the real driver C:\\windows\\system32\\$driver: LoadLibrary failed with error 126"
  [ ! -e "$recording" ] || fail "a recording was made"
  ;;
unwritable)
  export INSTRUMENT_RECORD_DRIVER=$simulated_path
  echo "--- a folder that does not exist"
  export INSTRUMENT_RECORD=$(windows_path "$work/out/no such folder/session.rec")
  run "--driver=$simulated_path" || fail "the dialogue with a recording in a folder that does not exist"
  said_once "cannot create the recording $INSTRUMENT_RECORD: No such file or directory"
  [ ! -e "$work/out/no such folder" ] || fail "the folder was made"
  echo "--- a file that exists"
  printf "somebody else's file\n" >"$recording"
  export INSTRUMENT_RECORD=$(windows_path "$recording")
  run "--driver=$simulated_path" || fail "the dialogue with a recording over a file that exists"
  said_once "cannot create the recording $INSTRUMENT_RECORD: File exists"
  [ "$(cat "$recording")" = "somebody else's file" ] || fail "the file that was there changed"
  echo "--- no recording named"
  unset INSTRUMENT_RECORD
  run "--driver=$simulated_path" || fail "the dialogue without INSTRUMENT_RECORD"
  said_once "nothing is recorded: INSTRUMENT_RECORD: not set"
  ;;
*)
  fail "no case $case"
  ;;
esac

if [ "$failures" -gt 0 ]; then
  echo "$bridge, $case: $failures failures"
  exit 1
fi
echo "$bridge, $case: as expected"
