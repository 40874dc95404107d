#pragma once
// The header of a DOS .EXE ("MZ", or "ZM" as some linkers wrote it),
// checked against its file as DOS's loader relies on it. A file that only
// looks like a DOS program (the two letters alone, a cut header, an EFI
// image without a DOS stub) would leave DOSBox spinning for ever.

#include <cstdint>
#include <string_view>

namespace zk::dos_detail {

// The bytes of the header's fields: a file shorter than this is no .EXE.
inline constexpr std::size_t mz_header_fields = 28;

// Whether the file starts with the MZ or ZM mark.
bool has_mz_mark(std::string_view start);

// Whether DOS can load the .EXE whose first bytes are `start` (at least
// mz_header_fields of them, where the file has so many) and which is
// `file_size` bytes long: its pages and the bytes of its last page lie
// within the file, its header too, the load image after the header holds
// at least one byte, the entry point (CS:IP) lies inside the load image,
// and so does any relocation table within the file.
bool is_loadable_mz(std::string_view start, std::uint64_t file_size);

}  // namespace zk::dos_detail
