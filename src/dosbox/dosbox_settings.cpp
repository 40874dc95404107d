/*
 * Finds the settings files for a DOSBox run by looking on disk at each call; a missing one leaves
 * its field empty.
 */
#include "dosbox/dosbox_settings.h"

#include <sys/stat.h>

#include <cstdlib>

#include "dos/dos.h"

namespace zk::dosbox {

std::optional<std::string> user_settings_file() {
  const char* home = std::getenv("HOME");
  // An empty or relative HOME counts as none: the path would otherwise depend on the current
  // directory.
  if (home == nullptr || home[0] != '/') return std::nullopt;
  for (const char* name : user_settings_names) {
    std::string candidate = std::string(home) + "/.dosbox/" + name;
    struct stat status {};
    // stat follows links, so a link to an ordinary file counts.
    if (::stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode)) return candidate;
  }
  return std::nullopt;
}

DosboxSettings settings_for(const std::string& game_directory) {
  DosboxSettings settings;
  settings.user_settings = user_settings_file();
  std::string game_settings = game_directory + "/" + resolve_dos_name("dosbox.conf");
  struct stat status {};
  if (::stat(game_settings.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
    settings.game_settings = game_settings;
  }
  return settings;
}

}  // namespace zk::dosbox
