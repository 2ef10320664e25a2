#!/usr/bin/env bash
# Runs the bridges of an unpacked Windows package under Wine the way a JVM loads them: the host program in
# a folder of its own, the working directory elsewhere, each bridge loaded with LoadLibrary by its full
# path. Its driver where the guide puts it (the simulated drivers' folder first in PATH, or as the working
# directory) loads and works; the driver beside the bridge, the placement the guide warns against, fails
# with error 126. Then the simulators' control libraries, loaded the same way, their natives found under
# the names that a JVM looks up. Last, the version resource of every DLL of the package.
# Usage: placement_test.sh WINE PACKAGE_ROOT PROGRAMS_DIR VERSION BRIDGE...
set -eu
wine=$1
root=$2
programs=$3
version=$4
shift 4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
# Wine's drive Z: is the root of the file system.
windows_path() { printf 'Z:%s' "$(printf '%s' "$1" | tr / '\\')"; }

host=$work/host
elsewhere=$work/elsewhere
mkdir -p "$host" "$elsewhere"
cp "$programs"/wine_*_test.exe "$host/"
bridges=$root/bin
simulated=$bridges/simulated
for bridge in "$@"; do
  dll=$bridges/$bridge.dll
  [ -f "$dll" ] || { fail "$bridge.dll is not in the package's bin folder"; continue; }
  program=$host/wine_${bridge}_test.exe
  for driver in $(grep "^library bin/$bridge.dll driver " "$root/share/instrument-bridges/manifest.txt" | cut -d' ' -f4-); do
    [ -f "$simulated/$driver" ] || fail "the package has no simulated $driver for $bridge"
    [ ! -e "$bridges/$driver" ] || fail "the package puts $driver beside the bridges"
  done

  echo "--- $bridge: the simulated drivers' folder first in PATH, working directory elsewhere"
  if ! (cd "$elsewhere" && WINEPATH="$(windows_path "$simulated")" "$wine" "$program" "$(windows_path "$dll")"); then
    fail "$bridge with its driver's folder in PATH"
  fi

  echo "--- $bridge: the simulated drivers' folder as the working directory"
  if ! (cd "$simulated" && "$wine" "$program" "$(windows_path "$dll")"); then
    fail "$bridge with its driver in the working directory"
  fi

  echo "--- $bridge: its driver beside it only (the placement that does not work)"
  beside=$work/beside-$bridge
  mkdir -p "$beside"
  cp "$dll" "$simulated"/*.dll "$beside/"
  output=$(cd "$elsewhere" && "$wine" "$program" "$(windows_path "$beside/$bridge.dll")" 2>&1 | tr -d '\r'; exit "${PIPESTATUS[0]}") && rc=0 || rc=$?
  echo "$output"
  if [ "$rc" = 0 ] || ! grep -q "FAIL LoadLibrary .*: error 126$" <<<"$output"; then
    fail "$bridge beside its driver loaded, or failed otherwise than with error 126"
  fi
done

echo "--- the simulators' control libraries, by their full path, the simulated drivers' folder in PATH"
manifest=$root/share/instrument-bridges/manifest.txt
controls=$(find "$simulated" -name '*simcontrol.dll' | sort)
[ -n "$controls" ] || fail "the package has no control library of a simulated driver"
for control in $controls; do
  # Every native under the name that a JVM of either word size looks up: the plain one.
  names=$(awk -v lib="bin/simulated/$(basename "$control")" '$1 == "library" { on = ($2 == lib); next }
    on && $1 == "export" { sub(/@[0-9]+$/, "", $2); print $2 }' "$manifest" | sort -u)
  [ -n "$names" ] || { fail "the manifest lists no export of $(basename "$control")"; continue; }
  # shellcheck disable=SC2086
  (cd "$elsewhere" && WINEPATH="$(windows_path "$simulated")" "$wine" "$host/wine_load_test.exe" \
    "$(windows_path "$control")" $names) || fail "$(basename "$control") by its full path"
done

echo "--- version resources"
dlls=()
while IFS= read -r dll; do dlls+=("$(windows_path "$dll")"); done < <(find "$root" -name '*.dll' | sort)
[ "${#dlls[@]}" -gt 0 ] || fail "no DLL in the package"
(cd "$elsewhere" && "$wine" "$host/wine_version_test.exe" "$version" "${dlls[@]}") || fail "the version resources"

if [ "$failures" -gt 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "Every bridge loads by its full path with its driver where the guide puts it, and not beside it."
