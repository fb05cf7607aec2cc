# Sourced by test.sh, dev.sh, bench.sh, soak.sh and run.sh: starts a private Xvfb display
# and a throwaway Wine prefix that renders like Windows: fonts, font replacements,
# Windows 10, Wine-drawn window frames; for the tests also one more screen and prefix
# per parallel job (brisvane_start_screens). Cleans all of them up on exit, and on
# Ctrl-C or SIGTERM ends the run at once, in its set-up too (brisvane_env_traps,
# brisvane_stoppable).
#
# What a run makes is its own and found again by its clean-up whenever it stops: every file
# and folder in one folder of the run (brisvane_run_folder: its prefixes, its screens'
# settings, its scratch files and, through TMPDIR, Wine's server folders), and every
# process it starts carries that folder's name in its environment (BRISVANE_RUN), also one
# whose pid the set-up had not yet written down when the stop came.
#
# For the runner's own test (tests/runner) the set-up can be held at one step:
# BRISVANE_SETUP_HOLD=<step>:<file> (brisvane_hold); and a desktop's start can hang:
# BRISVANE_SETUP_HANG=desktop:<name>:<count> (brisvane_start_desktop).

# The run's folder: none yet (one named in the environment is an outer run's).
BRISVANE_RUN=

# brisvane_env_traps: on exit, brisvane_env_cleanup; on SIGINT or SIGTERM, brisvane_stop.
brisvane_env_traps() {
  trap brisvane_env_cleanup EXIT
  trap 'brisvane_stop INT 130' INT
  trap 'brisvane_stop TERM 143' TERM
}

# brisvane_run_folder: makes the run's folder once, in TMPDIR (default /tmp); exports its path
# as BRISVANE_RUN, which every process started from here on carries, and points TMPDIR into
# it, so that Wine's server folders and the scratch files of the run's programs go with it.
brisvane_run_folder() {
  [ -z "${BRISVANE_RUN:-}" ] || return 0
  # One assignment: a stop that comes meanwhile (its trap runs once the assignment is made)
  # finds the folder named, or not made at all.
  BRISVANE_RUN=$(mktemp -d "${TMPDIR:-/tmp}/brisvane-run.XXXXXX") ||
    { echo "wine-env: the set-up failed at making the run's folder in ${TMPDIR:-/tmp}" >&2; return 1; }
  export BRISVANE_RUN
  mkdir "$BRISVANE_RUN/tmp" ||
    { echo "wine-env: the set-up failed at making $BRISVANE_RUN/tmp" >&2; return 1; }
  export TMPDIR="$BRISVANE_RUN/tmp"
}

# brisvane_env_cleanup: says a kept-up desktop that ended during the run (if not yet said),
# ends every process of the run (its Wine programs and servers, its Xvfb screens, what a step
# of the set-up still ran) and removes the run's folder with its prefixes. It goes on past
# whatever fails (a caller's set -e does not hold here), and a signal does not cut it short.
brisvane_env_cleanup() {
  set +e
  trap '' INT TERM
  [ -n "${BRISVANE_RUN:-}" ] || return 0
  # A desktop that ended during the run is said before the run ends every desktop.
  if [ -n "${BRISVANE_DESKTOP_WATCH:-}" ]; then
    kill "$BRISVANE_DESKTOP_WATCH" 2>/dev/null
    # Its trap has now and then failed to run (bash: "unexpected EOF" as it read the trap while
    # in a command substitution), and the watch went on: it gets 5 s, then SIGKILL.
    local waited
    for waited in $(seq 1 50); do
      kill -0 "$BRISVANE_DESKTOP_WATCH" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$BRISVANE_DESKTOP_WATCH" 2>/dev/null
    wait "$BRISVANE_DESKTOP_WATCH" 2>/dev/null
    BRISVANE_DESKTOP_WATCH=
    brisvane_desktop_news
  fi
  brisvane_end_processes
  # Nothing of the run writes in its folder any more; a removal that fails all the same
  # (a process that outlived everything above) is tried again after ending what is left.
  local try said=
  for try in 1 2 3 4 5; do
    said=$(rm -rf "$BRISVANE_RUN" 2>&1)
    [ -e "$BRISVANE_RUN" ] || break
    sleep 0.2
    brisvane_end_processes
  done
  if [ -e "$BRISVANE_RUN" ]; then
    echo "wine-env: could not remove the run's folder $BRISVANE_RUN ($try tries; rm: $(printf '%s\n' "$said" | tail -n 2 | tr '\n' ' ' | cut -c 1-300))" >&2
  fi
}

