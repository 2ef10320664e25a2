#!/bin/bash
# Holds the checked-in Windows tables and export lists against what the descriptions of calls/ make
# (calls_tables): any line that differs fails, with the difference shown.
# Usage: check_tables.sh CALLS_TABLES SOURCE_DIR [LIBVISA]
# LIBVISA, the simulated VISA built for Linux, is held against the descriptions too: its vi* exports, which
# sim/visa/visa.map lets out by pattern, are exactly the described functions.
set -u
tables=$1
source=$2
libvisa=${3:-}
failed=0

same() {  # what, expected (from the descriptions), actual (from the file)
    if ! diff -u --label "from calls/" --label "$1" <(printf '%s\n' "$2") <(printf '%s\n' "$3"); then
        echo "FAIL: $1 disagrees with the descriptions of calls/"
        failed=1
    fi
}

# The EXPORTS of a .def, comments and blank lines aside.
def_exports() { sed -n '/^EXPORTS/,$p' "$1" | sed '1d' | grep -v '^;' | grep -v '^[[:space:]]*$'; }

same cmake/windows/AqDrv4_x64.def "$("$tables" AqDrv4_x64.def)" "$(def_exports "$source/cmake/windows/AqDrv4_x64.def")"
same cmake/windows/AqDrv4_x86.def "$("$tables" AqDrv4_x86.def)" "$(def_exports "$source/cmake/windows/AqDrv4_x86.def")"
# VISA32.dll: the bridges' calls by ordinal, then the simulated VISA's others by name.
same cmake/windows/VISA32_x86.def "$("$tables" VISA32_x86.def)" "$(def_exports "$source/cmake/windows/VISA32_x86.def")"
same tests/windows/pe_contract.txt "$("$tables" pe_contract.txt)" \
    "$(grep -E '^import (AqDrv4_x64\.dll|AqDrv4\.dll|VISA32\.dll) ' "$source/tests/windows/pe_contract.txt")"
same sim/acqiris/tests/exports.txt "$("$tables" aqdrv4-names)" \
    "$(grep '^AcqrsD1_' "$source/sim/acqiris/tests/exports.txt" | LC_ALL=C sort)"
same record/visa.map "$("$tables" visa-names | LC_ALL=C sort)" \
    "$(sed -n '/global:/,/local:/p' "$source/record/visa.map" | grep -o 'vi[A-Za-z]*' | LC_ALL=C sort)"
if [ -n "$libvisa" ]; then
    same sim/visa/visa.map "$("$tables" visa-exports | LC_ALL=C sort)" \
        "$(nm -D --defined-only "$libvisa" | awk '$2 == "T" { print $3 }' | grep -E '^vi[A-Z]' | LC_ALL=C sort)"
fi
exit $failed
