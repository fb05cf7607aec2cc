# Every kept-up desktop of the run is up (brisvane_hold_desktops in scripts/wine-env.sh): in the
# prefix of each screen and in the one the tests without a screen share (a .env file each in
# BRISVANE_SCREENS), one tests/screen_desktop runs, whose output says "ready" and nothing after
# it, and an explorer.exe /desktop runs. A program of a start that hung and was not ended would
# be a second one there.
faults=
for env in "$BRISVANE_SCREENS"/*.env; do
  name=$(basename "${env%.env}")
  prefix=$(sed -n 's/^WINEPREFIX=//p' "$env")
  said=$(tr -d '\r' <"${env%.env}.desktop" 2>/dev/null | grep -v '^[[:space:]]*$' | tr '\n' ' ')
  case $said in
    "ready ") ;;
    *) faults="$faults; the desktop of $name: tests/screen_desktop said \"$said\"" ;;
  esac
  programs='' explorers=0
  for environ in $(grep -lsxzF "WINEPREFIX=$prefix" /proc/[0-9]*/environ); do
    dir=${environ%/environ}
    command=$(tr '\0' ' ' 2>/dev/null <"$dir/cmdline")
    case $command in
      *[Ss][Cc][Rr][Ee][Ee][Nn]-[Dd][Ee][Ss][Kk][Tt][Oo][Pp].[Ee][Xx][Ee]*) programs="$programs ${dir#/proc/}" ;;
      [Cc]:\\[Ww][Ii][Nn][Dd][Oo][Ww][Ss]\\[Ss][Yy][Ss][Tt][Ee][Mm]32\\explorer.exe\ /desktop*) explorers=$((explorers + 1)) ;;
    esac
  done
  set -- $programs
  [ $# = 1 ] || faults="$faults; the desktop of $name: $# programs of tests/screen_desktop run in $prefix (pids:$programs)"
  [ "$explorers" -ge 1 ] || faults="$faults; the desktop of $name: no explorer.exe /desktop runs in $prefix"
done
if [ -n "$faults" ]; then
  echo "not every desktop is up${faults}"
  exit 1
fi
echo "every desktop is up: $(ls "$BRISVANE_SCREENS" | sed -n 's/\.env$//p' | tr '\n' ' ')"
