#!/usr/bin/env bash
# Load and fault test of process-heat-server, on loopback only, bounded in time:
# 64 keep-alive clients for 20 s mixing the calls of both programs (no answer but
# 200 or, under overload, 503); 100 connections sending one byte a second beside a
# normal client (answered throughout; its median latency alone and beside them is
# printed), every one of them cut once its request head is overdue (10 s); kill -9 in
# the middle of a load, a restart on the same port, and a request served at once.
# Prints the figures.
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
  for _ in $(seq 1200); do  # up to a minute on a busy machine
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
"$load" slow "$port" 100 12 | tee "$scratch/slow"
grep -q 'slow: 100 connections sending one byte a second, 100 of them cut' "$scratch/slow" ||
  { echo "FAIL: slow connections were not cut" >&2; exit 1; }
# The normal client's latencies are printed, not judged: on a busy machine they say
# more about the machine than about the server. That it was answered at all is checked.
grep -q 'slow: normal client p50 [0-9.]* ms alone, [0-9.]* ms beside' "$scratch/slow" ||
  { echo "FAIL: the normal client was not answered beside the slow connections" >&2; exit 1; }

echo "== kill -9 under load, restart"
served=$(grep -c ' 200 ' "$scratch/log" || true)
"$load" load "$port" 16 4 >"$scratch/killed" 2>&1 &
loader=$!
# The kill comes once the load is being served, however slow the machine.
for _ in $(seq 600); do
  [ "$(grep -c ' 200 ' "$scratch/log" || true)" -gt $((served + 16)) ] && break
  kill -0 "$loader" 2>/dev/null || break
  sleep 0.1
done
kill -9 "$pid"
wait "$pid" 2>/dev/null || true
wait "$loader" || true  # its requests in flight failed with the server
start "127.0.0.1:$port"
answer=$(curl -s --max-time 5 "http://127.0.0.1:$port/api/health")
[ "$answer" = '{"status":"ok","running":0,"queued":0}' ] || { echo "FAIL: no answer after the restart: $answer" >&2; exit 1; }
echo "restarted on port $port and served: $answer"
kill -TERM "$pid"
wait "$pid"
pid=
echo "load test: passed"
