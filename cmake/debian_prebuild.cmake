# Run by cpack on the package's files, after they are installed into its
# staging directory and before they are packed.

# A package whose changelog's last entry is for another version would tell
# its users the wrong story.
if(NOT CPACK_ZK_CHANGELOG_UPSTREAM_VERSION STREQUAL CPACK_PACKAGE_VERSION)
  message(FATAL_ERROR "packaging/changelog.Debian has no entry for zkmenu ${CPACK_PACKAGE_VERSION} "
                      "(its last is ${CPACK_ZK_CHANGELOG_UPSTREAM_VERSION}): add one, then configure "
                      "and run cpack again")
endif()

if(NOT CPACK_ZK_BUILD_TYPE STREQUAL "Release")
  message(WARNING "This package is made from a build of type \"${CPACK_ZK_BUILD_TYPE}\"; "
                  "the program users install is the Release build's (-DCMAKE_BUILD_TYPE=Release).")
endif()

# Programs stripped as Debian's dh_strip strips them: no symbols, and
# neither the compiler's .comment nor a .note section, which nothing reads.
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(path IN LISTS staged)
  if(IS_SYMLINK "${path}")
    continue()
  endif()
  file(READ "${path}" magic LIMIT 4 HEX)
  if(magic STREQUAL "7f454c46")
    execute_process(COMMAND "${CPACK_ZK_STRIP}" --remove-section=.comment --remove-section=.note
                            "${path}"
                    RESULT_VARIABLE status ERROR_VARIABLE errors)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "strip failed on ${path}: ${errors}")
    endif()
  endif()
endforeach()
