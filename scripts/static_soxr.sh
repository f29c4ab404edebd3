#!/usr/bin/env bash
# Builds libsoxr, the resampler of recordings for sound banks, as a static
# library from the Debian source package of the installed libsoxr-dev, without
# OpenMP (the studio converts one recording at a time), so that no command
# loads libgomp at start. Writes PREFIX/lib/libsoxr.a, PREFIX/include/soxr.h
# and a pkg-config file; a finished PREFIX is kept as it is.
#   scripts/static_soxr.sh PREFIX [TOOLCHAIN]   (TOOLCHAIN: a CMake toolchain file to cross-build with)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/debian_source.sh
prefix=$(realpath -m "${1:?usage: scripts/static_soxr.sh PREFIX [TOOLCHAIN]}")
toolchain=${2:-}
[ -f "$prefix/lib/libsoxr.a" ] && [ -f "$prefix/lib/pkgconfig/soxr.pc" ] && exit 0

sources=$(mktemp -d "${TMPDIR:-/tmp}/trakker-soxr.XXXXXX")
trap 'rm -rf "$sources"' EXIT
mkdir -p "$prefix/include" "$prefix/lib/pkgconfig"

source_dir=$(fetch_source libsoxr-dev "$sources")
cross=()
[ -n "$toolchain" ] && cross=(-DCMAKE_TOOLCHAIN_FILE="$toolchain")
# Its own warnings are not this project's; they show only on failure.
cmake -S "$source_dir" -B "$sources/build" -G Ninja -DCMAKE_BUILD_TYPE=Release "${cross[@]}" \
  -DBUILD_SHARED_LIBS=OFF -DCMAKE_POSITION_INDEPENDENT_CODE=ON -DWITH_OPENMP=OFF \
  -DWITH_LSR_BINDINGS=OFF -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF -DCMAKE_C_FLAGS="-O2 -g0" \
  >"$sources/soxr.log" 2>&1 || {
  cat "$sources/soxr.log" >&2
  exit 1
}
cmake --build "$sources/build" -j 2 >>"$sources/soxr.log" 2>&1 || {
  cat "$sources/soxr.log" >&2
  exit 1
}
cp "$sources/build/src/libsoxr.a" "$prefix/lib/"
cp "$source_dir/src/soxr.h" "$prefix/include/"
write_pc "$prefix" soxr "libsoxr built static, without OpenMP" \
  "$(upstream_version libsoxr-dev)" "-lsoxr -lm"
