#!/usr/bin/env bash
# Prints the import and export tables of a Windows DLL, one fact per line, from MinGW-w64's objdump -p:
#   format pei-i386|pei-x86-64
#   import DLL name NAME          a function imported by name
#   import DLL ordinal N          a function imported by ordinal only
#   export NAME ORDINAL RVA       NAME is - for an export without a name
# Usage: pe-tables.sh OBJDUMP FILE.dll
set -eu
objdump=$1
file=$2
"$objdump" -p "$file" | awk '
  /file format/ { print "format", $NF; next }
  /^\tDLL Name: / { dll = $3; section = "import"; next }
  /^Export Address Table -- Ordinal Base/ { base = $NF; section = "addresses"; next }
  /^\[Ordinal\/Name Pointer\] Table/ { section = "names"; next }
  /^PE File Base Relocations|^The Function Table|^There is a debug directory|^Sections:/ { section = "" }
  section == "import" && /^\t[0-9a-f]+\t *[0-9]+ +/ {
    if ($3 == "<none>") print "import", dll, "ordinal", $2
    else print "import", dll, "name", $3
    next
  }
  section == "import" && /^ *[0-9a-f]+\t[0-9a-f]+ [0-9a-f]+ [0-9a-f]+ [0-9a-f]+ [0-9a-f]+$/ { next }
  section == "addresses" && /\+base\[/ {
    line = $0
    sub(/.*\+base\[ */, "", line)
    split(line, f, /[] ]+/)
    rva[f[1]] = f[2]
    next
  }
  section == "names" && /^\t\[ *[0-9]+\] / {
    line = $0
    sub(/^\t\[ */, "", line)
    index_ = line; sub(/\].*/, "", index_)
    name = line; sub(/^[0-9]+\] /, "", name)
    ordinal = base + index_
    print "export", name, ordinal, rva[ordinal]
    named[ordinal] = 1
    next
  }
  END { for (o in rva) if (!(o in named)) print "export", "-", o, rva[o] }
'
