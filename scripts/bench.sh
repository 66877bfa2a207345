#!/bin/sh
# Runs every benchmark and prints one table of the figures (median, best in brackets).
#
#   scripts/bench.sh [runs]          runs per measure (default 5; start-up: 3 × runs starts of each window)
#
# Builds a Release tree in build-bench/ first, unless build/ is already an optimised (Release or
# RelWithDebInfo) tree, which is then reused. BENCH_BUILD_DIR=dir chooses the tree. Platform: offscreen unless
# QT_QPA_PLATFORM says otherwise. Benchmarks are not tests and are not run in CI.
set -eu
cd "$(dirname "$0")/.."
runs=${1:-5}
jobs=${BENCH_JOBS:-2}

if [ -n "${BENCH_BUILD_DIR:-}" ]; then
    dir=$BENCH_BUILD_DIR
elif grep -Eq '^CMAKE_BUILD_TYPE:STRING=(Release|RelWithDebInfo)$' build/CMakeCache.txt 2>/dev/null; then
    dir=build
else
    dir=build-bench
fi
if [ ! -f "$dir/CMakeCache.txt" ]; then
    launcher=""
    command -v ccache >/dev/null 2>&1 && launcher="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache"
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release $launcher >/dev/null
fi
echo "== building the benchmarks in $dir ($(sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' "$dir/CMakeCache.txt"))"
ninja -C "$dir" -j "$jobs" bench_startup bench_startup_app bench_startup_empty bench_startup_allpages \
    bench_pages bench_language bench_kkmlist bench_operatorpage bench_ticket bench_ticketcheck bench_devlist bench_endurance \
    bench_day zimvaro-devservice >/dev/null

export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
out=$(mktemp)
rt=""
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    rt=$(mktemp -d) # Qt wants one; without it every process says so
    export XDG_RUNTIME_DIR=$rt
fi
trap 'rm -f "$out"; [ -z "$rt" ] || rm -rf "$rt"' EXIT
run() {
    echo "== $*"
    "$@" | tee -a "$out"
}
run "$dir/bench/bench_startup" $((runs * 3))
run "$dir/bench/bench_pages" "$runs"
run "$dir/bench/bench_language" $((runs * 2)) 1000
run "$dir/bench/bench_operatorpage" "$runs"
run "$dir/bench/bench_kkmlist" 10000 "$runs"
run "$dir/bench/bench_ticket" 1000 30
run "$dir/bench/bench_ticketcheck" 100 30
run "$dir/bench/bench_devlist" 10000 $((runs * 3))
# 8 clients x 1,000 commands against the real service with --state, then 3 kills -9 under that load.
run "$dir/bench/bench_endurance" "$dir/devservice/zimvaro-devservice" 8 1000 100 3
run "$dir/bench/bench_day" "${BENCH_DAY_TICKETS:-300}" # a full day, 2,000 tickets, takes about half an hour

echo
echo "machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg), platform $QT_QPA_PLATFORM, build $dir"
echo
echo "| measure, entries | click → shown, median (best) | longest UI stall, median (max) | answer → painted (own work), median (max) | a key typed into the search, median (max) | 10k / 1k |"
echo "|---|---|---|---|---|---|"
grep '^| ' "$out" | grep -v '^| start-up' | grep -v '^| language' | grep -v '^| the switch' | grep -v '^| GetKKMList' | grep -v '^| endurance' || true
echo
echo "| start-up | first frame, median (best) | peak RSS, median | vs. empty window |"
echo "|---|---|---|---|"
grep '^| start-up' "$out" || true
echo
echo "| language switch, 1,000 entries | → Kazakh, median (max) | → Russian, median (max) |"
echo "|---|---|---|"
grep '^| language' "$out" || true
echo
echo "| development service | figures |"
echo "|---|---|"
grep -E '^\| (GetKKMList|endurance)' "$out" || true
