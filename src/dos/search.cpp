// The directory search: DOS's find-first and find-next over the current
// directory, giving only what a DOS directory could hold.

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

#include "dos/dos.h"
#include "dos/dos_detail.h"

namespace zk {

namespace {


constexpr std::size_t base_length = 8;
constexpr std::size_t extension_length = 3;

// ---- Names as DOS compares them ----------------------------------------------

// A name in DOS's fixed form: eight characters of base and three of
// extension, upper case, padded with blanks; a "*" in a pattern fills the
// rest of its part with "?". Pattern and name meet in this form, so "*.til"
// matches every base with the extension TIL, in any case.
using FixedName = std::array<char, base_length + extension_length>;

void fill_part(std::string_view part, char* out, std::size_t length) {
  std::fill(out, out + length, ' ');
  for (std::size_t i = 0; i < std::min(part.size(), length); ++i) {
    if (part[i] == '*') {
      std::fill(out + i, out + length, '?');
      return;
    }
    out[i] = ascii_upper(part[i]);
  }
}

FixedName fixed_form(std::string_view name) {
  FixedName fixed{};
  std::size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view extension = dot == std::string_view::npos ? "" : name.substr(dot + 1);
  fill_part(base, fixed.data(), base_length);
  fill_part(extension, fixed.data() + base_length, extension_length);
  return fixed;
}

bool matches(const FixedName& pattern, const FixedName& name) {
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '?' && pattern[i] != name[i]) return false;
  }
  return true;
}

// Letters, digits and the punctuation DOS allows in a name. Nothing else
// (no blank, control byte or byte past ASCII) can then reach the screen
// from a listing.
bool is_dos_name_character(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'()-@^_`{}~").find(c) != std::string_view::npos;
}

bool is_valid_part(std::string_view part, std::size_t longest) {
  return !part.empty() && part.size() <= longest &&
         std::all_of(part.begin(), part.end(), is_dos_name_character);
}

// 1 to 8 characters, and optionally a dot with 1 to 3 more. A dot-file (a
// hidden file of Linux) has no base, so it never is one.
bool is_dos_name(std::string_view name) {
  std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return is_valid_part(name, base_length);
  return is_valid_part(name.substr(0, dot), base_length) &&
         is_valid_part(name.substr(dot + 1), extension_length);
}

// ---- The record of a file found ------------------------------------------------

// The name as DOS keeps it, in upper case (a DOS name is ASCII, so that is
// all its folding). Attribute, time, date and size are read by nothing in
// the program: they stay zero, as findfirst left them, which spares a
// time-zone conversion for every file found.
void fill_record(ffblk& block, std::string_view name) {
  std::memset(block.ff_name, 0, sizeof block.ff_name);
  std::size_t length = std::min(name.size(), sizeof block.ff_name - 1);
  // Indexed rather than through std::transform, which GCC 12 at -O3 takes
  // for a write past the 13-character field.
  for (std::size_t i = 0; i < length; ++i) block.ff_name[i] = ascii_upper(name[i]);
}

// ---- The one search that runs ------------------------------------------------------

// DOS runs one search at a time; the record carries the number of the
// search it belongs to, so a record of an ended search finds nothing more.
struct Search {
  DIR* directory = nullptr;
  FixedName pattern{};
  std::uint32_t serial = 0;
};

Search current_search;
std::uint32_t last_serial = 0;

void end_search() {
  if (current_search.directory != nullptr) ::closedir(current_search.directory);
  current_search.directory = nullptr;
}

std::uint32_t serial_of(const ffblk& block) {
  std::uint32_t serial = 0;
  std::memcpy(&serial, block.ff_reserved, sizeof serial);
  return serial;
}

// Only ordinary files are found; a link counts when it leads to one.
// The file system often tells the type along with the name, which spares
// the stat for all but links and file systems that do not tell.
bool is_regular_file(DIR* directory, const dirent& entry) {
  if (entry.d_type == DT_REG) return true;
  if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return false;
  struct stat status {};
  return ::fstatat(::dirfd(directory), entry.d_name, &status, 0) == 0 && S_ISREG(status.st_mode);
}

}  // namespace

int findfirst(const char* pattern, ffblk* block, int attribute) {
  static_cast<void>(attribute);  // only ordinary files are ever looked for
  end_search();
  if (pattern == nullptr || block == nullptr) return -1;
  DIR* directory = dos_detail::open_current_directory();
  if (directory == nullptr) return -1;
  current_search = Search{directory, fixed_form(pattern), ++last_serial};
  std::memset(block, 0, sizeof *block);
  std::memcpy(block->ff_reserved, &current_search.serial, sizeof current_search.serial);
  return findnext(block);
}

// Cheap tests first: most entries of a big directory fail on the name, and
// only a name that matches costs a stat.
int findnext(ffblk* block) {
  if (block == nullptr || current_search.directory == nullptr ||
      serial_of(*block) != current_search.serial) {
    return -1;
  }
  while (const dirent* entry = ::readdir(current_search.directory)) {
    std::string_view name = entry->d_name;
    if (!is_dos_name(name) || !matches(current_search.pattern, fixed_form(name))) continue;
    if (!is_regular_file(current_search.directory, *entry)) continue;
    fill_record(*block, name);
    return 0;
  }
  end_search();
  return -1;
}

}  // namespace zk
