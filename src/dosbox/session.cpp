#include "dosbox/session.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "dos/dos_names.h"
#include "io/descriptors.h"
#include "dosbox/link_file.h"
#include "dosbox/link_listener.h"
#include "dosbox/zkstart_com.h"

namespace zk::dosbox {

namespace {

// Request and report names end in one decimal digit, so the indexes run from 0 to 9. A higher
// limit needs another naming scheme in numbered().
constexpr std::size_t most_requests = 10;
constexpr const char* start_program_name = "ZKSTART.COM";
constexpr std::string_view run_prefix = "zkmenu-dos-";
constexpr const char* lock_name = "zkmenu.lock";
// DOSBox 0.74-3 aborts on a MOUNT path longer than 238 characters; ours
// are the base, "/zkmenu-dos-XXXXXX" and "/c".
constexpr std::size_t longest_base = 200;

std::string numbered(std::string_view stem, std::size_t index) {
  return std::string(stem) + static_cast<char>('0' + index);
}
std::string request_name(std::size_t index) { return numbered("ZKSTART.RQ", index); }
std::string report_name(std::size_t index) { return numbered("ZKSTART.RP", index); }

// errno says why when it could not: a full file system among others.
bool write_whole_file(const std::string& path, std::string_view bytes) {
  int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (descriptor < 0) return false;
  bool written = write_all(descriptor, bytes);
  int error = errno;
  if (::close(descriptor) != 0 && written) {
    written = false;
    error = errno;
  }
  errno = error;
  return written;
}

std::optional<std::string> read_whole_file(const std::string& path) {
  int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (descriptor < 0) return std::nullopt;
  std::optional<std::string> bytes = read_all(descriptor);
  ::close(descriptor);
  return bytes;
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

namespace fs = std::filesystem;

// Every entry of `from` but the start program's files into `to`, links as
// links: what a program wrote is copied as it stands.
std::optional<PlaceProblem> copy_drive_files(const std::string& from, const std::string& to) {
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(from, error)) {
    std::string name = entry.path().filename().string();
    if (is_start_program_file(name)) continue;
    fs::copy(entry.path(), fs::path(to) / name,
             fs::copy_options::recursive | fs::copy_options::copy_symlinks | fs::copy_options::overwrite_existing,
             error);
    if (error) return PlaceProblem{entry.path().string(), error.value()};
  }
  if (error) return PlaceProblem{from, error.value()};
  return std::nullopt;
}

}  // namespace

bool is_start_program_file(std::string_view name) {
  if (same_name_any_case(name, start_program_name) || same_name_any_case(name, link_file_name)) return true;
  if (name.size() != 11 || name.back() < '0' || name.back() > '9') return false;
  std::string_view stem = name.substr(0, 10);
  return same_name_any_case(stem, "ZKSTART.RQ") || same_name_any_case(stem, "ZKSTART.RP");
}

std::optional<PlaceProblem> DosboxSession::bring_in_drive_d(const std::string& kept) {
  if (!ready()) return PlaceProblem{root_, error_};
  return copy_drive_files(kept, root_ + "/d");
}

// The new contents are made beside the old ones and swapped in by two
// renames; a menu killed between them leaves the old ones under a name of
// their own, and the next keep goes on from the new ones.
std::optional<PlaceProblem> DosboxSession::keep_drive_d(const std::string& kept) const {
  if (!ready()) return PlaceProblem{root_, error_};
  std::string suffix = "." + std::to_string(::getpid());
  std::string fresh = kept + ".new" + suffix;
  std::string old = kept + ".old" + suffix;
  std::error_code ignored;
  fs::remove_all(fresh, ignored);
  fs::remove_all(old, ignored);
  if (::mkdir(fresh.c_str(), 0700) != 0) return PlaceProblem{fresh, errno};
  if (std::optional<PlaceProblem> problem = copy_drive_files(root_ + "/d", fresh)) {
    fs::remove_all(fresh, ignored);
    return problem;
  }
  if (std::rename(kept.c_str(), old.c_str()) != 0 && errno != ENOENT) {
    int error = errno;
    fs::remove_all(fresh, ignored);
    return PlaceProblem{kept, error};
  }
  if (std::rename(fresh.c_str(), kept.c_str()) != 0) {
    int error = errno;
    std::rename(old.c_str(), kept.c_str());
    fs::remove_all(fresh, ignored);
    return PlaceProblem{kept, error};
  }
  fs::remove_all(old, ignored);
  return std::nullopt;
}

std::string dos_program_path(std::string_view program) {
  std::string path = std::string(game_dos_directory) + "\\";
  for (char c : program) path += ascii_upper(c);
  return path;
}

std::vector<std::string> temporary_bases() {
  std::vector<std::string> bases;
  const char* base = std::getenv("TMPDIR");
  // A base of 200 characters gives 200 + 18 + 2 = 220 for the path of drive C:, within MOUNT's
  // limit. "/tmp" itself is passed over here because it is added below in any case, and would
  // otherwise be tried twice.
  if (base != nullptr && is_plain_path(base) && std::string_view(base).size() <= longest_base &&
      std::string_view(base) != "/tmp") {
    bases.emplace_back(base);
  }
  bases.emplace_back("/tmp");
  return bases;
}

void remove_abandoned_runs(const std::string& temporary_base) {
  DIR* listing = ::opendir(temporary_base.c_str());
  if (listing == nullptr) return;
  while (const dirent* entry = ::readdir(listing)) {
    if (std::string_view(entry->d_name).substr(0, run_prefix.size()) != run_prefix) continue;
    std::string run = temporary_base + "/" + entry->d_name;
    struct stat status {};
    // lstat does not follow links, so a symbolic link with a fitting name is passed over, as are
    // plain files and other users' directories.
    if (::lstat(run.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid()) continue;
    int lock = ::open((run + "/" + lock_name).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (lock < 0) continue;  // still being made, or not ours
    // The lock is asked for without waiting: a living menu holds it, the call fails at once and
    // its directory stays. When it is granted, it is held until the removal is over.
    if (::flock(lock, LOCK_EX | LOCK_NB) == 0) {
      std::error_code ignored;
      std::filesystem::remove_all(run, ignored);
    }
    ::close(lock);
  }
  ::closedir(listing);
}

std::unique_ptr<DosboxSession> open_session(const std::vector<std::string>& bases, const std::string& drive_c,
                                            std::string_view dos_path, std::string_view tail,
                                            PlaceProblem& problem, const RequestLink* link) {
  for (const std::string& base : bases) {
    remove_abandoned_runs(base);
    auto session = std::make_unique<DosboxSession>(base, drive_c);
    // The steps stop at the first failure, so nothing is added to a session that is not ready, and
    // link settings are written only after the request.
    bool whole = session->ready() &&
                 (link == nullptr ? session->add_request(dos_path, tail)
                                  : session->add_request(dos_path, tail, link->token, link->start_screen) &&
                                        session->add_link_settings(link->port));
    if (whole) return session;
    // Read before the session goes out of scope at the end of this turn, which removes the
    // half-made directory. Each failure overwrites the last, so the final base's problem remains.
    problem = {base, session->error()};
  }
  return nullptr;
}

DosboxSession::DosboxSession(const std::string& temporary_base, const std::string& drive_c) {
  std::string pattern = temporary_base + "/" + std::string(run_prefix) + "XXXXXX";
  // mkdtemp replaces the six X's in the string itself, so the string holds the real name
  // afterwards. root_ is set only once the directory exists.
  if (::mkdtemp(pattern.data()) == nullptr) {
    error_ = errno;
    return;
  }
  root_ = pattern;
  if (!lock() || !lay_out(drive_c)) {
    // Saved before the clean-up below, whose own calls can change errno.
    error_ = errno;
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
    // With root_ empty the destructor does nothing, so the lock's descriptor has to be closed
    // here.
    root_.clear();
    if (lock_ >= 0) ::close(lock_);
    lock_ = -1;
  }
}

// Locked before it has its name, so that a lock file anyone finds is held
// for as long as its menu lives (the lock goes with the menu's descriptor,
// whichever way the menu ends).
bool DosboxSession::lock() {
  std::string fresh = root_ + "/" + lock_name + ".new";
  // Closed on exec, so that a program the menu starts does not inherit the descriptor and keep the
  // lock alive after the menu has gone.
  lock_ = ::open(fresh.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  return lock_ >= 0 && ::flock(lock_, LOCK_EX) == 0 &&
         std::rename(fresh.c_str(), (root_ + "/" + lock_name).c_str()) == 0;
}

bool DosboxSession::lay_out(const std::string& drive_c) {
  std::string drive_d = root_ + "/d";
  // The order matters: d must exist before the start program is written into it. The link to drive
  // C: is made without checking that its target exists.
  return ::symlink(drive_c.c_str(), (root_ + "/c").c_str()) == 0 && ::mkdir(drive_d.c_str(), 0700) == 0 &&
         write_whole_file(drive_d + "/" + start_program_name, start_program()) &&
         write_whole_file(root_ + "/zkmenu.conf",
                          "# zkmenu starts a DOS program with this file first; the user's\n"
                          "# settings and the game directory's dosbox.conf come after it.\n");
}

DosboxSession::~DosboxSession() {
  if (!ready()) return;
  // remove_all takes links away without following them: drive C: and the
  // game directory stay.
  std::error_code ignored;
  // The lock is still held during the removal, so another menu's sweep leaves the directory alone
  // meanwhile.
  std::filesystem::remove_all(root_, ignored);
  ::close(lock_);
}

bool DosboxSession::add_request(std::string_view dos_path, std::string_view tail, std::string_view link_token,
                                const std::optional<ProgramScreen>& start_screen) {
  if (!ready() || requests_ >= most_requests) return false;
  if (!write_whole_file(root_ + "/d/" + request_name(requests_),
                        encode_request(dos_path, tail, link_token, start_screen))) {
    error_ = errno;
    return false;
  }
  // Counted only after a successful write: a failed request leaves its index free, and the next
  // one writes over the same file name.
  ++requests_;
  return true;
}

// The DOS mouse follows the pointer one to one when DOSBox does not
// capture it (autolock); the window is the program's own size (no
// scaler, no aspect correction), drawn by SDL into a plain window, which
// is what zkpicture reads.
bool DosboxSession::add_private_display_settings() {
  if (!ready()) return false;
  if (!write_whole_file(root_ + "/display.conf",
                        "# zkmenu shows this DOSBox's window in the terminal.\n"
                        "[sdl]\nfullscreen=false\nautolock=false\noutput=surface\nwindowresolution=original\n"
                        "[render]\nscaler=none\naspect=false\n")) {
    error_ = errno;
    return false;
  }
  private_display_settings_ = true;
  return true;
}

bool DosboxSession::add_link_settings(int port) {
  if (!ready()) return false;
  if (!write_whole_file(root_ + "/link.conf", link_settings(port))) {
    error_ = errno;
    return false;
  }
  // Set only once the file is written, so dosbox_arguments never names a link.conf that
  // add_link_settings failed to write.
  link_settings_ = true;
  return true;
}

std::optional<DosReport> DosboxSession::report(std::size_t index) const {
  if (!ready() || index >= most_requests) return std::nullopt;
  std::string drive_d = root_ + "/d";
  // DOSBox names the files a DOS program creates as it likes (upper case
  // in 0.74); any case will do.
  std::optional<std::string> name = entry_any_case(drive_d, report_name(index));
  if (!name) return std::nullopt;
  std::optional<std::string> bytes = read_whole_file(drive_d + "/" + *name);
  if (!bytes) return std::nullopt;
  return decode_report(*bytes);
}

std::vector<std::string> DosboxSession::dosbox_arguments(const DosboxSettings& settings) const {
  std::vector<std::string> arguments;
  if (settings.user_settings) arguments.insert(arguments.end(), {"-conf", *settings.user_settings});
  arguments.insert(arguments.end(), {"-conf", root_ + "/zkmenu.conf"});
  if (settings.game_settings) arguments.insert(arguments.end(), {"-conf", *settings.game_settings});
  if (link_settings_) arguments.insert(arguments.end(), {"-conf", root_ + "/link.conf"});
  if (private_display_settings_) arguments.insert(arguments.end(), {"-conf", root_ + "/display.conf"});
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

}  // namespace zk::dosbox
