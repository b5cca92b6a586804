#!/usr/bin/env bash
# Runs the README's recipe (server/nginx/two-instances.sh) on loopback ports as a
# normal user (nobody, when started as root): requests through nginx reach both
# instances, and stopping one of them under load loses no request.
# Usage: nginx_test.sh SERVER LOAD_TOOL
set -euo pipefail
server=$1
load=$2
recipe=$(cd "$(dirname "$0")/../nginx" && pwd)/two-instances.sh
scratch=$(mktemp -d)
chmod 755 "$scratch"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  chown nobody:nogroup "$scratch"
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
run="$scratch/run"
cleanup() {
  "${as_user[@]}" "$recipe" stop "$run" 2>/dev/null || true
  sleep 0.5
  rm -rf "$scratch"
}
trap cleanup EXIT

# Three free loopback ports in a row, below the range the system hands out to
# clients (32768 up): the tests beside this one open thousands of connections.
port=
for _ in $(seq 50); do
  p=$((20000 + RANDOM % 12000))
  if ! ss -ltnH | awk '{print $4}' | grep -qE ":($p|$((p + 1))|$((p + 2)))\$"; then port=$p; break; fi
done
[ -n "$port" ] || { echo "FAIL: no free ports" >&2; exit 1; }

"${as_user[@]}" env PROCESS_HEAT_SERVER="$server" "$recipe" start "$port" "$run"
body='{"inputs":{"Txttin":"300","txtTw":"20","txtu":"10","txtw":"3","txtL1":"100","txtd1":"0.2","txtb":"0.005","txtb1":"0.05","txtb2":"0.03","Combo1":"保温材料硅酸铝","Combo2":"保温材料石棉(580)"}}'
for _ in $(seq 40); do
  status=$(curl -s -o /dev/null -w '%{http_code}' --max-time 10 -d "$body" "http://127.0.0.1:$port/api/tolvane1/cooling")
  [ "$status" = 200 ] || { echo "FAIL: status $status through nginx" >&2; cat "$run/nginx-error.log" >&2; exit 1; }
done
one=$(grep -c 'POST /api/tolvane1/cooling 200' "$run/instance1.log" || true)
two=$(grep -c 'POST /api/tolvane1/cooling 200' "$run/instance2.log" || true)
echo "40 requests: $one on the first instance, $two on the second"
[ "$one" -gt 0 ] && [ "$two" -gt 0 ] || { echo "FAIL: the requests did not spread over both" >&2; exit 1; }

# One instance stopped (SIGTERM) in the middle of a load: every request answered 200.
served=$(grep -c ' 200 ' "$run/instance1.log" || true)
"$load" load "$port" 8 5 >"$scratch/load" 2>&1 &
loader=$!
# The stop comes once the load reaches the first instance, however slow the machine.
for _ in $(seq 600); do
  [ "$(grep -c ' 200 ' "$run/instance1.log" || true)" -gt $((served + 8)) ] && break
  kill -0 "$loader" 2>/dev/null || break
  sleep 0.1
done
[ "$(grep -c ' 200 ' "$run/instance1.log" || true)" -gt "$served" ] || { echo "FAIL: the load never reached the first instance" >&2; exit 1; }
kill -TERM "$(cat "$run/instance1.pid")"
wait "$loader" || true
cat "$scratch/load"
if grep -q 'status' "$scratch/load" && ! grep 'status' "$scratch/load" | grep -qv 'status 200:'; then
  echo "nginx test: passed"
else
  echo "FAIL: requests were lost or refused while an instance stopped" >&2
  exit 1
fi
