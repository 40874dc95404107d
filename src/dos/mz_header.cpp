#include "dos/mz_header.h"

namespace zk::dos_detail {

namespace {

constexpr std::uint64_t page_size = 512;
constexpr std::uint64_t paragraph_size = 16;

// Offsets of the header's 16-bit fields, little-endian.
enum Field : std::size_t {
  last_page_bytes = 2,   // bytes used in the last page; 0: all of it
  pages = 4,             // 512-byte pages of the image, header included
  relocations = 6,
  header_paragraphs = 8,
  entry_offset = 0x14,   // IP
  entry_segment = 0x16,  // CS, from the start of the load image
  relocation_table = 0x18,
};

std::uint64_t word_at(std::string_view bytes, std::size_t offset) {
  return static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[offset])) |
         static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[offset + 1])) << 8;
}

}  // namespace

bool has_mz_mark(std::string_view start) {
  return start.size() >= 2 && ((start[0] == 'M' && start[1] == 'Z') || (start[0] == 'Z' && start[1] == 'M'));
}

bool is_loadable_mz(std::string_view start, std::uint64_t file_size) {
  if (!has_mz_mark(start) || start.size() < mz_header_fields || file_size < mz_header_fields) return false;
  std::uint64_t last_bytes = word_at(start, last_page_bytes);
  std::uint64_t page_count = word_at(start, pages);
  if (page_count == 0 || last_bytes > page_size) return false;
  std::uint64_t image_end = page_count * page_size - (last_bytes == 0 ? 0 : page_size - last_bytes);
  if (image_end > file_size) return false;
  std::uint64_t header_size = word_at(start, header_paragraphs) * paragraph_size;
  if (header_size >= image_end) return false;  // also: a load image of one byte at least
  std::uint64_t load_size = image_end - header_size;
  std::uint64_t entry = word_at(start, entry_segment) * paragraph_size + word_at(start, entry_offset);
  if (entry >= load_size) return false;
  std::uint64_t relocation_count = word_at(start, relocations);
  return relocation_count == 0 || word_at(start, relocation_table) + relocation_count * 4 <= file_size;
}

}  // namespace zk::dos_detail
