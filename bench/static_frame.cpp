// The yardstick for the start of a full-screen program: a static program
// that sends a frame it was given, whole, in one write, and does nothing
// else. The benchmark gives it the bytes of zkmenu's first frame, so the
// two put the same screen on the same terminal and only the work before
// the write differs.
//
//   static_frame FILE               read FILE, write it to standard output
//   static_frame --terminfo FILE    load the terminal's description for
//                                   $TERM first (setupterm), as every
//                                   program that draws for its terminal must
//
// It then waits for a line (or the end) on standard input before it ends,
// so that the benchmark can read its peak memory with the frame up, as it
// does for the others.
#include <term.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

char frame[1 << 16];

bool load_terminal_description() {
  // status 1: the description was found and the terminal is not hardcopy.
  int status = 0;
  setupterm(nullptr, STDOUT_FILENO, &status);
  return status == 1;
}

ssize_t read_frame(const char* path) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  const ssize_t size = read(fd, frame, sizeof frame);
  close(fd);
  return size;
}

}  // namespace

int main(int argc, char** argv) {
  const bool terminfo = argc == 3 && std::strcmp(argv[1], "--terminfo") == 0;
  if (argc != 2 && !terminfo) {
    std::fputs("usage: static_frame [--terminfo] FILE\n", stderr);
    return 2;
  }
  if (terminfo && !load_terminal_description()) {
    std::fputs("static_frame: no terminal description for $TERM\n", stderr);
    return 1;
  }
  const ssize_t size = read_frame(argv[argc - 1]);
  if (size < 0) {
    std::perror(argv[argc - 1]);
    return 1;
  }
  if (write(STDOUT_FILENO, frame, static_cast<size_t>(size)) != size) return 1;
  char line = 0;
  while (read(STDIN_FILENO, &line, 1) == 1 && line != '\n') {
  }
  return 0;
}
