#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors and runs every test; then builds the same tree with
# AddressSanitizer and UndefinedBehaviorSanitizer and runs every test again. Any sanitizer report fails the run.
# Between the two, every fuzz target runs 200,000 inputs from its seed corpus (scripts/fuzz.sh);
# a crash fails the run.
# ZIMVARO_SKIP_SANITIZE=1 runs the plain build only (handy while working); ZIMVARO_SKIP_FUZZ=1 skips the fuzzing.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"

build="${BUILD_DIR:-$root/build}"
BUILD_DIR="$build" "$root/scripts/build.sh" -DZIMVARO_WERROR=ON
(cd "$build" && ctest --output-on-failure --timeout 600)

if [ "${ZIMVARO_SKIP_FUZZ:-0}" != 1 ]; then
    # A fixed count of inputs, from the seed corpus alone, with a fixed seed: every stored input is tried again.
    # Longer, random runs: scripts/fuzz.sh --time N.
    "$root/scripts/fuzz.sh" --runs "${ZIMVARO_FUZZ_RUNS:-200000}" --seed 1
fi

if [ "${ZIMVARO_SKIP_SANITIZE:-0}" != 1 ]; then
    asan="${SANITIZE_BUILD_DIR:-$root/build-sanitize}"
    # Optimised lightly: the sanitizers' checks stay precise and the tests stay quick.
    BUILD_DIR="$asan" BUILD_TYPE=Debug "$root/scripts/build.sh" -DZIMVARO_WERROR=ON -DZIMVARO_SANITIZE=ON \
        -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g"
    export ASAN_OPTIONS="abort_on_error=0:halt_on_error=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1"
    export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
    (cd "$asan" && ctest --output-on-failure --timeout 900)
fi
