#!/bin/sh
# Creates the Wine prefix of a build folder once; later runs find it ready.
set -e
prefix="$1"
if [ ! -f "$prefix/system.reg" ]; then
    mkdir -p "$prefix"
    WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i >/dev/null 2>&1
fi
WINEPREFIX="$prefix" wineserver -w
