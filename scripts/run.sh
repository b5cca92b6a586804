#!/usr/bin/env bash
# Builds and starts one of the two programs: Tolvane1 (the default) or second.
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-Tolvane1}
case "$program" in
  Tolvane1) target=Tolvane1; path=build/tolvane1/app/Tolvane1 ;;
  second)   target=second;   path=build/second/app/second ;;
  *) echo "usage: scripts/run.sh [Tolvane1|second]" >&2; exit 2 ;;
esac
scripts/setup-deps.sh
if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
fi
cmake --build build -j "$(nproc)" --target "$target"
exec "$path"
