#!/bin/sh
# Creates the Wine prefix of a build folder once; later runs find it ready.
# A second argument sets the Windows version the prefix reports (winecfg -v);
# WINEARCH=win32 in the environment makes a 32-bit prefix.
set -e
prefix="$1"
version="$2"
if [ ! -f "$prefix/system.reg" ]; then
    mkdir -p "$prefix"
    WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i >/dev/null 2>&1
    # The tests' X servers run no window manager: Wine keeps its windows to
    # itself instead of waiting for one on every hide.
    WINEPREFIX="$prefix" WINEDEBUG=-all wine reg add "HKCU\\Software\\Wine\\X11 Driver" /v Managed /d N /f \
        >/dev/null 2>&1
    if [ -n "$version" ]; then
        WINEPREFIX="$prefix" WINEDEBUG=-all winecfg -v "$version" >/dev/null 2>&1
    fi
fi
WINEPREFIX="$prefix" wineserver -w
