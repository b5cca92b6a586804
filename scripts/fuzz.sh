#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang, AddressSanitizer and UBSan in
# build-fuzz/ and runs each for SECONDS (default 30), as many at a time as there
# are cores, starting from its committed seeds in fuzz/corpus/<target>/ with the
# dictionary fuzz/number_spellings.dict.
# Inputs that reach new code are kept in build-fuzz/corpus/<target>/, so repeated
# runs carry on where the last one stopped.
#
# A crash, a sanitizer report, a failed property, a leak or an input slower than
# the timeout fails the run; the reproducer is left in build-fuzz/findings/<target>/
# and its path is printed. Replay one with build-fuzz/fuzz/fuzz_<target> FILE.
#
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...]   (targets: the folders of fuzz/corpus)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-deps.sh

seconds=${1:-30}
[ $# -gt 0 ] && shift
if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for d in fuzz/corpus/*/; do targets+=("$(basename "$d")"); done
fi

if [ ! -f build-fuzz/CMakeCache.txt ]; then
  cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DCALC_BUILD_FUZZERS=ON \
    -DCALC_BUILD_GUI=OFF -DCALC_BUILD_BENCHMARKS=OFF
fi
cmake --build build-fuzz -j "$(nproc)" --target fuzzers

export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for t in "${targets[@]}"; do
  if [ ! -x "build-fuzz/fuzz/fuzz_$t" ] || [ ! -d "fuzz/corpus/$t" ]; then
    echo "No fuzz target $t" >&2
    exit 2
  fi
done

# One target: its log in build-fuzz/logs/, its exit status beside it.
fuzz_one() {
  local t=$1
  local work=build-fuzz/corpus/$t findings=build-fuzz/findings/$t log=build-fuzz/logs/$t.log
  mkdir -p "$work" "$findings" "$(dirname "$log")"
  local status=0
  "build-fuzz/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=60 -dict=fuzz/number_spellings.dict \
    -artifact_prefix="$findings/" "$work" "fuzz/corpus/$t" >"$log" 2>&1 || status=$?
  echo "$status" >"$log.status"
}

# As many targets at a time as there are cores, each for its full time.
jobs=$(nproc)
running=0
for t in "${targets[@]}"; do
  echo "== fuzz_$t for ${seconds} s"
  rm -f "build-fuzz/logs/$t.log.status"
  fuzz_one "$t" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait

failed=()
summary=()
for t in "${targets[@]}"; do
  log=build-fuzz/logs/$t.log
  status=$(cat "$log.status" 2>/dev/null || echo "no status")
  last=$(grep -E '^#[0-9]+[[:space:]]+(DONE|pulse|NEW|REDUCE|INITED)' "$log" | tail -n 1 || true)
  summary+=("fuzz_$t: ${last:-no status line}")
  if [ "$status" != 0 ]; then
    failed+=("$t")
    echo "fuzz_$t FAILED (exit $status); end of its log ($log):" >&2
    tail -n 40 "$log" >&2
    grep -h 'Test unit written to' "$log" | sed 's/^.*Test unit written to /reproducer: /' >&2 || true
  fi
done

echo
echo "Fuzzing summary (${seconds} s per target, $jobs at a time):"
printf '  %s\n' "${summary[@]}"
if ((${#failed[@]})); then
  echo "Findings in: ${failed[*]} (reproducers under build-fuzz/findings/)" >&2
  exit 1
fi
