/* Starts the desktop of a test screen's Wine prefix and keeps it up for the whole run.

   Wine starts a desktop (explorer.exe /desktop) for the first process that needs one
   and waits for it 10 s at most. On a loaded machine that start can take longer, and
   the desktop then takes no window of any process for good. This program starts the
   desktop itself, waits for it without that bound (until the desktop process has a
   window on this desktop, looked for every 10 ms without asking for the desktop window,
   which would start another one and wait for it), checks that it takes a window,
   says "ready" on stdout and then stays, so that the desktop stays too: every test on
   the screen starts on a desktop that is up. Should the desktop's process end during the
   run all the same, it says so on stdout, with the process's exit code, and ends (the run
   passes that line on: brisvane_desktop_news in scripts/wine-env.sh). Otherwise it ends
   when the run ends its prefix. */
#include <windows.h>
#include <stdio.h>

static int fail(const char *what, DWORD error)
{
  printf("screen-desktop: %s (error %lu)\n", what, (unsigned long)error);
  fflush(stdout);
  return 1;
}

struct Search {
  DWORD pid;
  BOOL found;
};

static BOOL CALLBACK OfDesktopProcess(HWND hwnd, LPARAM lParam)
{
  struct Search *search = (struct Search *)lParam;
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid == search->pid)
    search->found = TRUE;
  return !search->found;
}

int main(int argc, char **argv)
{
  DWORD bound = argc > 1 ? (DWORD)strtoul(argv[1], NULL, 10) * 1000u : 120000u;
  wchar_t cmd[] = L"C:\\windows\\system32\\explorer.exe /desktop";
  STARTUPINFOW si = { sizeof si };
  PROCESS_INFORMATION pi;
  struct Search search = { 0, FALSE };
  ULONGLONG end;
  HWND probe;
  DWORD code = 0;

  if (!CreateProcessW(NULL, cmd, NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi))
    return fail("could not start explorer.exe /desktop", GetLastError());
  search.pid = pi.dwProcessId;
  end = GetTickCount64() + bound;
  for (;;) {
    EnumDesktopWindows(GetThreadDesktop(GetCurrentThreadId()), OfDesktopProcess, (LPARAM)&search);
    if (search.found)
      break;
    if (WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0)
      return fail("explorer.exe /desktop ended before its desktop came up", 0);
    if (GetTickCount64() >= end)
      return fail("the desktop did not come up in time", WAIT_TIMEOUT);
    Sleep(10);
  }
  CloseHandle(pi.hThread);
  if (!GetDesktopWindow())
    return fail("the desktop has no window", GetLastError());
  probe = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, NULL, NULL, NULL, NULL);
  if (!probe)
    return fail("the desktop takes no window", GetLastError());
  DestroyWindow(probe);
  printf("ready\n");
  fflush(stdout);
  WaitForSingleObject(pi.hProcess, INFINITE);
  GetExitCodeProcess(pi.hProcess, &code);
  printf("screen-desktop: the desktop ended during the run (explorer.exe /desktop ended with code %lu)\n",
         (unsigned long)code);
  fflush(stdout);
  return 1;
}
