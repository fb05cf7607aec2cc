# Ends the kept-up desktop of the test's screen (tests/screen_desktop, brisvane_hold_desktops
# in scripts/wine-env.sh), as a desktop that ends during a run, and waits until the run has
# said so: brisvane_desktop_news marks each desktop it said (<screen>.desktop.said).
screen=${CTEST_RESOURCE_GROUP_0_SCREEN#id:}
screen=${screen%%,*}
. "$BRISVANE_SCREENS/$screen.env"
desktop=
for env in $(grep -lsxzF "WINEPREFIX=$WINEPREFIX" /proc/[0-9]*/environ); do
  case "$(tr '\0' ' ' 2>/dev/null <"${env%/environ}/cmdline")" in
    [Cc]:\\[Ww][Ii][Nn][Dd][Oo][Ww][Ss]\\[Ss][Yy][Ss][Tt][Ee][Mm]32\\explorer.exe\ /desktop*) desktop=${env%/environ} ;;
  esac
done
if [ -z "$desktop" ]; then
  echo "no desktop process (explorer.exe /desktop) in the prefix of screen $screen, $WINEPREFIX"
  exit 1
fi
kill -9 "${desktop#/proc/}"
waited=0
until [ -e "$BRISVANE_SCREENS/$screen.desktop.said" ]; do
  if [ "$waited" -ge 600 ]; then
    echo "the run did not say within 60 s that the desktop of screen $screen ended; tests/screen_desktop printed: $(cat "$BRISVANE_SCREENS/$screen.desktop")"
    exit 1
  fi
  sleep 0.1
  waited=$((waited + 1))
done
echo "the run said that the desktop of screen $screen ended"
