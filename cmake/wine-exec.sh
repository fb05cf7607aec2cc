#!/bin/sh
# Runs a Windows executable under Wine for CTest (and by hand).
# The first call in a prefix starts a persistent wineserver and one trivial Wine
# process with detached standard streams, so Wine's session services never hold
# CTest's output pipes open.
: "${WINEPREFIX:?set WINEPREFIX (scripts/test.sh does)}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
warm="$WINEPREFIX/.brisvane-warm"
if [ ! -e "$warm" ]; then
  (
    flock 9
    if [ ! -e "$warm" ]; then
      /usr/lib/wine/wineserver64 -p </dev/null >/dev/null 2>&1
      /usr/lib/wine/wine64 cmd /c exit </dev/null >/dev/null 2>&1
      touch "$warm"
    fi
  ) 9>"$WINEPREFIX/.brisvane-warm.lock"
fi
exec /usr/lib/wine/wine64 "$@"
