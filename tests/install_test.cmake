# Installs the build folder BUILD into a fresh PREFIX as ./setup.sh install
# does and runs the installed program's version command, which must name
# VERSION.
#   cmake -DBUILD=DIR -DPREFIX=DIR -DVERSION=X.Y.Z -P install_test.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${PREFIX}"
  RESULT_VARIABLE failed OUTPUT_QUIET)
if(failed)
  message(FATAL_ERROR "cmake --install ${BUILD} failed: ${failed}")
endif()
set(program "${PREFIX}/bin/trakker")
if(NOT EXISTS "${program}")
  message(FATAL_ERROR "the install left no ${program}")
endif()
execute_process(COMMAND "${program}" version
  RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(failed OR NOT errors STREQUAL "")
  message(FATAL_ERROR "${program} version failed (${failed}): ${errors}")
endif()
string(REPLACE "." "\\." version_pattern "${VERSION}")
if(NOT output MATCHES "^trakker ${version_pattern}( \\(commit [0-9a-f]+\\))?\n")
  message(FATAL_ERROR "${program} version printed: ${output}")
endif()
file(REMOVE_RECURSE "${PREFIX}")
