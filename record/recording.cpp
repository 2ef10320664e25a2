#include "recording.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <mutex>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <vector>
#else
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>
#endif

#include "../calls/recording/format.h"

namespace record {
namespace {

// text as a report gives it: printable ASCII as it is, every other byte as \xNN, so that a path from the
// environment or a loader's message cannot print lines of its own; a long one keeps its first bytes.
std::string shown(const char* text) {
    static const char digits[] = "0123456789abcdef";
    constexpr size_t limit = 512;
    std::string out;
    size_t i = 0;
    for (; text[i] != '\0' && i < limit; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    if (text[i] != '\0') out += "...";
    return out;
}

// Every message of a recorder goes to stderr with this prefix, each at most once, on one line.
void report(const char* what, const char* subject, const char* reason) {
    fprintf(stderr, "instrument recorder: %s %s: %s\n", what, shown(subject).c_str(), shown(reason).c_str());
    fflush(stderr);
}

const char* base_name(const char* path) {
    const char* name = path;
    for (const char* p = path; *p != '\0'; ++p) {
        if (*p == '/' || *p == '\\') name = p + 1;
    }
    return name;
}

#if defined(_WIN32)
typedef HMODULE Library;

Library load(const char* path) {
    return LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

void* symbol(Library library, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(library, name));
}

// The recorder's own module: the real driver is never this one.
HMODULE own_module() {
    HMODULE self = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&own_module), &self);
    return self;
}

// Where the real driver is when INSTRUMENT_RECORD_DRIVER does not say: the file of the recorder's own name
// in the system folder, where the vendors install their drivers.
std::string system_driver() {
    char own[MAX_PATH];
    char folder[MAX_PATH];
    DWORD own_size = GetModuleFileNameA(own_module(), own, MAX_PATH);
    UINT folder_size = GetSystemDirectoryA(folder, MAX_PATH);
    if (own_size == 0 || own_size >= MAX_PATH || folder_size == 0 || folder_size >= MAX_PATH) return "";
    return std::string(folder) + "\\" + base_name(own);
}

struct Handle {
    HANDLE handle = nullptr;
    ~Handle() {
        if (handle != nullptr) CloseHandle(handle);
    }
};

int errno_of(DWORD error) {
    switch (error) {
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME: return ENOENT;
    case ERROR_ACCESS_DENIED: return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    default: return EIO;
    }
}

// Created new, with an access list of one entry, the user running the recorded program (to read, write and
// delete it), and none inherited from the folder: nobody else can open it. The CRT's permission argument
// would only set the read-only attribute. Others may read it while it is written (the handle shares
// reading); each record goes to the system in one write, as on Linux, with no buffer of the CRT between.
int create_new(const char* path) {
    Handle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token.handle)) {
        errno = EACCES;
        return -1;
    }
    DWORD size = 0;
    GetTokenInformation(token.handle, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> user(size == 0 ? 1 : size);
    if (size == 0 || !GetTokenInformation(token.handle, TokenUser, user.data(), size, &size)) {
        errno = EACCES;
        return -1;
    }
    PSID sid = reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
    std::vector<unsigned char> acl_memory(sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(sid));
    PACL acl = reinterpret_cast<PACL>(acl_memory.data());
    SECURITY_DESCRIPTOR descriptor;
    if (!InitializeAcl(acl, static_cast<DWORD>(acl_memory.size()), ACL_REVISION) ||
        !AddAccessAllowedAce(acl, ACL_REVISION, FILE_GENERIC_READ | FILE_GENERIC_WRITE | DELETE, sid) ||
        !InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE) ||
        !SetSecurityDescriptorControl(&descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED)) {
        errno = EACCES;
        return -1;
    }
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, &descriptor, FALSE};
    HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, &attributes, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        errno = errno_of(GetLastError());
        return -1;
    }
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_WRONLY | _O_APPEND | _O_BINARY);
    if (fd < 0) {
        CloseHandle(file);
        errno = EIO;
    }
    return fd;
}

long write_some(int fd, const char* data, size_t size) {
    return _write(fd, data, static_cast<unsigned>(size));
}

void cut(int fd, unsigned long long size) {
    (void)_chsize_s(fd, static_cast<__int64>(size));
}

// Windows raises no signal for a full file.
struct FileSizeSignalHeld {
    FileSizeSignalHeld() {}
};
#else
typedef void* Library;

