// Prints the Windows tables that the descriptions of calls/ make, one line per call, for check_tables.sh to
// hold against the checked-in files: the exports of cmake/windows/*.def, the driver-import rows of
// tests/windows/pe_contract.txt, the names of the version scripts and export lists, and what the simulated
// VISA exports.
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "aqdrv4_calls.h"
#include "visa_client_calls.h"

namespace {

template <class Each>
void aqdrv4(Each each) {
    calls::aqdrv4::for_each_call([&](auto call) { each(decltype(call)::name, decltype(call)::bytes, 0); });
}

template <class Each>
void visa(Each each) {
    calls::visa::for_each_call(
        [&](auto call) { each(decltype(call)::name, decltype(call)::bytes, decltype(call)::ordinal); });
}

// The simulated VISA's other functions, by name only: each(name, bytes).
template <class Each>
void visa_by_name(Each each) {
    calls::visa::for_each_client_call([&](auto call) { each(decltype(call)::name, decltype(call)::bytes); });
    for (const auto& call : calls::visa::unsupported_calls) each(call.name, call.bytes);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string table = argc == 2 ? argv[1] : "";
    if (table == "AqDrv4_x64.def") {
        aqdrv4([](const char* name, int, int) { printf("%s\n", name); });
    } else if (table == "AqDrv4_x86.def") {
        aqdrv4([](const char* name, int bytes, int) { printf("%s@%d\n", name, bytes); });
    } else if (table == "VISA32_x86.def") {
        // The variadic functions are __cdecl: no @N.
        visa([](const char* name, int bytes, int ordinal) {
            if (bytes > 0) {
                printf("%s@%d @%d NONAME\n", name, bytes, ordinal);
            } else {
                printf("%s @%d NONAME\n", name, ordinal);
            }
        });
        visa_by_name([](const char* name, int bytes) {
            if (bytes > 0) {
                printf("%s@%d\n", name, bytes);
            } else {
                printf("%s\n", name);
            }
        });
    } else if (table == "pe_contract.txt") {
        aqdrv4([](const char* name, int, int) { printf("import AqDrv4_x64.dll %s name %s\n", name, name); });
        aqdrv4([](const char* name, int bytes, int) {
            printf("import AqDrv4.dll %s name _%s@%d\n", name, name, bytes);
        });
        visa([](const char* name, int, int ordinal) { printf("import VISA32.dll %s ordinal %d\n", name, ordinal); });
        visa_by_name([](const char* name, int) { printf("import VISA32.dll %s name %s\n", name, name); });
    } else if (table == "visa-exports") {
        std::vector<std::string> names;
        visa([&](const char* name, int, int) { names.push_back(name); });
        visa_by_name([&](const char* name, int) { names.push_back(name); });
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) printf("%s\n", name.c_str());
    } else if (table == "aqdrv4-names" || table == "visa-names") {
        std::vector<std::string> names;
        auto add = [&](const char* name, int, int) { names.push_back(name); };
        if (table == "aqdrv4-names") {
            aqdrv4(add);
        } else {
            visa(add);
        }
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) printf("%s\n", name.c_str());
    } else {
        fprintf(stderr, "usage: calls_tables AqDrv4_x64.def|AqDrv4_x86.def|VISA32_x86.def|pe_contract.txt|"
                        "aqdrv4-names|visa-names|visa-exports\n");
        return 2;
    }
    return 0;
}
