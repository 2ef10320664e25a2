#!/usr/bin/env bash
# Makes the build's package with CPack and checks it as a user receives it: named with the version, one
# top folder, the simulators' control libraries and classes, the front page and the guide, a manifest whose
# hashes match every file, sums that `sha256sum -c` checks in it and in the tree `cmake --install` makes,
# and nothing of the build machine's paths in any file. Leaves the package unpacked in OUT for the tests
# that use it.
# Usage: package_test.sh CPACK BUILD_DIR PACKAGE_NAME OUT PATH_THAT_MUST_NOT_APPEAR...
set -eu
cpack=$1
build=$2
name=$3
out=$4
shift 4
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

rm -rf "$out"
mkdir -p "$out"
(cd "$build" && "$cpack" --config CPackConfig.cmake) >"$out.log" 2>&1 || { cat "$out.log"; exit 1; }
# CMake's own tar reads both the .zip and the .tar.gz: nothing beyond what building needs.
package=$(cd "$build/packages" && pwd)/$name
(cd "$out" && "$(dirname "$cpack")/cmake" -E tar xf "$package") || fail "$name does not unpack"
top=$(ls "$out")
expected=${name%.tar.gz}
expected=${expected%.zip}
[ "$top" = "$expected" ] || fail "the package's top folder is $top, not the package's name"
root=$out/$top
manifest=$root/share/instrument-bridges/manifest.txt
# What an application's tests take besides the bridges: the simulators' control libraries beside the
# simulated drivers, each listed in the manifest with the driver it needs, and their classes; the front page
# and the guide's index, each in its own place.
case $name in
  *.zip)
    controls=bin/simulated/aqsimcontrol.dll
    [ ! -f "$root/bin/simulated/VISA32.dll" ] || controls="$controls bin/simulated/visasimcontrol.dll" ;;
  *) controls="lib/instrument-bridges/simulated/libaqsimcontrol.so lib/instrument-bridges/simulated/libvisasimcontrol.so" ;;
esac
for file in $controls share/instrument-bridges/java/contract.jar share/instrument-bridges/java/simcontrol.jar \
            share/doc/instrument-bridges/README.md share/doc/instrument-bridges/docs/README.md; do
  [ -f "$root/$file" ] || fail "the package has no $file"
done
for file in $controls; do
  grep -q "^library $file driver [A-Za-z]" "$manifest" 2>/dev/null || fail "the manifest gives $file no driver"
done
# The recording drivers: one under the name of each simulated driver, in a folder of their own.
case $name in
  *.zip) simulated=bin/simulated recorders=bin/record ;;
  *) simulated=lib/instrument-bridges/simulated recorders=lib/instrument-bridges/record ;;
esac
for driver in "$root/$simulated"/*; do
  driver=$(basename "$driver")
  case $driver in *simcontrol*) continue ;; esac
  [ -f "$root/$recorders/$driver" ] || fail "the package has no recording $driver in $recorders"
done
grep -q "^# Application developer's guide" "$root/share/doc/instrument-bridges/docs/README.md" 2>/dev/null ||
  fail "share/doc/instrument-bridges/docs/README.md is not the guide's index"
if [ -f "$manifest" ]; then
  listed=$(awk '$1 == "sha256" { print $3 }' "$manifest" | sort)
  present=$(cd "$root" && find . -type f ! -path ./share/instrument-bridges/manifest.txt ! -path ./share/instrument-bridges/SHA256SUMS | sed 's|^\./||' | sort)
  [ "$listed" = "$present" ] || fail "the manifest does not list exactly the packaged files"
  while read -r kind hash file; do
    [ "$kind" = sha256 ] || continue
    [ "$(sha256sum "$root/$file" | cut -d' ' -f1)" = "$hash" ] || fail "$file does not have the manifest's SHA-256"
  done <"$manifest"
  grep -q '^library .*bridge\.\(so\|dll\) driver [A-Za-z]' "$manifest" || fail "the manifest names no bridge's driver"
  grep -q '^  export Java_' "$manifest" || fail "the manifest lists no bridge's exports"
else
  fail "the package has no manifest"
fi
# The sums as a user checks them, in the unpacked package and in a tree that `cmake --install` makes of the
# same build: the two hold the very same files.
sums=share/instrument-bridges/SHA256SUMS
if [ -f "$root/$sums" ]; then
  summed=$(sed 's/^[0-9a-f]\{64\}  //' "$root/$sums" | sort)
  present=$(cd "$root" && find . -type f ! -path "./$sums" | sed 's|^\./||' | sort)
  [ "$summed" = "$present" ] || fail "SHA256SUMS does not list exactly the packaged files"
  (cd "$root" && sha256sum --check --strict --quiet "$sums") || fail "sha256sum -c $sums fails in the package"
  installed=$out.installed
  rm -rf "$installed"
  "$(dirname "$cpack")/cmake" --install "$build" --prefix "$installed" >"$out.install.log" 2>&1 ||
    { cat "$out.install.log"; exit 1; }
  (cd "$installed" && sha256sum --check --strict --quiet "$root/$sums") ||
    fail "the tree that cmake --install makes does not hold the package's files"
  cmp -s "$installed/$sums" "$root/$sums" || fail "the installed tree's SHA256SUMS is not the package's"
  rm -rf "$installed"
else
  fail "the package has no $sums"
fi
for path in "$@"; do
  found=$(grep -rlF "$path" "$root" || true)
  [ -z "$found" ] || fail "the build machine's path $path is inside: $found"
done
if [ "$failures" -gt 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "$name: $(find "$root" -type f | wc -l) files, manifest and paths checked"
