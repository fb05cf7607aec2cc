#!/usr/bin/env bash
# Installs every Debian package the build and the tests need and cross-builds the
# third-party libraries for both Windows targets into a cache outside the repository.
# Idempotent: a second run with the cache in place does (almost) nothing.
# The library build uses every core (JOBS, default: all of them): both targets, and the
# libraries that do not need each other, build side by side; each step says its time once.
# Only what the project links is built: GoogleTest only for x86_64, where the tests are.
#
# Installing packages, editing the package sources and writing the cache under
# /var/cache need root. Run by another user, the script uses sudo for those steps when
# sudo is there, and otherwise stops before the first of them, naming it; a user for
# whom everything is in place already is not stopped.
set -euo pipefail

SELF=$(readlink -f "$0")
CACHE="${BRISVANE_DEPS_CACHE:-/var/cache/brisvane-deps}"
JOBS="${JOBS:-$(nproc)}"
export DEBIAN_FRONTEND=noninteractive

# as_root <step> <command...>: runs a command that needs root; <step> names it for the user.
as_root() {
  local step=$1; shift
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null 2>&1; then
    echo "setup: $step needs root: using sudo" >&2
    sudo "$@"
  else
    echo "setup: $step needs root, and there is no sudo: run scripts/setup.sh as root (stopped before this step)" >&2
    exit 1
  fi
}

PACKAGES=(
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix mingw-w64-tools
  wine64 xvfb imagemagick xdotool x11-apps x11-utils twm openbox wmctrl xfonts-base
  fonts-wine fonts-wqy-microhei fonts-liberation2
  cmake ninja-build make perl dpkg-dev python3 zip unzip
  libz-mingw-w64-dev nlohmann-json3-dev libstb-dev
  g++ libssl-dev zlib1g-dev openssl ca-certificates osslsigncode libx11-dev libxext-dev
)

