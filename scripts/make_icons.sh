#!/usr/bin/env bash
# Renders the application icon (packaging/icons/tq5000alarmonoff.svg) into the PNG sizes the menu
# uses. The PNGs are kept in the repository, so building needs no SVG renderer; run this again only
# after changing the SVG. Needs rsvg-convert (Debian: librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/../packaging/icons"
for size in 16 32 48 64 128 256; do
    rsvg-convert -w "$size" -h "$size" tq5000alarmonoff.svg -o "tq5000alarmonoff-$size.png"
done
