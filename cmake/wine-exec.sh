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
case " $* " in
  *" --gtest_list_tests "*) exec /usr/lib/wine/wine64 "$@" ;;
esac
# A GoogleTest program that started its tests and ends with code 0 has printed its
# closing "[  PASSED  ]" line; without it, something ended the program early (exit(0)
# in the code under test, a crash whose exit code Wine lost): that is no pass.
out=$(mktemp "$WINEPREFIX/wine-exec.XXXXXX")
trap 'rm -f "$out" "$out.rc"' EXIT
{ /usr/lib/wine/wine64 "$@"; echo $? >"$out.rc"; } | tee "$out"
rc=$(cat "$out.rc" 2>/dev/null || echo 1)
if [ "$rc" = 0 ] && grep -q '\[==========\] Running' "$out" && ! grep -q '\[  PASSED  \]' "$out"; then
  echo "wine-exec: the test program ended with code 0 before GoogleTest's closing \"[  PASSED  ]\" line" >&2
  rc=1
fi
exit "$rc"
