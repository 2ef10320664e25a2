// A session recorded as on the bench: in a child process of its own (a recorder reads its environment once
// per process), the recording driver of record/ in front of the simulated driver, which the child steers
// first (faults, texts) through its control interface. What the session gave the child comes back as a
// transcript, for the replay of the same session to be compared with.
#pragma once

#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace replaytest {

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void write_file(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A symbol of a loaded library, as the type of the function it names.
template <class Function>
Function symbol(void* library, const char* name) {
    void* found = dlsym(library, name);
    EXPECT_NE(found, nullptr) << name;
    return reinterpret_cast<Function>(found);
}

// Appends what a call gave: a transcript is one line per call, its status and outputs.
class Transcript {
public:
    Transcript& call(const char* function, int status) {
        text_ += function;
        text_ += " status=" + std::to_string(status);
        return *this;
    }
    Transcript& number(const char* name, long long value) {
        text_ += std::string(" ") + name + "=" + std::to_string(value);
        return *this;
    }
    Transcript& real(const char* name, double value) {
        char digits[40];
        snprintf(digits, sizeof digits, "%.17g", value);
        text_ += std::string(" ") + name + "=" + digits;
        return *this;
    }
    // Bytes in hexadecimal, whole: a text buffer with what lies beyond its terminator, a sample buffer.
    Transcript& bytes(const char* name, const void* data, size_t size) {
        static const char digits[] = "0123456789abcdef";
        text_ += std::string(" ") + name + "=";
        const unsigned char* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i) {
            text_ += digits[p[i] >> 4];
            text_ += digits[p[i] & 15];
        }
        return *this;
    }
    Transcript& text(const char* name, const char* value, size_t size) {
        text_ += std::string(" ") + name + "=\"" + std::string(value, strnlen(value, size)) + "\"";
        return *this;
    }
    void end() { text_ += '\n'; }
    const std::string& str() const { return text_; }

private:
    std::string text_;
};

// A caller's buffer before a call: a pattern, again and again, that no driver writes. None of it may reach
// a recording.
constexpr char secret_pattern[] = "SECRET-PATTERN";
constexpr size_t secret_length = sizeof secret_pattern - 1;

inline void plant_secret(void* buffer, size_t size) {
    unsigned char* bytes = static_cast<unsigned char*>(buffer);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(secret_pattern[i % secret_length]);
}

// The first piece of six planted bytes or more in a recording's text, as the recording would write it (in
// hexadecimal, or within a quoted text); empty when there is none.
inline std::string secret_in(const std::string& recording) {
    static const char digits[] = "0123456789abcdef";
    for (size_t from = 0; from < secret_length; ++from) {
        std::string piece;
        for (size_t i = 0; i < 6; ++i) piece += secret_pattern[(from + i) % secret_length];
        std::string hex;
        for (unsigned char c : piece) {
            hex += digits[c >> 4];
            hex += digits[c & 15];
        }
        if (recording.find(piece) != std::string::npos) return piece;
        if (recording.find(hex) != std::string::npos) return "hex:" + hex;
    }
    return "";
}

// A folder of its own for each test, removed with what it holds.
class RecordedSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/replay_test.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        recording = folder + "/session.rec";
    }
    void TearDown() override {
        unsetenv("INSTRUMENT_REPLAY");
        unsetenv("INSTRUMENT_REPLAY_TIMING");
        for (const std::string& file : files) unlink(file.c_str());
        unlink(recording.c_str());
        unlink((folder + "/transcript").c_str());
        unlink((folder + "/stderr").c_str());
        rmdir(folder.c_str());
    }

    // A file of the test's folder with text in it.
    std::string fixture(const std::string& name, const std::string& text) {
        std::string path = folder + "/" + name;
        write_file(path, text);
        files.push_back(path);
        return path;
    }

    // Runs session(recorder, driver) in a child, the recorder (at recorder_path) recording to the test's
    // recording and forwarding to the simulated driver at driver_path; the transcript that session
    // returns, or empty when the child did not finish.
    std::string record(const char* recorder_path, const char* driver_path,
                       const std::function<std::string(void* recorder, void* driver)>& session) {
        std::string transcript_path = folder + "/transcript";
        pid_t child = fork();
        if (child == 0) {
            int err = open((folder + "/stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(err, 2);
            setenv("INSTRUMENT_RECORD_DRIVER", driver_path, 1);
            setenv("INSTRUMENT_RECORD", recording.c_str(), 1);
            unsetenv("INSTRUMENT_REPLAY");
            // The driver first, for the child to steer it; the recorder then loads that very library.
            void* driver = dlopen(driver_path, RTLD_NOW | RTLD_LOCAL);
            void* recorder = dlopen(recorder_path, RTLD_NOW | RTLD_LOCAL);
            if (driver == nullptr || recorder == nullptr) _exit(3);
            write_file(transcript_path, session(recorder, driver));
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        errors = read_file(folder + "/stderr");
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << errors;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? read_file(transcript_path) : "";
    }

    // The simulated driver in this process, linked in, from now on answers from path.
    static void replay_from(const std::string& path, const char* timing = nullptr) {
        setenv("INSTRUMENT_REPLAY", path.c_str(), 1);
        if (timing != nullptr) setenv("INSTRUMENT_REPLAY_TIMING", timing, 1);
    }

    std::string folder;
    std::string recording;
    std::string errors;
    std::vector<std::string> files;
};

// The recording's text with line number (from 1) replaced by line.
inline std::string with_line(const std::string& text, size_t number, const std::string& line) {
    std::vector<std::string> lines = lines_of(text);
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) out += (i + 1 == number ? line : lines[i]) + "\n";
    return out;
}

}  // namespace replaytest
