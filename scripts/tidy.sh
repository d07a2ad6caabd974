#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over our C++ sources, using the compile commands
# of a configured build (moc files must exist, so build first).
#   scripts/tidy.sh                 every tracked .cpp in build/compile_commands.json
#   scripts/tidy.sh -b DIR FILE...  another build folder, or only the files named
# Prints each finding and exits 1 when there is any; exit 0 with "tidy: no findings".
set -euo pipefail
cd "$(dirname "$0")/.."
build=build
if [ "${1:-}" = "-b" ]; then build=$2; shift 2; fi
command -v clang-tidy >/dev/null || { echo "clang-tidy is not installed (apt-get install clang-tidy)" >&2; exit 2; }
[ -f "$build/compile_commands.json" ] || { echo "no $build/compile_commands.json: build first (./test.sh)" >&2; exit 2; }

if [ $# -gt 0 ]; then
    files=("$@")
else
    # Only sources the build compiles: the database names them with absolute paths.
    mapfile -t files < <(git ls-files '*.cpp' | while IFS= read -r f; do
        grep -qF "\"file\": \"$PWD/$f\"" "$build/compile_commands.json" && echo "$f"
    done)
fi
out=$(mktemp)
trap 'rm -f "$out"' EXIT
# One clang-tidy per file, as many at once as there are cores; findings are collected, not interleaved.
printf '%s\n' "${files[@]}" | xargs -P "$(nproc)" -I{} sh -c \
    'r=$(clang-tidy -p "$1" --quiet "$2" 2>/dev/null); [ -n "$r" ] && printf "%s\n" "$r"; true' _ "$build" {} >"$out"
if grep -q ': warning: \|: error: ' "$out"; then
    cat "$out"
    echo "tidy: $(grep -c ': warning: \|: error: ' "$out") findings in ${#files[@]} files"
    exit 1
fi
echo "tidy: no findings in ${#files[@]} files"
