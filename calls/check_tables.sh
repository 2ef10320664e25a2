#!/bin/bash
# Holds the checked-in Windows tables and export lists against what the descriptions of calls/ make
# (calls_tables): any line that differs fails, with the difference shown.
# Usage: check_tables.sh CALLS_TABLES SOURCE_DIR
set -u
tables=$1
source=$2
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
# VISA32.dll: the calls imported by ordinal; the others of the file are the simulated VISA's own.
same cmake/windows/VISA32_x86.def "$("$tables" VISA32_x86.def)" \
    "$(def_exports "$source/cmake/windows/VISA32_x86.def" | grep ' NONAME$')"
same tests/windows/pe_contract.txt "$("$tables" pe_contract.txt)" \
    "$(grep -E '^import (AqDrv4_x64\.dll|AqDrv4\.dll) |^import VISA32\.dll [^ ]+ ordinal ' "$source/tests/windows/pe_contract.txt")"
same sim/acqiris/tests/exports.txt "$("$tables" aqdrv4-names)" \
    "$(grep '^AcqrsD1_' "$source/sim/acqiris/tests/exports.txt" | LC_ALL=C sort)"
same record/visa.map "$("$tables" visa-names | LC_ALL=C sort)" \
    "$(sed -n '/global:/,/local:/p' "$source/record/visa.map" | grep -o 'vi[A-Za-z]*' | LC_ALL=C sort)"
exit $failed
