#!/bin/sh
# Creates the Wine prefix of a build folder once; later runs find it ready.
set -e
prefix="$1"
if [ ! -f "$prefix/system.reg" ]; then
    mkdir -p "$prefix"
    WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i >/dev/null 2>&1
    # The tests' X servers run no window manager: Wine keeps its windows to
    # itself instead of waiting for one on every hide.
    WINEPREFIX="$prefix" WINEDEBUG=-all wine reg add "HKCU\\Software\\Wine\\X11 Driver" /v Managed /d N /f \
        >/dev/null 2>&1
fi
WINEPREFIX="$prefix" wineserver -w
