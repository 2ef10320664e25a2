#!/usr/bin/env bash
# A recording driver exports exactly what its bridges import from the real library: the names that the
# bridges need and the real library defines.
# usage: check_exports.sh NM RECORDER REAL_LIBRARY BRIDGE...
set -u
nm=$1
recorder=$2
real=$3
shift 3
defined() {
  "$nm" -D --defined-only "$1" | awk '{print $3}' | grep -v -E '^(__asan|__ubsan|__sanitizer|__lsan|_init$|_fini$)' | sort -u
}
imported=$(for bridge in "$@"; do "$nm" -D --undefined-only "$bridge" | awk '{print $2}'; done | sort -u)
expected=$(comm -12 <(echo "$imported") <(defined "$real"))
actual=$(defined "$recorder")
if [ -z "$expected" ]; then
  echo "FAIL: the bridges import nothing from $real"
  exit 1
fi
if [ "$expected" != "$actual" ]; then
  echo "FAIL $(basename "$recorder"): exports differ from the bridges' imports (< imported, > exported)"
  diff <(echo "$expected") <(echo "$actual") | grep '^[<>]' | sed 's/^/    /'
  exit 1
fi
echo "ok   $(basename "$recorder"): $(echo "$actual" | wc -l) functions"
