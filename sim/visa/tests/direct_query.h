// What the tests that compare whole replies share: a command sent straight to an instrument, and a
// digest of the reply's bytes.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "visasim.h"

// The reply's bytes, its final newline left out; none for a command without a reply.
inline std::string ask(const std::string& resource, const std::string& command) {
    std::vector<unsigned char> reply(200000);
    std::size_t length = 0;
    EXPECT_GE(visasim_query(resource.c_str(), command.c_str(), reply.data(), reply.size(), &length), 0) << command;
    return std::string(reply.begin(), reply.begin() + static_cast<std::ptrdiff_t>(std::min(length, reply.size())));
}

// FNV-1a over the bytes, 64 bits, in hex.
inline std::string digest(const std::string& bytes) {
    std::uint64_t hash = 0xCBF29CE484222325ull;
    for (unsigned char c : bytes) hash = (hash ^ c) * 0x100000001B3ull;
    char text[32];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}
