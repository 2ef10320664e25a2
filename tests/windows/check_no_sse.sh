#!/usr/bin/env bash
# Checks that a 32-bit DLL runs on a processor without SSE: no instruction outside the SSE2 conversion
# kernels (which run only once cpuid has reported SSE2) uses an MMX, SSE or AVX register or an SSE-only
# instruction.
# Usage: check_no_sse.sh OBJDUMP DLL...
set -u
objdump=$1
shift
if [ "$#" -eq 0 ]; then
  echo "FAIL no DLL to check"
  exit 1
fi
failures=0
for dll in "$@"; do
  if [ ! -f "$dll" ]; then
    echo "FAIL $dll not found"
    failures=$((failures + 1))
    continue
  fi
  found=$("$objdump" -d --no-show-raw-insn "$dll" | awk '
    /^[0-9a-f]+ <.*>:$/ { function_name = $2; next }
    /%[xyz]?mm[0-9]|\t(sfence|lfence|mfence|movnti|ldmxcsr|stmxcsr|prefetch[a-z0-9]*|clflush[a-z]*)/ {
      if (function_name !~ /conversion.*_sse2/) print function_name
    }' | sort | uniq -c)
  if [ -n "$found" ]; then
    echo "FAIL $(basename "$dll"): SSE outside the SSE2 kernels, instructions per function:"
    echo "$found" | head -20
    failures=$((failures + 1))
  else
    echo "ok $(basename "$dll")"
  fi
done
[ "$failures" -eq 0 ]
