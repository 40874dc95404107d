#pragma once
// Pieces shared by the DOS services' own files; nothing outside dos/
// uses this.

#include <dirent.h>

#include <optional>
#include <string>
#include <string_view>

#include "dos/dos_names.h"

namespace zk::dos_detail {

std::string lower_case(std::string_view name);

// A name of the current directory itself: not empty, no directory part, no
// zero byte, not "." or "..".
bool is_plain_name(std::string_view name);

// The current directory, opened for reading its entries; never inherited
// by a started program. nullptr when it cannot be read.
DIR* open_current_directory();

}  // namespace zk::dos_detail
