// A stand-in for java.exe, for the test of the instrument-check launcher under Wine: prints each argument
// it was given on a line of its own and exits with the status that STANDIN_EXIT names (0 without it).
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) std::printf("arg %d: %s\n", i, argv[i]);
    const char* status = std::getenv("STANDIN_EXIT");
    return status != nullptr ? std::atoi(status) : 0;
}
