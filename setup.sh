#!/usr/bin/env bash
# Installs what trakker needs from Debian's packages, builds it and runs it.
#   ./setup.sh demo    build a release and run it on the bundled demo installation
#   ./setup.sh test    check formatting, build with AddressSanitizer and UndefinedBehaviorSanitizer
#                      and warnings as errors, run every test; then the same for Windows (windows)
#   ./setup.sh windows cross-build build/windows/trakker.exe with MinGW-w64 and run every test
#                      against it under Wine
#   ./setup.sh windows-build  only cross-build build/windows/trakker.exe, without the tests
#   ./setup.sh install [PREFIX]  build the release and install trakker into PREFIX/bin
#                      (default: /usr/local as root, else ~/.local)
#   ./setup.sh bench   build a release with the benchmarks and run them
#   ./setup.sh build   only install and build the release
#   ./setup.sh fuzz [SECONDS]  build the libFuzzer targets with clang and run each for SECONDS (60)
set -euo pipefail
# A PREFIX given to install is taken from where the script was started.
started_in=$PWD
cd "$(dirname "$0")"

packages=(cmake ninja-build g++ pkg-config libfmt-dev nlohmann-json3-dev libspng-dev zlib1g-dev
  libutf8proc-dev nettle-dev libmicrohttpd-dev libgtest-dev libgmock-dev libbenchmark-dev
  libcpp-httplib-dev dpkg-dev make)
packages+=(libsoxr-dev)  # the resampler of recordings for sound banks
# npm installs three.js for the studio's page during the build.
command -v npm >/dev/null || packages+=(npm)
# Blender runs the tests that edit model projects in it; headless Chromium the
# studio's page.
test_packages=(clang-format blender chromium chromium-driver python3-selenium)
# The Windows build: its compiler and zlib, Wine to run it, and what builds the
# other libraries from Debian's source packages and /usr/src/googletest.
windows_packages=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine64 dpkg-dev make googletest)

