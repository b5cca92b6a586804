#!/bin/sh
# What help2man sees of the program $HELP2MAN_PROGRAM: a copy of this script carries
# the program's name, and --help hands on the program's help with its usage block
# in the form help2man reads as the synopsis (usage-for-help2man.awk).
if [ "$1" = --help ]; then
  help=$("$HELP2MAN_PROGRAM" --help) || exit 1
  printf '%s\n' "$help" | awk -f "$(dirname "$0")/usage-for-help2man.awk"
else
  exec "$HELP2MAN_PROGRAM" "$@"
fi
