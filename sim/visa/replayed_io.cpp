/*
 * Answers a formatted read, or describes a formatted write, against a recorded call. The read side
 * decodes the format into a list of targets, then passes each one to the match under a name built
 * from its index, with the output call chosen by the target's kind. The write side only adds
 * inputs to the match and touches no targets.
 */
#include "replayed_io.h"

#include <cstdint>
#include <string>
#include <vector>

#include "../../calls/visa_directives.h"
#include "scanning.h"

namespace visasim {
namespace {

// The elements of one target, each with its name in the recording.
template <class T, class Out>
void elements(const calls::Target& target, size_t index, Out out) {
    for (long e = 0; e < target.elements; ++e) {
        // A null target stays null for each element, where adding e to it would make a bogus
        // non-null address.
        T* at = target.at == nullptr ? nullptr : static_cast<T*>(target.at) + e;
        out(calls::target_name(index, e, target.elements), at);
    }
}

}  // namespace

void replay_targets(simcore::replay::Match& match, const char* read_format, va_list* args) {
    using simcore::replay::Match;
    std::vector<calls::Target> targets;
    bool decoded = false;
    if (read_format != nullptr) {
        va_list copy;
        va_copy(copy, *args);
        decoded = calls::read_targets(read_format, copy, targets);
        va_end(copy);
    }
    // A null format ends here too, since decoded stays false.
    if (!decoded) {
        match.refuse("a read whose targets the replay does not decode");
        return;
    }
    auto integer = [&](const std::string& name, auto* at) { match.out_integer(name.c_str(), at); };
    auto real = [&](const std::string& name, auto* at) { match.out_real(name.c_str(), at); };
    for (size_t i = 0; i < targets.size(); ++i) {
        const calls::Target& t = targets[i];
        // Serves the kinds that hold one value; for numeric kinds, elements builds a name per
        // element.
        std::string name = calls::target_name(i, 0, 1);
        switch (t.kind) {
        case calls::Target::i16: elements<ViInt16>(t, i, integer); break;
        case calls::Target::i32: elements<ViInt32>(t, i, integer); break;
        case calls::Target::i64: elements<int64_t>(t, i, integer); break;
        case calls::Target::f32: elements<float>(t, i, real); break;
        case calls::Target::f64: elements<double>(t, i, real); break;
        case calls::Target::f80: elements<long double>(t, i, real); break;
        case calls::Target::character: match.out_bytes_exact(name.c_str(), t.at, 1); break;
        case calls::Target::string:
            match.out_terminated_text(name.c_str(), static_cast<char*>(t.at), text_limit);
            break;
        case calls::Target::counted_bytes:
            // The count says how much the read gave; the bytes fill the room the count had before.
            match.out_counted_bytes(name.c_str(), t.size, t.at, t.capacity > 0 ? static_cast<size_t>(t.capacity) : 0);
            break;
        }
    }
}

void replay_written(simcore::replay::Match& match, const char* format) {
    // Null is tested first, so neither has_directive nor sent_text is handed a null format.
    if (format == nullptr || calls::has_directive(format)) {
        match.word("args", "undecoded");
        return;
    }
    match.text("sent", calls::sent_text(format).c_str());
}

}  // namespace visasim