# brisvane_run_processes: the processes of the run that are still there, one pid a line: every
# process this shell started and what they started in turn (a step of the set-up, a screen, a
# phase; a subshell of this one is a copy of it, whose environment in /proc is the script's
# own from its start), and every process of Wine's (a server, a program, which outlive the
# command that started them) whose environment carries the run's mark (BRISVANE_RUN); never
# this shell nor the scan. A Wine program's own start of a program that is not Wine's (a
# browser for a link), left by its parent, is not the run's to end.
brisvane_run_processes() {
  [ -n "${BRISVANE_RUN:-}" ] || return 0
  # One process reads /proc: a loaded machine starts each process late. The system's Python:
  # a version manager's python3 on PATH can take seconds to start.
  local py=python3
  [ ! -x /usr/bin/python3 ] || py=/usr/bin/python3
  "$py" - $$ "$BASHPID" "$BRISVANE_RUN" <<'PY'
import os
import sys

top, scan, mark = int(sys.argv[1]), int(sys.argv[2]), ("BRISVANE_RUN=" + sys.argv[3]).encode()
me = os.getpid()
parent = {}
for name in os.listdir("/proc"):
    if not name.isdigit():
        continue
    try:
        with open("/proc/%s/stat" % name, "rb") as f:
            stat = f.read()
    except OSError:
        continue
    # "pid (command) state ppid ...": the command may hold spaces and parentheses.
    fields = stat[stat.rfind(b")") + 2:].split()
    if fields and fields[0] != b"Z":
        parent[int(name)] = int(fields[1])


def descends(pid):
    """True when pid is a descendant of this shell but not of the scan."""
    q = pid
    for _ in range(len(parent)):
        if q in (scan, me):
            return False
        q = parent.get(q)
        if q is None:
            return False
        if q == top:
            return True
    return False


for pid in sorted(parent):
    if pid in (top, scan, me):
        continue
    if descends(pid):
        print(pid)
        continue
    try:
        if "/wine" not in os.readlink("/proc/%d/exe" % pid):
            continue
        with open("/proc/%d/environ" % pid, "rb") as f:
            if mark in f.read().split(b"\0"):
                print(pid)
    except OSError:
        pass
PY
}

# brisvane_end_processes: ends every process of the run (brisvane_run_processes). Each round
# takes the processes it has not seen yet: it stops them all first, so that none starts
# another meanwhile, sends them SIGTERM and lets them go on; a process that SIGTERM has not
# ended 3 s after it was sent gets SIGKILL (Xvfb and Wine's server end on SIGTERM as they
# should, removing their sockets: one stopped again at every round could not, on a loaded
# machine, and was killed with its socket left). An Xvfb still starting as the stop came may
# end without removing its display's socket, or be killed: the sockets that each process
# listens on are noted as it is stopped, and those left are removed once it is gone.
# Until none is left, for 30 s at most. (On a loaded machine one scan of the processes took 3 s.)
brisvane_end_processes() {
  local started=$SECONDS pids pid fresh late entry
  local -A termed=()
  local -a sockets=()
  while :; do
    pids=$(brisvane_run_processes)
    if [ -z "$pids" ]; then
      brisvane_remove_display_files "${sockets[@]}"
      return 0
    fi
    if [ $((SECONDS - started)) -ge 30 ]; then
      echo "wine-env: processes of the run still there 30 s after the clean-up began to end them: $(printf '%s\n' "$pids" | xargs -r ps -o pid=,args= -p | cut -c 1-100 | tr '\n' ';')" >&2
      brisvane_remove_display_files "${sockets[@]}"
      return 1
    fi
    fresh='' late=''
    for pid in $pids; do
      if [ -z "${termed[$pid]:-}" ]; then
        fresh="$fresh $pid"
        termed[$pid]=$SECONDS
      elif [ $((SECONDS - termed[$pid])) -ge 3 ]; then
        late="$late $pid"
      fi
    done
    # shellcheck disable=SC2086
    {
      if [ -n "$fresh" ]; then
        kill -STOP $fresh
        while IFS= read -r entry; do sockets+=("$entry"); done < <(brisvane_display_sockets $fresh)
        kill -TERM $fresh
        kill -CONT $fresh
      fi
      if [ -n "$late" ]; then
        while IFS= read -r entry; do sockets+=("$entry"); done < <(brisvane_display_sockets $late)
        kill -KILL $late
      fi
    } 2>/dev/null
    sleep 0.1
  done
}

