/*
 * Loops over read(2) and write(2) until all bytes have passed or an error stops them. A call that
 * fails with EINTR is repeated. copy_all hands each chunk it reads to write_all, so it needs no
 * memory for the whole input.
 */
#include "io/descriptors.h"

#include <unistd.h>

#include <cerrno>

namespace zk {

namespace {

long plain_write(int descriptor, const char* bytes, std::size_t count) { return ::write(descriptor, bytes, count); }

}  // namespace

bool write_all(int descriptor, std::string_view bytes, Writer writer) {
  if (writer == nullptr) writer = plain_write;
  while (!bytes.empty()) {
    long written = writer(descriptor, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    // A write of nothing sets no errno of its own, and trying again could loop for ever.
    if (written == 0) errno = ENOSPC;
    if (written <= 0) return false;
    // After 4 of 10 bytes, the next call gets the last 6.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

std::optional<std::string> read_all(int descriptor) {
  std::string bytes;
  char buffer[8192];
  for (;;) {
    ssize_t count = ::read(descriptor, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return std::nullopt;
    if (count == 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(count));
  }
}

bool copy_all(int from, int to) {
  char buffer[8192];
  for (;;) {
    ssize_t count = ::read(from, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return false;
    // A count of zero is the end of the input, so an empty one copies successfully.
    if (count == 0) return true;
    if (!write_all(to, std::string_view(buffer, static_cast<std::size_t>(count)))) return false;
  }
}

}  // namespace zk
