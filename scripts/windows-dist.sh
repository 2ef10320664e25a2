#!/usr/bin/env bash
# Collects Windows DLLs (and any other files given) into one folder, with a manifest of each DLL: its
# architecture, the driver it imports from, and its exports.
# Usage: windows-dist.sh OBJDUMP ARCH OUT_DIR FILE...
set -eu
objdump=$1
arch=$2
out=$3
shift 3
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
manifest="$out/manifest.txt"
{
  echo "# Windows DLLs for $arch. Put a bridge on the Java application's java.library.path. Its driver is not"
  echo "# looked for beside it: the vendor's driver installed as usual, or the simulated one of this folder in a"
  echo "# folder of its own, first in PATH for that JVM alone (see docs/deploying.md)."
} > "$manifest.tmp"
for file in "$@"; do
  cp -f "$file" "$out/"
  case $file in *.dll) ;; *) continue ;; esac
  tables=$(bash "$here/pe-tables.sh" "$objdump" "$file")
  driver=$(awk '$1 == "import" { print $2 }' <<<"$tables" | sort -u | grep -viE '^(kernel32|msvcrt)\.dll$' | paste -sd' ' || true)
  {
    echo
    echo "$(basename "$file") arch $arch driver ${driver:-none (a simulated driver)}"
    awk '$1 == "export" && $2 != "-" { print "  export " $2 " @" $3 }' <<<"$tables" | sort -k2
  } >> "$manifest.tmp"
done
mv "$manifest.tmp" "$manifest"
echo "Collected $# files into $out"
