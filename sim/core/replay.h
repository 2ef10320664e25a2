// A recording of a driver's calls (written by the recording drivers of record/ in the format of
// calls/recording/format.h, docs/replay.md) read back and played to the caller of a simulated driver in place
// of its bench: INSTRUMENT_REPLAY names the file.
// The reader takes the whole file or refuses it with one message that names the file and the line; it
// throws nothing of its own. The player answers each call with the next record when the call matches it.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <chrono>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../../drivers/vitypes.h"
#include "../../calls/recording/format.h"
#include "../../calls/recording/pieces.h"

namespace simcore {
namespace replay {

// The version of the format that this reader takes, as the recorders write it in the first line.
using calls::recording::format_version;

// The largest recording that load_file reads: hours of a bench session, raw samples included.
constexpr uint64_t max_recording_bytes = uint64_t{1} << 30;
// The longest line: a read's record holds its raw samples as hex, two digits a byte, and a DC440's whole
// memory (32 Mi samples of 2 bytes) read at once is 128 MiB of them.
constexpr size_t max_line_bytes = size_t{256} << 20;
// The longest token but hex: bytes (a name, a number, a word, a quoted text): the texts that the drivers give
// are a few hundred bytes, four times as many once quoted.
constexpr size_t max_token_bytes = size_t{1} << 20;

// One value as the recording writes it.
struct Value {
    enum class Kind { number, text, bytes, word };
    Kind kind = Kind::word;
    // A number or a word as written; the bytes that a quoted text or a hex: value stands for.
    std::string data;
};

struct Field {
    std::string name;
    Value value;
};

// One recorded call.
struct Call {
    int line = 0;  // in the file, from 1 (the header)
    std::string function;
    ViStatus status = 0;
    int64_t ns = 0;
    std::vector<Field> inputs;
    std::vector<Field> outputs;
    std::string inputs_text;  // the inputs as written, for messages

    const Value* input(const char* name) const;
    const Value* output(const char* name) const;
};

struct Recording {
    std::string file;    // as the messages name it
    std::string driver;  // the file name of the driver that was recorded
    std::vector<Call> calls;
    int last_line = 1;
};

struct Loaded {
    std::optional<Recording> recording;  // set when the text is a whole, valid recording
    // Otherwise: "<file>:<line>: <what is wrong>", one line of printable ASCII (message_text.h).
    std::string error;
    bool timed = false;                  // from_environment: INSTRUMENT_REPLAY_TIMING=recorded
};

// name: what the messages call the file. functions: those a recorded call may name (empty: any). Each line and
// each token is bounded; the text, of any size, is read in one pass.
Loaded parse(const std::string& text, const std::string& name, const std::vector<const char*>& functions = {});
// Only a regular file of at most max_recording_bytes, refused by its size before it is read, and read a piece
// at a time, never whole (input_file.h).
Loaded load_file(const std::string& path, const std::vector<const char*>& functions = {});
// What INSTRUMENT_REPLAY names, with INSTRUMENT_REPLAY_TIMING (unset, empty or "full": at full speed;
// "recorded": each call takes the time recorded for it); no recording and no error when it is unset or empty.
Loaded from_environment(const std::vector<const char*>& functions);

// A number value as an integer or a real: false when it is not one (or does not fit).
bool integer_of(const Value& value, long long& out);
bool real_of(const Value& value, double& out);
// A value as the recording writes it, for messages.
std::string written(const Value& value);

// One call held against its record: the driver names its inputs, which are compared with the recorded
// ones, and its outputs, which the record fills. A driver runs it twice per call: first to check (nothing is
// written), then, when everything matched, to apply. Inputs come first. For each output the recording says
// whether the caller gave a place for it (null, or a value); the call must do the same. A recorded output
// that the recorder could not read ("unread") leaves its place as it is. Every recorded field must be one
// that the call names.
class Match {
public:
    Match(const Call& call, bool apply)
        : call_(call), apply_(apply), named_(call.inputs.size() + call.outputs.size(), false) {}

    Match& integer(const char* name, long long value);
    Match& real(const char* name, double value);
    Match& text(const char* name, const char* value);  // null as the word null
    Match& word(const char* name, const char* value);  // an input recorded as a bare word (request=null)

