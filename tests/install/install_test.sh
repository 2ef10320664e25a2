#!/usr/bin/env bash
# Installs the build into a fresh prefix and uses it from there alone, as a lab machine would: the layout
# (the simulated drivers in a folder of their own, never beside the bridges), the manifest against the
# files, the jars for Java 8 with the version, and every bridge driven in a JVM of its own under
# -Xcheck:jni with only the installed folders on any path; a C client built against the installed headers
# through pkg-config and find_package, the README's PyVISA example for an installed tree, the example
# benches. The documentation as the sources lay it out,
# every relative link of its pages leading somewhere (GuideLinksTest, from LINK_CHECK_CLASSPATH).
# Usage: install_test.sh CMAKE BUILD_DIR JAVA JAVAC VERSION RUN_JVM LINK_CHECK_CLASSPATH TABLE BRIDGE...
# (TABLE: the bridges' rows of the bridge table, for InstalledSmoke.java)
set -eu
cmake=$1
build=$2
java=$3
javac=$4
version=$5
run_jvm=$6
link_check_classpath=$7
table=$8
shift 8
here=$(cd "$(dirname "$0")" && pwd)
sources=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; exit 1; }

bridges=$prefix/lib/instrument-bridges
simulated=$bridges/simulated
recorders=$bridges/record
jars=$prefix/share/instrument-bridges/java
manifest=$prefix/share/instrument-bridges/manifest.txt
for bridge in "$@"; do
  [ -f "$bridges/lib$bridge.so" ] || fail "lib$bridge.so is not in lib/instrument-bridges"
done
for driver in libAqDrv4.so libvisa.so; do
  [ -f "$simulated/$driver" ] || fail "$driver is not in lib/instrument-bridges/simulated"
  [ -f "$recorders/$driver" ] || fail "the recording $driver is not in lib/instrument-bridges/record"
  # A loader path with the bridges' folder must find no driver there (the recording drivers have theirs).
  if find "$prefix" -name "$driver" ! -path "$simulated/*" ! -path "$recorders/*" | grep -q .; then
    fail "$driver is installed outside the simulated drivers' folder"
  fi
done
for jar in contract.jar simcontrol.jar; do
  [ -f "$jars/$jar" ] || fail "$jar is not installed"
done

# The front page above the guide, each the page of the sources, and nothing the pages link to missing.
docdir=$prefix/share/doc/instrument-bridges
for page in README.md docs/README.md docs/deploying.md tests/README.md perf/README.md; do
  cmp -s "$docdir/$page" "$sources/$page" || fail "$page is not installed as share/doc/instrument-bridges/$page"
done
"$java" -Ddocs.folder="$docdir" -cp "$link_check_classpath" org.junit.platform.console.ConsoleLauncher \
  --disable-banner --disable-ansi-colors --details=summary --fail-if-no-tests \
  --select-class=guidecheck.GuideLinksTest >"$work/links.log" 2>&1 ||
  { cat "$work/links.log"; fail "links of the installed pages lead to nothing"; }

# The manifest: every file once with its hash, every library with its driver and exports.
if [ -f "$manifest" ]; then
  listed=$(awk '$1 == "sha256" { print $3 }' "$manifest" | sort)
  present=$(cd "$prefix" && find . -type f ! -path ./share/instrument-bridges/manifest.txt ! -path ./share/instrument-bridges/SHA256SUMS | sed 's|^\./||' | sort)
  [ "$listed" = "$present" ] || fail "the manifest does not list exactly the installed files: $(diff <(echo "$listed") <(echo "$present") || true)"
  while read -r kind hash file; do
    [ "$kind" = sha256 ] || continue
    [ "$(sha256sum "$prefix/$file" | cut -d' ' -f1)" = "$hash" ] || fail "$file does not have the manifest's SHA-256"
  done <"$manifest"
  for bridge in "$@"; do
    case $bridge in dc*|dp*) driver=libAqDrv4.so ;; *) driver=libvisa.so ;; esac
    grep -qx "library lib/instrument-bridges/lib$bridge.so driver $driver" "$manifest" ||
      fail "the manifest does not give lib$bridge.so the driver $driver"
    exports=$(awk -v lib="lib/instrument-bridges/lib$bridge.so" '$1 == "library" { on = ($2 == lib); next } on && $1 == "export" { print $2 }' "$manifest")
    [ -n "$exports" ] && ! grep -qv '^Java_' <<<"$exports" || fail "lib$bridge.so's exports in the manifest: $exports"
  done
  grep -qx "library lib/instrument-bridges/simulated/libAqDrv4.so driver none" "$manifest" ||
    fail "the manifest does not list the simulated digitizer driver"
else
  fail "no manifest"
fi

# The sums as a user checks them: every file but the sums themselves, each matching, from the tree's root.
sums=share/instrument-bridges/SHA256SUMS
if [ -f "$prefix/$sums" ]; then
  summed=$(sed 's/^[0-9a-f]\{64\}  //' "$prefix/$sums" | sort)
  present=$(cd "$prefix" && find . -type f ! -path "./$sums" | sed 's|^\./||' | sort)
  [ "$summed" = "$present" ] || fail "SHA256SUMS does not list exactly the installed files: $(diff <(echo "$summed") <(echo "$present") || true)"
  (cd "$prefix" && sha256sum --check --strict --quiet "$sums") || fail "sha256sum -c $sums fails in the installed tree"
else
  fail "no $sums"
fi

