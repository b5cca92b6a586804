#!/usr/bin/env bash
# Builds the Debian package: a Release tree of the four programs with their menu
# entries, icons and manual pages in build-package/ (ccache speeds it up where it
# is installed), then CPack's DEB generator. Prints the path of the .deb last.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-deps.sh >&2

tree=build-package
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# Debian's hardening (checked libc calls, stack protector, relocations made
# read-only at start); none of it touches floating point.
cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCALC_PACKAGE=ON -DCALC_BUILD_BENCHMARKS=OFF -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON \
  "-DCMAKE_CXX_FLAGS=-D_FORTIFY_SOURCE=2 -fstack-protector-strong" \
  "-DCMAKE_EXE_LINKER_FLAGS=-Wl,-z,relro -Wl,-z,now" \
  "${launcher[@]}" >&2
cmake --build "$tree" -j "$(nproc)" --target package_files >&2
rm -f "$tree"/*.deb
(cd "$tree" && cpack -G DEB >&2)
ls "$PWD/$tree"/*.deb
