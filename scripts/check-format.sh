#!/usr/bin/env bash
# Checks that every tracked C++ file is formatted as .clang-format says.
# Exit 0 when all are; exit 1 naming each file that differs (run scripts/format.sh to fix).
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "clang-format is not installed (apt-get install clang-format)" >&2; exit 2; }
status=0
while IFS= read -r f; do
    if ! clang-format --style=file "$f" | cmp -s - "$f"; then
        echo "not formatted: $f"
        status=1
    fi
done < <(git ls-files '*.cpp' '*.h')
[ $status -eq 0 ] && echo "format: all files formatted"
exit $status
