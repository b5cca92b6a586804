#!/usr/bin/env bash
# Builds the Debian package (scripts/package.sh [TREE]) and checks it without installing
# it: its file list against the expected paths, then, unpacked with dpkg -x into a
# scratch folder, every program run from there (--version for each; each window
# started offscreen with --grab FILE, which shows it, saves a picture and closes
# it), the installed server's page and health on a free loopback port, the manual
# pages against the programs' options, the icon sizes, the menu
# entries (desktop-file-validate) and the case-file types they open (shared-mime-info), the server's systemd unit (systemd-analyze
# verify, and an exposure of at most 1.5 by systemd-analyze security), and lintian, which
# must report no error.
set -euo pipefail
cd "$(dirname "$0")/.."

deb=$(scripts/package.sh "$@" | tail -n 1)
package=$(dpkg-deb -f "$deb" Package)
version=$(dpkg-deb -f "$deb" Version)
echo "== $(basename "$deb"): $(stat -c %s "$deb") bytes"
echo "Depends: $(dpkg-deb -f "$deb" Depends)"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# --- contents ----------------------------------------------------------------
programs=(Tolvane1 second tolvane1-calc second-calc process-heat-server)
{
  for p in "${programs[@]}"; do
    echo "usr/bin/$p"
    echo "usr/share/man/man1/$p.1.gz"
  done
  for icon in apps/tolvane1 apps/second mimetypes/application-x-tolvane1-case mimetypes/application-x-second-case; do
    for size in 16 32 48 256; do echo "usr/share/icons/hicolor/${size}x${size}/$icon.png"; done
    echo "usr/share/icons/hicolor/scalable/$icon.svg"
  done
  echo usr/share/mime/packages/process-heat-calculators.xml
  echo usr/lib/systemd/system/process-heat-server.service
  echo usr/share/applications/tolvane1.desktop
  echo usr/share/applications/second.desktop
  for example in tolvane1-hot-air-pipe.t1case second-design.scase second-rating.scase; do
    echo "usr/share/$package/examples/$example"
  done
  echo "usr/share/doc/$package/copyright"
  echo "usr/share/doc/$package/changelog.gz"
} | sort > "$scratch/expected"
dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -e 's|^\./||' | grep -v '/$' | sort > "$scratch/actual"
if ! diff -u "$scratch/expected" "$scratch/actual"; then
  fail "the package's files differ from the expected paths (- expected, + in the package)"
fi

root="$scratch/root"
dpkg -x "$deb" "$root"

# --- programs ----------------------------------------------------------------
for p in "${programs[@]}"; do
  out=$("$root/usr/bin/$p" --version 2>&1) || fail "$p --version failed"
  [ "$out" = "$p $version" ] || fail "$p --version printed \"$out\", not \"$p $version\""
done
for p in Tolvane1 second; do
  picture="$scratch/$p.png"
  if QT_QPA_PLATFORM=offscreen timeout 60 "$root/usr/bin/$p" --grab "$picture" >/dev/null 2>"$scratch/$p.err"; then
    info=$(file -b "$picture")
    case "$info" in
      "PNG image data, "*) echo "$p window: $info" ;;
      *) fail "$p --grab wrote no PNG: $info" ;;
    esac
  else
    fail "$p did not start, show its window and end: $(cat "$scratch/$p.err")"
  fi
done

# --- the installed server: the page and the health on a free loopback port ----
# Started on port 0 (the system picks a free one, which the start line tells), asked
# for GET / and GET /api/health, and stopped by its PID.
"$root/usr/bin/process-heat-server" --listen 127.0.0.1:0 --workers 1 2>"$scratch/server.log" &
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null || true; rm -rf "$scratch"' EXIT
base=""
for _ in $(seq 100); do
  base=$(grep -o 'http://127\.0\.0\.1:[0-9]*' "$scratch/server.log" | head -n 1 || true)
  [ -n "$base" ] || ! kill -0 "$server_pid" 2>/dev/null && break
  sleep 0.1
done
if [ -z "$base" ]; then
  fail "the installed process-heat-server did not start: $(cat "$scratch/server.log")"
else
  code=$(curl -s --max-time 10 -o "$scratch/page.html" -D "$scratch/page.head" -w '%{http_code}' "$base/") || true
  if [ "$code" != 200 ] || ! grep -qi '^content-type: text/html' "$scratch/page.head" ||
    ! grep -q '<title>过程热计算' "$scratch/page.html"; then
    fail "GET / of the installed server: HTTP $code, not the page"
  else
    echo "process-heat-server GET /: HTTP $code, $(stat -c %s "$scratch/page.html") bytes of the page"
  fi
  health=$(curl -s --max-time 10 -w ' %{http_code}' "$base/api/health") || true
  [ "$health" = '{"status":"ok","running":0,"queued":0} 200' ] || fail "GET /api/health of the installed server: $health"
  echo "process-heat-server GET /api/health: $health"
fi
kill "$server_pid" 2>/dev/null || true
wait "$server_pid" 2>/dev/null || true
trap 'rm -rf "$scratch"' EXIT

