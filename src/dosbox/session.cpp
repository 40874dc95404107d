#include "dosbox/session.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "dos/dos_detail.h"
#include "dosbox/zkstart_com.h"

namespace zk::dos_detail {

namespace {

constexpr std::size_t most_requests = 10;
constexpr const char* start_program_name = "ZKSTART.COM";

std::string numbered(std::string_view stem, std::size_t index) {
  return std::string(stem) + static_cast<char>('0' + index);
}
std::string request_name(std::size_t index) { return numbered("ZKSTART.RQ", index); }
std::string report_name(std::size_t index) { return numbered("ZKSTART.RP", index); }

bool write_whole_file(const std::string& path, std::string_view bytes) {
  int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (descriptor < 0) return false;
  bool written = true;
  while (!bytes.empty() && written) {
    ssize_t count = ::write(descriptor, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    written = count > 0;
    if (written) bytes.remove_prefix(static_cast<std::size_t>(count));
  }
  return ::close(descriptor) == 0 && written;
}

std::optional<std::string> read_whole_file(const std::string& path) {
  int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (descriptor < 0) return std::nullopt;
  std::string bytes;
  char buffer[4096];
  for (;;) {
    ssize_t count = ::read(descriptor, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(count));
  }
  ::close(descriptor);
  return bytes;
}

// DOSBox names the files a DOS program creates as it likes (upper case in
// 0.74); any case will do.
std::optional<std::string> entry_any_case(const std::string& directory, std::string_view name) {
  DIR* listing = ::opendir(directory.c_str());
  if (listing == nullptr) return std::nullopt;
  std::optional<std::string> found;
  while (const dirent* entry = ::readdir(listing)) {
    if (same_name_any_case(entry->d_name, name)) {
      found = entry->d_name;
      break;
    }
  }
  ::closedir(listing);
  return found;
}

// A path DOSBox's MOUNT reads as one word, unchanged: no blank, quote,
// "%" or redirection.
bool is_plain_path(std::string_view path) {
  return !path.empty() && path.front() == '/' &&
         std::all_of(path.begin(), path.end(), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '/' || c == '.' || c == '_' || c == '-';
         });
}

}  // namespace

std::string dos_program_path(std::string_view program) {
  std::string path = std::string(game_dos_directory) + "\\";
  for (char c : program) path += ascii_upper(c);
  return path;
}

std::string temporary_base() {
  const char* base = std::getenv("TMPDIR");
  if (base != nullptr && is_plain_path(base)) return base;
  return "/tmp";
}

DosboxSession::DosboxSession(const std::string& temporary_base, const std::string& game_directory) {
  std::string pattern = temporary_base + "/zkmenu-dos-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) return;
  root_ = pattern;
  if (!lay_out(game_directory)) {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
    root_.clear();
  }
}

bool DosboxSession::lay_out(const std::string& game_directory) {
  std::string drive_c = root_ + "/c";
  std::string drive_d = root_ + "/d";
  return ::mkdir(drive_c.c_str(), 0700) == 0 && ::mkdir(drive_d.c_str(), 0700) == 0 &&
         ::symlink(game_directory.c_str(), (drive_c + "/ZANDORIK").c_str()) == 0 &&
         write_whole_file(drive_d + "/" + start_program_name, start_program()) &&
         write_whole_file(root_ + "/zkmenu.conf",
                          "# zkmenu starts a DOS program with this file first; the user's\n"
                          "# settings and the game directory's dosbox.conf come after it.\n");
}

DosboxSession::~DosboxSession() {
  if (!ready()) return;
  // remove_all takes links away without following them: the game
  // directory behind c/ZANDORIK stays.
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

bool DosboxSession::add_request(std::string_view dos_path, std::string_view tail) {
  if (!ready() || requests_ >= most_requests) return false;
  if (!write_whole_file(root_ + "/d/" + request_name(requests_), encode_request(dos_path, tail))) {
    return false;
  }
  ++requests_;
  return true;
}

std::optional<DosReport> DosboxSession::report(std::size_t index) const {
  if (!ready() || index >= most_requests) return std::nullopt;
  std::string drive_d = root_ + "/d";
  std::optional<std::string> name = entry_any_case(drive_d, report_name(index));
  if (!name) return std::nullopt;
  std::optional<std::string> bytes = read_whole_file(drive_d + "/" + *name);
  if (!bytes) return std::nullopt;
  return decode_report(*bytes);
}

std::vector<std::string> DosboxSession::dosbox_arguments(const DosboxSettings& settings) const {
  std::vector<std::string> arguments;
  if (settings.user_settings) arguments.emplace_back("-userconf");
  arguments.insert(arguments.end(), {"-conf", root_ + "/zkmenu.conf"});
  if (settings.game_settings) arguments.insert(arguments.end(), {"-conf", *settings.game_settings});
  // No autoexec of the user's or the game's: it would run before ours.
  // @ECHO OFF, >NUL and CLS keep DOSBox's own lines out of the program's
  // window and out of the screen the start program saves.
  arguments.emplace_back("-noautoexec");
  for (std::string command : {std::string("@ECHO OFF"), "MOUNT C " + root_ + "/c >NUL",
                              "MOUNT D " + root_ + "/d >NUL", std::string("C:"),
                              "CD " + std::string(game_dos_directory.substr(2)), std::string("CLS"),
                              "D:\\" + std::string(start_program_name), std::string("EXIT")}) {
    arguments.emplace_back("-c");
    arguments.push_back(std::move(command));
  }
  return arguments;
}

}  // namespace zk::dos_detail
