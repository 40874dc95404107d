# cmake -DINPUT=<binary> -DOUTPUT=<file.cpp> -P embed.cmake
# Writes the bytes of INPUT as the body of dosbox::start_program().
file(READ ${INPUT} bytes HEX)
string(LENGTH "${bytes}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
string(REGEX REPLACE "((0x..,){16})" "\\1\n    " bytes "${bytes}")
file(WRITE ${OUTPUT}
"// Made at build time from start.asm; do not edit.
#include \"dosbox/zkstart_com.h\"

namespace zk::dosbox {

namespace {
constexpr unsigned char start_program_bytes[${size}] = {
    ${bytes}
};
}  // namespace

std::string_view start_program() {
  return {reinterpret_cast<const char*>(start_program_bytes), sizeof start_program_bytes};
}

}  // namespace zk::dosbox
")
