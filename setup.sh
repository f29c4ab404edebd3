#!/usr/bin/env bash
# Installs what trakker needs from Debian's packages, builds it and runs it.
#   ./setup.sh demo    build a release and run it on the bundled demo installation
#   ./setup.sh test    check formatting and the Windows compile, build with AddressSanitizer and
#                      UndefinedBehaviorSanitizer and warnings as errors, run every test
#   ./setup.sh bench   build a release with the benchmarks and run them
#   ./setup.sh build   only install and build the release
#   ./setup.sh fuzz [SECONDS]  build the libFuzzer targets with clang and run each for SECONDS (60)
set -euo pipefail
cd "$(dirname "$0")"

packages=(cmake ninja-build g++ pkg-config libfmt-dev nlohmann-json3-dev libspng-dev zlib1g-dev
  libutf8proc-dev nettle-dev libgtest-dev libgmock-dev libbenchmark-dev)
test_packages=(clang-format g++-mingw-w64-x86-64-posix)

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

mode=${1:-demo}
# Only the test run checks formatting and the Windows compile; only the
# libFuzzer build needs clang and libc++.
[ "$mode" = test ] && packages+=("${test_packages[@]}")
[ "$mode" = fuzz ] && packages+=(clang-16 libc++-16-dev libc++abi-16-dev libclang-rt-16-dev)
install_packages "${packages[@]}"
case "$mode" in
  build)
    build_release
    ;;
  demo)
    build_release
    trakker=$PWD/build/release/cmd/trakker/trakker
    demo/make_demo.sh "$trakker" build/demo
    demo/show_demo.sh "$trakker" build/demo
    ;;
  test)
    scripts/check_format.sh
    scripts/check_windows.sh
    cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRAKKER_SANITIZE=ON \
      -DTRAKKER_WERROR=ON >/dev/null
    cmake --build build/test -j "$jobs"
    cd build/test
    ctest --output-on-failure -j "$jobs"
    ;;
  bench)
    build_release -DTRAKKER_BENCHMARKS=ON
    for benchmark in build/release/bench/*_bench; do "$benchmark"; done
    ;;
  fuzz)
    cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRAKKER_FUZZ=ON >/dev/null
    cmake --build build/fuzz -j "$jobs"
    fuzz/run.sh build/fuzz "${2:-60}"
    ;;
  *)
    echo "usage: ./setup.sh [demo|test|bench|build|fuzz [SECONDS]]" >&2
    exit 2
    ;;
esac
