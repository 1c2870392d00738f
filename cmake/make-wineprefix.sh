#!/bin/sh
# Creates the Wine prefix of a build folder once; later runs find it ready.
# A second argument sets the Windows version the prefix reports (winecfg -v);
# WINEARCH=win32 in the environment makes a 32-bit prefix.
set -e
prefix="$1"
version="$2"
log="$prefix.log"

make_prefix() {
    mkdir -p "$prefix"
    WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i || return 1
    # The tests' X servers run no window manager: Wine keeps its windows to
    # itself instead of waiting for one on every hide.
    WINEPREFIX="$prefix" WINEDEBUG=-all wine reg add "HKCU\\Software\\Wine\\X11 Driver" /v Managed /d N /f ||
        return 1
    if [ -n "$version" ]; then
        WINEPREFIX="$prefix" WINEDEBUG=-all winecfg -v "$version" || return 1
    fi
    WINEPREFIX="$prefix" wineserver -w
}

# A prefix counts as made only once every step above has run; a start that
# failed (seen when several prefixes boot at once on a fresh machine) is
# thrown away and made again.
if [ ! -f "$prefix/.made" ]; then
    tries=0
    until make_prefix >"$log" 2>&1; do
        tries=$((tries + 1))
        WINEPREFIX="$prefix" wineserver -k >/dev/null 2>&1 || true
        rm -rf "$prefix"
        if [ "$tries" -ge 3 ]; then
            echo "make-wineprefix: could not make $prefix; the last try said:" >&2
            cat "$log" >&2
            exit 1
        fi
        sleep 2
    done
    touch "$prefix/.made"
fi
WINEPREFIX="$prefix" wineserver -w
