#!/bin/bash
# The batch tools' PDF records, as a user without any display gets them: no
# QT_QPA_PLATFORM, no DISPLAY. Checked with poppler's tools: page count within the
# bound, every font embedded, the title block and footers, every result text whole,
# nothing on standard error; and the suffix rule of --record.
# Usage: batch_record_pdf_test.sh TOLVANE1_CALC SECOND_CALC
set -u
t1=$1 second=$2
for tool in pdfinfo pdffonts pdftotext; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (poppler-utils)"; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset QT_QPA_PLATFORM DISPLAY WAYLAND_DISPLAY
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
source "$(dirname "$0")/record_numbers.sh"

# check PDF MAX_PAGES STDOUT_FILE: the common checks of one record.
check() {
  local pdf=$1 most=$2 out=$3
  local pages
  pages=$(pdfinfo "$pdf" | sed -n 's/^Pages: *//p')
  [[ $pages =~ ^[0-9]+$ && $pages -ge 1 && $pages -le $most ]] || fail "$pdf: $pages pages, at most $most"
  pdffonts "$pdf" | tail -n +3 | awk '$(NF-4) != "yes" { bad = 1; print } END { exit bad }' \
    || fail "$pdf: a font is not embedded"
  local text
  text=$(pdftotext -layout -enc UTF-8 "$pdf" -)
  for label in 工程名称 设计 校核 日期; do
    grep -q "$label" <<<"$text" || fail "$pdf: no $label in the title block"
  done
  for ((n = 1; n <= pages; n++)); do
    grep -q "第 $n 页 共 $pages 页" <<<"$text" || fail "$pdf: no footer 第 $n 页 共 $pages 页"
  done
  # Every result the tool printed stands whole in the record.
  while IFS='=' read -r name value; do
    [[ -z $value || $name == warning || $name == draw* ]] && continue
    grep -qF -- "$(engineer "$value")" <<<"$text" || fail "$pdf: $name=$value is not whole in the record"
  done <"$out"
}

# The 200 m cooling record, with the title block from the command line.
"$t1" cooling Txttin=300 txtTw=20 txtu=10 txtw=3 txtL1=200 txtd1=0.2 txtb=0.005 txtb1=0.05 txtb2=0.03 \
  Combo1=保温材料硅酸铝 'Combo2=保温材料石棉(580)' record.project=示例管线 record.designer=张工 \
  --record "$work/cooling.PDF" >"$work/t1.out" 2>"$work/t1.err"
[[ $? == 0 ]] || fail "tolvane1-calc --record cooling.PDF failed: $(cat "$work/t1.err")"
[[ -s $work/t1.err ]] && fail "tolvane1-calc wrote to standard error: $(cat "$work/t1.err")"
check "$work/cooling.PDF" 4 "$work/t1.out"
text=$(pdftotext -layout -enc UTF-8 "$work/cooling.PDF" -)
grep -q 示例管线 <<<"$text" || fail "the project name is not in the cooling record"
grep -q '表中列出 42 段（共 400 段）' <<<"$text" || fail "the profile table does not say how many of how many"
grep -q '逐段散热累计' <<<"$text" || fail "the cooling record does not name the segments' sum"

# The everyday design case of the exchanger, from a case file with a record field.
printf '# second case 1\n1001=80\n1002=50\n1003=20000\n1004=20\n1005=40\n1022=3000\n1023=100\n1026=5\n1028=45\nrecord.checker=李工\n' \
  >"$work/design.scase"
"$second" --case "$work/design.scase" --record "$work/design.pdf" >"$work/s.out" 2>"$work/s.err"
[[ $? == 0 ]] || fail "second-calc --record design.pdf failed: $(cat "$work/s.err")"
[[ -s $work/s.err ]] && fail "second-calc wrote to standard error: $(cat "$work/s.err")"
check "$work/design.pdf" 3 "$work/s.out"
text=$(pdftotext -layout -enc UTF-8 "$work/design.pdf" -)
grep -q 李工 <<<"$text" || fail "the checker from the case file is not in the design record"
grep -q 'design.scase' <<<"$text" || fail "the running header does not name the case file"

# The suffix decides: .html writes HTML, anything else is a usage error.
"$second" 1001=80 --record "$work/r.HTML" >/dev/null 2>&1
status=$?  # a click without a solution ends with 1, its record written all the same
[[ $status == 1 ]] && head -c 15 "$work/r.HTML" | grep -q '<!DOCTYPE html>' \
  || fail "second-calc --record r.HTML did not write HTML (status $status)"
for tool in "$t1 equal" "$second"; do
  $tool --record "$work/r.doc" >/dev/null 2>"$work/usage.err"
  status=$?
  [[ $status == 2 ]] || fail "$tool --record r.doc: status $status, not 2"
  grep -q '\.pdf, \.html or \.txt' "$work/usage.err" || fail "$tool --record r.doc does not name the suffixes"
  [[ -e $work/r.doc ]] && fail "$tool wrote r.doc"
done
# .txt writes the plain text record: the title, the title block, no markup.
"$t1" equal --record "$work/r.TXT" >/dev/null 2>&1
"$second" --case "$work/design.scase" --record "$work/s.txt" >/dev/null 2>&1
for txt in "$work/r.TXT" "$work/s.txt"; do
  grep -q '计算书$' "$txt" && grep -q '^工程名称：' "$txt" || fail "$txt is no text record"
  grep -qE '<(p|table|h[12]|svg)[ >]' "$txt" && fail "$txt holds markup"
done

# record.* names other than the three are refused like any unknown name.
for tool in "$t1 equal" "$second"; do
  $tool record.title=x >/dev/null 2>&1
  status=$?
  [[ $status == 2 ]] || fail "$tool record.title=x: status $status, not 2"
done

[[ $failures == 0 ]] && echo "batch PDF records: all checks passed"
exit $((failures > 0))
