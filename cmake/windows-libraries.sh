#!/usr/bin/env bash
# Builds the vector layer's libraries for Windows, static, with the mingw-w64 toolchain, from
# Debian's source packages (fetched and checked by scripts/debian-sources), each with its own
# build system, into a prefix of the Windows build folder. The compiler cache serves repeated
# builds of the same sources.
#   cmake/windows-libraries.sh SOURCES PREFIX JOBS
# PREFIX/.complete marks a finished build: the build runs once per clean build folder. Each
# library that is done is marked as well, so a build stopped half way goes on where it stopped.
set -euo pipefail
sources="$(realpath "$1")"
prefix="$(realpath -m "$2")"
jobs="${3:-4}"
triple=x86_64-w64-mingw32
work="$prefix.work"

fail() {
  echo "windows-libraries: $*" >&2
  exit 1
}
[ -f "$prefix/.complete" ] && exit 0
mkdir -p "$prefix/lib" "$work"

launcher=()
if command -v ccache >/dev/null; then
  launcher=(ccache)
  export CCACHE_BASEDIR="$work" CCACHE_NOHASHDIR=true
fi
cc="$triple-gcc-posix"
cxx="$triple-g++-posix"
export CFLAGS="-O2" CXXFLAGS="-O2" CPPFLAGS="-I$prefix/include" LDFLAGS="-L$prefix/lib"
export PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" PKG_CONFIG_PATH=""
log="$work/log"

# A CMake toolchain for the libraries that build with CMake.
cat >"$work/toolchain.cmake" <<TOOLCHAIN
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER $cc)
set(CMAKE_CXX_COMPILER $cxx)
set(CMAKE_RC_COMPILER $triple-windres)
set(CMAKE_FIND_ROOT_PATH $prefix /usr/$triple)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
TOOLCHAIN

