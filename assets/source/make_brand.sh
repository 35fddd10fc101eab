#!/bin/sh
# Draws the window icon and the splash from their SVG sources. Needs rsvg-convert and the Inter font.
set -eu
cd "$(dirname "$0")"
rsvg-convert --width 256 icon.svg --output ../brand/icon.png
rsvg-convert --width 1360 splash.svg --output ../brand/splash.png
