#!/usr/bin/env bash
# Builds, then photographs the main window in its main states under Xvfb into docs/screenshots/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
out="${1:-$root/docs/screenshots}"
mkdir -p "$out"
xvfb-run -a -s '-screen 0 1280x800x24' "${BUILD_DIR:-$root/build}/tools/zimvaro-screenshots" "$out"
