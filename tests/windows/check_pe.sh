#!/usr/bin/env bash
# Checks the export and import tables of every DLL of one architecture against the contract: the bridges
# export exactly the natives of their Java classes (the 32-bit ones under both names at one address) and
# import exactly the driver functions they use, by the names or ordinals of the driver's contract; the
# simulated drivers serve those imports and their control interface; no DLL depends on anything but its
# driver and the DLLs that every Windows system has.
# The recording drivers, in their own folder, export exactly what the bridges import from the DLL of their
# name and depend on system DLLs alone.
# Usage: check_pe.sh OBJDUMP CONTRACTS SOURCE_DIR ARCH DIR... [--recorders DIR]
#   CONTRACTS: the contract files, separated by ':' (pe_contract.txt, the build's bridges and natives).
set -u
objdump=$1
contracts=$2
source_dir=$3
arch=$4
shift 4
dirs=()
recorders=""
while [ $# -gt 0 ]; do
  if [ "$1" = --recorders ]; then
    recorders=$2
    shift 2
  else
    dirs+=("$1")
    shift
  fi
done
here=$(cd "$(dirname "$0")" && pwd)
tables="$here/../../scripts/pe-tables.sh"

contract=$(mktemp)
trap 'rm -f "$contract"' EXIT
IFS=: read -r -a contract_files <<<"$contracts"
cat "${contract_files[@]}" >"$contract" || exit 1
# Each bridge of the build imports from the DLL of its driver family for its word size.
awk '$1 == "driver" { dll[$2 " " $3] = $4 }
     $1 == "bridge" { bridge[++n] = $2; bridge_arch[n] = $3; family[n] = $4 }
     END { for (i = 1; i <= n; ++i) {
             d = dll[family[i] " " bridge_arch[i]]
             print "library", bridge[i], bridge_arch[i], (d == "" ? "no-driver-DLL-for-" family[i] : d)
           } }' "$contract" >"$contract.bridges"
cat "$contract.bridges" >>"$contract"
rm -f "$contract.bridges"

failures=0
checked=0
fail() {
  echo "FAIL $library: $*"
  failures=$((failures + 1))
}

field() {  # field KIND KEY COLUMN: column of the contract line "KIND KEY ..."
  awk -v kind="$1" -v key="$2" -v col="$3" '$1 == kind && $2 == key { print $col }' "$contract"
}

system_dlls=$(awk '$1 == "system" { print tolower($2) }' "$contract")

for library in $(awk -v arch="$arch" '$1 == "library" && $3 == arch { print $2 }' "$contract"); do
  file=""
  for dir in "${dirs[@]}"; do
    [ -f "$dir/$library.dll" ] && file="$dir/$library.dll"
  done
  if [ -z "$file" ]; then
    fail "$library.dll not found"
    continue
  fi
  checked=$((checked + 1))
  pe=$(bash "$tables" "$objdump" "$file")
  driver=$(field library "$library" 4)

  want_format=pei-x86-64
  [ "$arch" = x86 ] && want_format=pei-i386
  format=$(awk '$1 == "format" { print $2 }' <<<"$pe")
  [ "$format" = "$want_format" ] || fail "format $format, expected $want_format"

  # Dependent DLLs: the driver (a bridge must import it) and system DLLs only.
  for dll in $(awk '$1 == "import" { print $2 }' <<<"$pe" | sort -u); do
    lower=$(tr '[:upper:]' '[:lower:]' <<<"$dll")
    if [ "$dll" != "$driver" ] && ! grep -qx "$lower" <<<"$system_dlls"; then
      fail "depends on $dll"
    fi
  done

  exports=$(awk '$1 == "export" { print $2, $3, $4 }' <<<"$pe")
  if [ "$driver" != - ]; then
    grep -q "^import $driver " <<<"$pe" || fail "does not import $driver"

    # Exports: exactly the entry points, both names at the same address on x86.
    expected=$(awk -v lib="$library" -v arch="$arch" '$1 == "entry" && $2 == lib {
        print $6
        if (arch == "x86") print $6 "@" $5
      }' "$contract" | sort)
    [ -n "$expected" ] || fail "no natives of its Java classes are known"
    actual=$(awk '{ print $1 }' <<<"$exports" | sort)
    if [ "$expected" != "$actual" ]; then
      fail "exports differ from the natives of its Java classes (< expected, > built):"
      diff <(echo "$expected") <(echo "$actual") | grep '^[<>]'
    fi
    if [ "$arch" = x86 ]; then
      while read -r name _ rva; do
        case $name in *@*) continue ;; esac
        decorated_rva=$(awk -v n="$name" '$1 ~ "^" n "@[0-9]+$" { print $3 }' <<<"$exports")
        [ "$decorated_rva" = "$rva" ] || fail "$name at $rva, its decorated name at ${decorated_rva:-nowhere}"
      done <<<"$exports"
    fi

    # Imports from the driver: exactly the functions the bridge uses, as the driver's contract names them.
    expected=$(for function in $(awk -v lib="$library" '$1 == "uses" && $2 == lib { for (i = 3; i <= NF; ++i) print $i }' "$contract"); do
        how=$(awk -v d="$driver" -v f="$function" '$1 == "import" && $2 == d && $3 == f { print $4, $5 }' "$contract")
        [ -n "$how" ] || echo "unknown $function"
        echo "$how"
      done | sort)
    actual=$(awk -v d="$driver" '$1 == "import" && $2 == d { print $3, $4 }' <<<"$pe" | sort)
    if [ "$expected" != "$actual" ]; then
      fail "imports from $driver differ from the contract (< expected, > built):"
      diff <(echo "$expected") <(echo "$actual") | grep '^[<>]'
    fi
  else
    # A simulated driver: every import that the contract gives for this DLL resolves, and an ordinal
    # leads to the function of that name.
    while read -r function how key; do
      if [ "$how" = name ]; then
        grep -q "^$key " <<<"$exports" || fail "does not export $key"
      else
        rva=$(awk -v o="$key" '$2 == o { print $3 }' <<<"$exports")
        if [ -z "$rva" ]; then
          fail "nothing at ordinal $key ($function)"
          continue
        fi
        named=$(awk -v f="$function" '$1 ~ "^" f "(@[0-9]+)?$" { print $3 }' <<<"$exports" | sort -u)
        [ -z "$named" ] || [ "$named" = "$rva" ] || fail "ordinal $key at $rva, but $function at $named"
      fi
    done < <(awk -v d="$library.dll" '$1 == "import" && $2 == d { print $3, $4, $5 }' "$contract")

    header=$(field control "$library" 3)
    prefix=$(field control "$library" 4)
    controls=$(grep -o "\b${prefix}[A-Za-z0-9_]*(" "$source_dir/$header" | tr -d '(' | sort -u)
    [ -n "$controls" ] || fail "no control functions found in $header"
    for function in $controls; do
      grep -q "^$function " <<<"$exports" || fail "does not export the control function $function by name"
    done

    # Nothing else: only driver and control functions, under their plain or decorated names.
    functions=$( (awk -v d="$library.dll" '$1 == "import" && $2 == d { print $3 }' "$contract"; echo "$controls") | paste -sd'|')
    while read -r name _ _; do
      [ "$name" = - ] && continue
      grep -qE "^_?($functions)(@[0-9]+)?$" <<<"$name" || fail "exports $name, which is no driver or control function"
    done <<<"$exports"
  fi
