/*
 * Reads a growing file from a saved offset to its present end, with inotify telling when it
 * changed. The leading token must match first; a mismatch is final and ends all reading. After a
 * match, bytes go to the frame decoder only while the file is in use.
 */
#include "dosbox/link_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <array>

#include "dosbox/link_listener.h"

namespace zk::dosbox {

namespace {

// Whatever the file holds now from `offset` on, or less where reading fails.
std::string read_from(int file, std::size_t offset) {
  std::string bytes;
  std::array<char, 16384> piece{};
  for (;;) {
    ssize_t count = ::pread(file, piece.data(), piece.size(), static_cast<off_t>(offset + bytes.size()));
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    bytes.append(piece.data(), static_cast<std::size_t>(count));
  }
  return bytes;
}

}  // namespace

std::unique_ptr<LinkFile> LinkFile::create(const std::string& path, std::string token) {
  if (token.size() != link_token_length) return nullptr;
  int file = ::open(path.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (file < 0) return nullptr;
  int changes = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (changes < 0 || ::inotify_add_watch(changes, path.c_str(), IN_MODIFY) < 0) {
    if (changes >= 0) ::close(changes);
    ::close(file);
    return nullptr;
  }
  return std::unique_ptr<LinkFile>(new LinkFile(file, changes, std::move(token)));
}

LinkFile::LinkFile(int file, int changes, std::string token)
    : file_(file), changes_(changes), token_(std::move(token)) {}

LinkFile::~LinkFile() {
  ::close(changes_);
  ::close(file_);
}

void LinkFile::service() {
  // The events only wake the caller, so their contents are ignored. They are drained before the
  // file is read: a write during the reading then makes the descriptor readable again.
  std::array<char, 4096> events{};
  while (::read(changes_, events.data(), events.size()) > 0) {
  }
  if (refused_) return;
  if (!verified_) read_token();
  if (verified_ && in_use_) read_frames();
}

void LinkFile::set_in_use(bool in_use) {
  in_use_ = in_use;
  // service() drains the events even of bytes it leaves unread, so nothing would announce those
  // again; they are read here.
  if (in_use_ && verified_) read_frames();
}

void LinkFile::rewind() {
  offset_ = link_file_start;
  dropped_before_ += decoder_.dropped();
  decoder_ = LinkDecoder();
}

void LinkFile::read_token() {
  std::string bytes = read_from(file_, received_.size());
  // The size of received_ is also the file position: with 20 bytes held and 50 more read, 12 are
  // taken, and read_frames() reads the rest again from offset 32.
  received_.append(bytes.substr(0, link_token_length - received_.size()));
  if (received_.size() < link_token_length) return;
  verified_ = same_token(received_, token_);
  refused_ = !verified_;
  offset_ = link_file_start;
}

void LinkFile::read_frames() {
  std::string bytes = read_from(file_, offset_);
  offset_ += bytes.size();
  decoder_.push(bytes);
}

}  // namespace zk::dosbox