    template <class T>
    Match& out_integer(const char* name, T* target) {
        const Value* value = place(name, target);
        if (value == nullptr) return *this;
        long long number = 0;
        bool fits = integer_of(*value, number);
        if (fits && number < 0) fits = std::numeric_limits<T>::is_signed && number >= static_cast<long long>(std::numeric_limits<T>::min());
        if (fits && number > 0) fits = static_cast<unsigned long long>(number) <= static_cast<unsigned long long>(std::numeric_limits<T>::max());
        if (!fits) return unfit(name, *value);
        if (apply_) {
            T result = static_cast<T>(number);
            memcpy(target, &result, sizeof result);
        }
        return *this;
    }
    template <class T>
    Match& out_real(const char* name, T* target) {
        const Value* value = place(name, target);
        if (value == nullptr) return *this;
        double number = 0;
        if (!real_of(*value, number)) return unfit(name, *value);
        if (apply_) {
            T result = static_cast<T>(number);
            memcpy(target, &result, sizeof result);
        }
        return *this;
    }
    // A text into a buffer of capacity bytes: terminated when it is shorter, as the driver left it.
    Match& out_text(const char* name, char* target, size_t capacity);
    // A text into a buffer of capacity bytes that always ends in a terminator: shorter than capacity.
    Match& out_terminated_text(const char* name, char* target, size_t capacity);
    // Bytes into a buffer of capacity bytes, which must hold them all.
    Match& out_bytes(const char* name, void* target, size_t capacity);
    // The same, the bytes written only where the pieces lie (as far as the recorded bytes reach): the rest
    // of the buffer, which the driver did not fill, stays as the caller had it. All of them without pieces.
    Match& out_bytes_in(const char* name, void* target, size_t capacity, const calls::Pieces* filled);
    // Bytes into a buffer whose size the call fixes: the recording holds exactly size bytes for it.
    Match& out_bytes_exact(const char* name, void* target, size_t size);
    // A counted block: the count that the read gave (name.count) and its bytes (name) into a buffer of capacity
    // bytes. With a count of 0 or more the recording holds the bytes that the buffer took, all of them: as many
    // as the count, or capacity when the count is more. A read that succeeded has them.
    Match& out_counted_bytes(const char* name, ViInt32* count, void* target, size_t capacity);
    // An output that the caller gave no place for (a null record pointer), recorded as null.
    Match& out_none(const char* name);
    // A call that the record cannot answer, for why.
    Match& refuse(const std::string& why);
    // Once the call has named its fields: a failure for the first recorded field that it did not name.
    Match& all_named();

    bool failed() const { return !failure_.empty(); }
    const std::string& failure() const { return failure_; }

private:
    // The recorded field of that name, marked as named; null when there is none.
    const Value* named(const char* name, bool output);
    const Value* recorded_input(const char* name);
    // The recorded output when the caller's place matches it and it has a value to give; null otherwise.
    const Value* place(const char* name, const void* target);
    Match& differs(const char* name, const std::string& given, const Value& recorded);
    Match& unfit(const char* name, const Value& recorded);
    // Bytes into a buffer of capacity bytes: at most that many, or exactly; where the pieces lie, when given.
    Match& bytes_into(const char* name, void* target, size_t capacity, bool exact,
                      const calls::Pieces* filled = nullptr);

    const Call& call_;
    const bool apply_;
    std::vector<bool> named_;  // the recorded inputs, then the outputs
    std::string failure_;
};

// What a played call gives: its recorded status, or the failure that stops the replay.
struct Outcome {
    bool played = false;
    ViStatus status = 0;
    std::string failure;  // "<file>:<line>: replay diverged at call <n>: ...", at most 255 characters
};

// The recorded calls in order, each given once.
class Player {
public:
    Player(Recording recording, bool timed) : recording_(std::move(recording)), timed_(timed) {}

    // Answers a call of function (described, as the call log writes it, by call) with the next record: fields(Match&)
    // names the call's inputs and outputs.
    template <class Fields>
    Outcome play(const char* function, const std::string& call, Fields&& fields) {
        auto started = std::chrono::steady_clock::now();
        Outcome outcome;
        const Call* expected = next(function, call, outcome.failure);
        if (expected == nullptr) return outcome;
        Match check(*expected, false);
        fields(check);
        check.all_named();
        if (check.failed()) {
            outcome.failure = diverged(*expected, check.failure());
            return outcome;
        }
        Match apply(*expected, true);
        fields(apply);
        finish(*expected, started);
        outcome.played = true;
        outcome.status = expected->status;
        return outcome;
    }

    size_t played() const { return next_; }
    const Recording& recording() const { return recording_; }
    // Once a call has not matched: why, and the replay is over. Empty while it goes on.
    void stop(const std::string& failure) { failure_ = failure; }
    const std::string& stopped() const { return failure_; }

private:
    const Call* next(const char* function, const std::string& call, std::string& failure) const;
    std::string diverged(const Call& expected, const std::string& detail) const;
    void finish(const Call& call, std::chrono::steady_clock::time_point started);

    Recording recording_;
    bool timed_;
    size_t next_ = 0;
    std::string failure_;
};

// What a driver's reset does with the replay: it starts the one that INSTRUMENT_REPLAY names (none when it is
// unset or empty), read anew, or keeps the one under way when it names the same file, where it is: the
// resets of a recorded session are not in its recording, so the replay goes on across them, and one that
// has stopped stays stopped. Returns why the driver must refuse every call (a recording refused, or the
// replay stopped), or empty.
std::string start(std::unique_ptr<Player>& replay, const std::vector<const char*>& functions);

}  // namespace replay
}  // namespace simcore
