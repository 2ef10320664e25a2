#!/usr/bin/env bash
# Checks each built bridge against its contract: it exports exactly the natives of its Java classes, as
# javac declares them, it needs its driver by the plain library name, and it carries no run path (the
# loader's ordinary search finds the driver).
# usage: check_linkage.sh <bridges> <natives>
#   bridges: "library LIBRARY FILE DRIVER" lines, one per bridge of the build (DRIVER: the driver's file name)
#   natives: "entry LIBRARY CLASS METHOD BYTES NAME" lines, every native of the bridges (natives.txt)
set -u
bridges=$1
natives=$2
fail=0

[ -s "$natives" ] || { echo "FAIL: no natives in $natives"; exit 1; }
[ -n "$(awk '$1 == "library"' "$bridges")" ] || { echo "FAIL: no bridge in $bridges"; exit 1; }

while read -r _ lib file driver; do
  failed=0
  if [ ! -f "$file" ]; then
    echo "FAIL $lib: $file was not built"; fail=1
    continue
  fi
  expected=$(awk -v lib="$lib" '$1 == "entry" && $2 == lib { print $6 }' "$natives" | sort)
  if [ -z "$expected" ]; then
    echo "FAIL $lib: no natives of its Java classes are known"; failed=1
  fi
  # Sanitizer runtimes add their own hooks to every library they instrument; they are not ours.
  actual=$(nm -D --defined-only "$file" | awk '{print $3}' | grep -v -E '^(__asan|__ubsan|__sanitizer|_init$|_fini$)' | sort)
  if [ "$expected" != "$actual" ]; then
    echo "FAIL $lib: exports differ from the natives of its Java classes (< expected, > built)"
    diff <(echo "$expected") <(echo "$actual") | grep '^[<>]' | sed 's/^/    /'
    failed=1
  fi
  dynamic=$(readelf -d "$file")
  if ! grep -q "Shared library: \[$driver\]" <<<"$dynamic"; then
    echo "FAIL $lib: does not need $driver by that name"; failed=1
  fi
  if grep -q -E '\((RPATH|RUNPATH)\)' <<<"$dynamic"; then
    echo "FAIL $lib: carries a run path"; failed=1
  fi
  [ $failed = 0 ] && echo "ok   $lib"
  [ $failed = 0 ] || fail=1
done < <(awk '$1 == "library"' "$bridges")
exit $fail
