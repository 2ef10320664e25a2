#!/usr/bin/env bash
# The instrument-check launcher of an unpacked Windows package: in bin\ beside the bridges, with the check's
# jar and the contract where it points; its text (Windows line ends, the jar by a path relative to the
# launcher's own folder, every argument passed on, the Java's exit status returned); and, under Wine's
# cmd.exe with a stand-in java.exe in JAVA_HOME, the paths and arguments it passes and its exit status.
# No Windows JVM runs here: what the check does in one is not tested.
# Usage: check_launcher_test.sh PACKAGE_ROOT JAVA_STANDIN [WINE]
set -u
root=$1
standin=$2
wine=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
windows_path() { printf 'Z:%s' "$(printf '%s' "$1" | tr / '\\')"; }

launcher=$root/bin/instrument-check.cmd
jars=$root/share/instrument-bridges/java
for file in "$launcher" "$jars/instrument-check.jar" "$jars/contract.jar"; do
  [ -f "$file" ] || fail "the package has no ${file#"$root"/}"
done
[ ! -e "$root/bin/instrument-check" ] || fail "the Windows package holds the Linux launcher"
if [ -f "$launcher" ]; then
  [ "$(grep -c $'\r$' "$launcher")" = "$(wc -l <"$launcher")" ] || fail "not every line of the launcher ends in CR LF"
  text=$(tr -d '\r' <"$launcher")
  grep -qx '"%java%" -jar "%~dp0..\\share\\instrument-bridges\\java\\instrument-check.jar" %\*' <<<"$text" ||
    fail "the launcher does not start the package's jar with every argument"
  grep -qx 'if defined JAVA_HOME set "java=%JAVA_HOME%\\bin\\java.exe"' <<<"$text" || fail "the launcher does not take JAVA_HOME's Java"
  grep -qx 'exit /b %ERRORLEVEL%' <<<"$text" || fail "the launcher does not return the check's exit status"
  # The jar's path, relative to bin\, leads to the jar of the package.
  relative=$(grep -o '%~dp0[^"]*instrument-check.jar' <<<"$text" | sed 's/^%~dp0//' | tr '\\' /)
  [ -f "$root/bin/$relative" ] || fail "the launcher's jar path bin/$relative leads to no file"
fi
python3 - "$jars/instrument-check.jar" <<'PY' || fail "the jar's manifest"
import sys, zipfile
manifest = zipfile.ZipFile(sys.argv[1]).read("META-INF/MANIFEST.MF").decode()
fields = dict(line.split(": ", 1) for line in manifest.replace("\r", "").split("\n") if ": " in line)
assert fields.get("Main-Class") == "instrumentcheck.Main", fields
assert fields.get("Class-Path") == "contract.jar", fields
PY

if [ -n "$wine" ]; then
  mkdir -p "$work/jdk/bin" "$work/elsewhere"
  cp "$standin" "$work/jdk/bin/java.exe"
  out=$(cd "$work/elsewhere" && JAVA_HOME=$(windows_path "$work/jdk") STANDIN_EXIT=1 \
        "$wine" cmd /c "$(windows_path "$launcher")" --simulated --only dc440,dc222 --report "C:\\lab check\\pc.md" 2>"$work/err")
  status=$?
  out=$(tr -d '\r' <<<"$out")
  echo "$out"
  [ "$status" = 1 ] || fail "the launcher returned $status, not the Java's 1"
  expected="arg 1: -jar
arg 2: $(windows_path "$root/bin/")..\\share\\instrument-bridges\\java\\instrument-check.jar
arg 3: --simulated
arg 4: --only
arg 5: dc440,dc222
arg 6: --report
arg 7: C:\\lab check\\pc.md"
  [ "$out" = "$expected" ] || { fail "the launcher passed other arguments"; printf 'expected:\n%s\n' "$expected"; cat "$work/err"; }
fi
if [ "$failures" -gt 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "the launcher of $(basename "$root") checked"