# brisvane_display_sockets <pid>...: "pid inode path" lines for the display sockets
# (/tmp/.X11-unix/X<n>) that the given processes listen on (an Xvfb's), with the socket
# file's inode: another run's Xvfb that takes the display number later makes a new file.
brisvane_display_sockets() {
  [ $# -gt 0 ] || return 0
  local py=python3
  [ ! -x /usr/bin/python3 ] || py=/usr/bin/python3
  "$py" - "$@" <<'PY'
import os
import sys

paths = {}
try:
    with open("/proc/net/unix") as f:
        next(f)
        for line in f:
            fields = line.split()
            if len(fields) >= 8 and fields[7].startswith("/tmp/.X11-unix/X"):
                paths[fields[6]] = fields[7]
except OSError:
    pass
for pid in sys.argv[1:]:
    try:
        for fd in os.listdir("/proc/%s/fd" % pid):
            target = os.readlink("/proc/%s/fd/%s" % (pid, fd))
            if target.startswith("socket:[") and target[8:-1] in paths:
                path = paths[target[8:-1]]
                print(pid, os.stat(path).st_ino, path)
    except OSError:
        pass
PY
}

# brisvane_remove_display_files "pid inode path"...: an Xvfb ended as it was still starting (SIGTERM
# before it could act on it, or SIGKILL on a loaded machine) leaves its display's socket
# behind (with -displayfd it makes no lock file): each socket whose Xvfb is gone (or a zombie
# that this shell, busy cleaning up, has not reaped) is removed, unless the file is no longer
# the one it made (another run's Xvfb has taken the display since). An Xvfb that ended as it
# should has removed its socket itself.
brisvane_remove_display_files() {
  local entry pid inode path
  for entry in "$@"; do
    read -r pid inode path <<<"$entry"
    case "$(ps -o stat= -p "$pid" 2>/dev/null)" in
      # The same file, and nothing listens on it: another run's Xvfb that took the display
      # number since makes a new file, which the file system may give the old one's inode.
      "" | Z*) [ "$(stat -c %i "$path" 2>/dev/null)" != "$inode" ] ||
        awk -v path="$path" '$8 == path { found = 1 } END { exit !found }' /proc/net/unix ||
        rm -f "$path" ;;
    esac
  done
}

# brisvane_stoppable <command> [args...]: runs a long phase of the run (the tests, the
# program) so that Ctrl-C or SIGTERM end it at once. A shell acts on a signal only after
# its foreground command has ended: a SIGINT to the script alone waited for the whole
# phase, and CTest goes on with its next test after a Ctrl-C, after the screens were gone.
# So the phase runs in the background, in a session and process group of its own (out of
# the terminal's Ctrl-C, which reaches the script), and the script waits for it.
brisvane_stoppable() {
  setsid "$@" </dev/null &
  BRISVANE_PHASE=$!
  local rc=0
  wait "$BRISVANE_PHASE" || rc=$?
  BRISVANE_PHASE=
  return "$rc"
}

# brisvane_fg <command> [args...]: runs a command of the set-up so that a stop acts at once
# (wineboot alone takes 7 s or more): in the background, with the caller's standard input,
# waited for. Its exit code is the command's.
brisvane_fg() {
  "$@" <&0 &
  wait "$!"
}

# brisvane_stop <signal> <exit code>: sends SIGTERM to the running phase's process group
# (scripts/run_tests.sh then ends CTest with every test it runs), waits for its end (up to
# 20 s, then kills what is left) and exits, which cleans up as every exit does.
brisvane_stop() {
  trap '' INT TERM
  echo "Stopped by SIG$1: ending the run." >&2
  if [ -n "${BRISVANE_PHASE:-}" ]; then
    kill -TERM -- "-$BRISVANE_PHASE" 2>/dev/null || true
    for _ in $(seq 1 200); do
      kill -0 -- "-$BRISVANE_PHASE" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL -- "-$BRISVANE_PHASE" 2>/dev/null || true
  fi
  exit "$2"
}

# brisvane_hold <step>: with BRISVANE_SETUP_HOLD=<step>:<file>, the set-up holds at that step
# (tests/runner stops it there by a signal): it makes <file> once the step's programs have
# started, before it waits for them, and goes on only when the file is removed. The steps:
# xvfb (the run's own Xvfb starts), prefix (wineboot makes the prefix), registry (regedit
# imports the settings), screen-xvfb (a screen's Xvfb starts), copy (a screen's prefix is
# copied), warm (a prefix's persistent wineserver is up and Wine's services start),
# desktop-program (tests/screen_desktop is built), desktops (the kept-up desktops start),
# desktop-again (a desktop that did not come up starts again: BRISVANE_SETUP_HANG).
brisvane_hold() {
  local file
  case ${BRISVANE_SETUP_HOLD:-} in
    "$1":?*) file=${BRISVANE_SETUP_HOLD#*:} ;;
    *) return 0 ;;
  esac
  : >"$file"
  while [ -e "$file" ]; do
    sleep 0.1 &
    wait "$!"
  done
}

