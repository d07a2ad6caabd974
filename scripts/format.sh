#!/usr/bin/env bash
# Formats every tracked C++ file in place as .clang-format says.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files '*.cpp' '*.h' | xargs clang-format -i --style=file
