#!/usr/bin/env bash
# What the builds of libraries from Debian's source packages share; sourced by
# the scripts that build them.

# Unpacks the source package of the installed package $1, at its exact
# version, into the folder $2 and prints the folder it made there.
fetch_source() {
  local binary=$1 folder=$2 source version
  source=$(dpkg-query -W -f='${source:Package}' "$binary")
  version=$(dpkg-query -W -f='${source:Version}' "$binary")
  (cd "$folder" && apt-get source -qq --only-source "$source=$version" >/dev/null 2>&1) || {
    echo "apt-get source $source=$version failed" >&2
    exit 1
  }
  find "$folder" -maxdepth 1 -mindepth 1 -type d -name "$source-*" | head -n 1
}

# The upstream version of the installed package $1: no epoch, no Debian revision.
upstream_version() {
  dpkg-query -W -f='${Version}' "$1" | sed -e 's/^[0-9]*://' -e 's/-[^-]*$//' -e 's/[+~].*$//'
}

# Writes PREFIX/lib/pkgconfig/NAME.pc for a library built into PREFIX.
#   write_pc PREFIX NAME DESCRIPTION VERSION LIBS [CFLAGS]
write_pc() {
  local prefix=$1 name=$2 description=$3 version=$4 libs=$5 cflags=${6:-}
  mkdir -p "$prefix/lib/pkgconfig"
  cat >"$prefix/lib/pkgconfig/$name.pc" <<PC
prefix=$prefix
includedir=\${prefix}/include
libdir=\${prefix}/lib

Name: $name
Description: $description
Version: $version
Libs: -L\${libdir} $libs
Cflags: -I\${includedir} $cflags
PC
}
