# The DOS start program, assembled and built into zk_dosbox as a byte
# array: zkmenu writes it into the drive it gives DOSBox for it.
include(${CMAKE_CURRENT_LIST_DIR}/nasm.cmake)

set(zk_start_program ${CMAKE_CURRENT_BINARY_DIR}/generated/ZKSTART.COM)
set(zk_start_program_source ${CMAKE_CURRENT_BINARY_DIR}/generated/zkstart_com.cpp)
zk_nasm_program(${zk_start_program} ${CMAKE_CURRENT_LIST_DIR}/start.asm)
add_custom_command(OUTPUT ${zk_start_program_source}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${zk_start_program} -DOUTPUT=${zk_start_program_source}
          -P ${CMAKE_CURRENT_LIST_DIR}/embed.cmake
  DEPENDS ${zk_start_program} ${CMAKE_CURRENT_LIST_DIR}/embed.cmake
  COMMENT "Building the DOS start program into zkmenu"
  VERBATIM)
target_sources(zk_dosbox PRIVATE ${zk_start_program_source})
