#!/usr/bin/env bash
# Builds libmicrohttpd, the studio's server, as a static library from the
# Debian source package of the installed libmicrohttpd-dev, plain HTTP only:
# the studio serves the loopback and uses none of its TLS, authentication,
# form parsing or upgrades, so no program that links it loads GnuTLS. Writes
# PREFIX/lib/libmicrohttpd.a, PREFIX/include/microhttpd.h and a pkg-config
# file; a finished PREFIX is kept as it is.
#   scripts/static_microhttpd.sh PREFIX [HOST]   (HOST: a GNU triplet to cross-build for)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/debian_source.sh
prefix=$(realpath -m "${1:?usage: scripts/static_microhttpd.sh PREFIX [HOST]}")
host=${2:-}
[ -f "$prefix/lib/libmicrohttpd.a" ] && [ -f "$prefix/lib/pkgconfig/libmicrohttpd.pc" ] && exit 0

configure_host=() cc=${CC:-cc} libs="-lmicrohttpd -pthread"
if [ -n "$host" ]; then
  configure_host=(--host="$host")
  cc=$host-gcc-posix
  [[ $host == *mingw* ]] && libs="-lmicrohttpd -lws2_32"
fi
sources=$(mktemp -d "${TMPDIR:-/tmp}/trakker-microhttpd.XXXXXX")
trap 'rm -rf "$sources"' EXIT
mkdir -p "$prefix/include" "$prefix/lib/pkgconfig"

source_dir=$(fetch_source libmicrohttpd-dev "$sources")
(
  cd "$source_dir"
  ./configure -q "${configure_host[@]}" CC="$cc" CFLAGS="-O2 -g0" --prefix="$prefix" \
    --libdir="$prefix/lib" --disable-shared --enable-static --disable-https --disable-curl \
    --disable-doc --disable-examples --disable-postprocessor --disable-bauth --disable-dauth \
    --disable-httpupgrade >/dev/null
  # Its own warnings are not this project's; they show only on failure.
  make -s -j2 -C src/microhttpd >"$sources/microhttpd.log" 2>&1 || {
    cat "$sources/microhttpd.log" >&2
    exit 1
  }
  # Taken as built, without libtool's install.
  cp src/microhttpd/.libs/libmicrohttpd.a "$prefix/lib/"
  cp src/include/microhttpd.h "$prefix/include/"
)
write_pc "$prefix" libmicrohttpd "libmicrohttpd built static, without TLS" \
  "$(upstream_version libmicrohttpd-dev)" "$libs"
