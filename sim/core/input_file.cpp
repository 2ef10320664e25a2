/*
 * Reads a regular file in pieces of 64 KiB and hands them to the caller's function, through the
 * read_pieces() of the platform. Both versions look at the path, open it, look again at what was
 * opened and compare its size with the limit. They then read until the end, an error, the limit or
 * the caller's stop. The result is empty or says what is wrong, so a stop by the caller counts as
 * success.
 */
#include "input_file.h"

#include <errno.h>

#include <memory>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "message_text.h"

namespace simcore {
namespace {

// How much of a file is read at a time.
constexpr size_t piece_size = 64 * 1024;

const char* unreadable = "cannot be read";

std::string larger_than(uint64_t limit) { return "is larger than " + size_text(limit); }

#if defined(_WIN32)

struct Handle {
    HANDLE handle;
    // Closes without a check, so a Handle is built only after CreateFileA() has succeeded; from
    // then on each return closes the file.
    ~Handle() { CloseHandle(handle); }
};

std::string read_pieces(const std::string& path, uint64_t limit, const std::function<bool(const char*, size_t)>& take) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return unreadable;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return "is a folder, not a regular file";
    HANDLE opened = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (opened == INVALID_HANDLE_VALUE) return unreadable;
    Handle file{opened};
    switch (GetFileType(file.handle)) {
    case FILE_TYPE_DISK: break;
    case FILE_TYPE_PIPE: return "is a pipe, not a regular file";
    case FILE_TYPE_CHAR: return "is a device, not a regular file";
    default: return "is not a regular file";
    }
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file.handle, &size)) return unreadable;
    if (static_cast<uint64_t>(size.QuadPart) > limit) return larger_than(limit);
    std::unique_ptr<char[]> piece(new char[piece_size]);
    uint64_t total = 0;
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.handle, piece.get(), static_cast<DWORD>(piece_size), &got, nullptr)) return unreadable;
        if (got == 0) return "";
        total += got;
        // The file grew since its size was taken.
        if (total > limit) return larger_than(limit);
        // The next read overwrites the same buffer, so take must copy what it wants to keep.
        if (!take(piece.get(), got)) return "";
    }
}

#else

struct Descriptor {
    int fd;
    ~Descriptor() { close(fd); }
};

// Why a file of that mode is not read, or empty for a regular file.
const char* not_regular(mode_t mode) {
    if (S_ISREG(mode)) return "";
    if (S_ISDIR(mode)) return "is a folder, not a regular file";
    if (S_ISFIFO(mode)) return "is a named pipe, not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device, not a regular file";
    if (S_ISSOCK(mode)) return "is a socket, not a regular file";
    return "is not a regular file";
}

std::string read_pieces(const std::string& path, uint64_t limit, const std::function<bool(const char*, size_t)>& take) {
    struct stat status;
    if (stat(path.c_str(), &status) != 0) return unreadable;
    const char* why = not_regular(status.st_mode);
    if (*why != '\0') return why;
    // Without blocking, in case the file was replaced by a pipe since: it is looked at again once open.
    int opened = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (opened < 0) return unreadable;
    Descriptor file{opened};
    // Asks about the open descriptor, which stays with one file even if the path has come to name
    // another since the first look.
    if (fstat(file.fd, &status) != 0) return unreadable;
    why = not_regular(status.st_mode);
    if (*why != '\0') return why;
    if (static_cast<uint64_t>(status.st_size) > limit) return larger_than(limit);
    std::unique_ptr<char[]> piece(new char[piece_size]);
    uint64_t total = 0;
    for (;;) {
        ssize_t got = read(file.fd, piece.get(), piece_size);
        // A signal that arrives before a byte was read ends read() with EINTR; the file is
        // unharmed and the same read is made again.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return unreadable;
        if (got == 0) return "";
        // Counted before take sees the piece, so bytes beyond the limit are not handed on; a file
        // of exactly limit bytes passes.
        total += static_cast<uint64_t>(got);
        // The file grew since its size was taken.
        if (total > limit) return larger_than(limit);
        if (!take(piece.get(), static_cast<size_t>(got))) return "";
    }
}

#endif

}  // namespace

std::string read_file(const std::string& path, uint64_t limit, const std::function<bool(const char*, size_t)>& take) {
    return read_pieces(path, limit, take);
}

}  // namespace simcore
