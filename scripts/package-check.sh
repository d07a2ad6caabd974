#!/usr/bin/env bash
# CI step for the Debian package: builds it, unpacks it into a scratch root (dpkg -x, no root
# rights or system changes needed) and runs the installed programs from there: --version of all
# three, "tq5000ctl --demo status", and the window program started the way the menu entry
# starts it, up to its password gate. Checks the package's dependencies, the files it puts in place,
# the menu entry (desktop-file-validate) and the manual pages. Prints the package and installed
# sizes. Exit status 0 when everything holds.
#   scripts/package-check.sh            build the package with ./package.sh, then check it
#   scripts/package-check.sh FILE.deb   check a package built before
set -euo pipefail
cd "$(dirname "$0")/.."

fail() {
    echo "package-check: $*" >&2
    exit 1
}

if [ $# -gt 0 ]; then
    deb=$(realpath "$1")
else
    deb=$(./package.sh | tail -n 1)
fi
[ -f "$deb" ] || fail "no package built"
echo "package: $deb"

# Dependencies: the Qt libraries the programs link, and the window-system plugins.
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6 libqt6serialport6 qt6-qpa-plugins libqt6sql6-sqlite; do
    [[ "$depends" == *"$needed"* ]] || fail "Depends lacks $needed: $depends"
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
root=$scratch/root
dpkg -x "$deb" "$root"

for f in usr/bin/TQ5000AlarmOnOff usr/bin/tq5000ctl usr/bin/tq5000-sim \
    usr/share/applications/tq5000alarmonoff.desktop \
    usr/share/icons/hicolor/scalable/apps/tq5000alarmonoff.svg \
    usr/share/icons/hicolor/48x48/apps/tq5000alarmonoff.png \
    usr/share/icons/hicolor/256x256/apps/tq5000alarmonoff.png \
    usr/share/man/man1/TQ5000AlarmOnOff.1.gz usr/share/man/man1/tq5000ctl.1.gz \
    usr/share/man/man1/tq5000-sim.1.gz usr/share/doc/tq5000alarmonoff/README.md \
    usr/share/doc/tq5000alarmonoff/USER-GUIDE.md \
    usr/share/doc/tq5000alarmonoff/copyright; do
    [ -e "$root/$f" ] || fail "missing in the package: /$f"
done
if dpkg -c "$deb" | grep -q -e '/tst_' -e '_bench' -e '-testhost' -e '\.a$'; then
    fail "the package carries test or build files"
fi

# The package user has no source checkout: the README and the user's guide name none of its files,
# and the README names the guide where the package puts it.
for doc in README.md USER-GUIDE.md; do
    if grep -n -E '\./(run|test|fuzz|package)\.sh|docs/|build/|scripts/|src/|\.png' "$root/usr/share/doc/tq5000alarmonoff/$doc"; then
        fail "the packaged $doc names files of the source checkout"
    fi
done
grep -q "/usr/share/doc/tq5000alarmonoff/USER-GUIDE.md" "$root/usr/share/doc/tq5000alarmonoff/README.md" ||
    fail "the packaged README does not say where the user's guide is"

grep -q "License: MIT" "$root/usr/share/doc/tq5000alarmonoff/copyright" || fail "the copyright file names no licence"

desktop-file-validate "$root/usr/share/applications/tq5000alarmonoff.desktop"
for page in "$root"/usr/share/man/man1/*.1.gz; do
    gzip -t "$page" || fail "broken manual page $page"
    if command -v groff >/dev/null; then
        warnings=$(zcat "$page" | groff -man -Tutf8 -ww -z 2>&1)
        [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
    fi
done

# Run the installed programs with a home of their own, so nothing lands in the caller's folders.
export HOME=$scratch/home XDG_DATA_HOME=$scratch/home/data XDG_STATE_HOME=$scratch/home/state
export XDG_CONFIG_HOME=$scratch/home/config XDG_RUNTIME_DIR=$scratch/run QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$scratch/work"
chmod 700 "$XDG_RUNTIME_DIR"
export PATH="$root/usr/bin:$PATH"

for program in TQ5000AlarmOnOff tq5000ctl tq5000-sim; do
    version=$(cd "$scratch/work" && "$program" --version)
    [[ "$version" == "$program "[0-9]* ]] || fail "$program --version printed \"$version\""
    echo "$version"
done

status=$(cd "$scratch/work" && tq5000ctl --demo status)
[[ "$status" == *"MODEL: TQ-5000"* && "$status" == *"ALARM: "* ]] || fail "tq5000ctl --demo status: $status"
echo "tq5000ctl --demo status: ${status//$'\n'/, }"

# The menu entry's command line, run up to the password gate; its files go to the per-user data
# folder. The installed program has no switch that ends it at the gate or answers it (only the test
# host built with the tests has one), so the check is what a user would see of it: it starts, takes
# the single-instance lock, makes the data folder, writes nothing on stderr and is still waiting
# for the password after a few seconds. The gate is the only window before the main window, and
# the main window would open the simulated link, whose serial log would appear in the data folder;
# it does not. Then it is ended with SIGTERM.
exec_line=$(sed -n 's/^Exec=//p' "$root/usr/share/applications/tq5000alarmonoff.desktop")
read -r -a menu_command <<<"$exec_line"
(cd / && exec "${menu_command[@]}" --simulate >"$scratch/gate.out" 2>"$scratch/gate.err") &
gate_pid=$!
sleep 5
kill -0 "$gate_pid" 2>/dev/null || fail "the menu entry's command ended before the password: $(cat "$scratch/gate.err")"
locked=no
[ -e "$XDG_RUNTIME_DIR/TQ5000AlarmOnOff.lock" ] && locked=yes
kill "$gate_pid"
wait "$gate_pid" 2>/dev/null || true
[ "$locked" = yes ] || fail "the menu entry's command took no single-instance lock"
[ ! -s "$scratch/gate.err" ] || fail "the menu entry's command wrote to stderr: $(cat "$scratch/gate.err")"
[ -d "$XDG_DATA_HOME/TQ5000AlarmOnOff" ] || fail "the menu entry's start made no per-user data folder"
[ ! -e "$XDG_DATA_HOME/TQ5000AlarmOnOff/SerialLog.log" ] || fail "the menu entry's command passed the password gate"
echo "menu entry ($exec_line): waiting at the password gate, data folder $XDG_DATA_HOME/TQ5000AlarmOnOff"

echo "package size: $(stat -c %s "$deb") bytes; installed size: $(dpkg-deb -f "$deb" Installed-Size) KiB"
echo "package-check: all good"
