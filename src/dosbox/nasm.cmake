# Our own DOS programs, assembled with nasm at build time: the start program
# built into zkmenu (zkstart.cmake), and the test programs and the demo's DOS
# stand-in; each is built with zk_nasm_program.
find_program(ZK_NASM nasm REQUIRED)

# zk_nasm_program(<output> <source> [nasm options...]): a flat binary, a
# .COM or (with the tests' mz_exe.inc) an MZ .EXE. Warnings are errors, as
# for C++. Include files are looked for beside the source, and where an -I
# option names. A first pass
# lists the files a program includes, so that a change to any of them
# rebuilds it (nasm 2.16.01 leaves them out of the list that -MD writes
# while it assembles).
function(zk_nasm_program output source)
  get_filename_component(source_dir ${source} DIRECTORY)
  set(nasm ${ZK_NASM} -f bin -I${source_dir}/ ${ARGN})
  add_custom_command(OUTPUT ${output}
    COMMAND ${nasm} -M -MF ${output}.d -MT ${output} ${source}
    COMMAND ${nasm} -w+all -Werror -o ${output} ${source}
    DEPENDS ${source}
    DEPFILE ${output}.d
    COMMENT "Assembling ${source}"
    VERBATIM)
endfunction()
