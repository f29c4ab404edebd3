# The libFuzzer build (TRAKKER_FUZZ=ON): clang with libc++, since clang cannot
# compile GCC 12's <expected>. Every library is instrumented for coverage and
# built with AddressSanitizer and UndefinedBehaviorSanitizer; only the fuzz
# targets link the libFuzzer runtime.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "TRAKKER_FUZZ needs clang (clang++-16); configure a new build folder")
endif()

add_compile_options(-stdlib=libc++ -fsanitize=fuzzer-no-link,address,undefined
                    -fno-sanitize-recover=all -fno-omit-frame-pointer)
add_link_options(-stdlib=libc++ -fsanitize=address,undefined)

# Debian's libFuzzer runtime is built against libstdc++, so the fuzz targets
# link GCC's libstdc++ by its full path beside libc++.
execute_process(COMMAND g++ -print-file-name=libstdc++.so OUTPUT_VARIABLE TRAKKER_LIBSTDCXX
                OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT IS_ABSOLUTE "${TRAKKER_LIBSTDCXX}" OR NOT EXISTS "${TRAKKER_LIBSTDCXX}")
  message(FATAL_ERROR "TRAKKER_FUZZ: GCC's libstdc++.so not found (g++ -print-file-name)")
endif()

# Debian's libfmt is built against libstdc++ too; {fmt}'s compiled part is
# built here from its headers.
add_library(trakker_fmt STATIC ${CMAKE_CURRENT_LIST_DIR}/fmt_library.cpp)
add_library(fmt::fmt ALIAS trakker_fmt)

# GoogleTest from Debian is built against libstdc++; the test suite is a g++ build.
set(TRAKKER_TESTS OFF)
set(TRAKKER_BENCHMARKS OFF)
