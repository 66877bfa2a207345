#!/usr/bin/env bash
# Installs what is missing, builds, starts the development service with its demo data (unless something
# already listens on the configured port) and opens ZimvaroConfig against it. The service stops with the window.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"

# The program reads its settings from the working directory; so does this script.
host=127.0.0.1
port=8080
if [ -f ZimvaroConfig.conf ]; then
    p=$(sed -n 's/^[[:space:]]*"port"[[:space:]]*:[[:space:]]*\([0-9]\{1,5\}\).*/\1/p' ZimvaroConfig.conf | head -n 1)
    [ -n "$p" ] && port="$p"
else
    # A first run: settings for the demo service, with the cashier pages (reports, money placement,
    # ticket) offered. Never written over an existing file (noclobber).
    (set -C; printf '{"host":"%s","port":%s,"HTTPScheme":"http://","ShowCashierPages":true}\n' \
        "$host" "$port" >ZimvaroConfig.conf) &&
        echo "run: wrote demo settings to $(pwd)/ZimvaroConfig.conf"
fi

service_pid=""
if (exec 3<>"/dev/tcp/$host/$port") 2>/dev/null; then
    echo "run: something already listens on $host:$port; using it"
else
    "$build/devservice/zimvaro-devservice" --host "$host" --port "$port" &
    service_pid=$!
    trap '[ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null; wait 2>/dev/null || true' EXIT
    for _ in $(seq 1 50); do
        (exec 3<>"/dev/tcp/$host/$port") 2>/dev/null && break
        sleep 0.1
    done
fi

if [ -x "$build/app/ZimvaroConfig" ]; then
    "$build/app/ZimvaroConfig"
else
    echo "run: the development service is serving; press Ctrl+C to stop it"
    wait "$service_pid"
fi