// Loaded on its own symbols first: the real driver's calls to its own functions bind inside it, never to
// the recorder's functions of the same names. The sanitizers' runtimes refuse that flag; under them a
// recorder counts on its nesting guard instead.
Library load(const char* path) {
#if defined(RECORD_NO_DEEPBIND)
    return dlopen(path, RTLD_NOW | RTLD_LOCAL);
#else
    return dlopen(path, RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND);
#endif
}

void* symbol(Library library, const char* name) {
    return dlsym(library, name);
}

int create_new(const char* path) {
    return open(path, O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0600);
}

long write_some(int fd, const char* data, size_t size) {
    return static_cast<long>(write(fd, data, size));
}

void cut(int fd, unsigned long long size) {
    if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
        // The file keeps the part of the record that was written; the records before it are whole.
    }
}

// While a record is written, the signal of a write beyond the file size limit (SIGXFSZ) is held off the
// writing thread: it ends a host that neither blocks nor ignores it (a JVM ignores it, other programs need
// not). The write fails with EFBIG instead, and the signal that it raised is taken before the thread's own
// mask comes back; the host's handling of the signal is never changed.
class FileSizeSignalHeld {
public:
    FileSizeSignalHeld() {
        sigemptyset(&signal_);
        sigaddset(&signal_, SIGXFSZ);
        held_ = pthread_sigmask(SIG_BLOCK, &signal_, &before_) == 0;
        pending_before_ = held_ && pending();
    }
    ~FileSizeSignalHeld() {
        if (!held_) return;
        int error = errno;
        // One that was pending before the write is not the recorder's to take.
        if (!pending_before_ && pending()) {
            const timespec now = {0, 0};
            while (sigtimedwait(&signal_, nullptr, &now) < 0 && errno == EINTR) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &before_, nullptr);
        errno = error;
    }
    FileSizeSignalHeld(const FileSizeSignalHeld&) = delete;
    FileSizeSignalHeld& operator=(const FileSizeSignalHeld&) = delete;

private:
    bool pending() const {
        sigset_t pending;
        return sigpending(&pending) == 0 && sigismember(&pending, SIGXFSZ) == 1;
    }
    sigset_t signal_;
    sigset_t before_;
    bool held_ = false;
    bool pending_before_ = false;
};
#endif

// The real driver, loaded at the first call, and the file it was loaded from.
struct Driver {
    Library library = nullptr;
    std::string path;
};

#if defined(_WIN32)
Driver load_driver() {
    Driver driver;
    const char* named = getenv("INSTRUMENT_RECORD_DRIVER");
    driver.path = named != nullptr && *named != '\0' ? named : system_driver();
    if (driver.path.empty()) {
        report("no real driver:", "the system folder", "not found");
        return driver;
    }
    driver.library = load(driver.path.c_str());
    if (driver.library == nullptr) {
        std::string reason = "LoadLibrary failed with error " + std::to_string(GetLastError());
        report("cannot load the real driver", driver.path.c_str(), reason.c_str());
    } else if (driver.library == own_module()) {
        // A name that the loader finds already loaded (the recorder's), or the recorder's own file.
        FreeLibrary(driver.library);
        driver.library = nullptr;
        report("will not load itself as the real driver", driver.path.c_str(),
               "set INSTRUMENT_RECORD_DRIVER to the installed driver's full path");
    }
    return driver;
}
#else
// The recorder's own library as the loader holds it. The loader gives back this very handle for every name
// that it resolves to the recorder: its plain name (found already loaded), its own path, a symbolic or hard
// link to its file, a path through "..".
void* own_library() {
    static const char marker = 0;
    Dl_info info;
    if (dladdr(&marker, &info) == 0 || info.dli_fname == nullptr) return nullptr;
    void* self = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
    // Only compared with: the recorder stays loaded while its code runs.
    if (self != nullptr) dlclose(self);
    return self;
}

Driver load_driver() {
    Driver driver;
    const char* named = getenv("INSTRUMENT_RECORD_DRIVER");
    if (named == nullptr || *named == '\0') {
        report("no real driver:", "INSTRUMENT_RECORD_DRIVER", "not set");
        return driver;
    }
    driver.path = named;
    driver.library = load(named);
    if (driver.library == nullptr) {
        report("cannot load the real driver", named, dlerror());
    } else if (driver.library == own_library()) {
        // Its functions would be the recorder's own, each forwarding to itself until the stack runs out.
        dlclose(driver.library);
        driver.library = nullptr;
        report("will not load itself as the real driver", named,
               "set INSTRUMENT_RECORD_DRIVER to the installed driver's full path");
    }
    return driver;
}
#endif

const Driver& loaded_driver() {
    static const Driver driver = load_driver();
    return driver;
}