# brisvane_xvfb <step>: starts one more Xvfb screen; sets xvfb_display and xvfb_pid. <step>
# names it for brisvane_hold.
# Xvfb picks a free display number itself and reports it once it listens (-displayfd):
# two runs on one machine can never take the same display.
brisvane_xvfb() {
  local report n=""
  brisvane_run_folder || return 1
  report=$(mktemp "$BRISVANE_RUN/xvfb.XXXXXX")
  # The tests expect 1920x1080 (the overlay's placement); BRISVANE_XVFB_SCREEN=1920x1440x24
  # gives the login window room for scale 1.5 (650 x 820 becomes 975 x 1230) to look at.
  Xvfb -displayfd 3 -screen 0 "${BRISVANE_XVFB_SCREEN:-1920x1080x24}" -nolisten tcp \
    3>"$report" >/dev/null 2>&1 &
  xvfb_pid=$!
  brisvane_hold "$1"
  for _ in $(seq 1 400); do
    # The number is written with its line end when the server is ready.
    if [ "$(wc -l <"$report")" -ge 1 ]; then n=$(tr -dc 0-9 <"$report"); break; fi
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.05
  done
  rm -f "$report"
  if [ -z "$n" ]; then
    echo "wine-env: Xvfb did not start (no display number after 20 s)" >&2
    kill "$xvfb_pid" 2>/dev/null || true
    return 1
  fi
  xvfb_display=":$n"
}

brisvane_start_xvfb() {
  local xvfb_display xvfb_pid
  brisvane_xvfb xvfb
  export DISPLAY="$xvfb_display"
}

# brisvane_step <step> <what> <command...>: one step of the set-up (<step> names it for
# brisvane_hold; "-" for none). When the command fails, says which step failed and why (its
# exit code and the last lines it printed on standard error, as one line) and returns its
# code; what a step that succeeds printed on standard error is passed on.
brisvane_step() {
  local step=$1 what=$2 err rc=0 said
  shift 2
  err=$(mktemp "$BRISVANE_RUN/step.XXXXXX") ||
    { echo "wine-env: the set-up failed at $what: no file for its messages in $BRISVANE_RUN" >&2; return 1; }
  "$@" <&0 2>"$err" &
  brisvane_hold "$step"
  wait "$!" || rc=$?
  if [ "$rc" = 0 ]; then
    cat "$err" >&2
  else
    # A Windows program ends its lines with CR LF: no CR is left to split the line.
    said=$(tr -d '\r' <"$err" | grep -v '^[[:space:]]*$' | tail -n 6 | sed '$!s/$/;/' | tr '\n' ' ' | cut -c 1-800)
    echo "wine-env: the set-up failed at $what (exit code $rc): ${said:-it printed nothing}" | sed 's/ *$//' >&2
  fi
  rm -f "$err"
  return "$rc"
}

# brisvane_make_prefix: the run's Wine prefix (WINEPREFIX), made to render like Windows. It
# is left with no Wine process in it and its server ended, so that nothing writes in it:
# brisvane_start_screens copies it so and then warms it with the copies; a run without
# screens warms it itself (brisvane_warm_prefix "$WINEPREFIX").
# Wine's making of a prefix has hung now and then on a loaded machine (a test command's
# set-up never came to its next step): a try that has not ended within its bound is said on
# standard error with what ran in the prefix then, ended, and made again from nothing, once.
brisvane_make_prefix() {
  brisvane_run_folder || return 1
  export WINEPREFIX="$BRISVANE_RUN/wine"
  export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  export WINEARCH=win64
  local try rc
  for try in 1 2; do
    mkdir "$WINEPREFIX" ||
      { echo "wine-env: the set-up failed at making the Wine prefix: no folder $WINEPREFIX" >&2; return 1; }
    rc=0
    brisvane_make_prefix_once || rc=$?
    [ "$rc" = 124 ] || return "$rc"
    brisvane_end_prefix "$WINEPREFIX"
    rm -rf "$WINEPREFIX"
    [ "$try" = 1 ] || break
    echo "wine-env: making the Wine prefix again" >&2
  done
  echo "wine-env: the set-up failed at making the Wine prefix: Wine hung at it twice" >&2
  return 1
}

