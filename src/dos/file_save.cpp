// Rewriting a file so that it stays the file it was (owner, links,
// access lists), that no moment of the rewrite can lose it, and that two
// menus saving at once take turns.

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <time.h>

#include "dos/dos.h"
#include "dos/dos_detail.h"
#include "dos/file_faults.h"
#include "io/descriptors.h"

namespace zk {

using namespace dos_detail;

// ---- Writing ------------------------------------------------------------------------

namespace {

long real_write(int descriptor, const char* bytes, std::size_t count) {
  return ::write(descriptor, bytes, count);
}

// A save that finds its file locked waits this long before it looks again,
// and gives up after so many looks: far longer than any save takes, so only
// a save that never ends (a menu stopped in the middle of one) makes the
// next one fail.
constexpr long lock_wait_nanoseconds = 10'000'000;
constexpr int lock_looks = 1000;

void real_lock_wait() {
  timespec moment{0, lock_wait_nanoseconds};
  ::nanosleep(&moment, nullptr);
}

BlockWriter block_writer = real_write;
bool unnamed_temporaries = true;
LockWait lock_wait = real_lock_wait;

// As many links as the kernel follows in one path before it gives up.
constexpr int link_hops = 40;
// The characters that stand for mkostemp's "XXXXXX".
constexpr std::size_t temporary_suffix_length = 6;
constexpr std::string_view temporary_suffix_characters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

std::string directory_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::optional<std::string> link_text(const std::string& path) {
  std::array<char, PATH_MAX> text{};
  ssize_t length = ::readlink(path.c_str(), text.data(), text.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= text.size()) return std::nullopt;
  return std::string(text.data(), static_cast<std::size_t>(length));
}

// The file a write really lands on, as an open for writing finds it:
// through symbolic links, so a link stays a link; and through a link that
// points at no file yet to the place it names, where the new file is made.
std::string write_target(const std::string& name) {
  std::string path = name;
  for (int hop = 0; hop < link_hops; ++hop) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
    std::optional<std::string> link = link_text(path);
    if (!link) return path;
    path = link->front() == '/' ? *link : directory_of(path) + "/" + *link;
  }
  return path;  // a loop of links: opening it fails, as it would for open
}

// The kernel's own permission checks with the program's effective ids:
// they count root, access lists and read-only file systems, and touch
// nothing on disk.
bool may_write(const std::string& path) {
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

bool directory_takes_new_file(const std::string& directory) {
  return ::faccessat(AT_FDCWD, directory.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

// Access lists are extended attributes too (system.posix_acl_access). A
// file system without them has none to lose. `listed`: the size of the
// list of names, as listxattr gives it.
bool lists_attributes(ssize_t listed) { return listed < 0 ? errno != ENOTSUP : listed > 0; }
bool has_extended_attributes(const std::string& path) { return lists_attributes(::listxattr(path.c_str(), nullptr, 0)); }
bool has_extended_attributes(int descriptor) { return lists_attributes(::flistxattr(descriptor, nullptr, 0)); }

// The permissions a newly created file gets.
mode_t new_file_mode() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

std::string random_suffix() {
  static std::random_device source;
  std::uniform_int_distribution<std::size_t> pick(0, temporary_suffix_characters.size() - 1);
  std::string suffix;
  for (std::size_t i = 0; i < temporary_suffix_length; ++i) {
    suffix += temporary_suffix_characters[pick(source)];
  }
  return suffix;
}

std::string temporary_prefix(const std::string& directory, const std::string& base) {
  return directory + "/." + base + ".";
}

bool is_temporary_name(std::string_view name, std::string_view base) {
  std::size_t prefix = base.size() + 2;
  if (name.size() != prefix + temporary_suffix_length || name[0] != '.') return false;
  if (name.substr(1, base.size()) != base || name[base.size() + 1] != '.') return false;
  return name.substr(prefix).find_first_not_of(temporary_suffix_characters) == std::string_view::npos;
}

// Whose a hidden file is: a save holds an exclusive lock on its new file for
// as long as the file may have a name, and the lock ends with the process,
// however that ends. A hidden file that nobody holds was left by a save
// broken off. False only when someone else holds the file: where the file
// system has no locks the file is taken as it is (nothing can be told there,
// and the clean-up leaves such files alone).
bool hold(int descriptor) {
  return ::flock(descriptor, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
}

bool is_same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes the hidden file `name` if it is this user's and no save holds it.
// The look takes a shared lock (two clean-ups may look at once) and keeps it
// until the file is gone: a save that has just made the file and not yet
// locked it then finds it taken, and makes another.
void remove_if_abandoned(int directory, const char* name) {
  int file = ::openat(directory, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (file < 0) return;
  struct stat status {};
  if (::fstat(file, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid() &&
      ::flock(file, LOCK_SH | LOCK_NB) == 0) {
    ::unlinkat(directory, name, 0);
  }
  ::close(file);
}

// A save broken off (the program killed) can leave a named temporary file
// behind; the next save takes away those of this user that no save holds
// any more.
void remove_stale_temporaries(const std::string& directory, const std::string& base) {
  int descriptor = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return;
  DIR* entries = ::fdopendir(descriptor);
  if (entries == nullptr) {
    ::close(descriptor);
    return;
  }
  while (const dirent* entry = ::readdir(entries)) {
    if (is_temporary_name(entry->d_name, base)) remove_if_abandoned(descriptor, entry->d_name);
  }
  ::closedir(entries);
}

// An unnamed file is given its name through /proc's name for its
// descriptor (or, by root, through the descriptor itself).
bool can_name_unnamed_files() {
  return ::geteuid() == 0 || ::access("/proc/self/fd", X_OK) == 0;
}

// The new text's file, made beside the one it replaces. Where the file
// system can, it has no name until the moment it is put in place, so a
// save broken off at any point leaves nothing behind; elsewhere it has a
// hidden name, removed again unless the file was put in place, and held
// (see hold) so that no clean-up takes it while the save runs.
class TemporaryFile {
 public:
  // A file for a new name gets the permissions an open for writing would
  // give it (the umask, or the directory's default access list); one that
  // replaces a file is the user's alone until it has taken on the old one's.
  TemporaryFile(const std::string& directory, const std::string& base, bool new_name)
      : prefix_(temporary_prefix(directory, base)) {
    if (unnamed_temporaries && can_name_unnamed_files()) {
      mode_t mode = new_name ? 0666 : 0600;
      descriptor_ = ::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
      if (descriptor_ >= 0) hold(descriptor_);  // nobody else can reach it yet
    }
    if (descriptor_ < 0) make_named(new_name);
  }
  // The name goes before the lock, so no clean-up finds the file unheld.
  ~TemporaryFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
    if (descriptor_ >= 0) ::close(descriptor_);
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  bool created() const { return descriptor_ >= 0; }
  int descriptor() const { return descriptor_; }

  // Puts the file in the place of `target` in one step, by a rename; an
  // unnamed file is given its hidden name just before. The file stays open
  // (and held) through the rename; its text was flushed, and any failed
  // write reported, by the fsync before.
  bool put_in_place(const std::string& target) {
    if (path_.empty() && !give_name()) return false;
    if (::rename(path_.c_str(), target.c_str()) != 0) return false;
    path_.clear();
    return true;
  }

 private:
  static constexpr int attempts = 100;

  // Between its making and its lock a clean-up may take the new file for a
  // left-over one: it is then made again under another name.
  void make_named(bool new_name) {
    for (int attempt = 0; attempt < attempts; ++attempt) {
      std::string path = prefix_ + "XXXXXX";
      int descriptor = ::mkostemp(path.data(), O_CLOEXEC);  // the user's alone
      if (descriptor < 0) return;
      if (hold(descriptor) && still_named(descriptor, path)) {
        descriptor_ = descriptor;
        path_ = path;
        if (new_name) ::fchmod(descriptor_, new_file_mode());
        return;
      }
      ::close(descriptor);
    }
  }

  static bool still_named(int descriptor, const std::string& path) {
    struct stat opened {};
    struct stat named {};
    return ::fstat(descriptor, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 &&
           is_same_file(opened, named);
  }

  // Linking by the descriptor itself needs a privilege on older kernels;
  // /proc's name for it does not.
  bool link_as(const std::string& path) const {
    if (::linkat(descriptor_, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0) return true;
    std::string by_proc = "/proc/self/fd/" + std::to_string(descriptor_);
    return ::linkat(AT_FDCWD, by_proc.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
  }

  bool give_name() {
    for (int attempt = 0; attempt < attempts; ++attempt) {
      std::string path = prefix_ + random_suffix();
      if (link_as(path)) {
        path_ = path;
        return true;
      }
      if (errno != EEXIST) return false;
    }
    return false;
  }

  std::string prefix_;
  std::string path_;  // empty while the file has no name of its own
  int descriptor_ = -1;
};

// Saves of one file take turns: each holds an exclusive lock on the file
// from before it looks at it until it is done, and the next one waits. A
// save that replaced the file leaves a new file under the name, so a
// waiting save that gets the lock of the old one looks again. A new file
// has nothing to lock; two saves that make it at once both put theirs in
// place, the later last.
class SaveTurn {
 public:
  SaveTurn() = default;
  ~SaveTurn() {
    if (descriptor_ >= 0) ::close(descriptor_);
  }
  SaveTurn(const SaveTurn&) = delete;
  SaveTurn& operator=(const SaveTurn&) = delete;

  // False only when another save held the file for longer than any takes.
  // Where the file system has no locks, saves go on without taking turns.
  bool take(const std::string& target) {
    for (int look = 0; look < lock_looks; ++look) {
      // No file yet, none to lock, or none this user may open: nothing to
      // wait for, and the save's own checks say what can be done.
      struct stat named {};
      if (::stat(target.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) return true;
      int file = open_for_lock(target);
      if (file < 0) return true;
      if (::flock(file, LOCK_EX | LOCK_NB) != 0) {
        int error = errno;
        ::close(file);
        if (error != EWOULDBLOCK) return true;
        lock_wait();
        continue;
      }
      if (is_named(target, file)) {
        descriptor_ = file;
        return true;
      }
      ::close(file);
    }
    return false;
  }

 private:
  // Reading is enough for a lock; a file the user may only write is opened
  // for writing (nothing is changed by that).
  static int open_for_lock(const std::string& target) {
    constexpr int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    int file = ::open(target.c_str(), O_RDONLY | flags);
    if (file < 0 && errno == EACCES) file = ::open(target.c_str(), O_WRONLY | flags);
    return file;
  }

  static bool is_named(const std::string& target, int file) {
    struct stat locked {};
    struct stat named {};
    return ::fstat(file, &locked) == 0 && ::stat(target.c_str(), &named) == 0 &&
           is_same_file(locked, named);
  }

  int descriptor_ = -1;
};

// The rename is only lasting once the directory itself is on disk.
void sync_directory(const std::string& directory) {
  int descriptor = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return;
  ::fsync(descriptor);
  ::close(descriptor);
}

// A new file stands in for the old one only when it keeps everything of it
// but the text: no second name would go on showing the old text, and no
// extended attribute (an access list among them) is left behind.
bool rename_could_keep_all(const std::string& target, const struct stat& old) {
  return directory_takes_new_file(directory_of(target)) && old.st_nlink == 1 &&
         !has_extended_attributes(target);
}

// Gives the new file the old one's owner, group and permissions, and says
// whether it took them all. An ordinary user can give a file only to
// themselves and to a group of theirs; the owner goes first, since a change
// of owner clears the set-id bits. A file that got an access list from its
// directory's default is not the same either.
bool takes_on_attributes(int descriptor, const struct stat& old) {
  [[maybe_unused]] int owned = ::fchown(descriptor, old.st_uid, old.st_gid);
  [[maybe_unused]] int moded = ::fchmod(descriptor, old.st_mode & 07777);
  struct stat now {};
  if (::fstat(descriptor, &now) != 0) return false;
  return now.st_uid == old.st_uid && now.st_gid == old.st_gid &&
         (now.st_mode & 07777) == (old.st_mode & 07777) && !has_extended_attributes(descriptor);
}

enum class Replaced { yes, no, not_whole };

// Writes the text into a new file and puts that in the target's place.
// `old`: the file it replaces; nullptr for a new one.
Replaced replace_by_rename(const std::string& target, const struct stat* old,
                           std::string_view bytes) {
  TemporaryFile temporary(directory_of(target), base_of(target), old == nullptr);
  if (!temporary.created()) return Replaced::no;
  int descriptor = temporary.descriptor();
  if (old != nullptr && !takes_on_attributes(descriptor, *old)) return Replaced::not_whole;
  if (!write_all(descriptor, bytes, block_writer) || ::fsync(descriptor) != 0) return Replaced::no;
  if (!temporary.put_in_place(target)) return Replaced::no;
  sync_directory(directory_of(target));
  return Replaced::yes;
}

bool write_at(int descriptor, std::size_t offset, std::string_view bytes) {
  auto position = static_cast<off_t>(offset);
  return ::lseek(descriptor, position, SEEK_SET) == position && write_all(descriptor, bytes, block_writer);
}

// Old text followed by blanks still reads as the old text. A failure takes
// the blanks away again.
bool grow_with_blanks(int descriptor, std::size_t old_size, std::size_t new_size) {
  if (write_at(descriptor, old_size, std::string(new_size - old_size, ' '))) return true;
  [[maybe_unused]] int undone = ::ftruncate(descriptor, static_cast<off_t>(old_size));
  return false;
}

// The file itself rewritten: owner, group, permissions, access lists,
// extended attributes and every name of it stay as they are. At every
// moment it reads as the old text or the new one, as a blank after the last
// option reads as nothing: the file first grows by blanks to the new text's
// length where that is longer, then the new text, padded with blanks to the
// file's length, goes over it in one write, and last the file is cut to the
// new text. That write needs no room on the disk beyond the file's own, so
// a full disk stops the save while the file still holds the old text.
bool write_in_place(const std::string& target, std::string_view bytes) {
  int descriptor = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (descriptor < 0) return false;
  struct stat status {};
  bool written = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
  if (written) {
    auto old_size = static_cast<std::size_t>(status.st_size);
    std::string padded(bytes);
    padded.resize(std::max(old_size, bytes.size()), ' ');
    written = (bytes.size() <= old_size || grow_with_blanks(descriptor, old_size, bytes.size())) &&
              write_at(descriptor, 0, padded) && ::fsync(descriptor) == 0 &&
              ::ftruncate(descriptor, static_cast<off_t>(bytes.size())) == 0 &&
              ::fsync(descriptor) == 0;
  }
  bool closed = ::close(descriptor) == 0;
  return written && closed;
}

}  // namespace

BlockWriter set_block_writer(BlockWriter writer) {
  BlockWriter previous = block_writer;
  block_writer = writer != nullptr ? writer : real_write;
  return previous;
}

LockWait set_lock_wait(LockWait wait) {
  LockWait previous = lock_wait;
  lock_wait = wait != nullptr ? wait : real_lock_wait;
  return previous;
}

bool set_unnamed_temporary_files(bool allowed) {
  bool previous = unnamed_temporaries;
  unnamed_temporaries = allowed;
  return previous;
}

// Asks only the kernel's permission checks: no probe file is made, so not
// even the directory's times change. An existing file is rewritten in place
// when it cannot be replaced, so its own permission is enough.
bool can_write_file(std::string_view dos_name) {
  if (!is_plain_name(dos_name)) return false;
  std::string target = write_target(resolve_dos_name(dos_name));
  struct stat status {};
  if (::stat(target.c_str(), &status) == 0) return S_ISREG(status.st_mode) && may_write(target);
  return errno == ENOENT && directory_takes_new_file(directory_of(target));
}

bool replace_file(std::string_view dos_name, std::string_view bytes) {
  if (!is_plain_name(dos_name)) return false;
  std::string target = write_target(resolve_dos_name(dos_name));
  SaveTurn turn;
  if (!turn.take(target)) return false;
  struct stat old {};
  bool exists = ::stat(target.c_str(), &old) == 0;
  if (!exists && errno != ENOENT) return false;
  if (exists && (!S_ISREG(old.st_mode) || !may_write(target))) return false;
  std::string directory = directory_of(target);
  if (directory_takes_new_file(directory)) remove_stale_temporaries(directory, base_of(target));

  if (!exists) return replace_by_rename(target, nullptr, bytes) == Replaced::yes;
  if (!rename_could_keep_all(target, old)) return write_in_place(target, bytes);
  Replaced replaced = replace_by_rename(target, &old, bytes);
  if (replaced == Replaced::not_whole) return write_in_place(target, bytes);
  return replaced == Replaced::yes;
}

}  // namespace zk