# --- manual pages: every option of --help is on the page ---------------------
for p in "${programs[@]}"; do
  page=$(zcat "$root/usr/share/man/man1/$p.1.gz" | sed -e 's/\\-/-/g; s/\\f[BIRP]//g')
  for option in $("$root/usr/bin/$p" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
    grep -q -- "$option" <<<"$page" || fail "the manual page of $p lacks $option"
  done
done

# --- icons and menu entries --------------------------------------------------
for icon in apps/tolvane1 apps/second mimetypes/application-x-tolvane1-case mimetypes/application-x-second-case; do
  for size in 16 32 48 256; do
    info=$(file -b "$root/usr/share/icons/hicolor/${size}x${size}/$icon.png")
    [[ "$info" == "PNG image data, $size x $size,"* ]] || fail "$icon at $size px: $info"
  done
done
for entry in "$root"/usr/share/applications/*.desktop; do
  desktop-file-validate "$entry" || fail "desktop-file-validate rejects $(basename "$entry")"
  exec=$(sed -n 's/^Exec=//p' "$entry")
  icon=$(sed -n 's/^Icon=//p' "$entry")
  [ -x "$root/usr/bin/${exec% %f}" ] || fail "$(basename "$entry"): Exec=$exec is not in the package"
  [[ $exec == *" %f" ]] || fail "$(basename "$entry"): Exec=$exec does not take the file opened (%f)"
  [ -f "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] ||
    fail "$(basename "$entry"): Icon=$icon is not in the package"
done

# --- case-file types: each entry's MimeType is defined, with its glob and icon, and
# a double click on a case file (the program with the file's path) opens it -----
mime="$root/usr/share/mime"
xmllint --noout "$mime/packages/process-heat-calculators.xml" || fail "the case-file types' XML is not well formed"
update-mime-database "$mime" >/dev/null 2>&1 || fail "update-mime-database rejects the case-file types"
for pair in "tolvane1.desktop|application/x-tolvane1-case|t1case|Tolvane1|tolvane1-hot-air-pipe.t1case" \
  "second.desktop|application/x-second-case|scase|second|second-design.scase"; do
  IFS='|' read -r entry type suffix program example <<<"$pair"
  grep -qx "MimeType=$type;" "$root/usr/share/applications/$entry" || fail "$entry does not open $type"
  grep -q "^50:$type:\*\.$suffix\$" "$mime/globs2" || fail "$type is not given *.$suffix"
  icon=${type/\//-}
  grep -qx "$type:$icon" "$mime/icons" 2>/dev/null || grep -q "<icon name=\"$icon\"/>" \
    "$mime/packages/process-heat-calculators.xml" || fail "$type names no icon $icon"
  [ -f "$root/usr/share/icons/hicolor/scalable/mimetypes/$icon.svg" ] || fail "the icon $icon is not in the package"
  QT_QPA_PLATFORM=offscreen timeout 60 "$root/usr/bin/$program" --grab "$scratch/$program-case.png" \
    "$root/usr/share/$package/examples/$example" >/dev/null 2>"$scratch/$program-case.err" ||
    fail "$program did not open $example: $(cat "$scratch/$program-case.err")"
  if cmp -s "$scratch/$program.png" "$scratch/$program-case.png"; then
    fail "$program shows the same window with $example as without it"
  else
    echo "$entry: $type (*.$suffix, icon $icon); $program opened $example"
  fi
done

# --- the server's systemd unit ------------------------------------------------
unit="$root/usr/lib/systemd/system/process-heat-server.service"
echo "== systemd-analyze"
# Verified as installed, but with ExecStart= pointing into the unpacked tree (the
# unit's other references are the system's own targets).
mkdir -p "$scratch/unit"
sed -e "s|/usr/bin/process-heat-server|$root/usr/bin/process-heat-server|" "$unit" \
  >"$scratch/unit/process-heat-server.service"
if ! systemd-analyze verify --man=no "$scratch/unit/process-heat-server.service" 2>"$scratch/verify"; then
  cat "$scratch/verify" >&2
  fail "systemd-analyze verify rejects process-heat-server.service"
fi
exposure=$(systemd-analyze security --offline=yes --root="$root" "$unit" 2>/dev/null |
  sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\).*/\1/p')
echo "process-heat-server.service exposure: ${exposure:-unknown}"
awk -v e="${exposure:-99}" 'BEGIN { exit !(e <= 1.5) }' ||
  fail "process-heat-server.service exposure ${exposure:-unknown} is above 1.5"
[ ! -e "$root/etc/systemd/system/multi-user.target.wants/process-heat-server.service" ] ||
  fail "the package enables process-heat-server.service"

# --- lintian -----------------------------------------------------------------
echo "== lintian"
if ! lintian --display-info --fail-on error "$deb" >"$scratch/lintian" 2>"$scratch/lintian.err"; then
  grep -v 'running with root privileges' "$scratch/lintian.err" >&2 || true
  fail "lintian reports errors (or did not run)"
fi
cat "$scratch/lintian"

if ((failures)); then
  echo "package check: $failures failure(s)" >&2
  exit 1
fi
echo "package check: passed"
