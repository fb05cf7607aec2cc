#!/bin/sh
# Runs a Windows executable under Wine for CTest (and by hand).
# A test that holds a screen (CTest gives it a slot of the resource "screen", see
# brisvane_start_screens in scripts/wine-env.sh) runs on that screen's display and Wine
# prefix, with the X pointer first put at a place drawn from BRISVANE_POINTER_SEED and
# the test's command line. Every other test runs on DISPLAY and WINEPREFIX as given.
# The first call in a prefix starts a persistent wineserver and one trivial Wine
# process with detached standard streams, so Wine's session services never hold
# CTest's output pipes open.
# A test of a GoogleTest program (its tests carry BRISVANE_GTEST, see
# cmake/BrisvaneTesting.cmake), and a program's listing of its tests, count as
# cmake/gtest-verdict.sh says: by the exit code and the program's own report, never by lines
# of its output; a start that Wine refused (code 1 before the program's own code ran, no
# output) is said so, and a listing so refused is tried again.
screen=
i=0
while [ "$i" -lt "${CTEST_RESOURCE_GROUP_COUNT:-0}" ]; do
  eval "kind=\${CTEST_RESOURCE_GROUP_$i:-}"
  if [ "$kind" = screen ]; then
    eval "slot=\${CTEST_RESOURCE_GROUP_${i}_SCREEN:-}"  # "id:s3,slots:1"
    screen=${slot#id:}
    screen=${screen%%,*}
  fi
  i=$((i + 1))
done
if [ -n "$screen" ]; then
  if [ ! -f "${BRISVANE_SCREENS:-}/$screen.env" ]; then
    echo "wine-exec: CTest gave screen \"$screen\", but BRISVANE_SCREENS holds no $screen.env (run ctest with the resource spec of scripts/wine-env.sh)" >&2
    exit 1
  fi
  set -a
  . "$BRISVANE_SCREENS/$screen.env"
  set +a
elif [ "${BRISVANE_GTEST:-}" = screen ] && [ -n "${BRISVANE_SCREENS:-}" ]; then
  echo "wine-exec: this test needs a screen of its own, but CTest gave it none (ctest needs --resource-spec-file \"\$BRISVANE_RESOURCE_SPEC\")" >&2
  exit 1
fi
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
launch() { /usr/lib/wine/wine64 "$@"; }
report_file() { printf 'Z:%s' "$1" | tr / '\\'; }
report_dir=$WINEPREFIX
. "$(dirname "$0")/gtest-verdict.sh"
case " $* " in
  *" --gtest_list_tests "*) brisvane_gtest_list "$@"; exit ;;
esac
if [ -n "$screen" ]; then
  # The screen's prefix is this test's alone: a program still running in it was left by
  # an earlier test that CTest ended (a timeout), and would answer this test's names
  # (the single-instance mutex, the overlay's pipe). End it and say so; Wine's own
  # programs (C:\windows\...: its services and the desktop) stay, and so does the
  # program that keeps the desktop up for the whole run (brisvane_hold_desktops in
  # scripts/wine-env.sh).
  for env in $(grep -lsxzF "WINEPREFIX=$WINEPREFIX" /proc/[0-9]*/environ); do
    proc=${env%/environ}
    case "$(readlink "$proc/exe" 2>/dev/null)" in
      */wineserver*) continue ;;
      */wine*) ;;           # a Wine process
      *) continue ;;
    esac
    cmd=$(tr '\0' ' ' 2>/dev/null <"$proc/cmdline")
    case "$cmd" in
      [Cc]:\\[Ww][Ii][Nn][Dd][Oo][Ww][Ss]\\*) ;;
      *[/\\]screen-desktop.exe\ *) ;;
      *) kill -9 "${proc#/proc/}" 2>/dev/null &&
           printf '%s\n' "wine-exec: ended ${cmd%% *} (left running on screen $screen by an earlier test)" >&2 ;;
    esac
  done
fi
if [ -n "$screen" ] && [ -n "${BRISVANE_POINTER_SEED:-}" ]; then
  # No test may rely on where an earlier one left the pointer: each starts with it at
  # a place of its own, the same for the same seed and command line.
  size=${BRISVANE_XVFB_SCREEN:-1920x1080x24}
  width=${size%%x*}
  height=${size#*x}
  height=${height%%x*}
  key() { printf '%s %s' "$BRISVANE_POINTER_SEED" "$(basename "$1")"; shift; printf ' %s' "$@"; }
  n=$(key "$@" | cksum | cut -d' ' -f1)
  x=$((n % width))
  y=$((n / width % height))
  # A loaded screen now and then refuses a move: it is tried again a few times, and what
  # xdotool said is shown if it never takes.
  tries=0
  until said=$(xdotool mousemove "$x" "$y" 2>&1); do
    tries=$((tries + 1))
    if [ "$tries" -ge 5 ]; then
      echo "wine-exec: could not put the pointer at $x,$y on $DISPLAY (5 tries; xdotool: $said)" >&2
      exit 1
    fi
    sleep 0.2
  done
  echo "wine-exec: pointer at $x,$y on screen $screen (BRISVANE_POINTER_SEED=$BRISVANE_POINTER_SEED)" >&2
fi
if [ -n "${BRISVANE_GTEST:-}" ]; then
  brisvane_gtest_run "$@"
  exit
fi
exec /usr/lib/wine/wine64 "$@"
