#!/usr/bin/env bash
# Builds the Debian package: a Release tree of the programs with their menu
# entries, icons and manual pages (packaging/release.cmake) in build-package/, or in
# the tree given (scripts/package.sh TREE); ccache speeds it up where it is
# installed. Then CPack's DEB generator. Prints the path of the .deb last.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-deps.sh >&2

# The tree: build-package (without the benchmarks) unless another is named, such as
# the test tree build/, which is configured the same way and otherwise left as it is.
tree=${1:-build-package}
options=()
if [ $# -eq 0 ]; then
  options=(-DCALC_BUILD_BENCHMARKS=OFF)
  if command -v ccache >/dev/null; then
    options+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
fi
cmake -C packaging/release.cmake -S . -B "$tree" -G Ninja "${options[@]}" >&2
cmake --build "$tree" -j "$(nproc)" --target package_files >&2
rm -f "$tree"/*.deb
(cd "$tree" && cpack -G DEB >&2)
ls "$PWD/$tree"/*.deb
