# Writes OUTPUT, the definition of appinfo::Commit: the abbreviated commit of
# the checkout whose top is SOURCE, or nothing when SOURCE is no checkout's top
# (a source tarball, also one unpacked inside another checkout) or GIT is not
# given. The file keeps its time when its text stays the same.
#   cmake -DGIT=git -DSOURCE=DIR -DOUTPUT=FILE -P write_commit.cmake
set(commit "")
if(GIT)
  execute_process(COMMAND ${GIT} -C ${SOURCE} rev-parse --show-toplevel
    OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
  if(NOT failed)
    file(REAL_PATH "${top}" top)
    file(REAL_PATH "${SOURCE}" source)
    if(top STREQUAL source)
      execute_process(COMMAND ${GIT} -C ${SOURCE} rev-parse --short=12 HEAD
        OUTPUT_VARIABLE head OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
      if(NOT failed AND head MATCHES "^[0-9a-f]+$")
        set(commit "${head}")
      endif()
    endif()
  endif()
endif()
set(text "// Made by appinfo/write_commit.cmake at build time.\n#include \"appinfo/appinfo.hpp\"\n\nnamespace appinfo {\n\nconst std::string_view Commit = \"${commit}\";\n\n}  // namespace appinfo\n")
set(old "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUTPUT}" "${text}")
endif()
