#!/usr/bin/env bash
# The contract's javadoc as installed: contract-javadoc.jar beside contract.jar, listed in the manifest, and
# in it a described detail of every native of the build (natives.txt), with its failures where it raises.
# Usage: javadoc_test.sh CMAKE BUILD_DIR NATIVES_TXT
set -eu
cmake=$1
build=$2
natives=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

"$cmake" --install "$build" --prefix "$work/prefix" >"$work/install.log" || { cat "$work/install.log"; exit 1; }
jar=share/instrument-bridges/java/contract-javadoc.jar
[ -f "$work/prefix/$jar" ] || { echo "FAIL $jar is not installed"; exit 1; }
grep -q "^sha256 [0-9a-f]* $jar\$" "$work/prefix/share/instrument-bridges/manifest.txt" ||
  fail "the manifest does not list $jar"
mkdir "$work/html"
(cd "$work/html" && "$cmake" -E tar xf "$work/prefix/$jar") || fail "$jar does not unpack"
[ -f "$work/html/index.html" ] || fail "$jar holds no index.html"

checked=0
while read -r kind library class method bytes name; do
  [ "$kind" = entry ] || continue
  page=$work/html/${class//.//}.html
  if [ ! -f "$page" ]; then
    fail "$class ($library) has no page in $jar"
    continue
  fi
  # The method's detail section, from its anchor to the section's end.
  detail=$(awk -v id="id=\"$method(" 'index($0, id) { on = 1 } on { print } on && /<\/section>/ { exit }' "$page")
  if [ -z "$detail" ]; then
    fail "$class.$method has no detail in $jar"
    continue
  fi
  grep -q '<div class="block">' <<<"$detail" || fail "$class.$method is not described"
  case $method in
    nativeInitialize|nativeClose) ;;
    *) grep -A2 '<dt>Throws:</dt>' <<<"$detail" | grep -q 'DeviceException' ||
         fail "$class.$method does not document its DeviceException" ;;
  esac
  checked=$((checked + 1))
done <"$natives"
[ "$checked" -gt 0 ] || fail "$natives lists no native"
if [ "$failures" -gt 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "$jar: $checked natives documented"
