#!/usr/bin/env bash
# Runs the README's recipes for splitting a sweep (GNU parallel; a Slurm job array,
# with a stand-in sbatch that runs the array's tasks one after the other) on a sweep
# of several chunks, and checks that each merged file is byte for byte the output of
# one tolvane1-calc run over the whole sweep.
#
#   sweep_split_test.sh TOOL_DIR README
set -uo pipefail
tool_dir=$(cd "$1" && pwd)
readme=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export PATH="$work/bin:$tool_dir:$PATH"
mkdir "$work/bin"
cd "$work"

fail() { echo "FAIL: $*" >&2; exit 1; }

# The lines of the README's code block after the marker <!-- NAME -->.
block() {
  awk -v marker="<!-- $1 -->" '
    $0 == marker { inside = 1; next }
    inside && /^```/ { if (fence++) exit; next }
    inside && fence { print }' "$readme"
}

# A mixed sweep of about 3.2 MB (so that parallel's 1 MB blocks and the array's
# 20 000-case chunks make several chunks each): both calculations, the three outer
# grades, a quoted text with a comma, and cases that stop.
awk 'BEGIN {
  print "mode,Txttin,txtTw,txtu,txtL1,txtb1,txtb2,Combo2"
  grade[0] = "保温材料石棉(700)"; grade[1] = "保温材料石棉(580)"; grade[2] = "\"a,b\""
  for (i = 0; i < 70000; i++) {
    mode = i % 40 == 7 ? "cooling" : "equal"
    tin = 40 + (i * 37) % 100; len = mode == "cooling" ? 1 + i % 2 : 10 + i % 90
    if (i % 997 == 5) tin = "3OO"
    if (i % 1009 == 8) len = 0
    printf "%s,%s,%d,%d,%s,0.0%d,0.0%d,%s\n", mode, tin, (i % 7) * 5, 5 + i % 11, len, 2 + i % 7, i % 5, grade[i % 3]
  }
}' > cases.csv
[ "$(stat -c %s cases.csv)" -gt 3000000 ] || fail "the sweep is too small to make several chunks"

tolvane1-calc --csv txtw=3 txtd1=0.2 txtb=0.005 < cases.csv > reference.csv
[ $? -eq 1 ] || fail "the single run should report stopped cases"
grep -q 'type-mismatch' reference.csv || fail "no stopped case in the reference"

# GNU parallel.
recipe=$(block sweep-split-parallel)
[ -n "$recipe" ] || fail "no parallel recipe in the README"
bash -c "$recipe"
status=$?
[ "$status" -ge 2 ] || fail "parallel should count the chunks with stopped cases (status $status)"
cmp reference.csv results.csv || fail "the parallel split differs from the single run"
rm results.csv

# A Slurm job array.
block sweep-split-sbatch > sweep.sbatch
cat > bin/sbatch <<'STANDIN'
#!/usr/bin/env bash
# Stand-in for sbatch --wait --array=A-B SCRIPT: runs the tasks in turn.
for arg; do case $arg in --array=*) range=${arg#--array=} ;; -*) ;; *) script=$arg ;; esac; done
for ((i = ${range%-*}; i <= ${range#*-}; i++)); do
  SLURM_ARRAY_TASK_ID=$i SLURM_CPUS_PER_TASK=2 bash "$script" || exit 1
done
STANDIN
chmod +x bin/sbatch
recipe=$(block sweep-split-slurm)
[ -n "$recipe" ] || fail "no Slurm recipe in the README"
bash -e -c "$recipe" || fail "the Slurm recipe failed"
[ "$(ls chunk_*.csv | wc -l)" -ge 3 ] || fail "the array had fewer than three chunks"
cmp reference.csv results.csv || fail "the Slurm split differs from the single run"
echo "both splits give the single run's output"