install_packages() {
  local missing=() package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
      missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  echo "installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

jobs=$(nproc 2>/dev/null || echo 2)

build_release() {
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTRAKKER_TESTS=OFF "$@" >/dev/null
  cmake --build build/release -j "$jobs"
}

# apt-get source needs a deb-src line for the release the machine runs.
add_source_packages() {
  apt-get indextargets --format '$(IDENTIFIER)' 2>/dev/null | grep -qx Sources && return 0
  local codename keyring=/usr/share/keyrings/debian-archive-keyring.gpg sudo=()
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: %s %s-updates\nComponents: main\n%s\n' \
    "$codename" "$codename" "$([ -f $keyring ] && echo "Signed-By: $keyring")" |
    "${sudo[@]}" tee /etc/apt/sources.list.d/trakker-sources.sources >/dev/null
  "${sudo[@]}" apt-get update -qq
}

# The Windows program, build/windows/trakker.exe, with its tests, built against
# libraries that scripts/windows_deps.sh builds once per build folder.
build_windows() {
  add_source_packages
  scripts/windows_deps.sh build/windows/deps
  # -O2: at -O3 GCC 12 warns falsely of overlapping copies inlined from <string>.
  cmake --no-warn-unused-cli -S . -B build/windows -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DTRAKKER_WERROR=ON \
    >/dev/null
  cmake --build build/windows -j "$jobs" "$@"
}

# The release's program into PREFIX/bin, through sudo when PREFIX is not the
# user's to write; says how to reach it when that folder is not on PATH.
install_release() {
  local prefix=$1 sudo=()
  [[ $prefix == /* ]] || prefix=$started_in/$prefix
  mkdir -p "$prefix" 2>/dev/null || true
  [ "$(id -u)" -ne 0 ] && [ ! -w "$prefix" ] && sudo=(sudo)
  "${sudo[@]}" cmake --install build/release --prefix "$prefix"
  local bin
  bin=$(cd "$prefix/bin" && pwd)
  case ":$PATH:" in
    *":$bin:"*) echo "trakker is on the PATH: $bin/trakker" ;;
    *) echo "to put trakker on the PATH: export PATH=\"$bin:\$PATH\"   (in ~/.profile to keep it)" ;;
  esac
}

# Every test under Wine, in a fresh Wine prefix of the build folder. A wine
# server kept running for the whole run saves starting one for every program,
# and Wine's own background programs, started here first, do not hold on to
# the output pipes of a test. The server is ended however the run ends.
test_windows() {
  export WINEPREFIX=$PWD/build/windows/wine WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
  # A server left from an earlier run of the same prefix would outlive it.
  [ -d "$WINEPREFIX" ] && { /usr/lib/wine/wineserver -k 2>/dev/null || true; }
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  trap '/usr/lib/wine/wineserver -k 2>/dev/null || true' EXIT
  /usr/lib/wine/wineserver -p
  /usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1
  # Wine now and then fails to start a program at all (no output, an exit
  # within a few hundredths of a second); a test that fails is run once more,
  # so that only a failure that repeats stops the run.
  (cd build/windows && ctest --output-on-failure -j "$jobs" --repeat until-pass:2)
  /usr/lib/wine/wineserver -k
  /usr/lib/wine/wineserver -w
  trap - EXIT
}

mode=${1:-demo}
# Only the test run checks formatting; only it and the Windows mode build for
# Windows; only the libFuzzer build needs clang and libc++.
[ "$mode" = test ] && packages+=("${test_packages[@]}" "${windows_packages[@]}")
[[ $mode == windows || $mode == windows-build ]] && packages+=("${windows_packages[@]}")
[ "$mode" = fuzz ] && packages+=(clang-16 libc++-16-dev libc++abi-16-dev libclang-rt-16-dev)
install_packages "${packages[@]}"
# The studio's server library is built from its Debian source package (scripts/static_microhttpd.sh).
[ "$mode" = fuzz ] || add_source_packages
case "$mode" in
  build)
    build_release
    ;;
  demo)
    build_release
    trakker=$PWD/build/release/cmd/trakker/trakker
    demo/make_demo.sh "$trakker" build/demo
    demo/show_demo.sh "$trakker" build/demo
    echo
    echo "to run trakker from anywhere: ./setup.sh install"
    ;;
  install)
    build_release
    default_prefix=$HOME/.local
    [ "$(id -u)" -eq 0 ] && default_prefix=/usr/local
    install_release "${2:-$default_prefix}"
    ;;
  test)
    scripts/check_format.sh
    cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRAKKER_SANITIZE=ON \
      -DTRAKKER_WERROR=ON >/dev/null
    cmake --build build/test -j "$jobs"
    (cd build/test && ctest --output-on-failure -j "$jobs")
    build_windows
    test_windows
    ;;
  windows)
    build_windows
    test_windows
    ;;
  windows-build)
    build_windows --target trakker
    echo "built $PWD/build/windows/trakker.exe"
    ;;
  bench)
    build_release -DTRAKKER_BENCHMARKS=ON
    results=build/release/bench/results
    rm -rf "$results"
    mkdir -p "$results"
    for benchmark in build/release/bench/*_bench; do
      "$benchmark" --benchmark_out="$results/$(basename "$benchmark").json" \
        --benchmark_out_format=json
    done
    # The scratch files of the benchmarks take gigabytes.
    rm -rf "${TMPDIR:-/tmp}"/trakker-bench-*
    bench/goals.py "$results"
    ;;
  fuzz)
    cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRAKKER_FUZZ=ON >/dev/null
    cmake --build build/fuzz -j "$jobs"
    fuzz/run.sh build/fuzz "${2:-60}"
    ;;
  *)
    echo "usage: ./setup.sh [demo|test|windows|windows-build|bench|build|install [PREFIX]|fuzz [SECONDS]]" >&2
    exit 2
    ;;
esac
