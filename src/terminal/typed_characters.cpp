/*
 * Decodes one UTF-8 character byte by byte: start sets the lead's value bits, the bytes still due
 * and the smallest value allowed, add shifts in six bits each, and code checks the result before
 * mapping it.
 */
#include "terminal/typed_characters.h"

#include "screen/cp437.h"

namespace zk {

bool Utf8Character::start(std::uint8_t lead) {
  length_ = 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    value_ = lead & 0x1Fu;
    needed_ = 1;
    minimum_ = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    value_ = lead & 0x0Fu;
    needed_ = 2;
    minimum_ = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    value_ = lead & 0x07u;
    needed_ = 3;
    minimum_ = 0x10000;
  } else {
    needed_ = 0;
    return false;
  }
  return true;
}

bool Utf8Character::add(std::uint8_t byte) {
  if ((byte & 0xC0u) != 0x80u || needed_ == 0) return false;
  value_ = (value_ << 6) | (byte & 0x3Fu);
  ++length_;
  --needed_;
  return true;
}

std::optional<std::uint8_t> Utf8Character::code() const {
  // E0 80 80 gives 0, below the minimum 0x800, so it is refused.
  bool well_formed = value_ >= minimum_ && value_ <= 0x10FFFF && !(value_ >= 0xD800 && value_ <= 0xDFFF);
  if (!well_formed) return std::nullopt;
  return unicode_to_cp437(value_).value_or(invalid_key);
}

}  // namespace zk
