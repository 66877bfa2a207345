#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ and runs each of them, starting from the seed corpus
# kept in fuzz/corpus/<target>/ (read only) and the inputs grown by earlier runs in build-fuzz/corpus/<target>/.
#   scripts/fuzz.sh                      every target for 15 s, a new random seed each time
#   scripts/fuzz.sh --time 600 [target]  longer, in time
#   scripts/fuzz.sh --runs 3000000 ...   a fixed number of inputs per target (the long run)
#   scripts/fuzz.sh --runs N --seed S    what scripts/test.sh runs: from the seed corpus alone, in name order,
#                                        without the inputs of earlier runs
# A crash, a sanitizer report or a broken invariant fails the run; the input that caused it is written to
# build-fuzz/artifacts/ and replays with build-fuzz/<target> <file>.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${FUZZ_BUILD_DIR:-$root/build-fuzz}"
time_limit=15
runs=-1
seed=0 # 0: a new random seed each run
targets=()
while [ $# -gt 0 ]; do
    case "$1" in
    --time) time_limit="$2"; shift 2 ;;
    --runs) runs="$2"; time_limit=0; shift 2 ;;
    --seed) seed="$2"; shift 2 ;;
    -h|--help) sed -n '2,10p' "$0"; exit 0 ;;
    *) targets+=("$1"); shift ;;
    esac
done
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_records_reader fuzz_currency fuzz_datetime fuzz_settings fuzz_answer)

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ "${launcher[@]}" >/dev/null
ninja -C "$build" -j "${FUZZ_JOBS:-2}" "${targets[@]}"

# The date-time target checks universal-time round trips, which hold exactly in a zone without daylight saving.
export TZ=UTC
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
mkdir -p "$build/artifacts"
for t in "${targets[@]}"; do
    # libFuzzer orders a corpus directory as the file system lists it, which differs between machines; the seed
    # files go in as a list in name order instead. (Its runs still vary a little with a fixed seed.)
    seeds="$build/seeds-$t.txt"
    (cd "$root/fuzz/corpus/$t" && LC_ALL=C ls | sed "s|^|$root/fuzz/corpus/$t/|" | paste -sd, - | tr -d "\n") >"$seeds"
    if [ "$seed" != 0 ]; then
        grown="$build/run-corpus/$t"  # starts empty: inputs of earlier runs would change the run
        rm -rf "$grown"
    else
        grown="$build/corpus/$t"
    fi
    mkdir -p "$grown"
    echo "fuzz: $t (time ${time_limit}s, runs $runs, seed $seed)"
    "$build/$t" -max_total_time="$time_limit" -runs="$runs" -seed="$seed" -print_final_stats=1 \
        -dict="$root/fuzz/json.dict" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$build/artifacts/$t-" -seed_inputs="@$seeds" "$grown" 2>"$build/$t.log" || {
        grep -E "invariant broken|ERROR|runtime error|SUMMARY" "$build/$t.log" | head -20 >&2
        echo "fuzz: $t FAILED; log in $build/$t.log" >&2
        exit 1
    }
    grep -E "^#[0-9]+ +DONE|stat::number_of_executed_units|stat::peak_rss" "$build/$t.log" || true
done
