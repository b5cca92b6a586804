#!/usr/bin/env bash
# Builds and starts one of the two programs, Tolvane1 (the default) or second, or
# the calculation server (server) on 127.0.0.1:8080.
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-Tolvane1}
case "$program" in
  Tolvane1) target=Tolvane1; path=build/tolvane1/app/Tolvane1 ;;
  second)   target=second;   path=build/second/app/second ;;
  server)   target=process-heat-server; path=build/server/process-heat-server ;;
  *) echo "usage: scripts/run.sh [Tolvane1|second|server]" >&2; exit 2 ;;
esac
scripts/setup-deps.sh
if [ ! -f build/CMakeCache.txt ]; then
  cmake -C packaging/release.cmake -S . -B build -G Ninja
fi
cmake --build build -j "$(nproc)" --target "$target"
if [ "$program" = server ]; then
  echo "process-heat-server: http://127.0.0.1:8080 (API description: http://127.0.0.1:8080/api/openapi.json; Ctrl-C stops it)"
  exec "$path" --listen 127.0.0.1:8080
fi
exec "$path"
