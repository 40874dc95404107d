#include "dos/mz_header.h"

#include <algorithm>

namespace zk::dos_detail {

namespace {

constexpr std::uint64_t page_size = 512;
constexpr std::uint64_t paragraph_size = 16;
constexpr std::uint64_t prefix_size = 256;  // the program segment prefix before the image
// The loader keeps the page count within 1 MB: higher bits are dropped.
constexpr std::uint64_t page_count_mask = 0x07FF;

// Offsets of the header's 16-bit fields, little-endian.
enum Field : std::size_t {
  pages = 4,  // 512-byte pages of the image, header included
  header_paragraphs = 8,
};

std::uint64_t word_at(std::string_view bytes, std::size_t offset) {
  return static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[offset])) |
         static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[offset + 1])) << 8;
}

bool fields_all_zero(std::string_view start) {
  std::string_view fields = start.substr(2, mz_header_fields - 2);
  return std::all_of(fields.begin(), fields.end(), [](char byte) { return byte == '\0'; });
}

}  // namespace

bool has_mz_mark(std::string_view start) {
  return start.size() >= 2 && ((start[0] == 'M' && start[1] == 'Z') || (start[0] == 'Z' && start[1] == 'M'));
}

bool is_loadable_mz(std::string_view start, std::uint64_t file_size) {
  if (!has_mz_mark(start) || start.size() < mz_header_fields || file_size < mz_header_fields) return false;
  if (fields_all_zero(start)) return false;
  std::uint64_t header_size = word_at(start, header_paragraphs) * paragraph_size;
  if (header_size > file_size) return false;
  // As the loader counts: pages with the header, never less than one page.
  std::uint64_t image_end = std::max((word_at(start, pages) & page_count_mask) * page_size, page_size);
  if (header_size > image_end) return false;
  return image_end - header_size + prefix_size <= conventional_memory;
}

}  // namespace zk::dos_detail
