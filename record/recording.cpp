#include "recording.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <mutex>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>
#endif

#include "quoting.h"

namespace record {
namespace {

// Every message of a recorder goes to stderr with this prefix, each at most once.
void report(const char* what, const char* subject, const char* reason) {
    fprintf(stderr, "instrument recorder: %s %s: %s\n", what, subject, reason);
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

int create_new(const char* path) {
    return _open(path, _O_WRONLY | _O_CREAT | _O_EXCL | _O_APPEND | _O_BINARY, _S_IREAD | _S_IWRITE);
}

long write_some(int fd, const char* data, size_t size) {
    return _write(fd, data, static_cast<unsigned>(size));
}

void cut(int fd, unsigned long long size) {
    (void)_chsize_s(fd, static_cast<__int64>(size));
}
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
#endif

Library loaded_driver() {
    static Library library = []() -> Library {
        const char* path = getenv("INSTRUMENT_RECORD_DRIVER");
        if (path == nullptr || *path == '\0') {
            report("no real driver:", "INSTRUMENT_RECORD_DRIVER", "not set");
            return nullptr;
        }
        Library loaded = load(path);
        if (loaded == nullptr) {
#if defined(_WIN32)
            report("cannot load the real driver", path, "LoadLibrary failed");
#else
            report("cannot load the real driver", path, dlerror());
#endif
        }
        return loaded;
    }();
    return library;
}

// The recording file, opened at the first call; -1 once recording has stopped.
class File {
public:
    void append(std::string& line) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!opened_) open_file();
        if (fd_ < 0) return;
        ++calls_;
        std::string numbered = std::to_string(calls_);
        numbered += ' ';
        line.insert(0, numbered);
        if (!write_all(line)) stop(strerror(errno));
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
        std::string header = "instrument-recording " + std::to_string(format_version) + " driver=";
        const char* driver = getenv("INSTRUMENT_RECORD_DRIVER");
        quote(header, driver == nullptr ? "" : base_name(driver), static_cast<size_t>(-1));
        header += '\n';
        if (!write_all(header)) stop(strerror(errno));
    }

    // One write per record where the system allows it; a short write goes on where it stopped, and a record
    // that cannot be written whole is cut off again, so that the file holds whole records only.
    bool write_all(const std::string& text) {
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
    return reinterpret_cast<void*>(loaded_driver());
}

void* real_function(const char* name) {
    Library library = loaded_driver();
    return library == nullptr ? nullptr : symbol(library, name);
}

void quote(std::string& out, const char* value, size_t size) {
    size_t length = 0;
    while (length < size && value[length] != '\0') ++length;
    append_quoted(out, value, length);
}

Line::Line(const char* function) : function_(function) {
    fields_ = " in";
}

void Line::name(const char* name) {
    fields_ += ' ';
    fields_ += name;
    fields_ += '=';
}

Line& Line::integer(const char* name, long long value) {
    this->name(name);
    fields_ += std::to_string(value);
    return *this;
}

Line& Line::real(const char* name, double value) {
    this->name(name);
    char text[40];
    snprintf(text, sizeof text, "%.17g", value);
    fields_ += text;
    return *this;
}

Line& Line::text(const char* name, const char* value) {
    return text(name, value, static_cast<size_t>(-1));
}

Line& Line::text(const char* name, const char* value, size_t size) {
    this->name(name);
    if (value == nullptr) {
        fields_ += "null";
    } else {
        quote(fields_, value, size);
    }
    return *this;
}

Line& Line::bytes(const char* name, const void* data, size_t size) {
    static const char digits[] = "0123456789abcdef";
    this->name(name);
    if (data == nullptr) {
        fields_ += "null";
        return *this;
    }
    fields_ += "hex:";
    const unsigned char* p = static_cast<const unsigned char*>(data);
    size_t at = fields_.size();
    fields_.resize(at + 2 * size);
    char* out = &fields_[at];
    for (size_t i = 0; i < size; ++i) {
        *out++ = digits[p[i] >> 4];
        *out++ = digits[p[i] & 15];
    }
    return *this;
}

Line& Line::word(const char* name, const char* value) {
    this->name(name);
    fields_ += value;
    return *this;
}

Line& Line::outputs() {
    fields_ += " out";
    return *this;
}

void Line::finish(int32_t status, std::chrono::steady_clock::duration taken) {
    long long ns = std::chrono::duration_cast<std::chrono::nanoseconds>(taken).count();
    std::string line = function_;
    line += " status=" + std::to_string(status) + " ns=" + std::to_string(ns);
    line += fields_;
    line += '\n';
    recording_file().append(line);
}

}  // namespace record
