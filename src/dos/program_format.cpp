#include "dos/program_format.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "dos/mz_header.h"

namespace zk {

namespace {

// DOS loads a COM image into one 64 KB segment, after the program segment
// prefix's 256 bytes.
constexpr std::uint64_t largest_com_image = 65536 - 256;

bool starts_all_zero(std::string_view start) {
  return std::all_of(start.begin(), start.end(), [](char byte) { return byte == '\0'; });
}

// DOS runs any file without the MZ mark as a COM image, whatever its name:
// only an empty one, one too big for its segment, and one that starts with
// nothing but zeros (no program at all) are refused.
ProgramFormat com_format(std::string_view start, std::uint64_t file_size) {
  if (file_size == 0 || file_size > largest_com_image || starts_all_zero(start)) return ProgramFormat::unloadable;
  return ProgramFormat::dos;
}

}  // namespace

ProgramFormat program_format(const std::string& path) {
  int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) return ProgramFormat::unloadable;
  char start[dos_detail::mz_header_fields] = {};
  ssize_t count = ::read(descriptor, start, sizeof start);
  struct stat status {};
  bool known = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && count >= 0;
  ::close(descriptor);
  if (!known) return ProgramFormat::unloadable;
  std::string_view first(start, static_cast<std::size_t>(count));
  auto size = static_cast<std::uint64_t>(status.st_size);
  if (first.starts_with("#!") || first.starts_with("\x7F" "ELF")) return ProgramFormat::native;
  if (dos_detail::has_mz_mark(first)) {
    return dos_detail::is_loadable_mz(first, size) ? ProgramFormat::dos : ProgramFormat::unloadable;
  }
  return com_format(first, size);
}

std::string dos_command_tail(std::initializer_list<std::string_view> args) {
  std::string tail;
  const std::string_view* next = args.begin();
  if (next != args.end()) ++next;
  for (; next != args.end() && !next->empty(); ++next) {
    if (tail.size() + 1 + next->size() > dos_tail_limit) break;
    tail += ' ';
    tail += *next;
  }
  return tail;
}

}  // namespace zk