# brisvane_make_prefix_once: one try of brisvane_make_prefix, in the empty folder
# $WINEPREFIX: 0 when made, 124 when a step of Wine's did not end within its bound (said),
# 1 when it failed (said).
brisvane_make_prefix_once() {
  # wineboot's error about syswow64\rundll32.exe is harmless: the prefix is made when its
  # registry and system folder are there.
  local log="$WINEPREFIX/wineboot.log"
  /usr/lib/wine/wine64 wineboot -i >"$log" 2>&1 &
  local boot=$!
  brisvane_hold prefix
  brisvane_wait_bounded "$boot" 240 "wineboot -i" || { [ $? != 124 ] || return 124; }
  brisvane_wait_server 120 "after wineboot -i" || return 124
  if [ ! -s "$WINEPREFIX/system.reg" ] || [ ! -d "$WINEPREFIX/drive_c/windows/system32" ]; then
    echo "wine-env: the set-up failed at making the Wine prefix: wineboot -i left no registry or system folder in $WINEPREFIX (its last lines: $(tail -n 3 "$log" | tr -d '\r' | tr '\n' ' '))" >&2
    return 1
  fi
  rm -f "$log"
  mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
  cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
  local reg="$WINEPREFIX/brisvane.reg"
  # regedit wants UTF-16LE with a BOM and CRLF line ends.
  brisvane_step - "writing the registry settings" python3 - "$reg" <<'PY' || return 1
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

  /usr/lib/wine/wine64 regedit /S "$reg" >/dev/null 2>&1 &
  local regedit=$!
  brisvane_hold registry
  brisvane_wait_bounded "$regedit" 240 "regedit" || { [ $? != 124 ] || return 124; }
  brisvane_wait_server 120 "after regedit" || return 124
}

# brisvane_wait_bounded <pid> <seconds> <what>: waits for a process of the set-up that this
# shell started, for <seconds> at most (a stop acts meanwhile); its exit code, or 124 when it
# still runs then: says so on standard error, with what runs in the prefix (WINEPREFIX).
brisvane_wait_bounded() {
  local pid=$1 end=$((SECONDS + $2))
  while kill -0 "$pid" 2>/dev/null; do
    if [ "$SECONDS" -ge "$end" ]; then
      echo "wine-env: $3 had not ended within $2 s; in $WINEPREFIX ran then: $(brisvane_prefix_processes "$WINEPREFIX")" >&2
      return 124
    fi
    sleep 0.2 &
    wait "$!"
  done
  wait "$pid"
}

# brisvane_wait_server <seconds> <when>: waits for the end of the wineserver of WINEPREFIX (it
# ends a few seconds after its last process), for <seconds> at most; 124 when it still runs
# then (said, as above).
brisvane_wait_server() {
  /usr/lib/wine/wineserver64 -w </dev/null &
  brisvane_wait_bounded "$!" "$1" "the wineserver's end $2"
}

# brisvane_prefix_pids <prefix>: the Wine processes of the prefix (its programs and server),
# one pid a line. Every process the set-up starts once the run's prefix is made carries that
# prefix's name in WINEPREFIX too (a screen's Xvfb, a sleep of the set-up's): those are not
# Wine's, and ending them with that prefix took the screens' displays away.
brisvane_prefix_pids() {
  local env pid
  for env in $(grep -lsxzF "WINEPREFIX=$1" /proc/[0-9]*/environ); do
    pid=${env#/proc/}
    pid=${pid%/environ}
    case $(readlink "/proc/$pid/exe" 2>/dev/null) in
      */wine*) echo "$pid" ;;
    esac
  done
}

# brisvane_prefix_processes <prefix>: the processes of Wine in the prefix, with their states
# and what each waits in, on one line.
brisvane_prefix_processes() {
  local pids said
  pids=$(brisvane_prefix_pids "$1" | tr '\n' ',')
  said=$([ -z "$pids" ] || ps -o pid=,stat=,wchan:24=,etimes=,args= -p "${pids%,}" 2>/dev/null |
    sed 's/  */ /g' | cut -c 1-140 | tr '\n' ';')
  echo "${said:-nothing}"
}

# brisvane_end_prefix <prefix>: ends every Wine process of the prefix and its server.
brisvane_end_prefix() {
  local pid
  WINEPREFIX="$1" timeout 20 /usr/lib/wine/wineserver64 -k </dev/null >/dev/null 2>&1 || true
  for pid in $(brisvane_prefix_pids "$1"); do
    kill -KILL "$pid" 2>/dev/null || true
  done
  WINEPREFIX="$1" timeout 20 /usr/lib/wine/wineserver64 -w </dev/null >/dev/null 2>&1 || true
}

