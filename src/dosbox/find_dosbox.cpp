#include "dosbox/find_dosbox.h"

#include <cstdlib>
#include <string_view>

#include "dos/dos.h"
#include "process/child_process.h"

namespace zk::dosbox {

namespace {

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
