# The Windows build (cmake/mingw-w64-x86_64.cmake): {fmt} comes as headers
# only, so its compiled part is built here once from them, as the libFuzzer
# build does.
add_library(trakker_fmt STATIC ${PROJECT_SOURCE_DIR}/fuzz/fmt_library.cpp)
target_include_directories(trakker_fmt PUBLIC ${TRAKKER_WINDOWS_PREFIX}/include)
add_library(fmt::fmt ALIAS trakker_fmt)
