#pragma once
// The DOS start program ZKSTART.COM (source: start.asm), built
// into zkmenu at build time.

#include <string_view>

namespace zk::dosbox {

// Its bytes, as they go into the file DOSBox runs.
std::string_view start_program();

}  // namespace zk::dosbox
