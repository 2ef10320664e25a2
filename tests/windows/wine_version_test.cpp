// Reads the version resource of each DLL named on the command line as Windows shows it in the file's
// properties, and checks it: the file and product versions are the one given (as text and in the fixed
// part), the product name is ours, and a description is there.
// Usage: wine_version_test.exe VERSION FILE.dll...
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

int failures = 0;

void check(bool ok, const std::string& what) {
    if (!ok) {
        ++failures;
        printf("FAIL %s\n", what.c_str());
    }
}

// Looks only in the 040904b0 string table, so a value stored under another language or code page
// block reads as empty. An absent value also gives "", which then fails the caller's comparison
// instead of stopping the run.
std::string text(const std::vector<char>& info, const char* name) {
    std::string key = std::string("\\StringFileInfo\\040904b0\\") + name;
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(info.data(), key.c_str(), &value, &length) || value == nullptr) return "";
    // The pointer leads into info, so the text is copied out and does not depend on that buffer
    // afterwards.
    return std::string(static_cast<const char*>(value));
}

// Checks go on after a wrong value, so one run lists every mismatch in a file; only a resource
// that cannot be read ends the file early.
void check_file(const char* file, const char* version, unsigned major, unsigned minor, unsigned patch) {
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeA(file, &ignored);
    check(size > 0, std::string(file) + " has a version resource (error " + std::to_string(GetLastError()) + ")");
    if (size == 0) return;
    std::vector<char> info(size);
    if (!GetFileVersionInfoA(file, 0, size, info.data())) {
        check(false, std::string(file) + ": GetFileVersionInfo");
        return;
    }
    check(text(info, "FileVersion") == version, std::string(file) + " FileVersion " + text(info, "FileVersion"));
    check(text(info, "ProductVersion") == version, std::string(file) + " ProductVersion " + text(info, "ProductVersion"));
    check(text(info, "ProductName") == "Instrument bridges", std::string(file) + " ProductName " + text(info, "ProductName"));
    check(text(info, "FileDescription").size() > 10, std::string(file) + " FileDescription " + text(info, "FileDescription"));
    // OriginalFilename holds no directory, so only the part after the last backslash is compared:
    // C:\out\a.dll gives a.dll. Case is ignored, as in Windows file names.
    const char* base = strrchr(file, '\\');
    base = base == nullptr ? file : base + 1;
    check(_stricmp(text(info, "OriginalFilename").c_str(), base) == 0,
          std::string(file) + " OriginalFilename " + text(info, "OriginalFilename"));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length) && fixed != nullptr) {
        // Each half packs two 16-bit numbers: 1.2.3 must give 0x00010002 and 0x00030000, so the
        // fourth number has to be 0.
        check(fixed->dwFileVersionMS == (static_cast<DWORD>(major) << 16 | minor) &&
                  fixed->dwFileVersionLS == static_cast<DWORD>(patch) << 16,
              std::string(file) + " fixed file version");
        check(fixed->dwFileType == VFT_DLL, std::string(file) + " is a DLL");
    } else {
        check(false, std::string(file) + " has no fixed version part");
    }
    printf("%s: %s, %s %s\n", base, text(info, "FileDescription").c_str(), text(info, "ProductName").c_str(),
           text(info, "FileVersion").c_str());
}

}  // namespace

int main(int argc, char** argv) {
    // Without buffering, lines already printed survive a crash later in the run.
    setvbuf(stdout, nullptr, _IONBF, 0);
    unsigned major = 0, minor = 0, patch = 0;
    // The numbers serve the fixed part, while argv[1] itself is compared with the text values, so
    // both forms come from one argument.
    if (argc < 3 || sscanf(argv[1], "%u.%u.%u", &major, &minor, &patch) != 3) {
        printf("usage: wine_version_test.exe MAJOR.MINOR.PATCH FILE.dll...\n");
        return 2;
    }
    for (int i = 2; i < argc; ++i) check_file(argv[i], argv[1], major, minor, patch);
    return failures == 0 ? 0 : 1;
}