// The recording file, opened at the first call; -1 once recording has stopped.
class File {
public:
    // Whether calls are being recorded; the file is created at the first call that asks.
    bool recording() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!opened_) open_file();
        return fd_ >= 0;
    }

    // Writes one call's record whole, numbered, in one write where the system allows it.
    void append(const char* function, int32_t status, long long ns, const std::string& fields) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (fd_ < 0) return;
        std::string record = calls::recording::call_line(calls_ + 1, function, status, ns, fields);
        ++calls_;
        if (!write_all(record)) stop(strerror(errno));
    }

    // Recording stops for a reason other than the file's.
    void give_up(const char* reason) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (fd_ >= 0) stop(reason);
    }

private:
    void open_file() {
        opened_ = true;
        path_ = getenv("INSTRUMENT_RECORD");
        if (path_ == nullptr || *path_ == '\0') {
            report("nothing is recorded:", "INSTRUMENT_RECORD", "not set");
            return;
        }
        fd_ = create_new(path_);
        if (fd_ < 0) {
            report("cannot create the recording", path_, strerror(errno));
            return;
        }
        if (!write_all(calls::recording::header(base_name(loaded_driver().path.c_str())))) stop(strerror(errno));
    }

    // One write per record where the system allows it; a short write goes on where it stopped, and a record
    // that cannot be written whole is cut off again, so that the file holds whole records only.
    bool write_all(const std::string& text) {
        FileSizeSignalHeld held;
        size_t done = 0;
        while (done < text.size()) {
            long written = write_some(fd_, text.data() + done, text.size() - done);
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) {
                int error = written == 0 ? EIO : errno;
                if (done > 0) cut(fd_, size_);
                errno = error;
                return false;
            }
            done += static_cast<size_t>(written);
        }
        size_ += text.size();
        return true;
    }

    void stop(const char* reason) {
        report("recording stops, cannot write", path_, reason);
#if defined(_WIN32)
        _close(fd_);
#else
        close(fd_);
#endif
        fd_ = -1;
    }

    std::mutex mutex_;
    bool opened_ = false;
    const char* path_ = nullptr;
    int fd_ = -1;
    unsigned long long calls_ = 0;
    unsigned long long size_ = 0;  // bytes of whole records in the file
};

File& recording_file() {
    static File file;
    return file;
}

}  // namespace

void* real_driver() {
    return reinterpret_cast<void*>(loaded_driver().library);
}

void* real_function(const char* name) {
    Library library = loaded_driver().library;
    return library == nullptr ? nullptr : symbol(library, name);
}

Line::Line(const char* function) : function_(function), recording_(recording_file().recording()) {
    add([](Fields& fields) { fields.inputs(); });
}

// Adds a field while recording; on a failed allocation the record is dropped and recording stops.
template <class Add>
Line& Line::add(Add field) noexcept {
    if (!recording_) return *this;
    try {
        field(fields_);
    } catch (...) {
        lost();
    }
    return *this;
}

void Line::lost() noexcept {
    recording_ = false;
    fields_ = calls::recording::Fields();
    recording_file().give_up("out of memory for a record");
}

Line& Line::integer(const char* name, long long value) {
    return add([&](Fields& fields) { fields.integer(name, value); });
}

Line& Line::real(const char* name, double value) {
    return add([&](Fields& fields) { fields.real(name, value); });
}

Line& Line::text(const char* name, const char* value) {
    return add([&](Fields& fields) { fields.text(name, value); });
}

Line& Line::text(const char* name, const char* value, size_t size) {
    return add([&](Fields& fields) { fields.text(name, value, size); });
}

Line& Line::bytes(const char* name, const void* data, size_t size) {
    return add([&](Fields& fields) { fields.bytes(name, data, size); });
}

Line& Line::pieces(const char* name, const void* data, size_t size, const calls::Pieces& filled) {
    return add([&](Fields& fields) { fields.pieces(name, data, size, filled); });
}

Line& Line::word(const char* name, const char* value) {
    return add([&](Fields& fields) { fields.word(name, value); });
}

Line& Line::outputs() {
    return add([](Fields& fields) { fields.outputs(); });
}

void Line::finish(int32_t status, std::chrono::steady_clock::duration taken) noexcept {
    if (!recording_) return;
    try {
        long long ns = std::chrono::duration_cast<std::chrono::nanoseconds>(taken).count();
        recording_file().append(function_, status, ns, fields_.text());
    } catch (...) {
        lost();
    }
}

void Line::finish(const Forwarded& call) noexcept {
    finish(call.status, call.taken);
}

}  // namespace record
