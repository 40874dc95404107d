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
#include <cstdint>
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
// `changed`: set once the file may hold something else than the old text.
bool rewrite_padded(const std::string& target, std::string_view bytes, bool& changed) {
  int descriptor = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (descriptor < 0) return false;
  struct stat status {};
  bool written = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
  if (written) {
    auto old_size = static_cast<std::size_t>(status.st_size);
    std::string padded(bytes);
    padded.resize(std::max(old_size, bytes.size()), ' ');
    written = (bytes.size() <= old_size || grow_with_blanks(descriptor, old_size, bytes.size())) &&
              write_at(descriptor, 0, padded);
    changed = written;
    written = written && ::fsync(descriptor) == 0 &&
              ::ftruncate(descriptor, static_cast<off_t>(bytes.size())) == 0 && ::fsync(descriptor) == 0;
  }
  bool closed = ::close(descriptor) == 0;
  return written && closed;
}

// ---- The journal of a rewrite in place ----------------------------------------------
//
// The rewrite in place has moments where the file holds the old or the new
// text followed by blanks, and a kill there would leave them, as far as the
// game's command line. So the new text goes first into a journal beside the
// file, under a name of its own (".zkmenu.cfg.journal"), as databases keep
// theirs: once the journal is whole on disk the file is rewritten, and then
// the journal goes. A save broken off at any moment leaves either no
// journal (the file is as it was, or as the save left it whole), a journal
// that is not whole (the file was not touched yet; the journal is just
// removed), or a whole one, whose text the next start writes into the file
// again: the file is then the old text or the new one, byte for byte.
//
// Its layout: "ZKJ1", the file's device and inode (a journal of another
// file under that name is not replayed into this one), the text's length,
// the text, and a check sum of everything before it.

constexpr std::string_view journal_mark = "ZKJ1";
// zkmenu.cfg holds one line of options; anything far longer is no journal
// of ours.
constexpr std::size_t longest_journal_text = 64 * 1024;

std::string journal_path(const std::string& target) {
  return directory_of(target) + "/." + base_of(target) + ".journal";
}

std::uint64_t check_sum(std::string_view bytes) {
  std::uint64_t sum = 0xcbf29ce484222325ULL;  // FNV-1a
  for (char c : bytes) {
    sum ^= static_cast<unsigned char>(c);
    sum *= 0x100000001b3ULL;
  }
  return sum;
}

void append_number(std::string& bytes, std::uint64_t number) {
  for (int shift = 0; shift < 64; shift += 8) bytes += static_cast<char>((number >> shift) & 0xFFu);
}

bool take_number(std::string_view& bytes, std::uint64_t& number) {
  if (bytes.size() < 8) return false;
  number = 0;
  for (int i = 7; i >= 0; --i) number = (number << 8) | static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]);
  bytes.remove_prefix(8);
  return true;
}

std::string journal_of(const struct stat& file, std::string_view text) {
  std::string journal(journal_mark);
  append_number(journal, static_cast<std::uint64_t>(file.st_dev));
  append_number(journal, static_cast<std::uint64_t>(file.st_ino));
  append_number(journal, text.size());
  journal += text;
  append_number(journal, check_sum(journal));
  return journal;
}

struct JournalEntry {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::string text;
};

// nullopt for a journal that is not whole.
std::optional<JournalEntry> read_journal_entry(std::string_view bytes) {
  if (bytes.size() < journal_mark.size() + 32 || bytes.substr(0, journal_mark.size()) != journal_mark) {
    return std::nullopt;
  }
  std::string_view summed = bytes.substr(0, bytes.size() - 8);
  std::string_view rest = bytes.substr(journal_mark.size());
  JournalEntry entry;
  std::uint64_t length = 0;
  if (!take_number(rest, entry.device) || !take_number(rest, entry.inode) || !take_number(rest, length) ||
      length != rest.size() - 8) {
    return std::nullopt;
  }
  entry.text = std::string(rest.substr(0, length));
  rest.remove_prefix(length);
  std::uint64_t sum = 0;
  if (!take_number(rest, sum) || sum != check_sum(summed)) return std::nullopt;
  return entry;
}

