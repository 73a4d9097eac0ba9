#!/usr/bin/env bash
# Installs every Debian package the build, the programs and the tests need.
# Idempotent: quiet when everything is present.
set -euo pipefail

PACKAGES=(
  # build
  cmake ninja-build g++ pkg-config
  libgtest-dev libgmock-dev
  # libraries
  qt6-base-dev libgl-dev
  # TIFF and other picture formats for the kit's picture writer
  qt6-image-formats-plugins
  libcurl4-openssl-dev
  unixodbc-dev unixodbc odbcinst libsqliteodbc sqlite3
  # a PostgreSQL server the ODBC export tests start in a private cluster, and its ODBC driver
  postgresql odbc-postgresql
  libzip-dev zlib1g-dev
  libpugixml-dev
  libsodium-dev
  # HTTPS of the built-in web server
  libssl-dev
  libffi-dev
  # fonts: metric-compatible stand-in for "Courier New", and the base-35 metrics for the PDF writer
  fonts-liberation fonts-urw-base35
  # fonts: the CMS-1500 print fonts (Arial, Courier New, Times New Roman and sans serif stand-ins)
  fonts-liberation2 fonts-dejavu-core
  # independent peers used by the tests
  python3 python3-dbf libxml2-utils
  qpdf poppler-utils
  unrtf libxml2-utils
  python3-pyftpdlib python3-openssl socat openssl curl
  ckermit lrzsz
  apache2 libcgi-pm-perl
  # ab, the web server benchmark's client
  apache2-utils
  xauth xvfb
)

# node and npm for the npm-based test tools, unless a node is installed already
if ! command -v node >/dev/null 2>&1; then
  PACKAGES+=(nodejs npm)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" != "0" ]; then SUDO="sudo"; fi
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# npm-based test tools (pinned by their lock file), when the folder has any
if [ -f "$(dirname "$0")/../tools/test-tools/package.json" ]; then
  (cd "$(dirname "$0")/../tools/test-tools" && \
   { [ -d node_modules ] || npm ci --silent --no-audit --no-fund; })
fi
