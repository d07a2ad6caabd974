#!/usr/bin/env bash
# Installs what is missing, builds the three programs (not the tests: ./test.sh does those) and
# starts the window program. Arguments go to the program, in any of its forms (--port DEV,
# --port=DEV ...). With no USB IrDA converter attached and no --port, --socket or --demo given, the
# program starts in its demo mode against a simulated instrument, and says so.
set -euo pipefail
# The program's start directory (configuration file, serial log) is where run.sh was called from.
caller_dir=$PWD
cd "$(dirname "$0")"
repo_dir=$PWD
source scripts/deps.sh

say() { echo "run.sh: $*" >&2; }

say "checking the packages the build needs ..."
tq_install_deps
if [ -x build/bin/TQ5000AlarmOnOff ]; then
    say "building the programs (only what changed) ..."
else
    say "building the programs (the first time takes a few minutes) ..."
fi
tq_build_targets build TQ5000AlarmOnOff tq5000ctl tq5000-sim

# The USB IrDA converter: vendor 10c4, product ea60.
converter_present() {
    local d
    for d in /sys/bus/usb/devices/*; do
        [ -f "$d/idVendor" ] || continue
        if [ "$(cat "$d/idVendor")" = "10c4" ] && [ "$(cat "$d/idProduct" 2>/dev/null)" = "ea60" ]; then
            return 0
        fi
    done
    return 1
}

# True when the arguments name a way to the instrument (or only ask for help or the version).
transport_named() {
    local a
    for a in "$@"; do
        case "$a" in
            --port | --port=* | --socket | --socket=* | --demo | --demo=* | --simulate | --simulate=*) return 0 ;;
            -h | --help | --version) return 0 ;;
        esac
    done
    return 1
}

args=("$@")
if ! transport_named "$@"; then
    if converter_present; then
        say "USB IrDA converter found"
    else
        say "no USB IrDA converter found; starting the demo (a simulated instrument, no detector is touched)"
        args+=(--demo)
    fi
fi
say "starting TQ5000AlarmOnOff ${args[*]}"
cd "$caller_dir"
exec "$repo_dir/build/bin/TQ5000AlarmOnOff" "${args[@]}"
