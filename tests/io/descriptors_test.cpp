/*
 * Checks that write_all, read_all and copy_all carry bytes through whole, and that a failed write
 * leaves its reason in errno. Some write tests pass their own function to do the writing; the read
 * and copy tests fill real pipes and close the writing end before reading, since end of file comes
 * only then.
 */
#include "io/descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <algorithm>
#include <string>

namespace zk {
namespace {

// A writer that takes at most three bytes a call, and is interrupted by a
// signal before each: what it took, in the order taken.
std::string taken;
int calls = 0;
long three_at_a_time(int, const char* bytes, std::size_t count) {
  // Even calls fail and odd ones take bytes, so the 12 of "zandorik.cfg" need four takes, each
  // after an interruption.
  if (calls++ % 2 == 0) {
    errno = EINTR;
    return -1;
  }
  std::size_t now = std::min<std::size_t>(count, 3);
  taken.append(bytes, now);
  return static_cast<long>(now);
}

// Leaves errno alone, so the ENOSPC expected below must come from write_all.
long full_disk(int, const char*, std::size_t) { return 0; }

TEST(WriteAll, GoesOnAfterShortAndInterruptedWrites) {
  taken.clear();
  calls = 0;
  EXPECT_TRUE(write_all(-1, "zandorik.cfg", three_at_a_time));
  EXPECT_EQ(taken, "zandorik.cfg");
}

TEST(WriteAll, ThatWritesNothingIsAFullDisk) {
  errno = 0;
  EXPECT_FALSE(write_all(-1, "x", full_disk));
  EXPECT_EQ(errno, ENOSPC);
}

TEST(WriteAll, ToADescriptorThatIsNotOpenSaysWhy) {
  errno = 0;
  EXPECT_FALSE(write_all(-1, "x"));
  EXPECT_EQ(errno, EBADF);
}

struct Pipe {
  Pipe() { EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0); }
  ~Pipe() {
    for (int end : ends) {
      if (end >= 0) ::close(end);
    }
  }
  void close_writing() {
    ::close(ends[1]);
    // Keeps the destructor from closing the same number again.
    ends[1] = -1;
  }
  int ends[2] = {-1, -1};
};

TEST(ReadAll, ReadsToTheEndOfFile) {
  Pipe pipe;
  std::string bytes(20000, 'z');  // more than one read takes
  bytes[12345] = '\0';
  // Nothing reads yet: all 20000 bytes must fit in the pipe's buffer, or writing blocks forever.
  ASSERT_TRUE(write_all(pipe.ends[1], bytes.substr(0, 10000)));
  std::string rest = bytes.substr(10000);
  ASSERT_TRUE(write_all(pipe.ends[1], rest));
  pipe.close_writing();
  EXPECT_EQ(read_all(pipe.ends[0]), bytes);
}

TEST(CopyAll, CopiesTheRestOfOneDescriptorIntoAnother) {
  Pipe from;
  Pipe to;
  ASSERT_TRUE(write_all(from.ends[1], "C:\\ZANDORIK\\ZANSTATS"));
  from.close_writing();
  EXPECT_TRUE(copy_all(from.ends[0], to.ends[1]));
  to.close_writing();
  EXPECT_EQ(read_all(to.ends[0]), "C:\\ZANDORIK\\ZANSTATS");
}

}  // namespace
}  // namespace zk
