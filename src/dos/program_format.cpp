#include "dos/program_format.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>

#include "dos/mz_header.h"

namespace zk {

ProgramFormat program_format(const std::string& path) {
  int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) return ProgramFormat::unloadable;
  char start[dos_detail::mz_header_fields] = {};
  ssize_t count = ::read(descriptor, start, sizeof start);
  struct stat status {};
  bool sized = ::fstat(descriptor, &status) == 0;
  ::close(descriptor);
  std::string_view first(start, count > 0 ? static_cast<std::size_t>(count) : 0);
  if (dos_detail::has_mz_mark(first)) {
    bool loadable = sized && dos_detail::is_loadable_mz(first, static_cast<std::uint64_t>(status.st_size));
    return loadable ? ProgramFormat::dos : ProgramFormat::unloadable;
  }
  if (first.starts_with("#!") || first.starts_with("\x7F" "ELF")) return ProgramFormat::native;
  return ProgramFormat::unloadable;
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
