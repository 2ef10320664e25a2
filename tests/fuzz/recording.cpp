// The recording reader on arbitrary text: it never crashes, and it gives either a whole recording or one
// refusal that names the file and a line, one line of printable ASCII, never both and never neither. A
// recording it takes reads back the same once written out again, and the player answers each of its calls when
// a call names the recorded inputs and gives a place for each recorded output.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "../../sim/core/message_text.h"
#include "../../sim/core/replay.h"

namespace {

using simcore::replay::Call;
using simcore::replay::Field;
using simcore::replay::Match;
using simcore::replay::Value;

std::string fields_text(const std::vector<Field>& fields) {
    std::string out;
    for (const Field& field : fields) out += " " + field.name + "=" + simcore::replay::written(field.value);
    return out;
}

// The recording as the recorders write it.
std::string written(const simcore::replay::Recording& recording) {
    Value driver;
    driver.kind = Value::Kind::text;
    driver.data = recording.driver;
    std::string out = "instrument-recording 1 driver=" + simcore::replay::written(driver) + "\n";
    for (size_t i = 0; i < recording.calls.size(); ++i) {
        const Call& call = recording.calls[i];
        out += std::to_string(i + 1) + " " + call.function + " status=" + std::to_string(call.status) +
               " ns=" + std::to_string(call.ns) + " in" + fields_text(call.inputs) + " out" + fields_text(call.outputs) +
               "\n";
    }
    return out;
}

bool same(const std::vector<Field>& a, const std::vector<Field>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].name != b[i].name || a[i].value.kind != b[i].value.kind || a[i].value.data != b[i].value.data) {
            return false;
        }
    }
    return true;
}

// Names every recorded input with its own value and gives every output a place of its kind.
void as_recorded(Match& match, const Call& call, std::vector<char>& room) {
    for (const Field& field : call.inputs) {
        const Value& value = field.value;
        long long integer = 0;
        double real = 0;
        switch (value.kind) {
        case Value::Kind::number:
            if (simcore::replay::integer_of(value, integer)) {
                match.integer(field.name.c_str(), integer);
            } else if (simcore::replay::real_of(value, real)) {
                match.real(field.name.c_str(), real);
            } else {
                abort();  // a number that is neither
            }
            break;
        case Value::Kind::text:
            if (value.data.find('\0') != std::string::npos) return;  // not a C text
            match.text(field.name.c_str(), value.data.c_str());
            break;
        case Value::Kind::bytes: return;  // no input is bytes
        case Value::Kind::word:
            if (value.data == "null") {
                match.text(field.name.c_str(), nullptr);
            } else {
                match.word(field.name.c_str(), value.data.c_str());
            }
            break;
        }
    }
    for (const Field& field : call.outputs) {
        const Value& value = field.value;
        room.assign(value.data.size() + 1, 0);
        double real = 0;
        switch (value.kind) {
        case Value::Kind::number: match.out_real(field.name.c_str(), &real); break;
        case Value::Kind::text: match.out_text(field.name.c_str(), room.data(), room.size()); break;
        case Value::Kind::bytes: match.out_bytes(field.name.c_str(), room.data(), value.data.size()); break;
        case Value::Kind::word:
            if (value.data == "null") {
                match.out_none(field.name.c_str());
            } else {
                match.out_real(field.name.c_str(), &real);
            }
            break;
        }
    }
}

bool plain(const Call& call) {
    for (const Field& field : call.inputs) {
        if (field.value.kind == Value::Kind::bytes || field.value.data.find('\0') != std::string::npos) return false;
    }
    for (const Field& field : call.outputs) {
        if (field.value.kind == Value::Kind::text && field.value.data.find('\0') != std::string::npos) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    simcore::replay::Loaded loaded = simcore::replay::parse(text, "fuzz.rec");
    if (loaded.recording.has_value() == !loaded.error.empty()) abort();
    if (!loaded.recording) {
        if (loaded.error.compare(0, 9, "fuzz.rec:") != 0) abort();
        size_t digits = loaded.error.find_first_not_of("0123456789", 9);
        if (digits == 9 || digits == std::string::npos || loaded.error.compare(digits, 2, ": ") != 0) abort();
        // One line of printable ASCII within the bound of a message, whatever the text held.
        if (loaded.error.size() > simcore::message_limit) abort();
        for (char c : loaded.error) {
            if (c < 0x20 || c > 0x7E) abort();
        }
        return 0;
    }
    const simcore::replay::Recording& recording = *loaded.recording;
    int line = 1;
    for (const Call& call : recording.calls) {
        if (call.line <= line || call.line > recording.last_line || call.ns < 0) abort();
        line = call.line;
    }
    // Written out again, it reads back the same, and is written the same.
    std::string again = written(recording);
    simcore::replay::Loaded reread = simcore::replay::parse(again, "fuzz.rec");
    if (!reread.recording || reread.recording->calls.size() != recording.calls.size()) abort();
    for (size_t i = 0; i < recording.calls.size(); ++i) {
        const Call& a = recording.calls[i];
        const Call& b = reread.recording->calls[i];
        if (a.function != b.function || a.status != b.status || a.ns != b.ns || !same(a.inputs, b.inputs) ||
            !same(a.outputs, b.outputs)) {
            abort();
        }
    }
    if (written(*reread.recording) != again || reread.recording->driver != recording.driver) abort();
    // Each call, made as recorded, is answered.
    simcore::replay::Player player(std::move(*loaded.recording), false);
    std::vector<char> room;
    for (const Call& call : reread.recording->calls) {
        bool answerable = plain(call);
        simcore::replay::Outcome outcome =
            player.play(call.function.c_str(), call.function, [&](Match& match) { as_recorded(match, call, room); });
        if (answerable && (!outcome.played || outcome.status != call.status)) abort();
        if (!outcome.played) break;
        if (outcome.failure.size() > 255) abort();
    }
    return 0;
}
