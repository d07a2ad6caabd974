#!/usr/bin/env bash
# Takes docs/screenshot.png: starts the program under Xvfb in demo mode (--demo), answers the
# password gate, waits until the simulated instrument is connected and its alarm state shown, reads
# its settings, enlarges the window to show every panel and saves it. It runs the program's test host
# (the same main() with tests/support/WindowSeams.cpp), the copy that takes these variables.
# With "batch" as third argument it takes the batch window instead, in the middle of a batch on a
# simulated bench of five instruments; with "update" the whole screen while Update writes, its
# progress window in front.
#   scripts/screenshot.sh [OUTPUT.png] [WIDTHxHEIGHT|full] [batch|update]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
tq_install_deps
if ! command -v xvfb-run >/dev/null; then
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq xvfb xauth >/dev/null
fi
tq_build_targets build TQ5000AlarmOnOff-testhost >/dev/null

out=$(realpath -m "${1:-docs/screenshot.png}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A fixed locale and size keep the picture the same from run to run; "full" fills a 1920x1080 screen.
screen=1280x1024
[ "${2:-}" = full ] && screen=1920x1080
LANG=C.UTF-8 LC_ALL=C.UTF-8 TQ_AUTOPASSWORD=1 TQ_SCREENSHOT_WINDOW="${3:-}" TQ_SCREENSHOT="$out" TQ_SCREENSHOT_SIZE="${2:-}" \
    TQ_INSTANCE_LOCK="$work/lock" timeout 60 xvfb-run -a -s "-screen 0 ${screen}x24 -dpi 96" \
    ./build/bin/TQ5000AlarmOnOff-testhost --demo --dir "$work"
echo "$out"