done

if [ -n "$recorders" ]; then
  for library in $(awk -v arch="$arch" '$1 == "recorder" && $3 == arch { print $2 }' "$contract"); do
    file="$recorders/$library.dll"
    if [ ! -f "$file" ]; then
      fail "the recording $library.dll not found"
      continue
    fi
    checked=$((checked + 1))
    pe=$(bash "$tables" "$objdump" "$file")
    want_format=pei-x86-64
    [ "$arch" = x86 ] && want_format=pei-i386
    format=$(awk '$1 == "format" { print $2 }' <<<"$pe")
    [ "$format" = "$want_format" ] || fail "recording: format $format, expected $want_format"
    for dll in $(awk '$1 == "import" { print $2 }' <<<"$pe" | sort -u); do
      grep -qx "$(tr '[:upper:]' '[:lower:]' <<<"$dll")" <<<"$system_dlls" || fail "recording: depends on $dll"
    done
    # What the bridges of this word size import from it: "NAME -" by name, "FUNCTION ORDINAL" by ordinal.
    expected=$(for bridge in $(awk -v arch="$arch" -v d="$library.dll" '$1 == "library" && $3 == arch && $4 == d { print $2 }' "$contract"); do
        for function in $(awk -v lib="$bridge" '$1 == "uses" && $2 == lib { for (i = 3; i <= NF; ++i) print $i }' "$contract"); do
          awk -v d="$library.dll" -v f="$function" '$1 == "import" && $2 == d && $3 == f {
              if ($4 == "name") print $5, "-"; else print f, $5 }' "$contract"
        done
      done | sort -u)
    [ -n "$expected" ] || fail "recording: no bridge of $arch imports from $library.dll"
    actual=$(awk '$1 == "export" { print $2, $3 }' <<<"$pe" | while read -r name ordinal; do
        if grep -q "^$name [0-9]" <<<"$expected"; then echo "$name $ordinal"; else echo "$name -"; fi
      done | sort -u)
    if [ "$expected" != "$actual" ]; then
      fail "recording: exports differ from the bridges' imports (< imported, > exported):"
      diff <(echo "$expected") <(echo "$actual") | grep '^[<>]'
    fi
  done
fi

[ "$checked" -gt 0 ] || { echo "FAIL: no library of architecture $arch in $contracts"; failures=$((failures + 1)); }
echo "$checked DLLs checked for $arch, $failures failures"
[ "$failures" -eq 0 ]
