#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest.
#   ./test.sh            normal build in build/
#   ./test.sh --asan     AddressSanitizer + UBSan build in build-asan/
# Further arguments go to ctest (for example -R tst_messages).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
tq_install_deps

dir=build
opts=()
if [ "${1:-}" = "--asan" ]; then
    shift
    dir=build-asan
    opts=(-DTQ_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DTQ_BUILD_BENCH=OFF)
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
fi
tq_build "$dir" "${opts[@]}"
cd "$dir"
ctest --output-on-failure -j"$(nproc)" "$@"
