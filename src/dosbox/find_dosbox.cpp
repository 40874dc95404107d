#include "dosbox/find_dosbox.h"

#include <cstdlib>
#include <string_view>

#include "dos/dos.h"
#include "process/child_process.h"

namespace zk::dosbox {

namespace {

// As execvp looks a name up: each PATH entry in turn, an empty one being
// the current directory.
std::optional<std::string> along_path(std::string_view name) {
  const char* path = std::getenv("PATH");
  std::string_view entries = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  for (;;) {
    std::size_t end = entries.find(':');
    std::string_view entry = entries.substr(0, end);
    std::string candidate = (entry.empty() ? std::string(".") : std::string(entry)) + "/" +
                            std::string(name);
    if (is_executable_file(candidate)) return candidate;
    if (end == std::string_view::npos) return std::nullopt;
    entries.remove_prefix(end + 1);
  }
}

// DOSBox starts in the run's directory: a relative path is made absolute
// first.
std::optional<std::string> absolute(std::optional<std::string> path) {
  if (!path || path->front() == '/') return path;
  std::optional<std::string> here = zk::getcwd();
  if (!here) return std::nullopt;
  return *here + "/" + *path;
}

}  // namespace

std::optional<std::string> find_dosbox() {
  const char* chosen = std::getenv("ZKMENU_DOSBOX");
  std::string name = chosen != nullptr && *chosen != '\0' ? chosen : "dosbox";
  if (name.find('/') == std::string::npos) return absolute(along_path(name));
  if (is_executable_file(name)) return absolute(name);
  return std::nullopt;
}

}  // namespace zk::dosbox
