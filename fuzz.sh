#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UBSan) in build-fuzz/ and runs
# each for SECONDS (default 60), printing libFuzzer's closing summary line of each.
#   ./fuzz.sh [SECONDS] [TARGET...]      targets: answer fieldcodec token config settings_json seq stationcsv
# Each run starts from the seed corpus in fuzz/corpus/TARGET (new inputs go to
# build-fuzz/corpus/TARGET, not into the repository). A crash leaves its input in
# build-fuzz/crashes/TARGET/; copy it to fuzz/regressions/TARGET/ once mended, so that every build
# replays it (fuzz_replay_TARGET in CTest).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
tq_packages+=(clang libclang-rt-14-dev)
tq_install_deps

seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(answer fieldcodec token config settings_json seq stationcsv)

if [ ! -f build-fuzz/build.ninja ]; then
    CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTQ_FUZZ=ON >/dev/null
fi
cmake --build build-fuzz --target "${targets[@]/#/fuzz_}"

export QT_QPA_PLATFORM=offscreen
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export ASAN_OPTIONS=detect_leaks=0
status=0
for t in "${targets[@]}"; do
    work=build-fuzz/corpus/$t
    crashes=build-fuzz/crashes/$t
    mkdir -p "$work" "$crashes"
    log=build-fuzz/fuzz-$t.log
    set +e
    "build-fuzz/bin/fuzz_$t" "$work" "fuzz/corpus/$t" -max_total_time="$seconds" -timeout=10 \
        -max_len=4096 -print_final_stats=1 -artifact_prefix="$crashes/" >"$log" 2>&1
    rc=$?
    set -e
    # The last status line ("#N DONE cov: ... exec/s: ...") and the executions run.
    summary=$(grep -E '^#[0-9]+' "$log" | tail -1 || true)
    runs=$(grep -E '^stat::number_of_executed_units' "$log" | awk '{print $2}' || true)
    echo "$t: ${summary:-no summary} (executions ${runs:-?}, exit $rc)"
    if [ $rc -ne 0 ]; then
        status=1
        grep -E 'ERROR|invariant|SUMMARY' "$log" | head -5 || true
        ls "$crashes"
    fi
done
exit $status
