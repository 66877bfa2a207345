#!/usr/bin/env bash
# Installs the Debian packages the project needs; quick when they are all present.
set -euo pipefail
PKGS=(g++ cmake ninja-build pkg-config qt6-base-dev qt6-svg-dev rapidjson-dev libcurl4-openssl-dev
      libcpp-httplib-dev libqrencode-dev libssl-dev ca-certificates xvfb xauth imagemagick curl
      cups-daemon cups-client libcups2-dev
      qt6-tools-dev qt6-l10n-tools # Qt Linguist: CMake's Qt6::LinguistTools, lupdate, lrelease, lconvert
      printer-driver-cups-pdf poppler-utils # the printing tests: a driver queue, and reading the PDF it makes
      clang libclang-rt-14-dev) # the fuzz targets: clang 14 and its libFuzzer and sanitizer runtimes
missing=()
for p in "${PKGS[@]}"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "setup: installing ${missing[*]}"
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -q
    $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
