#!/usr/bin/env bash
# Two process-heat-server instances behind nginx on loopback, as a normal user.
#   two-instances.sh start PORT RUNDIR   nginx on 127.0.0.1:PORT, the instances on
#                                        PORT+1 and PORT+2; logs and pids in RUNDIR
#   two-instances.sh stop RUNDIR         SIGTERM to all three (the instances finish
#                                        the requests in flight)
# The server is $PROCESS_HEAT_SERVER, else build/server/process-heat-server of this
# tree, else /usr/bin/process-heat-server.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
command=${1:-}

stop() {
  local run=$1
  for name in nginx instance1 instance2; do
    if [ -f "$run/$name.pid" ]; then
      kill -TERM "$(cat "$run/$name.pid")" 2>/dev/null || true
    fi
  done
}

case "$command" in
start)
  port=$2
  run=$(mkdir -p "$3" && cd "$3" && pwd)
  server=${PROCESS_HEAT_SERVER:-}
  if [ -z "$server" ]; then
    server="$here/../../build/server/process-heat-server"
    [ -x "$server" ] || server=/usr/bin/process-heat-server
  fi
  for i in 1 2; do
    "$server" --listen "127.0.0.1:$((port + i))" 2>"$run/instance$i.log" &
    echo $! >"$run/instance$i.pid"
  done
  sed -e "s|@RUN@|$run|g; s|@PORT@|$port|g; s|@PORT1@|$((port + 1))|g; s|@PORT2@|$((port + 2))|g" \
    "$here/process-heat.conf.in" >"$run/nginx.conf"
  # -e: nginx's own first messages go to the run folder too, not to /var/log.
  nginx=$(command -v nginx || echo /usr/sbin/nginx)
  "$nginx" -p "$run" -e "$run/nginx-error.log" -c "$run/nginx.conf"
  # Wait (a minute at most: a busy machine starts programs slowly) until nginx and
  # both instances are up, so that nginx does not find an instance closed and send
  # every request to the other one for its fail_timeout.
  up() {
    for _ in $(seq 1200); do
      "$@" && return 0
      sleep 0.05
    done
    return 1
  }
  up test -s "$run/nginx.pid" || { echo "two-instances.sh: nginx did not start (see $run/nginx-error.log)" >&2; exit 1; }
  for i in 1 2; do
    # An instance that ended (its port taken, say) will not start: no need to wait.
    up_or_gone() { grep -q 'listening on' "$run/instance$i.log" || ! kill -0 "$(cat "$run/instance$i.pid")" 2>/dev/null; }
    up up_or_gone && grep -q 'listening on' "$run/instance$i.log" ||
      { echo "two-instances.sh: instance $i did not start (see $run/instance$i.log)" >&2; exit 1; }
  done
  echo "http://127.0.0.1:$port (instances on $((port + 1)) and $((port + 2)); logs in $run)"
  ;;
stop)
  stop "$2"
  ;;
*)
  echo "usage: two-instances.sh start PORT RUNDIR | stop RUNDIR" >&2
  exit 2
  ;;
esac