# brisvane_warm_prefix <prefix>: one persistent wineserver for the whole run, with
# detached standard streams, and one trivial process that starts Wine's session services.
# From then on they write in the prefix (the server saves the registry there every 30 s
# while it changes), until the run ends them.
# A start of the services that has not ended within its bound is said, ended with the server,
# and tried again, once (as in brisvane_make_prefix).
brisvane_warm_prefix() {
  local try rc
  for try in 1 2; do
    WINEPREFIX="$1" brisvane_fg /usr/lib/wine/wineserver64 -p </dev/null >/dev/null 2>&1 ||
      { echo "wine-env: the set-up failed at starting the wineserver of $1 (wineserver -p: exit code $?)" >&2; return 1; }
    WINEPREFIX="$1" /usr/lib/wine/wine64 cmd /c exit </dev/null >/dev/null 2>&1 &
    local services=$!
    brisvane_hold warm
    rc=0
    WINEPREFIX="$1" brisvane_wait_bounded "$services" 240 "the start of Wine's services" || rc=$?
    if [ "$rc" != 124 ]; then
      touch "$1/.brisvane-warm"
      return 0
    fi
    brisvane_end_prefix "$1"
    [ "$try" = 1 ] && echo "wine-env: starting Wine's services in $1 again" >&2
  done
  echo "wine-env: the set-up failed at starting Wine's services in $1: Wine hung at it twice" >&2
  return 1
}

# brisvane_copy_prefix <from> <to>: a copy of a prefix in which nothing runs (its server
# has ended, so nothing writes in it while it is read); the system DLLs (630 MB, never
# written) are hard links.
brisvane_copy_prefix() {
  local codes
  tar -C "$1" --exclude=./drive_c/windows/system32 -cf - . | tar -C "$2" -xf -
  codes="${PIPESTATUS[*]}"
  [ "$codes" = "0 0" ] || { echo "tar ended with codes $codes (reading, writing)" >&2; return 1; }
  cp -al "$1/drive_c/windows/system32" "$2/drive_c/windows/"
}

# brisvane_start_screens <count>: one Xvfb screen and one Wine prefix per parallel test job,
# offered to CTest as the resource "screen" with one slot each. Each prefix is a copy of the
# one brisvane_make_prefix made, taken before anything runs in it (copied while Wine's
# services wrote in it, a copy failed on a slow machine: "file changed as we read it"); then
# every prefix, the first one too, is warmed. A test that holds a screen (RESOURCE_GROUPS
# screen:1, given by brisvane_add_test) then has a display, a pointer, a foreground window
# and a wineserver (named mutexes, pipes, window titles) of its own while it runs;
# cmake/wine-exec.sh takes DISPLAY and WINEPREFIX from the slot CTest gives it. Tests
# without a screen run on the display and prefix made first. Exports BRISVANE_SCREENS
# (a folder with one <id>.env file per screen) and BRISVANE_RESOURCE_SPEC (CTest's
# --resource-spec-file: without it CTest ignores the tests' resource groups).
brisvane_start_screens() {
  local count=$1 i xvfb_display xvfb_pid prefix entries="" warming="" pid
  if [ -e "$WINEPREFIX/.brisvane-warm" ]; then
    echo "wine-env: the set-up failed at copying the Wine prefix: $WINEPREFIX was warmed before, and Wine's services write in it (brisvane_start_screens copies the prefix brisvane_make_prefix left)" >&2
    return 1
  fi
  # Nothing runs in it: a server still there (none is persistent yet) has its end waited for.
  brisvane_fg /usr/lib/wine/wineserver64 -w
  export BRISVANE_SCREENS="$BRISVANE_RUN/screens"
  mkdir "$BRISVANE_SCREENS" ||
    { echo "wine-env: the set-up failed at making the screens' folder $BRISVANE_SCREENS" >&2; return 1; }
  for i in $(seq 0 $((count - 1))); do
    brisvane_xvfb screen-xvfb || return 1
    prefix="$BRISVANE_RUN/wine-s$i"
    mkdir "$prefix" ||
      { echo "wine-env: the set-up failed at copying the Wine prefix for screen s$i: no folder $prefix" >&2; return 1; }
    brisvane_step copy "copying the Wine prefix for screen s$i" brisvane_copy_prefix "$WINEPREFIX" "$prefix" || return 1
    printf 'DISPLAY=%s\nWINEPREFIX=%s\n' "$xvfb_display" "$prefix" >"$BRISVANE_SCREENS/s$i.env"
    entries="$entries${entries:+,}{\"id\":\"s$i\",\"slots\":1}"
  done
  # Each warmed on its own display: Wine's session services stay on the display of the
  # prefix's first process. A warm that fails says why.
  brisvane_warm_prefix "$WINEPREFIX" &
  warming=$!
  for i in $(seq 0 $((count - 1))); do
    ( set -a; . "$BRISVANE_SCREENS/s$i.env"; brisvane_warm_prefix "$WINEPREFIX" ) &
    warming="$warming $!"
  done
  for pid in $warming; do wait "$pid" || return 1; done
  brisvane_hold_desktops
  BRISVANE_RESOURCE_SPEC="$BRISVANE_SCREENS/resources.json"
  printf '{"version":{"major":1,"minor":0},"local":[{"screen":[%s]}]}\n' "$entries" >"$BRISVANE_RESOURCE_SPEC"
  export BRISVANE_RESOURCE_SPEC
  echo "Test screens: $count (a display and a Wine prefix each)."
}

