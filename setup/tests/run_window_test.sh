#!/bin/sh
# Runs a Windows test program under Wine on the display that xvfb-run gave
# it, in a Wine session of its own: a session left over from another test
# would host the windows on that test's (gone) display, and the next test
# must not inherit ours.
wineserver -k 2>/dev/null
wineserver -w 2>/dev/null
wine "$@"
rc=$?
wineserver -k 2>/dev/null
exit $rc