# A C client's view of the simulated drivers, from the installed tree alone: the guide's example and a
# digitizer client, built through pkg-config and through find_package, run on the installed drivers. A
# sanitized build's libraries need the sanitizers' runtime in the client too.
cflags=(-std=c11 -Wall -Wextra -Werror)
[ "${BRIDGE_SANITIZE:-0}" = 1 ] && cflags+=(-fsanitize=address,undefined)
example=$docdir/examples/list_and_read_curve.c
expected_example=$'USB0::0x0699::0x0368::C010001::INSTR\nUSB0::0x0957::0x175D::MY47000001::INSTR\npoints 2500 first '
expected_digitizer="digitizers 3 first DC440 channels 2"
run_client() {  # PROGRAM EXPECTED_START WHAT
  local output
  output=$("${clean_env[@]}" "LD_LIBRARY_PATH=$simulated" "VISASIM_INSTRUMENTS=TDS2012,MSO7104" "$1" 2>&1) ||
    { fail "$3 fails: $output"; return; }
  [ "${output#"$2"}" != "$output" ] || fail "$3 printed: $output"
}
clean_env=(env -i "PATH=/usr/bin:/bin" "HOME=$work" "BRIDGE_SANITIZE=${BRIDGE_SANITIZE:-0}")
pc=(env "PKG_CONFIG_PATH=$prefix/lib/pkgconfig" "PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig" "${PKG_CONFIG:-pkg-config}")
if visa_flags=$("${pc[@]}" --cflags --libs instrument-bridges-visa) &&
   aqdrv4_flags=$("${pc[@]}" --cflags --libs instrument-bridges-aqdrv4); then
  # shellcheck disable=SC2086
  "${CC:-cc}" "${cflags[@]}" -o "$work/example_pc" "$example" $visa_flags && run_client "$work/example_pc" "$expected_example" "the example built with pkg-config" ||
    fail "the example does not build with pkg-config --cflags --libs instrument-bridges-visa"
  # shellcheck disable=SC2086
  "${CC:-cc}" "${cflags[@]}" -o "$work/aqdrv4_pc" "$here/client/aqdrv4_client.c" $aqdrv4_flags && run_client "$work/aqdrv4_pc" "$expected_digitizer" "the digitizer client built with pkg-config" ||
    fail "a digitizer client does not build with pkg-config --cflags --libs instrument-bridges-aqdrv4"
else
  fail "pkg-config does not find instrument-bridges-visa and instrument-bridges-aqdrv4 in lib/pkgconfig"
fi
if "$cmake" -S "$here/client" -B "$work/client" "-DCMAKE_PREFIX_PATH=$prefix" "-DEXAMPLE=$example" \
     "-DCMAKE_C_COMPILER=${CC:-cc}" "-DCMAKE_C_FLAGS=${cflags[*]}" >"$work/client.log" 2>&1 &&
   "$cmake" --build "$work/client" >>"$work/client.log" 2>&1; then
  grep -qF -- "-- instrument-bridges_BENCHES_DIR=$prefix/share/instrument-bridges/benches" "$work/client.log" ||
    fail "find_package does not name the installed benches"
  run_client "$work/client/list_and_read_curve" "$expected_example" "the example built with find_package"
  run_client "$work/client/aqdrv4_client" "$expected_digitizer" "the digitizer client built with find_package"
else
  cat "$work/client.log"
  fail "a client project does not build with find_package(instrument-bridges)"
fi

# The README's PyVISA example for an installed tree, its bridges_home this prefix.
if [ "${BRIDGE_SANITIZE:-0}" != 1 ]; then
  marker='<!-- The block below runs as written in the test install_tree, with bridges_home the installed tree. -->'
  block=$(awk -v marker="$marker" '$0 == marker { on = 1; next } on && /^```python/ { next } on && /^```/ { exit } on' "$docdir/README.md")
  if [ -n "$block" ] && grep -q '^bridges_home = ' <<<"$block"; then
    block=$(sed "s|^bridges_home = .*|bridges_home = \"$prefix\"|" <<<"$block")
    shown=$(sed -n 's/^print(rm.list_resources())  *# //p' <<<"$block")
    printed=$("${clean_env[@]}" VISASIM_INSTRUMENTS=TDS2012,MSO7104 /usr/bin/python3 -c "$block" 2>&1) ||
      fail "the README's PyVISA example for an installed tree fails: $printed"
    [ -n "$shown" ] && [ "$printed" = "$shown" ] || fail "the README's PyVISA example for an installed tree printed $printed, not $shown"
  else
    fail "the README has no PyVISA example for an installed tree"
  fi
fi

# The example benches, as the sources have them.
for bench in "$sources"/sim/benches/*.toml; do
  cmp -s "$bench" "$prefix/share/instrument-bridges/benches/$(basename "$bench")" ||
    fail "$(basename "$bench") is not installed in share/instrument-bridges/benches"
done

# A Java 8 application's view: compiled for Java 8 against the installed jars alone.
mkdir -p "$work/classes"
"$javac" --release 8 -Xlint:-options -d "$work/classes" -cp "$jars/contract.jar:$jars/simcontrol.jar" "$here/InstalledSmoke.java"
class_path="$work/classes:$jars/contract.jar:$jars/simcontrol.jar"
"${clean_env[@]}" "$java" -cp "$class_path" InstalledSmoke jars "$version" "$jars/contract.jar" "$jars/simcontrol.jar" ||
  fail "the installed jars"
for bridge in "$@"; do
  echo "--- $bridge"
  "${clean_env[@]}" "LD_LIBRARY_PATH=$simulated" bash "$run_jvm" "$java" -Xcheck:jni \
    "-Djava.library.path=$bridges:$simulated" -cp "$class_path" InstalledSmoke "$bridge" "$prefix" "$table" ||
    fail "$bridge from the installed tree"
done

if [ "$failures" -gt 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "The installed tree works on its own."
