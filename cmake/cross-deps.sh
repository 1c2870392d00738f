#!/usr/bin/env bash
# Cross-builds the Debian sources that `./run deps` fetched (openssl,
# protobuf, cpprest), once per version and target, into the cache beside them:
#   cross-deps.sh CACHE TOOLCHAIN_FILE TRIPLE PACKAGE...
# prints the install prefix of each package (openssl=..., protobuf=...). The
# build is quiet: its log stays in the cache and is shown only when it fails.
set -euo pipefail
cache=$1 toolchain=$2 triple=$3
shift 3
here=$(cd "$(dirname "$0")" && pwd)
jobs=${VR_CROSS_JOBS:-8}

# The newest fetched version of a source package.
source_dir() {
  local d
  d=$(for d in "$cache"/src/"$1"-*/.complete; do [ -f "$d" ] && dirname "$d"; done | sort -V | tail -n 1)
  [ -n "$d" ] || { echo "cross-deps: no sources of $1 in $cache/src (run ./run deps)" >&2; exit 1; }
  echo "$d"
}

# Runs a build step with its output in LOG; on failure shows the log.
logged() {
  local log=$1; shift
  "$@" >>"$log" 2>&1 || { echo "cross-deps: failed: $*" >&2; cat "$log" >&2; exit 1; }
}

build_openssl() {
  local src=$1 prefix=$2 log=$2.log work
  work=$(mktemp -d "$cache/work.XXXXXX")
  : >"$log"
  # no-autoload-config: a library inside a Windows program must not read an
  # openssl.cnf from a folder that was only meaningful on the build machine.
  (cd "$work" &&
    logged "$log" "$(echo "$src"/openssl-*/)Configure" mingw64 no-autoload-config --cross-compile-prefix="$triple-" --prefix="$prefix.tmp" --libdir=lib \
      no-shared no-tests &&
    logged "$log" make -j "$jobs" build_libs &&
    logged "$log" make install_dev)
  rm -rf "$work"
}

build_protobuf() {
  local src=$1 prefix=$2 log=$2.log work
  work=$(mktemp -d "$cache/work.XXXXXX")
  : >"$log"
  logged "$log" cmake -S "$(echo "$src"/protobuf-*/)" -B "$work" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$prefix.tmp" \
    -Dprotobuf_BUILD_TESTS=OFF -Dprotobuf_BUILD_PROTOC_BINARIES=OFF -Dprotobuf_BUILD_LIBPROTOC=OFF \
    -Dprotobuf_BUILD_SHARED_LIBS=OFF -Dprotobuf_WITH_ZLIB=OFF \
    -DCMAKE_POSITION_INDEPENDENT_CODE=ON
  logged "$log" cmake --build "$work" -j "$jobs" --target libprotobuf
  # The library and its headers only (installing would want the lite
  # library and protoc as well).
  mkdir -p "$prefix.tmp/lib" "$prefix.tmp/include"
  cp "$work/libprotobuf.a" "$prefix.tmp/lib/"
  (cd "$(echo "$src"/protobuf-*/)src" && find google -name '*.h' -o -name '*.inc' | xargs cp --parents -t "$prefix.tmp/include")
  rm -rf "$work"
}

# The JSON value and parser are what the setup program uses; the library's
# own CMake builds the whole of it for Windows once the mingw build fixes of
# patches/cpprest-mingw.patch are applied to a copy of the sources. Left out:
# WebSockets and compression (more libraries, unused) and the HTTP listener.
# The task layer is the library's own Windows one ("winpplx"): the other
# needs the Visual C++ concurrency runtime.
build_cpprest() {
  local src=$1 prefix=$2 log=$2.log work
  work=$(mktemp -d "$cache/work.XXXXXX")
  : >"$log"
  cp -r "$(echo "$src"/cpprest-*/)." "$work/src"
  logged "$log" patch -d "$work/src" -p1 -i "$here/patches/cpprest-mingw.patch"
  # C++14: its Windows stream parsers use std::enable_if_t.
  logged "$log" cmake -S "$work/src" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$prefix.tmp" -DCMAKE_CXX_STANDARD=14 \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTS=OFF -DBUILD_SAMPLES=OFF -DWERROR=OFF \
    -DCPPREST_EXCLUDE_WEBSOCKETS=ON -DCPPREST_EXCLUDE_COMPRESSION=ON -DCPPREST_EXCLUDE_BROTLI=ON \
    -DCPPREST_HTTP_LISTENER_IMPL=none -DCPPREST_PPLX_IMPL=winpplx
  logged "$log" cmake --build "$work/build" -j "$jobs"
  logged "$log" cmake --install "$work/build"
  rm -rf "$work"
}

# Changing how a library is built changes this, so a cache of the old recipe
# is not reused.
recipe=r1

mkdir -p "$cache/$triple"
# One build at a time per cache, whichever build folder asks.
exec 9>"$cache/$triple/.lock"
flock 9
for pkg in "$@"; do
  src=$(source_dir "$pkg")
  prefix=$cache/$triple/$(basename "$src")-$recipe
  if [ ! -f "$prefix/.complete" ]; then
    rm -rf "$prefix" "$prefix.tmp"
    "build_$pkg" "$src" "$prefix"
    mv "$prefix.tmp" "$prefix"
    touch "$prefix/.complete"
  fi
  echo "$pkg=$prefix"
done
