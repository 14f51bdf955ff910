#!/usr/bin/env bash
# Builds the conversion core and its tests for other platforms and runs them
# there: Linux aarch64 and big-endian s390x (under qemu), Windows x86-64
# (MinGW-w64, under wine),
# 32-bit x86 Linux, and this machine with the portable 64-bit code in place of
# unsigned __int128. Each must reproduce the golden table of number texts.
# Usage: scripts/cross_test.sh [aarch64] [s390x] [mingw] [i686] [portable]   (default: all)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh build test cross
targets=("$@")
[[ ${#targets[@]} -gt 0 ]] || targets=(aarch64 s390x mingw i686 portable)
root="$PWD/build-cross"
mkdir -p "$root"
# GeographicLib is compiled for each platform from Debian's source package.
bash scripts/third_party_sources.sh "$root/sources"
common=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELKOR_BUILD_UI=OFF -DVELKOR_BUILD_TOOLS=OFF
        -DVELKOR_GTEST_SOURCE=/usr/src/googletest -DVELKOR_THIRD_PARTY_SOURCES="$root/sources")

# Usage: build_and_test NAME "EMULATOR" CMAKE-ARGS...
build_and_test() {
  local name="$1" emulator="$2"
  shift 2
  echo "== $name"
  cmake -S . -B "$root/$name" "${common[@]}" "$@" >/dev/null
  cmake --build "$root/$name" --target conversion_tests
  # One run of the whole suite through the platform's emulator (qemu, wine).
  local binary="$root/$name/tests/conversion_tests"
  [[ -f "$binary.exe" ]] && binary="$binary.exe"
  local log="$root/$name/tests.log"
  # shellcheck disable=SC2086
  if ! $emulator "$binary" >"$log" 2>&1; then
    cat "$log"
    echo "cross tests on $name failed" >&2
    return 1
  fi
  grep -q "^\[       OK \] GoldenNumbersTest.EveryRowComesOutTheSame" "$log" ||
    { echo "golden table not reproduced on $name" >&2; return 1; }
  echo "$name: $(grep -E '^\[  PASSED  \]' "$log"), golden table reproduced;" \
    "$(grep -c '^\[  SKIPPED \] .* ms)' "$log" || true) skipped (oracles that need the x87 unit, glibc or MPFR)"
}

for target in "${targets[@]}"; do
  case "$target" in
    aarch64)
      build_and_test aarch64 "qemu-aarch64-static -L /usr/aarch64-linux-gnu" -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/aarch64-linux-gnu.cmake ;;
    s390x)
      # Big-endian: the word-at-a-time code must read bytes in text order.
      build_and_test s390x "qemu-s390x-static -L /usr/s390x-linux-gnu" -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/s390x-linux-gnu.cmake ;;
    mingw)
      export WINEPREFIX="$root/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
      # One wine server for the whole run, started before any test: tests
      # that start it at once can find it going away under them.
      wine="$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)"
      "$wine" wineboot --init >/dev/null 2>&1 || true
      build_and_test mingw "$wine" -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/x86_64-w64-mingw32.cmake ;;
    i686)
      # The 32-bit build needs the kernel's asm/ headers under their plain name.
      mkdir -p "$root/i386-include"
      ln -sfn /usr/include/x86_64-linux-gnu/asm "$root/i386-include/asm"
      # 32-bit programs run natively where the kernel allows it, under qemu elsewhere.
      printf 'int main() { return 0; }\n' >"$root/probe32.cpp"
      g++ -m32 "$root/probe32.cpp" -o "$root/probe32"
      emulator=""
      "$root/probe32" 2>/dev/null || emulator=qemu-i386-static
      VELKOR_I386_EMULATOR="$emulator" build_and_test i686 "$emulator" -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/i686-linux-gnu.cmake \
        "-DCMAKE_CXX_FLAGS=-m32 -isystem $root/i386-include" "-DCMAKE_C_FLAGS=-m32" ;;
    portable)
      build_and_test portable "" -DVELKOR_PORTABLE_WIDE_INTEGER=ON ;;
    *)
      echo "cross_test.sh: unknown target '$target'" >&2
      exit 2 ;;
  esac
done
if command -v wineserver >/dev/null || [[ -x /usr/lib/wine/wineserver ]]; then
  WINEPREFIX="$root/wine" "$(command -v wineserver || echo /usr/lib/wine/wineserver)" -k 2>/dev/null || true
fi
echo "cross tests: every platform passed"
