// Files as the program sees them: DOS names in any case, text-mode reading,
// and rewriting a file so that no moment of the rewrite can lose it.

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>

#include "platform/dos.h"
#include "platform/dos_detail.h"
#include "platform/file_faults.h"

namespace zk {

// ---- Names ------------------------------------------------------------------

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
// otherwise the first the directory delivers.
std::string resolve_dos_name(std::string_view dos_name) {
  if (!is_plain_name(dos_name)) return std::string(dos_name);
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

// ---- Reading ---------------------------------------------------------------------

namespace {

constexpr char end_of_text = 26;  // Ctrl-Z: DOS's end of a text file
constexpr std::size_t read_block = 4096;

long read_retrying(int descriptor, char* buffer, std::size_t count) {
  for (;;) {
    ssize_t got = ::read(descriptor, buffer, count);
    if (got >= 0 || errno != EINTR) return got;
  }
}

// Opens an existing ordinary file for reading. Opened without waiting and
// looked at before anything is read: a pipe or a device would otherwise
// hold the program up, or never give an end.
int open_regular_file(const std::string& name) {
  int descriptor = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (descriptor < 0) return -1;
  struct stat status {};
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(descriptor);
    return -1;
  }
  int flags = ::fcntl(descriptor, F_GETFL);
  if (flags >= 0) ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
  return descriptor;
}

bool is_read_mode(std::string_view mode) {
  return !mode.empty() && mode.front() == 'r' && mode.find('+') == std::string_view::npos;
}

}  // namespace

TextFile::~TextFile() { fclose(*this); }

TextFile::TextFile(TextFile&& other) noexcept : descriptor_(other.descriptor_) {
  other.descriptor_ = -1;
}

TextFile& TextFile::operator=(TextFile&& other) noexcept {
  if (this != &other) {
    fclose(*this);
    descriptor_ = other.descriptor_;
    other.descriptor_ = -1;
  }
  return *this;
}

TextFile fopen(std::string_view dos_name, std::string_view mode) {
  TextFile file;
  if (!is_read_mode(mode) || !is_plain_name(dos_name)) return file;
  file.descriptor_ = open_regular_file(resolve_dos_name(dos_name));
  return file;
}

// Reads no more than it delivers, so a huge file costs only what is asked
// for. A Ctrl-Z stays unread: the text has ended for every later read too.
std::string fread(TextFile& file, std::size_t max_chars) {
  std::string text;
  if (!file.is_open()) return text;
  std::array<char, read_block> buffer{};
  while (text.size() < max_chars) {
    std::size_t wanted = std::min(buffer.size(), max_chars - text.size());
    long got = read_retrying(file.descriptor_, buffer.data(), wanted);
    if (got <= 0) break;
    std::string_view bytes(buffer.data(), static_cast<std::size_t>(got));
    std::size_t stop = std::min(bytes.find(end_of_text), bytes.size());
    for (char byte : bytes.substr(0, stop)) {
      if (byte != '\r') text += byte;
    }
    if (stop < bytes.size()) {
      ::lseek(file.descriptor_, -static_cast<off_t>(bytes.size() - stop), SEEK_CUR);
      break;
    }
  }
  return text;
}

void fclose(TextFile& file) {
  if (file.descriptor_ < 0) return;
  ::close(file.descriptor_);
  file.descriptor_ = -1;
}

// ---- Writing ------------------------------------------------------------------------

namespace {

long real_write(int descriptor, const char* bytes, std::size_t count) {
  return ::write(descriptor, bytes, count);
}

BlockWriter block_writer = real_write;

std::string directory_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a rewrite really replaces: through a symbolic link to the file
// it points at, so the link stays a link.
std::string replacement_target(const std::string& name) {
  struct stat status {};
  if (::lstat(name.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return name;
  char* real = ::realpath(name.c_str(), nullptr);
  if (real == nullptr) return name;
  std::string target = real;
  std::free(real);
  return target;
}

// The permissions a newly created file gets.
mode_t new_file_mode() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

// A hidden file beside the one being replaced, removed again unless it was
// put in that file's place.
class TemporaryFile {
 public:
  TemporaryFile(const std::string& directory, const std::string& base)
      : path_(directory + "/." + base + ".XXXXXX") {
    descriptor_ = ::mkostemp(path_.data(), O_CLOEXEC);
    created_ = descriptor_ >= 0;
  }
  ~TemporaryFile() {
    close();
    if (created_ && !kept_) ::unlink(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  bool created() const { return created_; }
  int descriptor() const { return descriptor_; }
  const std::string& path() const { return path_; }

  // False when the close reports a failed write.
  bool close() {
    if (descriptor_ < 0) return true;
    int result = ::close(descriptor_);
    descriptor_ = -1;
    return result == 0;
  }
  // The file now stands in its place: nothing to remove.
  void keep() { kept_ = true; }

 private:
  std::string path_;
  int descriptor_ = -1;
  bool created_ = false;
  bool kept_ = false;
};

bool write_all(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    long written = block_writer(descriptor, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Keeps the owner when root rewrites someone else's file. An ordinary user
// cannot give a file away: the call fails, and the new file is theirs.
void keep_owner(int descriptor, const struct stat& old) {
  [[maybe_unused]] int result = ::fchown(descriptor, old.st_uid, old.st_gid);
}

// The rename is only lasting once the directory itself is on disk.
void sync_directory(const std::string& directory) {
  int descriptor = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return;
  ::fsync(descriptor);
  ::close(descriptor);
}

// Whether a new file can be made in `directory`: found out by making one
// and removing it, since permission bits alone do not tell (they do not
// bind root; a read-only file system ignores them).
bool directory_takes_new_file(const std::string& directory, const std::string& base) {
  TemporaryFile probe(directory, base);
  return probe.created();
}

}  // namespace

BlockWriter set_block_writer(BlockWriter writer) {
  BlockWriter previous = block_writer;
  block_writer = writer != nullptr ? writer : real_write;
  return previous;
}

// The file is replaced by a rename, so besides opening for writing the
// directory must take a new file: both are found out here, before the
// caller asks anything of the user.
bool can_write_file(std::string_view dos_name) {
  if (!is_plain_name(dos_name)) return false;
  std::string target = replacement_target(resolve_dos_name(dos_name));
  struct stat status {};
  if (::stat(target.c_str(), &status) == 0) {
    if (!S_ISREG(status.st_mode)) return false;
    int descriptor = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (descriptor < 0) return false;
    ::close(descriptor);
  } else if (errno != ENOENT) {
    return false;
  }
  return directory_takes_new_file(directory_of(target), base_of(target));
}

bool replace_file(std::string_view dos_name, std::string_view bytes) {
  if (!is_plain_name(dos_name)) return false;
  std::string target = replacement_target(resolve_dos_name(dos_name));
  struct stat old {};
  bool exists = ::stat(target.c_str(), &old) == 0;
  if (!exists && errno != ENOENT) return false;
  if (exists && !S_ISREG(old.st_mode)) return false;

  TemporaryFile temporary(directory_of(target), base_of(target));
  if (!temporary.created()) return false;
  int descriptor = temporary.descriptor();
  if (!write_all(descriptor, bytes)) return false;
  if (exists) keep_owner(descriptor, old);
  mode_t mode = exists ? static_cast<mode_t>(old.st_mode & 07777) : new_file_mode();
  if (::fchmod(descriptor, mode) != 0) return false;
  if (::fsync(descriptor) != 0) return false;
  if (!temporary.close()) return false;
  if (::rename(temporary.path().c_str(), target.c_str()) != 0) return false;
  temporary.keep();
  sync_directory(directory_of(target));
  return true;
}

}  // namespace zk
