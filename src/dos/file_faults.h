#pragma once
// Where tests make the saving of a file fail or take another way. The one
// write through which a saved file's bytes reach the disk: tests put a
// writer of their own here to make it fail as a full disk does (or to kill
// the program halfway), and see what survives.

#include <cstddef>

namespace zk {

// As write(2): the count written, or -1 with errno set.
using BlockWriter = long (*)(int descriptor, const char* bytes, std::size_t count);

// Installs `writer` (nullptr: the real write again); returns the one before.
BlockWriter set_block_writer(BlockWriter writer);

// Whether a replacement's new file starts without a name (O_TMPFILE). Tests
// turn it off to take the way of file systems that have no such files: a
// hidden named file, which a save broken off leaves behind until the next
// save removes it. Returns the setting before.
bool set_unnamed_temporary_files(bool allowed);

// Called each time a save finds its file locked by another save under way,
// before it tries again; the real one waits a few milliseconds. Tests put
// their own here to see the wait, or to end it (nullptr: the real wait
// again). Returns the one before.
using LockWait = void (*)();
LockWait set_lock_wait(LockWait wait);

// One of the settings above in force for a scope: `set` installs `value`,
// and the one before comes back at the scope's end, however a test ends.
template <typename Setting, Setting (*set)(Setting)>
class ScopedFileFault {
 public:
  explicit ScopedFileFault(Setting value) : previous_(set(value)) {}
  ~ScopedFileFault() { set(previous_); }
  ScopedFileFault(const ScopedFileFault&) = delete;
  ScopedFileFault& operator=(const ScopedFileFault&) = delete;

 private:
  Setting previous_;
};

}  // namespace zk
