#pragma once
// The header of a DOS .EXE ("MZ", or "ZM" as some linkers wrote it), read
// as DOS's loader reads it. The loader trusts the header far more than
// the file: it reads the load image the page count gives whatever the
// file holds (a cut copy loads), ignores the bytes of the last page, and
// starts the entry point wherever CS:IP says (the classic COM-to-EXE
// header's FFF0:0100 is the image's first byte). It fails only where the
// image cannot have memory. Only that is refused here, and what is plainly
// not a DOS program at all.

#include <cstdint>
#include <string_view>

namespace zk::dos_detail {

// The bytes of the header's fields: a file shorter than this is no .EXE.
inline constexpr std::size_t mz_header_fields = 28;

// The conventional memory a DOS program is loaded into.
inline constexpr std::uint64_t conventional_memory = 640 * 1024;

// Whether the file starts with the MZ or ZM mark.
bool has_mz_mark(std::string_view start);

// Whether DOS can load the .EXE whose first bytes are `start` (at least
// mz_header_fields of them, where the file has so many) and which is
// `file_size` bytes long. Refused: a file shorter than its fields or than
// the header they describe; fields that are all zero (an EFI image
// without a DOS stub, a file that only starts with the mark); a load image
// that, with its program segment prefix, does not fit in 640 KB.
bool is_loadable_mz(std::string_view start, std::uint64_t file_size);

}  // namespace zk::dos_detail
