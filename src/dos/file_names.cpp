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

bool same_name_any_case(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

namespace dos_detail {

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

std::optional<std::string> entry_any_case(const std::string& directory, std::string_view name) {
  DIR* listing = ::opendir(directory.c_str());
  if (listing == nullptr) return std::nullopt;
  std::optional<std::string> found;
  while (const dirent* entry = ::readdir(listing)) {
    std::string_view entry_name = entry->d_name;
    if (!same_name_any_case(entry_name, name)) continue;
    if (entry_name == name) {
      found = entry_name;
      break;
    }
    if (!found) found = entry_name;
  }
  ::closedir(listing);
  return found;
}

// A name the directory has as spelt would win over other spellings
// anyway: it is taken without reading the directory, which may hold
// thousands of other files.
std::string resolve_dos_name(std::string_view dos_name) {
  if (!is_plain_name(dos_name)) return std::string(dos_name);
  std::string as_spelt(dos_name);
  struct stat status {};
  if (::lstat(as_spelt.c_str(), &status) == 0) return as_spelt;
  return entry_any_case(".", dos_name).value_or(lower_case(dos_name));
}

}  // namespace zk
