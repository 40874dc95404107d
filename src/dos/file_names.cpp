// File names as the program sees them: DOS names, which match a file of
// the current directory in any case.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string>

#include "dos/dos.h"
#include "dos/dos_detail.h"

namespace zk {

namespace dos_detail {

bool same_name_any_case(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

std::string lower_case(std::string_view name) {
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(), ascii_lower);
  return lower;
}

bool is_plain_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

DIR* open_current_directory() {
  int descriptor = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return nullptr;
  DIR* directory = ::fdopendir(descriptor);
  if (directory == nullptr) ::close(descriptor);
  return directory;
}

}  // namespace dos_detail

using namespace dos_detail;

// When several names differ only in case, the one spelt as asked wins;
// otherwise the first the directory delivers. A name the directory has as
// spelt is taken without reading the directory, which may hold thousands
// of other files.
std::string resolve_dos_name(std::string_view dos_name) {
  if (!is_plain_name(dos_name)) return std::string(dos_name);
  std::string as_spelt(dos_name);
  struct stat status {};
  if (::lstat(as_spelt.c_str(), &status) == 0) return as_spelt;
  DIR* directory = open_current_directory();
  if (directory == nullptr) return lower_case(dos_name);
  std::optional<std::string> found;
  while (const dirent* entry = ::readdir(directory)) {
    std::string_view name = entry->d_name;
    if (!same_name_any_case(name, dos_name)) continue;
    if (name == dos_name) {
      found = name;
      break;
    }
    if (!found) found = name;
  }
  ::closedir(directory);
  return found ? *found : lower_case(dos_name);
}

}  // namespace zk
