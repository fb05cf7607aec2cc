# Sourced by test.sh and run.sh: starts a private Xvfb display (unless USE_DISPLAY
# is set and a display exists) and a throwaway Wine prefix that renders like
# Windows: fonts, font replacements, Windows 10, Wine-drawn window frames.
# Cleans both up on exit.

brisvane_env_cleanup() {
  if [ -n "${WINEPREFIX:-}" ] && [ -n "${BRISVANE_OWN_PREFIX:-}" ]; then
    WINEPREFIX="$WINEPREFIX" /usr/lib/wine/wineserver64 -k >/dev/null 2>&1 || true
    rm -rf "$BRISVANE_OWN_PREFIX"
  fi
  if [ -n "${BRISVANE_XVFB_PID:-}" ]; then kill "$BRISVANE_XVFB_PID" 2>/dev/null || true; fi
}

brisvane_start_xvfb() {
  local n=90
  while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
  # The tests expect 1920x1080 (the overlay's placement); BRISVANE_XVFB_SCREEN=1920x1440x24
  # gives the login window room for scale 1.5 (650 x 820 becomes 975 x 1230) to look at.
  Xvfb ":$n" -screen 0 "${BRISVANE_XVFB_SCREEN:-1920x1080x24}" -nolisten tcp >/dev/null 2>&1 &
  BRISVANE_XVFB_PID=$!
  export DISPLAY=":$n"
  for _ in $(seq 1 100); do
    [ -e "/tmp/.X11-unix/X$n" ] && break
    sleep 0.05
  done
}

brisvane_make_prefix() {
  BRISVANE_OWN_PREFIX=$(mktemp -d /tmp/brisvane-wine.XXXXXX)
  export WINEPREFIX="$BRISVANE_OWN_PREFIX"
  export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  export WINEARCH=win64
  /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1 || true
  /usr/lib/wine/wineserver64 -w
  mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
  cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
  local reg="$WINEPREFIX/brisvane.reg"
  # regedit wants UTF-16LE with a BOM and CRLF line ends.
  python3 - "$reg" <<'PY'
import sys
lines = [
 "Windows Registry Editor Version 5.00", "",
 "[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]",
 '"Microsoft YaHei"="WenQuanYi Micro Hei"',
 '"微软雅黑"="WenQuanYi Micro Hei"',
 '"SimSun"="WenQuanYi Micro Hei"',
 '"宋体"="WenQuanYi Micro Hei"',
 '"SimHei"="WenQuanYi Micro Hei"',
 '"黑体"="WenQuanYi Micro Hei"',
 '"思源"="WenQuanYi Micro Hei"',
 '"Arial"="Liberation Sans"',
 '"Segoe UI"="Liberation Sans"',
 '"Tahoma"="Liberation Sans"', "",
 # Latin faces fall back to the Chinese face for characters they lack, as Windows
 # links "Segoe UI" to its Chinese font.
 "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\FontLink\\SystemLink]",
 *['"%s"=hex(7):%s' % (face, ",".join("%02x" % b for b in "wqy-microhei.ttc,WenQuanYi Micro Hei\0\0".encode("utf-16-le")))
   for face in ("Liberation Sans", "Segoe UI",
                # Wine's own title bars, message boxes and dialogs ("MS Shell Dlg" stands
                # for Tahoma): without the link their Chinese shows as boxes.
                "Tahoma", "MS Shell Dlg", "MS Shell Dlg 2", "Microsoft Sans Serif",
                # A bold face is linked by its full name (title bars are bold).
                "Liberation Sans Bold", "Segoe UI Bold", "Tahoma Bold")], "",
 "[HKEY_CURRENT_USER\\Software\\Wine\\X11 Driver]",
 '"Decorated"="N"',
 '"Managed"="N"', "",
 "[HKEY_CURRENT_USER\\Software\\Wine\\WineDbg]",
 '"ShowCrashDialog"=dword:00000000', "",
 # No debugger for an unhandled exception: one that cannot start leaves the process to
 # end with the exception's code. Wine's default (winedbg --auto) prints a backtrace,
 # but the process it ends often exits with code 0 then, so a crash counted as a pass.
 "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\AeDebug]",
 '"Auto"="1"',
 '"Debugger"="no-debugger-for-tests"', "",
 "[HKEY_CURRENT_USER\\Software\\Wine]",
 '"Version"="win10"', "",
]
open(sys.argv[1], "wb").write(b"\xff\xfe" + "\r\n".join(lines).encode("utf-16-le"))
PY
  /usr/lib/wine/wine64 regedit /S "$reg" >/dev/null 2>&1 || true
  /usr/lib/wine/wineserver64 -w
  # One persistent wineserver for the whole run, with detached standard streams.
  /usr/lib/wine/wineserver64 -p </dev/null >/dev/null 2>&1
  /usr/lib/wine/wine64 cmd /c exit </dev/null >/dev/null 2>&1 || true
  touch "$WINEPREFIX/.brisvane-warm"
}
