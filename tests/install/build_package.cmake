# The Debian package as a user makes it: a Release build of its own, then
# `cpack -G DEB` there. Run by CTest as the setup of the package tests:
#   cmake -DSOURCE_DIR=... -DBUILD_DIR=... -DGENERATOR=... -DCPACK=...
#         [-DMAKE_PROGRAM=... -DC_COMPILER=... -DCXX_COMPILER=...] -P build_package.cmake
# The build directory is kept between runs, so that only what changed is
# built again; the packages of an earlier run are removed first, so that
# the tests see this run's package alone.

foreach(required SOURCE_DIR BUILD_DIR GENERATOR CPACK)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "build_package.cmake needs -D${required}=...")
  endif()
endforeach()

function(run_step what)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${BUILD_DIR}
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${output}")
  endif()
endfunction()

set(tools "")
foreach(tool MAKE_PROGRAM C_COMPILER CXX_COMPILER)
  if(${tool})
    list(APPEND tools -DCMAKE_${tool}=${${tool}})
  endif()
endforeach()

file(MAKE_DIRECTORY ${BUILD_DIR})
run_step("Configuring the Release build"
         ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BUILD_DIR} -G ${GENERATOR} ${tools}
         -DCMAKE_BUILD_TYPE=Release -DZK_BUILD_TESTS=OFF)
run_step("Building zkmenu and zkpicture" ${CMAKE_COMMAND} --build ${BUILD_DIR} --target zkmenu zkpicture -j 4)
file(GLOB earlier ${BUILD_DIR}/*.deb)
if(earlier)
  file(REMOVE ${earlier})
endif()
run_step("cpack -G DEB" ${CPACK} -G DEB)
