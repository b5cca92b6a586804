#!/usr/bin/env bash
# Checks the layout of every C++ file (scripts/check-format.sh); builds everything
# and runs every test headless; then builds everything again with
# AddressSanitizer and UBSan in a second folder and runs the tests there; then
# packs the first tree's programs into the Debian package and checks it
# (scripts/check-package.sh); then runs each fuzz target for 30 s (scripts/fuzz.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-deps.sh
scripts/check-format.sh

jobs=$(nproc)

# The release tree, configured as the package ships it, so that the package check
# below packs the very programs these tests ran.
cmake -C packaging/release.cmake -S . -B build -G Ninja
cmake --build build -j "$jobs"
QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure -j "$jobs"

# The sanitizer tree holds everything but the benchmarks: the windows too, driven
# offscreen, so that a use-after-free in a dialog or a painter cannot hide. It is
# configured on every run so that an older tree without the windows gets them.
# Optimised as the sanitizers advise (-O1), with line tables only (-g1) for the file
# and line of a report: it compiles in little more than half the time of -O2 -g.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" \
  -DCALC_BUILD_GUI=ON -DCALC_BUILD_BENCHMARKS=OFF \
  "-DCMAKE_CXX_FLAGS=-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake --build build-asan -j "$jobs"
QT_QPA_PLATFORM=offscreen ctest --test-dir build-asan --output-on-failure -j "$jobs"

scripts/check-package.sh build

# Every fuzz target briefly (clang, ASan and UBSan); a finding fails the run.
scripts/fuzz.sh 30
