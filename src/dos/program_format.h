#pragma once
// What a program file is, by its first bytes, and the command tail DOS
// gives a program: both only read bytes, whatever later runs the program.

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

namespace zk {

// The longest command tail DOS passes on.
inline constexpr std::size_t dos_tail_limit = 126;

enum class ProgramFormat {
  dos,         // what DOS's loader runs: an MZ (or ZM) executable, or any other file as a COM image
  native,      // an ELF file or a "#!" script: started by Linux
  unloadable,  // what DOS cannot load, or what is plainly no program (mz_header.h, com_format)
};

// By the file's first bytes and its size, as DOS's loader decides: an MZ
// file by its header (mz_header.h), any other file as a COM image. A file
// that cannot be read is unloadable.
ProgramFormat program_format(const std::string& path);

// The command tail DOS gives a program started with these spawnl arguments
// (argument 0 first): each further argument after one blank, up to the end
// of the list or an empty one. An argument that would take the tail past
// DOS's 126 characters is left off, with everything after it.
std::string dos_command_tail(std::initializer_list<std::string_view> args);

}  // namespace zk
