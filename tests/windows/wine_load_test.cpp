// Loads one DLL by its full path, as a JVM loads a native library, and finds each name given in it, as a
// JVM finds a native method: the DLL's own dependencies must be where Windows looks for them.
// Usage: wine_load_test.exe FILE.dll NAME...
#include <windows.h>

#include <stdio.h>

int main(int argc, char** argv) {
    if (argc < 3) {
        printf("FAIL usage: wine_load_test.exe FILE.dll NAME...\n");
        return 2;
    }
    HMODULE library = LoadLibraryA(argv[1]);
    if (library == nullptr) {
        printf("FAIL LoadLibrary %s: error %lu\n", argv[1], static_cast<unsigned long>(GetLastError()));
        return 1;
    }
    int missing = 0;
    for (int i = 2; i < argc; ++i) {
        if (GetProcAddress(library, argv[i]) == nullptr) {
            printf("FAIL %s has no %s\n", argv[1], argv[i]);
            ++missing;
        }
    }
    printf("%s: %d of %d names found\n", argv[1], argc - 2 - missing, argc - 2);
    FreeLibrary(library);
    return missing == 0 ? 0 : 1;
}
