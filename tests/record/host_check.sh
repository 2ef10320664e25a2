#!/usr/bin/env bash
# A host program (not a JVM) with a recording driver in front of its driver, run as a user runs it, and
# what the recorder did. The recorder's environment comes from the caller. CASE:
#   itself RECORDING COMMAND...      INSTRUMENT_RECORD_DRIVER names the recorder itself: the host ends
#                                    normally, the recorder said once that it will not load itself, and
#                                    no recording was made.
#   file-limit KB RECORDING COMMAND...
#                                    the host under a file size limit of KB kilobytes (ulimit -f), with the
#                                    signal of a write beyond it left as it comes (it ends a process that
#                                    neither blocks nor ignores it): the host ends normally, the recorder
#                                    said once that the recording stops, and the recording holds whole
#                                    records only, numbered in order.
set -u
case=$1
shift
limit=
if [ "$case" = file-limit ]; then
  limit=$1
  shift
fi
recording=$1
shift
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

rm -f "$recording"
if [ -n "$limit" ]; then
  # A signal ignored when a shell starts cannot be set back: the case shows nothing then.
  ignored=$(awk '/^SigIgn:/ { print $2 }' /proc/$$/status)
  if (((16#$ignored >> 24) & 1)); then
    echo "FAIL SIGXFSZ is ignored by whoever started this test: the case cannot be run"
    exit 1
  fi
  bash -c 'ulimit -f "$0" && exec "$@"' "$limit" "$@" 2>"$errors"
else
  "$@" 2>"$errors"
fi
rc=$?
echo "recorder's stderr:"
sed 's/^/  /' "$errors"
[ "$rc" = 0 ] || fail "the host ended with status $rc"

said=$(grep -c '^instrument recorder: ' "$errors")
case $case in
itself)
  expected="instrument recorder: will not load itself as the real driver $INSTRUMENT_RECORD_DRIVER: set INSTRUMENT_RECORD_DRIVER to the installed driver's full path"
  [ "$said" = 1 ] && grep -qxF "$expected" "$errors" || fail "the recorder did not say once: $expected"
  [ ! -e "$recording" ] || fail "a recording was made"
  ;;
file-limit)
  expected="instrument recorder: recording stops, cannot write $recording: File too large"
  [ "$said" = 1 ] && grep -qxF "$expected" "$errors" || fail "the recorder did not say once: $expected"
  if [ ! -s "$recording" ]; then
    fail "no recording"
  else
    size=$(stat -c %s "$recording")
    [ "$size" -le $((limit * 1024)) ] || fail "the recording has $size bytes, beyond the limit"
    [ "$(tail -c 1 "$recording" | od -An -c | tr -d ' ')" = '\n' ] || fail "the recording ends in a record cut off"
    head -n 1 "$recording" | grep -q '^instrument-recording 1 driver="' || fail "no header"
    awk 'NR > 1 && $1 != NR - 1 { print "record " NR - 1 " numbered " $1; bad = 1 } END { exit bad }' \
      "$recording" || fail "the records are not numbered in order"
    echo "the recording: $size bytes, $(($(wc -l <"$recording") - 1)) records"
  fi
  ;;
*)
  fail "no case $case"
  ;;
esac

if [ "$failures" -gt 0 ]; then
  echo "$case: $failures failures"
  exit 1
fi
echo "$case: as expected"
