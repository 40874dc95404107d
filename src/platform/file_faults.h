#pragma once
// The one write through which a replaced file's bytes reach the disk. Tests
// put a writer of their own here to make it fail as a full disk does, and
// see that the old file survives.

#include <cstddef>

namespace zk {

// As write(2): the count written, or -1 with errno set.
using BlockWriter = long (*)(int descriptor, const char* bytes, std::size_t count);

// Installs `writer` (nullptr: the real write again); returns the one before.
BlockWriter set_block_writer(BlockWriter writer);

}  // namespace zk
