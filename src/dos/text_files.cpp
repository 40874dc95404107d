// Reading a text file as DOS programs read one: carriage returns dropped,
// the text ended by Ctrl-Z.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>

#include "dos/dos.h"
#include "dos/dos_detail.h"

namespace zk {

using namespace dos_detail;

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

}  // namespace zk
