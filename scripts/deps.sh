# Sourced by run.sh and test.sh: installs the Debian packages the build needs when any is missing.
# Uses sudo when not root. Quick when everything is there (one dpkg query).
tq_packages=(cmake ninja-build g++ qt6-base-dev qt6-base-dev-tools qt6-serialport-dev qt6-charts-dev
             libqt6sql6-sqlite libqt6sql6-psql postgresql
             poppler-utils
             libgl-dev fonts-dejavu-core ccache)

tq_install_deps() {
    tq_install_packages "${tq_packages[@]}"
}

# Building the Debian package: dpkg-shlibdeps (dpkg-dev) finds the Qt run-time packages, and
# desktop-file-validate checks the menu entry.
tq_install_packaging_deps() {
    tq_install_packages dpkg-dev desktop-file-utils
}

# tq_install_packages NAME...: installs those of the Debian packages that are missing.
tq_install_packages() {
    local missing=()
    local p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}" >&2
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
}

# tq_build DIR [cmake options...]: configure once, then build everything incrementally.
tq_build() {
    tq_configure "$@"
    cmake --build "$1" -j"$(nproc)"
    touch "$1/.sources-stamp"
}

# tq_build_targets DIR TARGET...: configure once, then build only those targets (and what they need).
tq_build_targets() {
    local dir=$1
    shift
    tq_configure "$dir"
    local targets=()
    local t
    for t in "$@"; do targets+=(--target "$t"); done
    cmake --build "$dir" -j"$(nproc)" "${targets[@]}"
    touch "$dir/.sources-stamp"
}

# tq_configure DIR [cmake options...]: the first configure of DIR, and the moc time stamps.
tq_configure() {
    local dir=$1
    shift
    if [ ! -f "$dir/build.ninja" ]; then
        cmake -S . -B "$dir" -G Ninja -DCMAKE_CXX_COMPILER_LAUNCHER=ccache "$@" >/dev/null
    fi
    # Moc's dependency file in a Ninja build lists only the sources it saw first, so a header
    # added to a target later would never get its moc file. When a source list changed, drop the
    # autogen time stamps so every target's moc step runs again (cheap: unchanged files are kept).
    local stamp="$dir/.sources-stamp"
    if [ ! -f "$stamp" ] || [ -n "$(find . -path ./build\* -prune -o -name CMakeLists.txt -newer "$stamp" -print -quit)" ]; then
        find "$dir" -path '*_autogen/timestamp' -delete 2>/dev/null || true
    fi
}
