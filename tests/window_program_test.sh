#!/bin/bash
# The window programs' own command line, run as a script or a user would: --grab FILE
# writes its picture through the one writer (a file size limit, a planted link and a
# FIFO are refused with a message and exit status 1, and leave what was there and no
# temporary file); a case file on the command line is opened at start; without a
# display the program says so plainly with exit status 2;
# an explicit -platform starts it anyway.
# Usage: window_program_test.sh TOLVANE1 SECOND
set -u
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# run NAME STATUS MESSAGE AFTER COMMAND...: COMMAND in a fresh folder ends with STATUS,
# says MESSAGE on standard error (when not empty), and AFTER holds there afterwards.
run() {
  local name=$1 want=$2 message=$3 after=$4
  shift 4
  rm -rf "$work/d" && mkdir "$work/d"
  # The messages leave through a pipe, which a file size limit does not bound.
  (cd "$work/d" && timeout 120 bash -c "$1" 2>&1) | cat >"$work/err"
  local status=${PIPESTATUS[0]}
  [[ $status -eq $want ]] || fail "$name: status $status, not $want: $(cat "$work/err")"
  [[ -z $message ]] || grep -qF -- "$message" "$work/err" || fail "$name: no '$message' in: $(cat "$work/err")"
  [[ -z $after ]] || (cd "$work/d" && eval "$after") || fail "$name: afterwards, not: $after"
  [[ -z $(find "$work/d" -name '.t*' -print) ]] || fail "$name: a temporary file was left"
}

examples=$(cd "$(dirname "$0")/../examples" && pwd)
for program in "$@"; do
  name=$(basename "$program")
  export P=$program
  case $name in
    Tolvane1) export CASE=$examples/tolvane1-hot-air-pipe.t1case S=t1case ;;
    *) export CASE=$examples/second-design.scase S=scase ;;
  esac
  run "$name picture" 0 "" "[ -s w.png ] && file w.png | grep -q PNG" \
    'QT_QPA_PLATFORM=offscreen "$P" --grab w.png'
  run "$name picture under a file size limit" 1 "cannot write w.png" '[ "$(cat w.png)" = old ]' \
    'echo old >w.png && ulimit -f 0 && QT_QPA_PLATFORM=offscreen "$P" --grab w.png'
  run "$name picture onto a planted link" 1 "cannot write w.png: it is a symbolic link" \
    '[ -L w.png ] && [ "$(cat v)" = victim ]' \
    'echo victim >v && ln -s v w.png && QT_QPA_PLATFORM=offscreen "$P" --grab w.png'
  run "$name picture onto a FIFO" 1 "cannot write w.png: it is a FIFO" '[ -p w.png ]' \
    'mkfifo w.png && QT_QPA_PLATFORM=offscreen "$P" --grab w.png'
  # A case file named on the command line (as a file manager starts the program) is
  # open in the window's picture; one that cannot be read is told in the window,
  # a FIFO at once; two are a usage error.
  run "$name with a case file" 0 "" '! cmp -s empty.png case.png' \
    'cp "$CASE" "c.$S" && QT_QPA_PLATFORM=offscreen "$P" --grab empty.png &&
     QT_QPA_PLATFORM=offscreen "$P" --grab case.png "c.$S"'
  run "$name with a FIFO as its case file" 0 "" '[ -s w.png ] && [ -p "c.$S" ]' \
    'mkfifo "c.$S" && QT_QPA_PLATFORM=offscreen "$P" --grab w.png "c.$S"'
  run "$name with two case files" 2 "one case file at a time" "" \
    'QT_QPA_PLATFORM=offscreen "$P" "a.$S" "b.$S"'
  run "$name without a display" 2 "needs a graphical display" "" \
    'env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$P" --grab w.png'
  run "$name with -platform and no display" 0 "" "[ -s w.png ]" \
    'env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$P" -platform offscreen --grab w.png'
done
[[ $# -eq 2 ]] || fail "give both window programs"
exit $((failures > 0))
