#pragma once
// Reading terminfo strings without filling them in: the bytes a string
// sends once its padding marks are out, and the fewest it can send whatever
// its parameters.

#include <cstddef>
#include <string>
#include <string_view>

namespace zk {

// A terminfo string without its padding marks ("$<5>"): the bytes to write
// to a terminal that keeps up (no terminal of today needs the delays).
std::string without_padding(std::string_view capability);

// The fewest bytes a parameterised terminfo string sends, whatever its
// parameters: its text outside conditionals, and one byte for each number
// or character it prints outside them. Filling a string in costs
// thousands of instructions; this tells, without filling it in, when
// another way is surely shorter.
std::size_t fewest_bytes_filled(std::string_view capability);

}  // namespace zk
