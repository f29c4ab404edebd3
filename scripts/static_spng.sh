#!/usr/bin/env bash
# Builds libspng, the PNG reader and writer of textures, as a static library
# from the Debian source package of the installed libspng-dev, which ships no
# static one: one C file, without its SIMD code as Debian builds it
# (enable_opt=false). Writes PREFIX/lib/libspng.a, PREFIX/include/spng.h and a
# pkg-config file; a finished PREFIX is kept as it is.
#   scripts/static_spng.sh PREFIX [HOST]   (HOST: a GNU triplet to cross-build for)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/debian_source.sh
prefix=$(realpath -m "${1:?usage: scripts/static_spng.sh PREFIX [HOST]}")
host=${2:-}
[ -f "$prefix/lib/libspng.a" ] && [ -f "$prefix/lib/pkgconfig/spng.pc" ] && exit 0

cc=${CC:-cc} ar=${AR:-ar}
if [ -n "$host" ]; then
  cc=$host-gcc-posix
  ar=$host-ar
fi
sources=$(mktemp -d "${TMPDIR:-/tmp}/trakker-spng.XXXXXX")
trap 'rm -rf "$sources"' EXIT
mkdir -p "$prefix/include" "$prefix/lib"

source_dir=$(fetch_source libspng-dev "$sources")
"$cc" -O2 -g0 -DSPNG_STATIC -DSPNG_DISABLE_OPT=1 -c "$source_dir/spng/spng.c" -o "$sources/spng.o"
"$ar" rcs "$prefix/lib/libspng.a" "$sources/spng.o"
cp "$source_dir/spng/spng.h" "$prefix/include/"
write_pc "$prefix" spng "libspng built static" "$(upstream_version libspng-dev)" \
  "-lspng -lz" -DSPNG_STATIC
