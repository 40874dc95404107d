/*
 * Derives a directory name from a game directory's path, the same at each run, and makes the
 * directory of that name under the data home. Both public functions build the path, then create
 * the directories, and return the first PlaceProblem they meet. The one for C: also puts a
 * symbolic link to the game directory inside, which needs the directory to exist first.
 */
#include "dosbox/kept_drive.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace zk::dosbox {

namespace {

constexpr std::size_t longest_shown_name = 32;
constexpr const char* game_link = "ZANDORIK";

std::uint64_t fnv1a(std::string_view text) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

bool is_plain(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
         c == '-';
}

std::optional<std::string> link_target(const std::string& link) {
  std::vector<char> buffer(4096);
  ssize_t length = ::readlink(link.c_str(), buffer.data(), buffer.size());
  // readlink cuts a long target silently, so a full buffer may hold only part of one; nullopt then
  // makes the caller replace the link.
  if (length < 0 || static_cast<std::size_t>(length) >= buffer.size()) return std::nullopt;
  return std::string(buffer.data(), static_cast<std::size_t>(length));
}

// A wrong link is replaced in one step, so that another menu of the same
// game directory never finds none.
std::optional<PlaceProblem> make_game_link(const std::string& drive, const std::string& game_directory) {
  std::string link = drive + "/" + game_link;
  struct stat status {};
  if (::lstat(link.c_str(), &status) == 0) {
    if (!S_ISLNK(status.st_mode)) return PlaceProblem{link, EEXIST};
    if (link_target(link) == game_directory) return std::nullopt;
  } else if (errno != ENOENT) {
    return PlaceProblem{link, errno};
  }
  // The process id keeps two menus from sharing the temporary name. A leftover of that name would
  // make symlink fail, so it is unlinked first.
  std::string fresh = drive + "/." + game_link + "." + std::to_string(::getpid());
  ::unlink(fresh.c_str());
  if (::symlink(game_directory.c_str(), fresh.c_str()) != 0) return PlaceProblem{link, errno};
  if (std::rename(fresh.c_str(), link.c_str()) != 0) {
    int error = errno;
    ::unlink(fresh.c_str());
    return PlaceProblem{link, error};
  }
  return std::nullopt;
}

}  // namespace

std::string drive_name(std::string_view game_directory) {
  // Without a slash, npos + 1 wraps to 0 and the whole path is taken.
  std::string_view own = game_directory.substr(game_directory.find_last_of('/') + 1);
  std::string name;
  for (char c : own.substr(0, longest_shown_name)) name += is_plain(c) ? c : '_';
  // "/" leaves no name and gives "drive-" and the hash; "/games/.zan" gives "drive.zan-" and the
  // hash, so the directory is never a hidden one.
  if (name.empty() || name.front() == '.') name.insert(0, "drive");
  char hash[17];
  // The whole path is hashed, so "/a/zan" and "/b/zan" get different hashes. Sixteen digits and
  // the closing null fill the 17 bytes.
  std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(fnv1a(game_directory)));
  return name + "-" + hash;
}

std::variant<std::string, PlaceProblem> kept_drive(const std::string& game_directory) {
  std::optional<std::string> home = data_home();
  if (!home) return PlaceProblem{"$HOME", ENOENT};
  std::string drive = *home + "/zkmenu/drives/" + drive_name(game_directory);
  if (std::optional<PlaceProblem> problem = make_private_directories(drive)) return *problem;
  if (std::optional<PlaceProblem> problem = make_game_link(drive, game_directory)) return *problem;
  return drive;
}

std::variant<std::string, PlaceProblem> kept_drive_d(const std::string& game_directory) {
  std::optional<std::string> home = data_home();
  if (!home) return PlaceProblem{"$HOME", ENOENT};
  std::string drive = *home + "/zkmenu/drives-d/" + drive_name(game_directory);
  if (std::optional<PlaceProblem> problem = make_private_directories(drive)) return *problem;
  return drive;
}

}  // namespace zk::dosbox
