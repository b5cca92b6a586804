#!/bin/bash
# The window programs under a file size limit (ulimit -f): a picture that cannot be
# written whole is a failed write with a message and exit status 1, not a process
# ended by SIGXFSZ half-way.
# Usage: window_file_limit_test.sh TOLVANE1 SECOND
set -u
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
for program in "$@"; do
  name=$(basename "$program")
  # The limit holds inside the parentheses only; the messages leave through a pipe,
  # which it does not bound.
  (ulimit -f 0; QT_QPA_PLATFORM=offscreen "$program" --grab "$work/$name.png" 2>&1) | cat >"$work/err"
  status=${PIPESTATUS[0]}
  if [[ $status -ne 1 ]]; then
    echo "FAIL: $name --grab under ulimit -f 0 ended with status $status"
    failures=$((failures + 1))
  fi
  grep -q "cannot write $work/$name.png" "$work/err" || {
    echo "FAIL: $name said no 'cannot write':"; cat "$work/err"; failures=$((failures + 1))
  }
done
[[ $# -eq 2 ]] || { echo "FAIL: give both window programs"; failures=$((failures + 1)); }
exit $((failures > 0))
