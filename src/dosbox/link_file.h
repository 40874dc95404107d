#pragma once
// The live link's second channel from the DOS side: a file on the start
// program's drive (D:\ZKLINK.DAT) that it writes its frames into, and that
// zkmenu reads as it grows. The serial line carries about 11 kB a second;
// the file as much as the program's DOS can write (link_frames.h tells
// how the two channels take turns).
//
// zkmenu makes the file itself, new, in the run's directory, which only
// its user may enter, and reads it through the descriptor it made it
// with: nobody else can read or write it, and it goes with the run's
// directory. The start program writes the link's token first; until those
// 32 bytes are the token the file is nothing to zkmenu (refused() once
// they are not), so that only the start program that got the token can
// have its frames taken from it.
//
// A change to the file shows on descriptor() (inotify), which the run's
// wait watches beside the serial link's.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "dosbox/link_frames.h"

namespace zk::dosbox {

// The DOS name of the file on the start program's drive, and its name there.
inline constexpr const char* link_file_name = "ZKLINK.DAT";

class LinkFile {
 public:
  // Makes `path` (which must not be there yet) for the start program that
  // sends `token`; nullptr when it cannot be made or watched.
  static std::unique_ptr<LinkFile> create(const std::string& path, std::string token);
  ~LinkFile();
  LinkFile(const LinkFile&) = delete;
  LinkFile& operator=(const LinkFile&) = delete;

  // Readable when the file changed.
  int descriptor() const { return changes_; }

  // Reads what came: the token while it is not whole, and the frames while
  // the file is the channel in use; never waits.
  void service();
  // The file is the channel the frames come on now (or no longer is): its
  // frames are read only then, so that bytes the start program is still to
  // write over are never taken for frames.
  void set_in_use(bool in_use);
  // The start program cut the file back to its token and goes on there.
  void rewind();

  // The token stands at its start, or other bytes do.
  bool verified() const { return verified_; }
  bool refused() const { return refused_; }

  std::optional<LinkFrame> next_frame() { return decoder_.next(); }
  // Bytes of the file that were no frame (frames were lost).
  std::size_t dropped_bytes() const { return dropped_before_ + decoder_.dropped(); }

 private:
  LinkFile(int file, int changes, std::string token);
  void read_token();
  void read_frames();

  int file_;
  int changes_;
  std::string token_;
  std::string received_;  // the token's bytes so far
  bool verified_ = false;
  bool refused_ = false;
  bool in_use_ = false;
  std::size_t offset_ = 0;  // where the next unread byte is
  LinkDecoder decoder_;
  std::size_t dropped_before_ = 0;  // by the decoders before the last rewind
};

}  // namespace zk::dosbox
