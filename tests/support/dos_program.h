#pragma once
// The smallest DOS program DOS loads, for tests that need a file spawnl
// gives to DOSBox: a 32-byte MZ header and "MOV AX,4C00h; INT 21h".

#include <string>

namespace zk::testing {

inline std::string smallest_dos_program() {
  const unsigned char program[] = {'M',  'Z',  37,   0,    1, 0, 0, 0, 2, 0, 0, 0, 0xFF,
                                   0xFF, 0,    0,    0,    1, 0, 0, 0, 0, 0, 0, 0x1C, 0,
                                   0,    0,    0,    0,    0, 0, 0xB8, 0x00, 0x4C, 0xCD, 0x21};
  return std::string(reinterpret_cast<const char*>(program), sizeof program);
}

}  // namespace zk::testing
