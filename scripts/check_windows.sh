#!/usr/bin/env bash
# Compiles every source file of the program for 64-bit Windows with MinGW-w64,
# without linking (the Windows builds of the libraries are not on Debian), so
# that the Windows branches of the code are checked as they change.
set -euo pipefail
cd "$(dirname "$0")/.."
compiler=x86_64-w64-mingw32-g++-posix
if ! command -v "$compiler" >/dev/null; then
  sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    g++-mingw-w64-x86-64-posix libfmt-dev nlohmann-json3-dev libutf8proc-dev
fi
status=0
shopt -s nullglob
for source in common/*.cpp appinfo/*.cpp viv/*.cpp fedata/*.cpp carviv/*.cpp resources/*.cpp validation/*.cpp cmd/trakker/*.cpp; do
  # The library headers come from the Debian packages; fmt is used header-only.
  if ! "$compiler" -std=c++23 -Wall -Wextra -Wshadow -Wconversion -Wsign-conversion -Werror -fsyntax-only -DFMT_HEADER_ONLY -I. \
    -idirafter /usr/include "$source"; then
    echo "failed: $source" >&2
    status=1
  fi
done
[ $status -eq 0 ] && echo "every source compiles for Windows"
exit $status
