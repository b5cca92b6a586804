#!/usr/bin/env bash
# Every C++ file of the tree laid out as .clang-format says (clang-format 14, as
# Debian 12 ships it): a file that differs fails the test command with its lines.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files --cached --others --exclude-standard '*.cpp' '*.h')
clang-format-14 --dry-run -Werror "${files[@]}"
echo "format: ${#files[@]} C++ files as .clang-format lays them out"