# brisvane_hold_desktops: starts the desktop of each screen's prefix, and of the prefix
# the tests without a screen share, and keeps it up until the run ends
# (tests/screen_desktop: the program stays until wineserver -k ends it). Wine starts a
# desktop for the first process that needs one and waits for it 10 s at most; on a loaded
# machine that start took longer now and then, and the desktop then took no window of
# any process for good (the program's first start ended with "login window not created:
# 1400"). Kept up, the desktop is started once, before any test, with a bound of its own,
# and no test meets one that starts or goes. Should one end all the same, the run says so
# on its output as it happens (brisvane_desktop_watch).
# A desktop's start has also hung on a loaded machine (the program said after its 180 s that
# the desktop did not come up), as Wine's other steps of the set-up did: a desktop that has not
# come up within its bound, or whose program ended without it, is said on standard error with
# what ran in its prefix then; everything in that prefix is ended (the hang may be in its
# server or services as well as in the program, and no test runs there yet), the prefix is
# warmed again as brisvane_start_screens warmed it (its files stay as they are) and the
# desktop started again, once; a second time fails the set-up. The desktops that came up stay
# up, each in a prefix of its own.
brisvane_hold_desktops() {
  local root exe i since desktop_pid desktop_bound name said
  local -a envs pids bounds hung=()
  root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  exe="$BRISVANE_SCREENS/screen-desktop.exe"
  brisvane_step desktop-program "building tests/screen_desktop" \
    x86_64-w64-mingw32-gcc-posix -O2 -Wall -o "$exe" "$root/tests/screen_desktop/screen_desktop.c" || return 1
  printf 'DISPLAY=%s\nWINEPREFIX=%s\n' "$DISPLAY" "$WINEPREFIX" >"$BRISVANE_SCREENS/shared.env"
  envs=("$BRISVANE_SCREENS"/*.env)
  for i in "${!envs[@]}"; do
    brisvane_start_desktop "$exe" "${envs[$i]}" 1
    pids[i]=$desktop_pid
    bounds[i]=$desktop_bound
  done
  brisvane_hold desktops
  since=$SECONDS
  for i in "${!envs[@]}"; do
    brisvane_wait_desktop "${pids[$i]}" "${envs[$i]}" "$since" "${bounds[$i]}" || hung+=("$i")
  done
  if [ "${#hung[@]}" -gt 0 ]; then
    for i in "${hung[@]}"; do
      name=$(basename "${envs[$i]%.env}")
      # In the background and waited for, as every step here, so that a stop acts at once.
      brisvane_fg brisvane_end_prefix "$(sed -n 's/^WINEPREFIX=//p' "${envs[$i]}")"
      wait "${pids[$i]}" 2>/dev/null || true
      echo "wine-env: starting the desktop of $name again, in its prefix warmed again" >&2
      ( set -a; . "${envs[$i]}"; set +a; brisvane_warm_prefix "$WINEPREFIX" ) &
      wait "$!" || return 1
      brisvane_start_desktop "$exe" "${envs[$i]}" 2
      pids[i]=$desktop_pid
      bounds[i]=$desktop_bound
    done
    brisvane_hold desktop-again
    since=$SECONDS
    for i in "${hung[@]}"; do
      name=$(basename "${envs[$i]%.env}")
      if ! brisvane_wait_desktop "${pids[$i]}" "${envs[$i]}" "$since" "${bounds[$i]}"; then
        said=$(tr -d '\r' 2>/dev/null <"${envs[$i]%.env}.desktop" | grep -v '^[[:space:]]*$' | head -n 1) || true
        echo "wine-env: the set-up failed at starting the desktop of $name: it did not come up twice (the second time: ${said:-no word from tests/screen_desktop})" >&2
        return 1
      fi
    done
  fi
  brisvane_desktop_watch &
  BRISVANE_DESKTOP_WATCH=$!
}

# brisvane_start_desktop <program> <screen's .env file> <try>: starts tests/screen_desktop in
# the prefix and on the display the file names, in the background, its output in the file's
# .desktop; sets desktop_pid, and desktop_bound: the seconds the set-up waits for its "ready"
# (the program's own bound of 180 s, and 20 s for Wine's start of it).
# For tests/runner, BRISVANE_SETUP_HANG=desktop:<name>:<count> makes the first <count> tries
# of the desktop of <name> (s0, shared, ...) hang as the set-up sees them: the program runs and
# its desktop comes up, but its word goes nowhere, and the set-up waits for it 20 s.
brisvane_start_desktop() {
  local out="${2%.env}.desktop" to hang=${BRISVANE_SETUP_HANG:-}
  : >"$out"
  to=$out
  desktop_bound=200
  case $hang in
    "desktop:$(basename "${2%.env}"):"*)
      if [ "$3" -le "${hang##*:}" ]; then
        to=/dev/null
        desktop_bound=20
      fi
      ;;
  esac
  ( set -a; . "$2"; exec /usr/lib/wine/wine64 "$1" 180 ) </dev/null >"$to" 2>&1 &
  desktop_pid=$!
}

# brisvane_wait_desktop <pid> <screen's .env file> <since> <bound>: waits for the "ready" of
# a desktop that brisvane_start_desktop started, until <bound> seconds after <since> (a stop
# acts meanwhile). 1 when it has not come up by then or its program ended without it: said on
# standard error, with what ran in its prefix then.
brisvane_wait_desktop() {
  local out="${2%.env}.desktop" said prefix
  until grep -q '^ready' "$out" 2>/dev/null; do
    if ! kill -0 "$1" 2>/dev/null || [ "$SECONDS" -ge $(($3 + $4)) ]; then
      # It may have said "ready" as it ended.
      ! grep -q '^ready' "$out" 2>/dev/null || return 0
      said=$(tr -d '\r' 2>/dev/null <"$out" | tr '\n' ' ' | sed 's/ *$//') || true
      prefix=$(sed -n 's/^WINEPREFIX=//p' "$2")
      echo "wine-env: the desktop of $(basename "${2%.env}") did not come up (${said:-no word from tests/screen_desktop after $((SECONDS - $3)) s}); in $prefix ran then: $(brisvane_prefix_processes "$prefix")" >&2
      return 1
    fi
    sleep 0.1 &
    wait "$!"
  done
}

# brisvane_desktop_news: says on standard error, once each, every kept-up desktop that ended
# after it came up (what tests/screen_desktop printed after "ready").
brisvane_desktop_news() {
  local out said where
  for out in "${BRISVANE_SCREENS:-/nonexistent}"/*.desktop; do
    [ -f "$out" ] && [ ! -e "$out.said" ] || continue
    # tests/screen_desktop's lines end with CR LF, as a Windows program's console output does.
    said=$(tr -d '\r' 2>/dev/null <"$out" | awk 'on && NF; /^ready/ {on = 1}' | tr '\n' ' ') || true
    [ -n "$said" ] || continue
    where=$(basename "${out%.desktop}")
    if [ "$where" = shared ]; then where="the prefix the tests without a screen share"; else where="screen $where"; fi
    echo "wine-env: the desktop of $where ended during the run, after it came up: the tests there from now on have none kept up (${said% })" >&2
    : >"$out.said"
  done
}

# brisvane_desktop_watch: brisvane_desktop_news every half second, in the background, from
# the moment every desktop is up until brisvane_env_cleanup ends it (and says what it had
# not said yet).
brisvane_desktop_watch() {
  local nap=
  trap 'kill "$nap" 2>/dev/null; exit 0' TERM
  while :; do
    brisvane_desktop_news
    sleep 0.5 &
    nap=$!
    wait "$nap" || true
  done
}

# brisvane_pointer_seed: the seed of the pointer's place before each test that holds a
# screen (cmake/wine-exec.sh); BRISVANE_POINTER_SEED=<seed> repeats a run's places.
brisvane_pointer_seed() {
  BRISVANE_POINTER_SEED="${BRISVANE_POINTER_SEED:-$(( (RANDOM << 15 | RANDOM) % 1000000 ))}"
  export BRISVANE_POINTER_SEED
  echo "Pointer seed: $BRISVANE_POINTER_SEED (BRISVANE_POINTER_SEED=$BRISVANE_POINTER_SEED puts the pointer of each test where this run put it)."
}
