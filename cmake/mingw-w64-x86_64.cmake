# Cross-builds the 64-bit Windows program with Debian's MinGW-w64 (the posix
# thread model, for std::thread and friends). The libraries come from
# TRAKKER_WINDOWS_PREFIX, which scripts/windows_deps.sh fills; programs built
# here run through Wine, for the tests and their discovery.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

if(NOT TRAKKER_WINDOWS_PREFIX)
  set(TRAKKER_WINDOWS_PREFIX "${CMAKE_BINARY_DIR}/deps")
endif()
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 "${TRAKKER_WINDOWS_PREFIX}")
set(CMAKE_PREFIX_PATH "${TRAKKER_WINDOWS_PREFIX}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config finds only the Windows builds, never the Linux ones.
set(ENV{PKG_CONFIG_LIBDIR}
    "${TRAKKER_WINDOWS_PREFIX}/lib/pkgconfig:/usr/x86_64-w64-mingw32/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# One .exe that needs nothing but Windows itself: the C++ runtime, libgcc,
# winpthread and every library are linked in, without symbols.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -s")

# Wine with its own prefix in the build folder and without its debug chatter
# or the offers to install Mono and Gecko.
find_program(TRAKKER_WINE wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(TRAKKER_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR
      env "WINEPREFIX=${CMAKE_BINARY_DIR}/wine" WINEDEBUG=-all "WINEDLLOVERRIDES=mscoree,mshtml="
      "${TRAKKER_WINE}")
endif()
