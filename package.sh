#!/usr/bin/env bash
# Builds the Debian package of the three programs and prints its path on the last line.
#   ./package.sh            build in build/ (the same tree as ./test.sh), package into build/
#   ./package.sh DIR        use another build folder
# Install it with: sudo apt install ./build/tq5000alarmonoff_<version>_<arch>.deb
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
tq_install_deps
tq_install_packaging_deps

dir=${1:-build}
tq_build "$dir"
rm -f "$dir"/tq5000alarmonoff_*.deb
(cd "$dir" && cpack -G DEB >/dev/null)
ls "$PWD/$dir"/tq5000alarmonoff_*.deb
