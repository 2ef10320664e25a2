#!/usr/bin/env bash
# Makes the Wine prefix that WINEPREFIX names, once; later runs find it ready.
# Usage: wine_prefix.sh WINE
set -eu
wine=$1
if [ -f "$WINEPREFIX/system.reg" ]; then
  exit 0
fi
mkdir -p "$WINEPREFIX"
"$(dirname "$(command -v "$wine")")/wineboot" --init
"$(dirname "$(command -v "$wine")")/wineserver" --wait
echo "Wine prefix ready"
