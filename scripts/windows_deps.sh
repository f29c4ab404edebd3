#!/usr/bin/env bash
# Builds the libraries of the Windows program into PREFIX with MinGW-w64, all
# from Debian: utf8proc, libspng, nettle, libsoxr (the resampler of sound
# banks), libmicrohttpd (the studio's server) and cpp-httplib (the client of
# the studio's tests) from the source packages
# of the versions installed for the Linux build, GoogleTest from
# /usr/src/googletest, and the {fmt} and nlohmann/json headers of their -dev
# packages. zlib comes built from libz-mingw-w64-dev. A finished PREFIX is
# kept as it is.
#   scripts/windows_deps.sh PREFIX
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/debian_source.sh
prefix=$(realpath -m "${1:?usage: scripts/windows_deps.sh PREFIX}")
[ -f "$prefix/done" ] && [ -f "$prefix/lib/libmicrohttpd.a" ] && [ -f "$prefix/lib/libsoxr.a" ] && exit 0

host=x86_64-w64-mingw32
cc=$host-gcc-posix
root=$PWD
toolchain=$root/cmake/mingw-w64-x86_64.cmake
sources=$prefix/src
cflags=(-O2 -g0)
rm -rf "$prefix"
mkdir -p "$prefix/include" "$prefix/lib/pkgconfig" "$sources"

# utf8proc is one C file; its Debian build is plain.
utf8proc=$(fetch_source libutf8proc-dev "$sources")
"$cc" "${cflags[@]}" -DUTF8PROC_STATIC -c "$utf8proc/utf8proc.c" -o "$sources/utf8proc.o"
$host-ar rcs "$prefix/lib/libutf8proc.a" "$sources/utf8proc.o"
cp "$utf8proc/utf8proc.h" "$prefix/include/"
write_pc "$prefix" libutf8proc "libutf8proc built for Windows" \
  "$(upstream_version libutf8proc-dev)" -lutf8proc -DUTF8PROC_STATIC

scripts/static_spng.sh "$prefix" $host

# nettle's own build, only the symmetric library (hogweed would need GMP), in
# portable C: its assembly is written for the System V calling convention.
nettle=$(fetch_source nettle-dev "$sources")
(
  cd "$nettle"
  ./configure -q --host=$host CC="$cc" CFLAGS="${cflags[*]}" --prefix="$prefix" \
    --disable-shared --enable-static --disable-public-key --disable-documentation \
    --disable-openssl --disable-assembler --libdir="$prefix/lib" >/dev/null
  # nettle's own warnings are not this project's; they show only on failure.
  make -s -j2 libnettle.a >"$sources/nettle.log" 2>&1 || {
    cat "$sources/nettle.log" >&2
    exit 1
  }
  make -s install-headers >/dev/null
  # Copied by hand: the install rule would remake configure, which the Debian
  # patches leave newer than its output.
  cp libnettle.a "$prefix/lib/"
)
write_pc "$prefix" nettle "nettle built for Windows" "$(upstream_version nettle-dev)" -lnettle ""

# libsoxr, static and without OpenMP, as the Linux build has it.
scripts/static_soxr.sh "$prefix" "$toolchain"

# libmicrohttpd, static and plain HTTP only, as the Linux build has it.
scripts/static_microhttpd.sh "$prefix" $host

# cpp-httplib split into a header and one source file as Debian's library is
# (the awk does what its split.py does), built without TLS and compression:
# the studio serves plain HTTP on the loopback only.
httplib=$(fetch_source libcpp-httplib-dev "$sources")
awk -v header="$prefix/include/httplib.h" -v source="$sources/httplib.cc" '
  BEGIN { print "#include \"httplib.h\"\nnamespace httplib {" > source }
  index($0, "// ------------------------------------------------------------------------") { inside = !inside; next }
  inside { gsub(/inline /, ""); print > source; next }
  { print > header }
  END { print "} // namespace httplib" > source }' "$httplib/httplib.h"
$host-g++-posix "${cflags[@]}" -std=c++17 -I"$prefix/include" -c "$sources/httplib.cc" \
  -o "$sources/httplib.o"
$host-ar rcs "$prefix/lib/libcpp-httplib.a" "$sources/httplib.o"
write_pc "$prefix" cpp-httplib "cpp-httplib built for Windows" \
  "$(upstream_version libcpp-httplib-dev)" "-lcpp-httplib -lws2_32" ""

# Header-only: the -dev packages' headers, without the Linux include folder.
cp -r /usr/include/fmt /usr/include/nlohmann "$prefix/include/"
mkdir -p "$prefix/share/cmake"
cp -r /usr/share/cmake/nlohmann_json "$prefix/share/cmake/"

cmake -S /usr/src/googletest -B "$sources/googletest" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$prefix" \
  -Dgtest_disable_pthreads=ON >/dev/null
cmake --build "$sources/googletest" -j 2 >/dev/null
cmake --install "$sources/googletest" >/dev/null

rm -rf "$sources"
touch "$prefix/done"
