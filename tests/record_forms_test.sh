#!/bin/bash
# Each kind of record written as PDF, HTML and plain text from one run: the three
# forms carry the same headings and every result the tool printed; the names column
# for batch users stands in the HTML page only.
# Usage: record_forms_test.sh TOLVANE1_CALC SECOND_CALC EXAMPLES_DIR
set -u
t1=$1 second=$2 examples=$3
command -v pdftotext >/dev/null || { echo "FAIL: pdftotext is missing (poppler-utils)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset QT_QPA_PLATFORM DISPLAY WAYLAND_DISPLAY
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
source "$(dirname "$0")/record_numbers.sh"

pipe=$examples/tolvane1-hot-air-pipe.t1case
design=$examples/second-design.scase
rating=$examples/second-rating.scase
costs="cost.heat=40 cost.hours=8000 cost.inner=900 cost.outer=600 --step 0.01 --max 0.3"
# kind | tool and arguments | the names column's heading in the HTML page
cases=(
  "cooling|$t1 cooling --case $pipe|字段"
  "equal|$t1 equal --case $pipe|字段"
  "sizing|$t1 size cooling txtb2 txtt03<=36 --case $pipe|字段"
  "sizing-area|$t1 size cooling txtb2 q_area<=60 --case $pipe|字段"
  "economic|$t1 size cooling txtb2 economic --case $pipe $costs cost.interest=0.08 cost.years=15|字段"
  "economic-limit|$t1 size equal txtb1 economic q_area<=60 --case $pipe $costs cost.cover=30 cost.rate=0.15|字段"
  "design|$second --case $design|编号"
  "rating|$second --case $rating|编号"
  "no-solution|$second --case $design 1005=90|编号"
)
for row in "${cases[@]}"; do
  IFS='|' read -r kind command names <<<"$row"
  for form in pdf html txt; do
    $command --record "$work/$kind.$form" >"$work/$kind.out" 2>"$work/$kind.err"
    status=$?
    [[ $status == 0 || ($kind == no-solution && $status == 1) ]] || fail "$kind .$form: status $status: $(cat "$work/$kind.err")"
  done
  pdftotext -enc UTF-8 "$work/$kind.pdf" "$work/$kind.pdf.txt"
  # The HTML's text with its markup taken away, entities read back.
  sed -e 's/<[^>]*>/ /g' -e 's/&lt;/</g; s/&gt;/>/g; s/&quot;/"/g; s/&#39;/'"'"'/g; s/&amp;/\&/g' \
    "$work/$kind.html" >"$work/$kind.html.txt"
  forms=("$work/$kind.html.txt" "$work/$kind.txt" "$work/$kind.pdf.txt")

  headings=$(grep -o '<h2>[^<]*</h2>' "$work/$kind.html" | sed 's/<[^>]*>//g')
  [[ -n $headings ]] || fail "$kind: no headings in the HTML page"
  while read -r heading; do
    [[ -z $heading ]] && continue
    for f in "$work/$kind.txt" "$work/$kind.pdf.txt"; do
      # The PDF may break a long heading over lines: compare without blanks.
      tr -d ' \n' <"$f" | grep -qF -- "$(tr -d ' ' <<<"$heading")" || fail "$kind: heading $heading missing in ${f##*/}"
    done
  done <<<"$headings"

  while IFS='=' read -r name value; do
    [[ -z $value || $name == warning || $name == draw* ]] && continue
    # The economic figures are derived: money to the fen, the rate at seven digits.
    case $name in
      economic.rate) shown=$(derived "$value") ;;
      economic.*) shown=$(derived "$value" 2) ;;
      *) shown=$(engineer "$value") ;;
    esac
    for f in "${forms[@]}"; do
      grep -qF -- "$shown" "$f" || fail "$kind: $name=$value not as $shown in ${f##*/}"
    done
  done <"$work/$kind.out"

  # No float noise: a number of more than seven significant digits is a field's
  # text as the tool printed it (second writes ten), never a derived quantity.
  printed=$(while IFS='=' read -r name value; do
    [[ -z $value || $name == warning || $name == draw* || $name == economic.* ]] || engineer "$value"
  done <"$work/$kind.out" | sed 's/×.*//')
  for f in "${forms[@]}"; do
    while read -r number; do
      fail "$kind: $number in ${f##*/} has more than seven significant digits"
    done < <(grep -oE '[0-9]+\.[0-9]+' "$f" | sort -u | awk -v printed="$printed" '
      BEGIN { n = split(printed, p, "\n"); for (i = 1; i <= n; i++) ok[p[i]] = 1 }
      { d = $0; sub(/\./, "", d); sub(/^0+/, "", d); if (length(d) > 7 && !($0 in ok)) print }')
  done

  # Numbers as an engineer writes them: a leading zero, never nan or inf.
  for f in "${forms[@]}"; do
    grep -nE '(^|[[:space:]（：=-])\.[0-9]' "$f" && fail "$kind: a number without its leading zero in ${f##*/}"
    grep -niwE 'nan|inf' "$f" && fail "$kind: nan or inf in ${f##*/}"
  done
  if [[ $kind == design || $kind == rating || $kind == no-solution ]]; then
    for f in "${forms[@]}"; do
      grep -q '程序：管壳式换热器可视化设计' "$f" || fail "$kind: ${f##*/} does not name the program by its title"
    done
  fi
  if [[ $kind == equal ]]; then
    for f in "${forms[@]}"; do
      grep -q '只有进出口温度不同的计算给出管道出口端内保温层内壁温度、' "$f" || fail "$kind: ${f##*/} does not say which results it leaves out"
    done
  fi
  if [[ $kind == no-solution ]]; then
    for f in "${forms[@]}"; do
      grep -q '可能的原因：冷出口 90 ℃ 不低于热入口 80 ℃' "$f" || fail "$kind: ${f##*/} does not give the cause"
      grep -q '备选方案' "$f" && fail "$kind: ${f##*/} lists an empty table of runners-up"
    done
  fi

  if [[ $kind == economic* ]]; then
    # The cost inputs by caption and unit, never by their cost.* names; the chart
    # names the optimum by the thickness printed.
    thickness=$(grep -E '^txtb[12]=' "$work/$kind.out" | cut -d= -f2)
    for f in "${forms[@]}"; do
      for caption in "热价 P（元/GJ）" "年运行时间 H（h/a）" "内保温层造价 C1（元/m³）" "外保温层造价 C2（元/m³）" \
        "保护层造价 CP（元/m²）" "年分摊率 S" "热损失费用（元/a）" "投资（元）" "年费用（元/a）" \
        "经济厚度 $(engineer "$thickness") m"; do
        tr -d ' \n' <"$f" | grep -qF -- "$(tr -d ' ' <<<"$caption")" || fail "$kind: $caption missing in ${f##*/}"
      done
      grep -n 'cost\.' "$f" && fail "$kind: a cost.* name in ${f##*/}"
      if [[ $kind == economic ]]; then
        grep -q '年费用最小（不设限值）' "$f" || fail "$kind: ${f##*/} does not say there is no limit"
        grep -nE '≤ *0? *$' "$f" && fail "$kind: ${f##*/} has a limit of nothing"
      else
        tr -d ' \n' <"$f" | grep -qF '年费用最小，且单位面积热损失≤60W/m²' || fail "$kind: ${f##*/} does not give the limit"
      fi
    done
  fi

  grep -q "<th>$names</th>" "$work/$kind.html" || fail "$kind: the HTML page has no $names column"
  for f in "$work/$kind.txt" "$work/$kind.pdf.txt"; do
    grep -qE "(^|[[:space:]])$names([[:space:]]|$)" "$f" && fail "$kind: ${f##*/} has the $names column"
    # No field's internal name (txtQ1, Txttin, q_area) and no field or list number (1016).
    grep -nE '[Tt]xt[A-Za-z0-9_]+|q_area|Combo[12]|（10[0-9][0-9]）' "$f" && fail "$kind: an internal name in ${f##*/}"
  done
done

# The title block's texts: 200 characters are taken, 201 are a usage error with no file.
long200=$(printf '工%.0s' {1..200})
for tool in "$t1 equal --case $pipe" "$second --case $rating"; do
  for field in record.project record.designer record.checker; do
    rm -f "$work/bound.pdf"
    $tool "$field=$long200" --record "$work/bound.pdf" >/dev/null 2>&1 || fail "${tool%% *}: $field of 200 characters refused"
    rm -f "$work/bound.pdf"
    $tool "$field=${long200}X" --record "$work/bound.pdf" >/dev/null 2>"$work/bound.err"
    status=$?
    [[ $status == 2 ]] || fail "${tool%% *}: $field of 201 characters: status $status"
    [[ -e $work/bound.pdf ]] && fail "${tool%% *}: $field of 201 characters wrote a record"
    grep -q "$field" "$work/bound.err" || fail "${tool%% *}: the refusal does not name $field"
  done
done

[[ $failures == 0 ]] && echo "records in three forms: all checks passed"
exit $((failures > 0))
