#!/usr/bin/env bash
# The JVM test runner's own test: runs run_jvm.sh with the JVM command line that follows the expected line,
# and passes only when the JVM's tests all passed, the runner failed the run all the same, and the expected
# line is among what it reported.
set -u
expected=$1
shift
out=$(bash "$(dirname "$0")/run_jvm.sh" "$@" 2>&1)
rc=$?
printf '%s\n' "$out"
problem=""
if [ "$rc" -eq 0 ]; then
  problem="the runner passed the run"
elif ! grep -Eq '^\[ +[1-9][0-9]* tests successful' <<<"$out" || ! grep -Eq '^\[ +0 tests failed' <<<"$out"; then
  problem="the JVM's tests did not all pass, so the runner's own finding is not shown"
elif ! sed -n '/^FAILED: the JVM reported problems with native code:$/,$p' <<<"$out" | grep -Fq -- "$expected"; then
  problem="the runner did not report: $expected"
fi
if [ -n "$problem" ]; then
  printf '\nFAILED: %s\n' "$problem"
  exit 1
fi
printf '\nThe runner failed the run as it must, for: %s\n' "$expected"
