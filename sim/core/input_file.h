// How the simulated drivers read a file that the environment names (a bench file, a recording): only a regular
// file, never more than a bound, in pieces. A folder, a named pipe, a device or a socket is refused before it is
// opened (a pipe opened for reading would wait for a writer; a device can give bytes without end), and a file
// larger than the bound before a byte of it is read.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <string>

namespace simcore {

// Reads path in order, piece by piece, into take, which returns false to stop the reading there. Returns empty
// when the file was read (or take stopped it), otherwise what is wrong with it, to follow the file's name:
// "cannot be read", "is a folder, not a regular file", "is larger than 1048576 bytes (1 MiB)", ...
std::string read_file(const std::string& path, uint64_t limit, const std::function<bool(const char*, size_t)>& take);

}  // namespace simcore
