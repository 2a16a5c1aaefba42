#!/usr/bin/env bash
# Installs the Debian packages Palvorin needs to build, run and test.
set -euo pipefail
PKGS=(build-essential cmake ninja-build pkg-config git
      libmariadb-dev mariadb-server mariadb-client
      qt6-base-dev libcurl4-openssl-dev libsodium-dev
      libgtest-dev libgmock-dev googletest libbenchmark-dev
      xvfb xauth python3 poppler-utils fonts-dejavu-core
      python3-pyftpdlib python3-openssl)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
