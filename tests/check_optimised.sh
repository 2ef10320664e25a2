#!/usr/bin/env bash
# Checks that every compile unit of each shipped bridge library was built for speed with its debug
# information kept: the flags that gcc records in the unit's DW_AT_producer carry -g and, as the last -O
# option (the one in force), -O3. A library without debug information fails, as does a unit built at -O2.
# Usage: check_optimised.sh READELF LIBRARY...
set -u
readelf=$1
shift
failures=0
for library in "$@"; do
  if [ ! -f "$library" ]; then
    echo "FAIL $library not found"
    failures=$((failures + 1))
    continue
  fi
  # One line per compile unit: its source file's name, then its producer's flags.
  units=$("$readelf" --debug-dump=info --dwarf-depth=1 "$library" | awk '
    function flush() { if (unit) print (name == "" ? "?" : name) "\t" producer; unit = 0; name = ""; producer = "" }
    /DW_TAG_compile_unit/ { flush(); unit = 1; next }
    unit && /DW_AT_producer/ { sub(/.*DW_AT_producer[^:]*:( \(indirect[^)]*\):)? */, ""); producer = $0; next }
    unit && /DW_AT_name/ { n = split($NF, parts, "/"); name = parts[n]; next }
    END { flush() }')
  if [ -z "$units" ]; then
    echo "FAIL $(basename "$library"): no debug information"
    failures=$((failures + 1))
    continue
  fi
  wrong=$(awk -F '\t' '{
      debug = 0; level = ""
      n = split($2, flags, " ")
      for (i = 1; i <= n; i++) {
        if (flags[i] ~ /^-g/ && flags[i] != "-g0") debug = 1
        if (flags[i] ~ /^-O/) level = flags[i]
      }
      if (!debug || level != "-O3")
        printf "    %s: %s\n", $1, (debug ? "" : "no -g, ") "optimised " (level == "" ? "not at all" : level)
    }' <<<"$units")
  if [ -n "$wrong" ]; then
    echo "FAIL $(basename "$library"): compile units not built with -g and -O3:"
    echo "$wrong"
    failures=$((failures + 1))
  else
    echo "ok $(basename "$library"): $(wc -l <<<"$units") compile units at -O3 with -g"
  fi
done
[ "$failures" -eq 0 ]
