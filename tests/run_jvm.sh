#!/usr/bin/env bash
# Runs one JVM (its command line follows) and fails when the JVM fails or when its output shows a finding of
# -Xcheck:jni, a sanitizer report or a fatal error. -Xcheck:jni itself fails nothing but its fatal errors.
set -u
out=$(mktemp)
trap 'rm -f "$out"' EXIT

if [ "${BRIDGE_SANITIZE:-0}" = 1 ]; then
  # AddressSanitizer's runtime must be loaded before the JVM; the JVM's own signals stay its own.
  LD_PRELOAD=$(gcc -print-file-name=libasan.so)
  export LD_PRELOAD
  export ASAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_sigfpe=0:allow_user_segv_handler=1:detect_leaks=0
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
fi

"$@" >"$out" 2>&1
rc=$?
cat "$out"

# What -Xcheck:jni prints, in whatever case HotSpot spells it: "WARNING in native method: ...", "WARNING: JNI
# local refs: ...", "Warning: Calling other JNI functions in the scope of Get/ReleasePrimitiveArrayCritical
# ...", "Warning: SIGSEGV handler modified!" and "FATAL ERROR in native method: ...".
jni_check='^(warning in native method|warning: jni|warning: calling other jni functions|warning: sig[a-z0-9]+ handler modified|fatal error in native method)'
# Sanitizer reports and the JVM's own crash report.
crash='ERROR: AddressSanitizer|runtime error:|^# A fatal error has been detected'
bad=$( (grep -iE "$jni_check" "$out"; grep -E "$crash" "$out") )
if [ -n "$bad" ]; then
  printf '\nFAILED: the JVM reported problems with native code:\n%s\n' "$bad"
  exit 1
fi
exit "$rc"
