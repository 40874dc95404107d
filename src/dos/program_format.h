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
  dos,         // an MZ (or ZM) executable DOS can load: started through DOSBox
  native,      // an ELF file or a "#!" script: started by Linux
  unloadable,  // anything else, an MZ file whose header does not fit it included
};

// By the file's first bytes, and for an MZ file its header checked against
// the file (mz_header.h); a file that cannot be read is unloadable.
ProgramFormat program_format(const std::string& path);

// The command tail DOS gives a program started with these spawnl arguments
// (argument 0 first): each further argument after one blank, up to the end
// of the list or an empty one. An argument that would take the tail past
// DOS's 126 characters is left off, with everything after it.
std::string dos_command_tail(std::initializer_list<std::string_view> args);

}  // namespace zk
