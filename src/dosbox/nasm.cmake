# Our own DOS programs, assembled with nasm at build time: the start program
# built into zkmenu (below), and the test programs and the demo's DOS
# stand-in (which use zk_nasm_program too).
find_program(ZK_NASM nasm REQUIRED)
set(ZK_DOS_INCLUDE ${CMAKE_CURRENT_LIST_DIR} CACHE INTERNAL
    "Where the include files of our DOS programs are")

# zk_nasm_program(<output> <source> [nasm options...]): a flat binary, a
# .COM or (with mz_exe.inc) an MZ .EXE. Warnings are errors, as for C++.
function(zk_nasm_program output source)
  add_custom_command(OUTPUT ${output}
    COMMAND ${ZK_NASM} -f bin -w+all -Werror -I${ZK_DOS_INCLUDE}/ ${ARGN} -o ${output} ${source}
    DEPENDS ${source} ${ZK_DOS_INCLUDE}/mz_exe.inc
    COMMENT "Assembling ${source}"
    VERBATIM)
endfunction()
