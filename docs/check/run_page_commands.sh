#!/usr/bin/env bash
# Installs the build into a fresh prefix and runs, from a fresh folder with a clean environment, the shell
# blocks of a guide page that follow the line "<!-- The block below runs as written in the test NAME. -->",
# with the page's bridges_home= line pointed at that prefix: the commands a reader copies, against the
# installed tree alone. Each block's output must hold every line of the file EXPECTED (extended regular
# expressions, one a line), and no JNI or sanitizer finding (run_jvm.sh).
# Usage: run_page_commands.sh CMAKE BUILD_DIR RUN_JVM PAGE TEST_NAME EXPECTED
set -eu
cmake=$1
build=$2
run_jvm=$3
page=$4
name=$5
expected=$6
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; exit 1; }

# The blocks, each into a script of its own.
awk -v marker="<!-- The block below runs as written in the test $name. -->" -v out="$work/block" '
  $0 == marker { armed = 1; next }
  armed && /^```/ { if (inside) { inside = 0; armed = 0; close(file) } else { inside = 1; n++; file = out n ".sh" } next }
  inside { print > file }' "$page"
blocks=$(ls "$work"/block*.sh 2>/dev/null | wc -l)
[ "$blocks" -gt 0 ] || { echo "FAIL no block of $page is marked for $name"; exit 1; }

failures=0
for block in "$work"/block*.sh; do
  grep -q '^bridges_home=' "$block" || { echo "FAIL $(basename "$block") sets no bridges_home"; failures=$((failures + 1)); continue; }
  sed -i "s|^bridges_home=.*|bridges_home=$prefix|" "$block"
  mkdir -p "$work/run" && cd "$work/run"
  echo "--- $(basename "$block")"
  cat "$block"
  out=$work/$(basename "$block" .sh).out
  if ! env -i "PATH=/usr/bin:/bin" "HOME=$work" "BRIDGE_SANITIZE=${BRIDGE_SANITIZE:-0}" \
      bash "$run_jvm" bash -eu "$block" >"$out" 2>&1; then
    cat "$out"
    echo "FAIL $(basename "$block") failed"
    failures=$((failures + 1))
    continue
  fi
  cat "$out"
  while IFS= read -r line; do
    [ -z "$line" ] && continue
    grep -Eq -- "$line" "$out" || { echo "FAIL the output holds no line matching: $line"; failures=$((failures + 1)); }
  done <"$expected"
done
[ "$failures" -eq 0 ] || { echo "$failures failures"; exit 1; }
echo "The commands of $(basename "$page") work from the installed tree."