need_install=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need_install+=("$p")
done
if [ ${#need_install[@]} -gt 0 ]; then
  started=$SECONDS
  as_root "updating the package lists (apt-get update, to install ${need_install[*]})" apt-get update -qq
  as_root "installing the packages ${need_install[*]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends "${need_install[@]}" >/dev/null
  echo "setup: packages installed in $((SECONDS - started)) s"
fi

SOURCES=(openssl curl log4cplus tinyxml2 googletest cpp-httplib)
TARGETS=(x86_64-w64-mingw32 i686-w64-mingw32)
FLAGS_VERSION=4   # bump when the build flags below change

tarball() { ls "$CACHE/src/${1}_"*.orig.tar.* | grep -v '\.asc$' | head -n1; }
extract() { # extract <pkg> <dir>
  rm -rf "$2"; mkdir -p "$2"
  tar -xf "$(tarball "$1")" -C "$2" --strip-components=1
}
key_of() { # key_of <target>: source versions + flags
  { for s in "${SOURCES[@]}"; do basename "$(tarball "$s")"; done; echo "$1 $FLAGS_VERSION"; } | sha256sum | cut -c1-16
}

# Whether the cache holds everything this script would put there, for these sources and flags.
cache_ready() {
  local s t key
  for s in "${SOURCES[@]}"; do ls "$CACHE/src/${s}_"*.orig.tar.* >/dev/null 2>&1 || return 1; done
  [ -f "$CACHE/include/httplib.h" ] || return 1
  for t in "${TARGETS[@]}"; do
    key=$(key_of "$t")
    [ -f "$CACHE/$t-$key/.complete" ] && [ "$(readlink "$CACHE/$t")" = "$CACHE/$t-$key" ] &&
      [ -d "$CACHE/$t/include/nlohmann" ] && [ -f "$CACHE/$t/include/stb_image.h" ] || return 1
  done
}

# Whether this user may write the cache: its folder, or the nearest existing one above it.
cache_writable() {
  local d=$CACHE
  while [ ! -e "$d" ]; do d=$(dirname "$d"); done
  [ -w "$d" ] && [ -x "$d" ]
}

if cache_ready; then
  echo "setup: dependencies ready in $CACHE"
  exit 0
fi
if [ "$(id -u)" -ne 0 ] && ! cache_writable; then
  # Everything below writes the cache: this script again, as root (the package steps
  # above find nothing left to do).
  as_root "writing the library cache under $CACHE" env BRISVANE_DEPS_CACHE="$CACHE" JOBS="$JOBS" bash "$SELF"
  exit 0
fi

# Debian's source packages: needed only to download the sources the cache lacks.
# Enabled when no source list names any (the deb822 ".sources" files and the one-line
# sources.list and ".list" files alike), then the lists are updated for them.
src_list=/etc/apt/sources.list.d/debian.sources
srcs_enabled() {
  local f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] && grep -Eq '^[[:space:]]*deb-src[[:space:]]' "$f" && return 0
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && grep -Eq '^Types:(.*[[:space:]])?deb-src([[:space:]]|$)' "$f" && return 0
  done
  return 1
}
sources_missing() {
  local s
  for s in "${SOURCES[@]}"; do ls "$CACHE/src/${s}_"*.orig.tar.* >/dev/null 2>&1 || return 0; done
  return 1
}
if sources_missing && ! srcs_enabled; then
  if [ -f "$src_list" ]; then
    as_root "editing the package sources ($src_list: Debian's source packages)" \
      sed -i 's/^Types: deb$/Types: deb deb-src/' "$src_list"
  elif [ -f /etc/apt/sources.list ] && grep -Eq '^[[:space:]]*deb[[:space:]]' /etc/apt/sources.list; then
    # One-line sources: each "deb" line again as "deb-src", in a list of its own.
    grep -E '^[[:space:]]*deb[[:space:]]' /etc/apt/sources.list | sed -E 's/^([[:space:]]*)deb([[:space:]])/\1deb-src\2/' |
      as_root "adding Debian's source packages (/etc/apt/sources.list.d/deb-src.list)" \
        tee /etc/apt/sources.list.d/deb-src.list >/dev/null
  fi
  as_root "updating the package lists (apt-get update, for the source packages)" apt-get update -qq
fi

mkdir -p "$CACHE/src"

# Download the source packages once; the orig tarballs name the versions.
started=$SECONDS
downloaded=""
for s in "${SOURCES[@]}"; do
  if ! ls "$CACHE/src/${s}_"*.orig.tar.* >/dev/null 2>&1; then
    (cd "$CACHE/src" && apt-get source --download-only -qq "$s" >/dev/null 2>&1 || true)
    if ! ls "$CACHE/src/${s}_"*.orig.tar.* >/dev/null 2>&1; then
      as_root "updating the package lists (apt-get update)" apt-get update -qq
      (cd "$CACHE/src" && apt-get source --download-only -qq "$s" >/dev/null 2>&1 || true)
    fi
    ls "$CACHE/src/${s}_"*.orig.tar.* >/dev/null 2>&1 || { echo "setup: cannot download source of $s" >&2; exit 1; }
    downloaded="$downloaded $s"
  fi
done
[ -z "$downloaded" ] || echo "setup: sources of$downloaded downloaded in $((SECONDS - started)) s"

# Header-only cpp-httplib: the single header from the source package.
if [ ! -f "$CACHE/include/httplib.h" ]; then
  tmp=$(mktemp -d); extract cpp-httplib "$tmp"
  mkdir -p "$CACHE/include"; cp "$tmp/httplib.h" "$CACHE/include/httplib.h"; rm -rf "$tmp"
fi

# step <triplet> <name> <function>: one step of a target's dependency build, with its output
# in a log of its own; says its time once it is done, or the end of its log when it failed.
step() {
  local triplet=$1 name=$2 started=$SECONDS
  if "$3" >"$work/$name.log" 2>&1; then
    echo "setup: $triplet: $name in $((SECONDS - started)) s"
  else
    # One write, so that steps failing side by side do not mix their lines.
    printf '%s\n%s\n' "setup: $triplet: $name failed after $((SECONDS - started)) s; the end of its log ($work/$name.log):" \
      "$(tail -n 40 "$work/$name.log")" >&2
    return 1
  fi
}

# The steps of one target, run in its build_target (triplet, osslarch, prefix, work and
# common are its own). Each builds with every core; the steps that do not need each other
# run side by side. (A step's commands are chained with &&: set -e does not act inside a
# function called as a condition.)
build_openssl() {
  extract openssl "$work/openssl" && cd "$work/openssl" &&
    perl Configure "$osslarch" --cross-compile-prefix="$triplet-" CC=gcc-posix CXX=g++-posix \
      no-shared no-module no-tests --prefix="$prefix" --libdir=lib -D_WIN32_WINNT=0x0601 &&
    make -j"$JOBS" build_libs && make install_dev
}
# libcurl (OpenSSL, zlib): after OpenSSL.
build_curl() {
  extract curl "$work/curl" &&
    cmake -S "$work/curl" -B "$work/curl/b" "${common[@]}" -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DHTTP_ONLY=ON \
      -DENABLE_UNICODE=ON -DCURL_USE_OPENSSL=ON -DCURL_USE_SCHANNEL=OFF -DCURL_DISABLE_OPENSSL_AUTO_LOAD_CONFIG=ON \
      -DCURL_ZLIB=ON -DUSE_NGHTTP2=OFF -DUSE_LIBIDN2=OFF -DCURL_USE_LIBPSL=OFF -DCURL_USE_LIBSSH2=OFF \
      -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DOPENSSL_ROOT_DIR="$prefix" &&
    cmake_build curl
}
# log4cplus, wide-character. Without its thread pool (only asynchronous appenders use
# it, and none is used): the pool's four threads start with every process, and its
# shutdown only detaches them, so they could still be running when the process ends.
build_log4cplus() {
  extract log4cplus "$work/log4cplus" &&
    cmake -S "$work/log4cplus" -B "$work/log4cplus/b" "${common[@]}" -DUNICODE=ON -DLOG4CPLUS_BUILD_TESTING=OFF \
      -DLOG4CPLUS_BUILD_LOGGINGSERVER=OFF -DLOG4CPLUS_ENABLE_DECORATED_LIBRARY_NAME=ON -DWITH_UNIT_TESTS=OFF \
      -DLOG4CPLUS_QT4=OFF -DLOG4CPLUS_QT5=OFF -DBUILD_TESTING=OFF -DLOG4CPLUS_ENABLE_THREAD_POOL=OFF \
      "-DCMAKE_CXX_FLAGS=-D_WIN32_WINNT=0x0601 -DLOG4CPLUS_FSTREAM_ACCEPTS_WCHAR_T" &&
    cmake_build log4cplus
}
build_tinyxml2() {
  extract tinyxml2 "$work/tinyxml2" &&
    cmake -S "$work/tinyxml2" -B "$work/tinyxml2/b" "${common[@]}" -Dtinyxml2_BUILD_TESTING=OFF -DBUILD_TESTING=OFF &&
    cmake_build tinyxml2
}
build_googletest() {
  extract googletest "$work/googletest" &&
    cmake -S "$work/googletest" -B "$work/googletest/b" "${common[@]}" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON \
      -Dgtest_disable_pthreads=ON &&
    cmake_build googletest
}
cmake_build() { # cmake_build <name>: builds and installs a configured CMake project
  cmake --build "$work/$1/b" -j"$JOBS" && cmake --install "$work/$1/b"
}

# build_target <triplet> <OpenSSL target> [googletest]: the target's libraries, once for
# these sources and flags. GoogleTest only where tests are built (x86_64: the i686 build is
# the shipped programs alone, scripts/test.sh).
build_target() {
  local triplet=$1 osslarch=$2 tests=${3:-}
  local key; key=$(key_of "$triplet")
  local prefix="$CACHE/$triplet-$key"
  if [ -f "$prefix/.complete" ]; then
    [ "$(readlink "$CACHE/$triplet")" = "$prefix" ] || ln -sfn "$prefix" "$CACHE/$triplet"
    return
  fi
  echo "setup: building dependencies for $triplet (once)"
  local started=$SECONDS
  rm -rf "$prefix"; mkdir -p "$prefix"
  local work; work=$(mktemp -d "$CACHE/build-$triplet-XXXX")
  local tc="$work/toolchain.cmake"
  cat > "$tc" <<TC
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${triplet%%-*})
set(CMAKE_C_COMPILER ${triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${triplet}-windres)
set(CMAKE_FIND_ROOT_PATH ${prefix} /usr/${triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ZLIB_USE_STATIC_LIBS ON)
set(OPENSSL_USE_STATIC_LIBS ON)
TC
  local common=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$tc" -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF
    "-DCMAKE_C_FLAGS=-D_WIN32_WINNT=0x0601" "-DCMAKE_CXX_FLAGS=-D_WIN32_WINNT=0x0601")

  # OpenSSL then libcurl is the longest chain: the others, which wait for nothing, take the
  # cores it leaves (its configure steps run on one), at a lower priority.
  local steps="" pid failed=""
  { step "$triplet" openssl build_openssl && step "$triplet" curl build_curl; } &
  steps="$steps $!"
  { renice -n 10 -p "$BASHPID" >/dev/null; step "$triplet" log4cplus build_log4cplus; } &
  steps="$steps $!"
  { renice -n 10 -p "$BASHPID" >/dev/null; step "$triplet" tinyxml2 build_tinyxml2; } &
  steps="$steps $!"
  if [ -n "$tests" ]; then
    { renice -n 10 -p "$BASHPID" >/dev/null; step "$triplet" googletest build_googletest; } &
    steps="$steps $!"
  fi
  for pid in $steps; do wait "$pid" || failed=1; done
  [ -z "$failed" ] || return 1

  cp "$CACHE/include/httplib.h" "$prefix/include/httplib.h"
  rm -rf "$work"
  touch "$prefix/.complete"
  ln -sfn "$prefix" "$CACHE/$triplet"
  # old builds of this target with another key are dropped
  for d in "$CACHE/$triplet"-*; do [ "$d" = "$prefix" ] || rm -rf "$d"; done
  echo "setup: dependencies for $triplet built in $((SECONDS - started)) s"
}

# Both targets side by side.
build_target x86_64-w64-mingw32 mingw64 googletest &
p1=$!
build_target i686-w64-mingw32 mingw &
p2=$!
failed=""
wait $p1 || failed=1
wait $p2 || failed=1
[ -z "$failed" ] || { echo "setup: the dependency build failed (above)" >&2; exit 1; }

# Header-only libraries from Debian's own packages, beside the built ones.
for t in "${TARGETS[@]}"; do
  inc="$CACHE/$t/include"
  [ -d "$inc/nlohmann" ] || cp -r /usr/include/nlohmann "$inc/nlohmann"
  [ -f "$inc/stb_image.h" ] || cp /usr/include/stb/stb_image.h "$inc/stb_image.h"
done
echo "setup: dependencies ready in $CACHE"
