#pragma once
// Whole reads and writes through a descriptor, as every file and the
// terminal are written: a call a signal interrupts is made again, and a
// short write goes on with the rest.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zk {

// As write(2); tests put a writer of their own in its place.
using Writer = long (*)(int descriptor, const char* bytes, std::size_t count);

// Writes all of `bytes`; false, with errno saying why (ENOSPC for a write
// that wrote nothing), when the descriptor takes no more.
bool write_all(int descriptor, std::string_view bytes, Writer writer = nullptr);

// Everything up to the end of file; nullopt, with errno, on an error.
std::optional<std::string> read_all(int descriptor);

// The rest of `from` written to `to`; false on an error of either.
bool copy_all(int from, int to);

}  // namespace zk
