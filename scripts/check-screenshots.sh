#!/usr/bin/env bash
# Checks that the window pictures in the documentation show the window as it is now: takes each one
# again under Xvfb (scripts/screenshot.sh, demo mode, clocks pinned to one time) and compares it
# byte for byte with the committed file. The same build on the same fonts gives the same file.
#   scripts/check-screenshots.sh            compare; names every picture that is out of date
#   scripts/check-screenshots.sh --update   take them again into docs/
set -euo pipefail
cd "$(dirname "$0")/.."

# picture  size given to screenshot.sh ("" for the size the panels need)
pictures=(
    "docs/screenshot.png|"
    "docs/window-800x600.png|800x600"
    "docs/window-1280x1024.png|1280x1024"
    "docs/window-fullscreen.png|full"
)

update=0
[ "${1:-}" = --update ] && update=1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stale=0
for entry in "${pictures[@]}"; do
    file=${entry%%|*}
    size=${entry#*|}
    fresh="$work/$(basename "$file")"
    scripts/screenshot.sh "$fresh" $size >/dev/null
    if [ $update -eq 1 ]; then
        cp "$fresh" "$file"
        echo "updated $file"
        continue
    fi
    # A line that reaches the log a moment late can differ once; a changed window differs every time.
    cmp -s "$fresh" "$file" || scripts/screenshot.sh "$fresh" $size >/dev/null
    if ! cmp -s "$fresh" "$file"; then
        echo "out of date: $file (scripts/check-screenshots.sh --update takes it again)" >&2
        stale=1
    fi
done
[ $stale -eq 0 ] && [ $update -eq 0 ] && echo "screenshots: all ${#pictures[@]} current"
exit $stale
