#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UBSan) in build-fuzz/ and runs
# each for SECONDS (default 60), printing per target the executions (total and per second) and
# libFuzzer's closing summary line (coverage: cov, ft).
#   ./fuzz.sh [-r RUNS] [-m] [SECONDS] [TARGET...]
#   targets: answer fieldcodec token config settings_json seq stationcsv seriallog fleetimport
#   -r RUNS  run each target for RUNS executions instead of SECONDS (a long campaign: -r 1000000)
#   -m       afterwards merge the new inputs that add coverage into fuzz/corpus/TARGET
# Each run starts from the seed corpus in fuzz/corpus/TARGET (new inputs go to
# build-fuzz/corpus/TARGET, not into the repository). A crash leaves its input in
# build-fuzz/crashes/TARGET/; copy it to fuzz/regressions/TARGET/ once mended, so that every build
# replays it (fuzz_replay_TARGET in CTest).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
tq_packages+=(clang libclang-rt-14-dev)
tq_install_deps

runs_limit=
merge=
while getopts "r:m" opt; do
    case $opt in
    r) runs_limit=$OPTARG ;;
    m) merge=1 ;;
    *) exit 2 ;;
    esac
done
shift $((OPTIND - 1))
seconds=60
if [[ ${1:-} =~ ^[0-9]+$ ]]; then
    seconds=$1
    shift
fi
if [ -n "$runs_limit" ]; then limit=(-runs="$runs_limit"); else limit=(-max_total_time="$seconds"); fi
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(answer fieldcodec token config settings_json seq stationcsv seriallog fleetimport)

if [ ! -f build-fuzz/build.ninja ]; then
    CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTQ_FUZZ=ON >/dev/null
fi
cmake --build build-fuzz --target "${targets[@]/#/fuzz_}"

export QT_QPA_PLATFORM=offscreen
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# No allocation stacks: recording one per allocation cost a fifth of the run time. A crash input
# replayed by hand (without this) shows them.
export ASAN_OPTIONS=detect_leaks=0:malloc_context_size=0
status=0
for t in "${targets[@]}"; do
    work=build-fuzz/corpus/$t
    crashes=build-fuzz/crashes/$t
    mkdir -p "$work" "$crashes"
    log=build-fuzz/fuzz-$t.log
    set +e
    start=$(date +%s)
    # -detect_leaks=0: the targets keep models and caches between inputs on purpose, and libFuzzer
    # runs every input whose allocations do not balance a second time to look for a leak.
    "build-fuzz/bin/fuzz_$t" "$work" "fuzz/corpus/$t" "${limit[@]}" -detect_leaks=0 -timeout=10 \
        -max_len=4096 -print_final_stats=1 -artifact_prefix="$crashes/" >"$log" 2>&1
    rc=$?
    elapsed=$(($(date +%s) - start))
    set -e
    # The last status line ("#N DONE cov: ... exec/s: ...") and the executions run.
    summary=$(grep -E '^#[0-9]+' "$log" | tail -1 || true)
    runs=$(grep -E '^stat::number_of_executed_units' "$log" | awk '{print $2}' || true)
    rate=$(grep -E '^stat::average_exec_per_sec' "$log" | awk '{print $2}' || true)
    echo "$t: ${runs:-?} executions in ${elapsed} s, ${rate:-?}/s, exit $rc | ${summary:-no summary}"
    if [ -n "$merge" ] && [ $rc -eq 0 ]; then
        "build-fuzz/bin/fuzz_$t" -merge=1 -max_len=4096 "fuzz/corpus/$t" "$work" >"$log.merge" 2>&1
        echo "$t: $(grep -E 'MERGE-OUTER: [0-9]+ new files' "$log.merge" || echo 'merge failed')"
    fi
    if [ $rc -ne 0 ]; then
        status=1
        grep -E 'ERROR|invariant|SUMMARY' "$log" | head -5 || true
        ls "$crashes"
    fi
done
exit $status
