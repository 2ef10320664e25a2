// Each recording driver named as its own real driver, in every way a name can lead the loader to the
// recorder's own file: it refuses to forward to itself, says so once, and every call returns its no-driver
// status; the host goes on. Each case runs in a child of its own, since a recorder reads its environment
// once per process.
#include <dlfcn.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "../../drivers/aqdrv4.h"
#include "../../drivers/visa.h"

namespace {

const ViStatus no_driver = static_cast<ViStatus>(0xBFFF0000u);

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string folder_of(const std::string& path) { return path.substr(0, path.rfind('/')); }
std::string name_of(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// One recorder and a call of it that has an output: the call's status three times over, with its output
// untouched each time; 0 when every call failed as the recorder fails without a driver.
struct Recorder {
    const char* label;
    std::string path;
    std::function<int(void* recorder)> calls;
};

int aqdrv4_calls(void* recorder) {
    auto count_instruments = reinterpret_cast<decltype(&AcqrsD1_getNbrPhysicalInstruments)>(
        dlsym(recorder, "AcqrsD1_getNbrPhysicalInstruments"));
    auto close_all = reinterpret_cast<decltype(&AcqrsD1_closeAll)>(dlsym(recorder, "AcqrsD1_closeAll"));
    if (count_instruments == nullptr || close_all == nullptr) return 10;
    for (int i = 0; i < 3; ++i) {
        ViInt32 count = -7;
        if (count_instruments(&count) != no_driver || count != -7) return 11;
    }
    return close_all() == no_driver ? 0 : 12;
}

int visa_calls(void* recorder) {
    auto open_rm = reinterpret_cast<decltype(&viOpenDefaultRM)>(dlsym(recorder, "viOpenDefaultRM"));
    auto scan = reinterpret_cast<decltype(&viScanf)>(dlsym(recorder, "viScanf"));
    if (open_rm == nullptr || scan == nullptr) return 10;
    for (int i = 0; i < 3; ++i) {
        ViSession rm = 77;
        if (open_rm(&rm) != no_driver || rm != 77) return 11;
    }
    ViInt32 number = -7;
    return scan(1, "%ld", &number) == no_driver && number == -7 ? 0 : 12;
}

class SelfLoadTest : public ::testing::Test {
protected:
    // The links in a folder beside the build's own files, on the recorders' file system (a hard link cannot
    // cross to another).
    void SetUp() override {
        std::string pattern = std::string(TEST_FOLDER) + "/self_load.XXXXXX";
        ASSERT_NE(mkdtemp(&pattern[0]), nullptr) << pattern;
        folder = pattern;
        recording = folder + "/session.rec";
    }
    void TearDown() override {
        for (const std::string& file : made) unlink(file.c_str());
        unlink(recording.c_str());
        unlink((folder + "/stderr").c_str());
        rmdir(folder.c_str());
    }

    std::string symbolic_link(const std::string& target) {
        std::string link = folder + "/symbolic-" + name_of(target);
        EXPECT_EQ(symlink(target.c_str(), link.c_str()), 0) << strerror(errno);
        made.push_back(link);
        return link;
    }

    std::string hard_link(const std::string& target) {
        std::string path = folder + "/hard-" + name_of(target);
        EXPECT_EQ(link(target.c_str(), path.c_str()), 0) << strerror(errno);
        made.push_back(path);
        return path;
    }

    // The recorder loaded by its full path in a child, INSTRUMENT_RECORD_DRIVER set to driver; the child's
    // exit code (128 + the signal when one ended it), its stderr in errors.
    int run(const Recorder& recorder, const std::string& driver) {
        pid_t child = fork();
        if (child == 0) {
            int err = open((folder + "/stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(err, 2);
            setenv("INSTRUMENT_RECORD_DRIVER", driver.c_str(), 1);
            setenv("INSTRUMENT_RECORD", recording.c_str(), 1);
            void* library = dlopen(recorder.path.c_str(), RTLD_NOW | RTLD_LOCAL);
            _exit(library == nullptr ? 9 : recorder.calls(library));
        }
        int status = 0;
        waitpid(child, &status, 0);
        errors = read_file(folder + "/stderr");
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    std::string folder;
    std::string recording;
    std::string errors;
    std::vector<std::string> made;
};

TEST_F(SelfLoadTest, ARecorderNamedAsItsOwnRealDriverRefusesItSaysSoOnceAndFailsEveryCall) {
    const Recorder recorders[] = {
        {"AqDrv4", RECORDING_AQDRV4, aqdrv4_calls},
        {"VISA", RECORDING_VISA, visa_calls},
    };
    for (const Recorder& recorder : recorders) {
        const std::string own = recorder.path;
        const std::string own_folder = folder_of(own);
        struct Way {
            const char* name;
            std::string driver;
        } ways[] = {
            {"its plain name", name_of(own)},
            {"its own path", own},
            {"a symbolic link to it", symbolic_link(own)},
            {"a path through ..", own_folder + "/../" + name_of(own_folder) + "/" + name_of(own)},
            {"a hard link to it", hard_link(own)},
        };
        for (const Way& way : ways) {
            SCOPED_TRACE(std::string(recorder.label) + ", " + way.name + ": " + way.driver);
            EXPECT_EQ(run(recorder, way.driver), 0) << errors;
            EXPECT_EQ(errors, "instrument recorder: will not load itself as the real driver " + way.driver +
                                  ": set INSTRUMENT_RECORD_DRIVER to the installed driver's full path\n");
            EXPECT_NE(access(recording.c_str(), F_OK), 0) << "a recording was made";
        }
    }
}

}  // namespace