# Unpacks a package's upstream tarball and applies Debian's patch series, when it has one.
# Prints the source folder.
unpack() {
  local package="$1" dsc orig debian dir
  dsc="$(ls "$sources/${package}"_*.dsc 2>/dev/null | head -1)"
  [ -n "$dsc" ] || fail "no source package $package in $sources: run scripts/setup"
  orig="$(awk '/^Checksums-Sha256:/{on=1; next} /^[^ ]/{on=0} on && $3 ~ /\.orig\.tar\./ && $3 !~ /-[a-z0-9]+\.tar\./ {print $1, $3}' "$dsc" | head -1)"
  [ -n "$orig" ] || fail "$dsc names no upstream tarball"
  [ -f "$sources/${orig#* }" ] || fail "missing ${orig#* }: run scripts/setup"
  [ "$(sha256sum "$sources/${orig#* }" | cut -d' ' -f1)" = "${orig%% *}" ] ||
    fail "${orig#* } does not match its .dsc"
  dir="$work/$package"
  rm -rf "$dir"
  mkdir -p "$dir"
  tar -xf "$sources/${orig#* }" -C "$dir" --strip-components=1
  debian="$(awk '/^Checksums-Sha256:/{on=1; next} /^[^ ]/{on=0} on && $3 ~ /\.debian\.tar\./ {print $1, $3}' "$dsc" | head -1)"
  if [ -n "$debian" ]; then
    [ "$(sha256sum "$sources/${debian#* }" | cut -d' ' -f1)" = "${debian%% *}" ] ||
      fail "${debian#* } does not match its .dsc"
    tar -xf "$sources/${debian#* }" -C "$dir"
    if [ -f "$dir/debian/patches/series" ]; then
      local patch
      # Component tarballs (documentation, demos) are not built: patches of theirs alone are
      # left out.
      local components
      components="$(grep -o '\.orig-[A-Za-z0-9]*\.tar' "$dsc" | sed 's/^\.orig-//; s/\.tar$//' | sort -u)"
      while read -r patch _; do
        case "$patch" in '' | '#'*) continue ;; esac
        local targets others
        targets="$(sed -n 's|^+++ [^/]*/\([^/[:space:]]*\).*|\1|p' "$dir/debian/patches/$patch" | sort -u)"
        others="$(comm -23 <(echo "$targets") <(echo "$components"))"
        [ -n "$components" ] && [ -z "$others" ] && continue
        patch -d "$dir" -p1 -s -N -i "debian/patches/$patch" >>"$log" 2>&1 ||
          fail "$package: Debian's patch $patch does not apply"
      done <"$dir/debian/patches/series"
    fi
    # Patched build files must not ask for the autotools, which the build does not use.
    find "$dir" \( -name configure -o -name Makefile.in -o -name aclocal.m4 -o -name 'config.h.in' \) \
      -exec touch {} +
  fi
  echo "$dir"
}

cmake_build() {
  local dir="$1"
  shift
  cmake -S "$dir" -B "$dir/build" -G Ninja --toolchain "$work/toolchain.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_C_COMPILER_LAUNCHER="${launcher[*]}" -DCMAKE_CXX_COMPILER_LAUNCHER="${launcher[*]}" \
    -DBUILD_SHARED_LIBS=OFF "$@" >>"$log" 2>&1 || return 1
  cmake --build "$dir/build" -j "$jobs" >>"$log" 2>&1 || return 1
  cmake --install "$dir/build" >>"$log" 2>&1
}

# configure_build DIR SUBDIR INSTALL-TARGETS -- CONFIGURE-OPTIONS: builds and installs only the
# library's folder (not its tests, demos or documentation), then the top folder's install targets
# (pkg-config files, headers).
configure_build() {
  local dir="$1" subdir="$2" targets="$3"
  shift 4
  (
    cd "$dir"
    CC="${launcher[*]} $cc" CXX="${launcher[*]} $cxx" ./configure --host="$triple" \
      --prefix="$prefix" --enable-static --disable-shared "$@" >>"$log" 2>&1
    make -C "$subdir" -j "$jobs" >>"$log" 2>&1
    make -C "$subdir" install >>"$log" 2>&1
    # shellcheck disable=SC2086
    [ -z "$targets" ] || make $targets >>"$log" 2>&1
  )
}

current=""
trap '[ -z "$current" ] || echo "windows-libraries: $current did not build (see $log)" >&2' EXIT
step() {
  current="$1"
  shift
  if [ -f "$prefix/.built-$current" ]; then
    current=""
    return
  fi
  local start=$SECONDS
  "$@"
  touch "$prefix/.built-$current"
  echo "windows-libraries: $current in $((SECONDS - start)) s"
  current=""
}

build_zlib() {
  local dir
  dir="$(unpack zlib)"
  # Debian's zlib tarball has no Windows makefile: the library's sources compiled as they are.
  local c objects=()
  for c in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate \
    inftrees trees uncompr zutil; do
    ${launcher[@]} "$cc" -O2 -c "$dir/$c.c" -o "$dir/$c.o" >>"$log" 2>&1
    objects+=("$dir/$c.o")
  done
  "$triple-ar" rcs "$prefix/lib/libz.a" "${objects[@]}"
  install -D -m644 "$dir/zlib.h" "$prefix/include/zlib.h"
  install -D -m644 "$dir/zconf.h" "$prefix/include/zconf.h"
  mkdir -p "$prefix/lib/pkgconfig"
  cat >"$prefix/lib/pkgconfig/zlib.pc" <<PC
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include
Name: zlib
Description: zlib compression library
Version: 1.2.13
Libs: -L\${libdir} -lz
Cflags: -I\${includedir}
PC
}

build_libpng() {
  cmake_build "$(unpack libpng1.6)" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF
}

build_libjpeg() {
  cmake_build "$(unpack libjpeg-turbo)" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF \
    -DWITH_TURBOJPEG=OFF
}

build_freetype() {
  cmake_build "$(unpack freetype)" -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON -DFT_REQUIRE_ZLIB=ON
}

build_libxml2() {
  configure_build "$(unpack libxml2)" include "libxml2.la install-libLTLIBRARIES install-pkgconfigDATA" -- \
    --without-python --without-iconv --without-icu \
    --without-lzma --without-zlib --without-http --without-ftp --without-threads \
    --without-modules --without-debug
}

build_pixman() {
  configure_build "$(unpack pixman)" pixman install-pkgconfigDATA -- --disable-gtk --disable-libpng --disable-openmp \
    --disable-loongson-mmi --disable-arm-simd --disable-arm-neon --disable-mips-dspr2
}

build_cairo() {
  # Image surfaces only: no fonts of its own (the layer draws glyph outlines), no X, no GL, no
  # output formats.
  # Without Windows fonts or PDF, cairo 1.16 leaves out the UTF-16 conversion that its file
  # opening on Windows calls.
  CPPFLAGS="$CPPFLAGS -DCAIRO_HAS_UTF8_TO_UTF16=1" configure_build "$(unpack cairo)" src "" -- \
    --disable-xlib --disable-xcb --disable-win32 \
    --disable-win32-font --disable-ft --disable-fc --disable-png --disable-ps --disable-pdf \
    --disable-svg --disable-script --disable-interpreter --disable-trace --disable-gobject \
    --disable-full-testing --disable-gtk-doc --disable-valgrind --disable-symbol-lookup \
    --disable-quartz --disable-gl --disable-glesv2 --disable-egl --disable-glx --disable-wgl \
    --disable-directfb --disable-tee --disable-xml
}

build_rlottie() {
  local dir
  dir="$(unpack rlottie)"
  # Warnings of a newer compiler are not errors here, its examples are not built; ulong is
  # glibc's, not Windows'.
  sed -i 's/-Werror//; s/^add_subdirectory(example)$//' "$dir/CMakeLists.txt"
  # A static library: nothing of it is imported from or exported by a DLL; its internal
  # declarations (LOT_BUILD) are those of the library itself.
  sed -i 's/__declspec(dll[a-z]*port)//' "$dir/inc/rlottie.h" "$dir/inc/rlottiecommon.h" \
    "$dir/src/vector/stb/stb_image.cpp"
  # Debian's rlottie takes stb_image and RapidJSON (header-only) from libstb-dev and
  # rapidjson-dev: those headers alone, through a folder of their own, so the host's other
  # headers stay out of the cross build.
  [ -f /usr/include/stb/stb_image.h ] || fail "rlottie needs /usr/include/stb/stb_image.h (libstb-dev)"
  [ -d /usr/include/rapidjson ] || fail "rlottie needs /usr/include/rapidjson (rapidjson-dev)"
  mkdir -p "$work/host-headers/stb"
  ln -sfn /usr/include/stb/stb_image.h "$work/host-headers/stb/stb_image.h"
  ln -sfn /usr/include/rapidjson "$work/host-headers/rapidjson"
  # LIB_INSTALL_DIR: rlottie installs into /usr/lib unless told otherwise.
  CXXFLAGS="$CXXFLAGS -DLOT_BUILD -Dulong='unsigned long' -I$work/host-headers" cmake_build "$dir" -DLIB_INSTALL_DIR="$prefix/lib" -DLOTTIE_MODULE=OFF -DLOTTIE_TEST=OFF -DLOTTIE_THREAD=ON \
    -DLOTTIE_CACHE=OFF
}

total=$SECONDS
step zlib build_zlib
step libpng build_libpng
step libjpeg-turbo build_libjpeg
step freetype build_freetype
step libxml2 build_libxml2
step pixman build_pixman
step cairo build_cairo
step rlottie build_rlottie
rm -rf "$work"
touch "$prefix/.complete"
echo "windows-libraries: all in $((SECONDS - total)) s"
