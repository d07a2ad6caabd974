#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program. Arguments go to the program.
# With no USB IrDA converter attached (and no --port/--socket given) the program starts against
# the built-in simulated instrument (--simulate).
set -euo pipefail
# The program's start directory (configuration file, serial log) is where run.sh was called from.
caller_dir=$PWD
cd "$(dirname "$0")"
repo_dir=$PWD
source scripts/deps.sh
tq_install_deps
tq_build build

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

args=("$@")
case " $* " in
    *" --port "*|*" --socket "*|*" --simulate "*) ;;
    *) converter_present || args+=(--simulate) ;;
esac
cd "$caller_dir"
exec "$repo_dir/build/bin/TQ5000AlarmOnOff" "${args[@]}"
