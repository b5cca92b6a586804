#!/usr/bin/env bash
# Load and fault test of process-heat-server, on loopback only, bounded in time:
# 64 keep-alive clients for 20 s mixing the calls of both programs (no answer but
# 200 or, under overload, 503); 100 connections sending one byte a second beside a
# normal client (whose median latency must stay within 2x + 20 ms of its latency
# alone); kill -9 in the middle of a load, a restart on the same port, and a
# request served at once. Prints the figures.
# Usage: load_test.sh SERVER LOAD_TOOL
set -euo pipefail
server=$1
load=$2
scratch=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

start() {  # start LISTEN: starts the server, sets pid and port
  : >"$scratch/log"
  "$server" --listen "$1" --workers 2 --queue 8 2>>"$scratch/log" &
  pid=$!
  for _ in $(seq 100); do
    port=$(grep -o 'listening on http://127.0.0.1:[0-9]*' "$scratch/log" | grep -o '[0-9]*$' || true)
    [ -n "$port" ] && return 0
    sleep 0.05
  done
  echo "FAIL: the server did not start: $(cat "$scratch/log")" >&2
  exit 1
}

start 127.0.0.1:0
echo "== load"
"$load" load "$port" 64 20

echo "== slow connections"
"$load" slow "$port" 100 5 | tee "$scratch/slow"
read -r alone beside < <(sed -n 's/.*p50 \([0-9.]*\) ms alone, \([0-9.]*\) ms beside.*/\1 \2/p' "$scratch/slow")
awk -v a="$alone" -v b="$beside" 'BEGIN { exit !(b <= 2 * a + 20) }' ||
  { echo "FAIL: the slow connections slowed the normal client ($alone ms -> $beside ms)" >&2; exit 1; }

echo "== kill -9 under load, restart"
"$load" load "$port" 16 4 >"$scratch/killed" 2>&1 &
loader=$!
sleep 2
kill -9 "$pid"
wait "$pid" 2>/dev/null || true
wait "$loader" || true  # its requests in flight failed with the server
start "127.0.0.1:$port"
answer=$(curl -s --max-time 5 "http://127.0.0.1:$port/api/health")
[ "$answer" = '{"status":"ok"}' ] || { echo "FAIL: no answer after the restart: $answer" >&2; exit 1; }
echo "restarted on port $port and served: $answer"
kill -TERM "$pid"
wait "$pid"
pid=
echo "load test: passed"
