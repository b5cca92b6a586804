#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need; only the
# missing ones, so a second call costs nothing. Root uses apt-get directly,
# anybody else goes through sudo.
set -euo pipefail

packages=(
  cmake g++ ninja-build
  qt6-base-dev qt6-svg-dev qt6-charts-dev libqt6opengl6-dev
  libxml2-utils poppler-utils parallel
  libgtest-dev libgmock-dev libbenchmark-dev
  fontconfig fonts-arphic-uming fonts-arphic-ukai
  qt6-translations-l10n
  dpkg-dev help2man lintian desktop-file-utils shared-mime-info file
  clang libclang-rt-14-dev llvm-14 clang-format-14
  locales
  libboost1.81-dev libssl-dev openssl zlib1g-dev nlohmann-json3-dev wrk nginx curl brotli libbrotli-dev pkg-config
  chromium
)

# apt-get through sudo unless root. Another apt (unattended-upgrades at a desktop's
# first boot, say) may hold the package lock: wait for it up to ten minutes.
apt_get() {
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  if fuser /var/lib/dpkg/lock-frontend /var/lib/apt/lists/lock >/dev/null 2>&1; then
    echo "Another apt holds the package lock; waiting for it (up to 10 minutes)..."
  fi
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 "$@"
}

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  apt_get update -qq
  apt_get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The browser tests need node 18 or later with npm. A node already on the PATH (from
# any source) is used as it is; without one, Debian's own nodejs (18 on Debian 12)
# and its npm, a package of its own, are installed.
if ! command -v node >/dev/null; then
  apt_get update -qq
  apt_get install -y -qq --no-install-recommends nodejs npm
elif ! command -v npm >/dev/null; then
  apt_get update -qq
  apt_get install -y -qq --no-install-recommends npm
fi
if ! node -e 'process.exit(Number(process.versions.node.split(".")[0]) >= 18 ? 0 : 1)'; then
  echo "node $(node --version) is older than 18: the browser tests' playwright-core needs 18 or later." >&2
  exit 1
fi

# The browser tests' modules (playwright-core, axe-core), exactly as package-lock.json
# pins them; installed again only when the lock file changed. No browser is
# downloaded: the tests drive Debian's chromium.
root=$(cd "$(dirname "$0")/.." && pwd)
stamp="$root/node_modules/.package-lock.sha256"
want=$(sha256sum "$root/package-lock.json" | cut -d' ' -f1)
if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$want" ]; then
  (cd "$root" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
  echo "$want" > "$stamp"
fi

# Without a Chinese face every caption renders as empty boxes and nothing fails.
if ! fc-list :lang=zh-cn | grep -q .; then
  echo "No Chinese font is installed (fonts-arphic-uming)." >&2
  exit 1
fi