bool write_journal(const std::string& path, const struct stat& file, std::string_view text) {
  int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
  if (descriptor < 0) return false;
  bool written = write_all(descriptor, journal_of(file, text)) && ::fsync(descriptor) == 0;
  bool closed = ::close(descriptor) == 0;
  if (!written || !closed) {
    ::unlink(path.c_str());
    return false;
  }
  sync_directory(directory_of(path));
  return true;
}

void remove_journal(const std::string& path) {
  ::unlink(path.c_str());
  sync_directory(directory_of(path));
}

// The journal's bytes where it is this user's own file; nullopt where
// there is none, or one that is none of ours to replay.
std::optional<std::string> journal_bytes(const std::string& path) {
  int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK);
  if (descriptor < 0) return std::nullopt;
  struct stat status {};
  std::optional<std::string> bytes;
  if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid() &&
      static_cast<std::size_t>(status.st_size) <= longest_journal_text + 64) {
    bytes.emplace();
    char buffer[4096];
    for (;;) {
      ssize_t count = ::read(descriptor, buffer, sizeof buffer);
      if (count < 0 && errno == EINTR) continue;
      if (count <= 0) break;
      bytes->append(buffer, static_cast<std::size_t>(count));
    }
  }
  ::close(descriptor);
  return bytes;
}

// What a rewrite in place broken off left: the journal's text written into
// the file again where the journal is whole and of this very file, and the
// journal removed.
void replay_journal(const std::string& target) {
  std::string path = journal_path(target);
  std::optional<std::string> bytes = journal_bytes(path);
  if (!bytes) return;
  std::optional<JournalEntry> entry = read_journal_entry(*bytes);
  struct stat status {};
  bool same_file = entry && ::stat(target.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
                   static_cast<std::uint64_t>(status.st_dev) == entry->device &&
                   static_cast<std::uint64_t>(status.st_ino) == entry->inode;
  if (same_file) {
    bool changed = false;
    if (!rewrite_padded(target, entry->text, changed)) return;  // the next start tries again
  }
  remove_journal(path);
}

// The rewrite in place, with its journal where the directory takes one. A
// directory that takes no new file takes no journal either: the file is
// then rewritten as before, blanks and all if a kill comes in the middle.
bool write_in_place(const std::string& target, std::string_view bytes) {
  struct stat status {};
  if (::stat(target.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  bool changed = false;
  if (!directory_takes_new_file(directory_of(target))) return rewrite_padded(target, bytes, changed);
  std::string path = journal_path(target);
  if (!write_journal(path, status, bytes)) return false;
  bool rewritten = rewrite_padded(target, bytes, changed);
  // A rewrite that failed before it changed anything leaves the old text,
  // which the journal must not turn into the new one later; one that
  // failed later is finished by the next start.
  if (rewritten || !changed) remove_journal(path);
  return rewritten;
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
  if (exists) replay_journal(target);

  if (!exists) return replace_by_rename(target, nullptr, bytes) == Replaced::yes;
  if (!rename_could_keep_all(target, old)) return write_in_place(target, bytes);
  Replaced replaced = replace_by_rename(target, &old, bytes);
  if (replaced == Replaced::not_whole) return write_in_place(target, bytes);
  return replaced == Replaced::yes;
}

void finish_broken_off_save(std::string_view dos_name) {
  if (!is_plain_name(dos_name)) return;
  std::string target = write_target(resolve_dos_name(dos_name));
  // Only once any save under way in another menu is done with the file.
  if (::access(journal_path(target).c_str(), F_OK) != 0) return;
  SaveTurn turn;
  if (turn.take(target)) replay_journal(target);
}

}  // namespace zk
