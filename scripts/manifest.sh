#!/usr/bin/env bash
# Writes the manifest of an installed tree: every file with its SHA-256, and for every library its exports
# and the driver it needs (what it links beyond the system's C and C++ runtimes). Paths are relative to the
# tree's root; the manifest leaves itself and the sums out. Beside it, SHA256SUMS gives every file's
# SHA-256 (the manifest's too, but not its own) as `sha256sum -c` reads it, from the tree's root:
#   HASH  PATH
# The manifest's lines:
#   sha256 HASH PATH
#   library PATH driver NAME...|none
#     export NAME                 (on Windows: export NAME @ORDINAL)
# Usage: manifest.sh OBJDUMP NM ROOT MANIFEST TITLE
set -eu
objdump=$1
nm=$2
root=$3
manifest=$4
title=$5
here=$(cd "$(dirname "$0")" && pwd)
cd "$root"
relative=${manifest#"$root"/}
sums=$(dirname "$relative")/SHA256SUMS
# The system's runtimes, which every library needs and no driver is (the sanitizers' in a sanitized build).
system='^(libc\.so\.6|libm\.so\.6|libstdc\+\+\.so\.6|libgcc_s\.so\.1|ld-linux.*|libasan\.so.*|libubsan\.so.*|KERNEL32\.dll|msvcrt\.dll)$'
files=$(find . -type f ! -path "./$relative" ! -path "./$sums" | sed 's|^\./||' | LC_ALL=C sort)
{
  echo "# $title: every file with its SHA-256; for every library its exports and the driver it needs."
  for file in $files; do
    echo "sha256 $(sha256sum "$file" | cut -d' ' -f1) $file"
  done
  for file in $files; do
    case $file in
      *.so)
        needed=$("$objdump" -p "$file" | awk '$1 == "NEEDED" { print $2 }' | grep -vE "$system" | LC_ALL=C sort -u | paste -sd' ' || true)
        echo "library $file driver ${needed:-none}"
        "$nm" -D --defined-only "$file" | awk 'NF == 3 && $2 != "A" { sub(/@.*/, "", $3); print "  export " $3 }' | LC_ALL=C sort -u
        ;;
      *.dll)
        tables=$(bash "$here/pe-tables.sh" "$objdump" "$file")
        needed=$(awk '$1 == "import" { print $2 }' <<<"$tables" | grep -viE "$system" | LC_ALL=C sort -u | paste -sd' ' || true)
        echo "library $file driver ${needed:-none}"
        awk '$1 == "export" && $2 != "-" { print "  export " $2 " @" $3 }' <<<"$tables" | LC_ALL=C sort -k2
        ;;
    esac
  done
} > "$manifest.tmp"
mv "$manifest.tmp" "$manifest"
for file in $files "$relative"; do
  sha256sum "$file"
done > "$sums.tmp"
mv "$sums.tmp" "$sums"
