/* Starts the desktop of a test screen's Wine prefix and keeps it up for the whole run.

   Wine starts a desktop (explorer.exe /desktop) for the first process that needs one
   and waits for it 10 s at most. On a loaded machine that start can take longer, and
   the desktop then takes no window of any process for good. This program starts the
   desktop itself, waits for it without that bound (until an explorer.exe process has a
   window on this desktop, looked for every 10 ms without asking for the desktop window,
   which would start another one and wait for it), checks that it takes a window,
   says "ready" on stdout and then stays, so that the desktop stays too: every test on
   the screen starts on a desktop that is up. Wine's session services, still starting in
   the prefix, may have asked for the desktop first: the explorer.exe started here then
   finds the desktop taken and ends, and the one Wine started holds it (it is waited for
   in the same way). Should the desktop's process end during the run all the same, it
   says so on stdout and ends (the run passes that line on: brisvane_desktop_news in
   scripts/wine-env.sh). A desktop does not end by itself while a program is on it, as this
   one is: something outside ended it. Killed (a Unix signal, wineserver -k) or ended by
   TerminateProcess(0), its process ends with code 0 under Wine (measured): that is said as
   an end from outside, not as a code; a crash ends it with its exception's code, said with
   it. Otherwise it ends when the run ends its prefix. */
#include <windows.h>
#include <tlhelp32.h>
#include <stdio.h>

static int fail(const char *what, DWORD error)
{
  printf("screen-desktop: %s (error %lu)\n", what, (unsigned long)error);
  fflush(stdout);
  return 1;
}

#define MAX_EXPLORERS 16

struct Search {
  DWORD pids[MAX_EXPLORERS];  /* the explorer.exe processes, this program's own first */
  int count;
  DWORD found;                /* the one that has a window on this desktop, or 0 */
};

/* The explorer.exe processes that run now, after `own` (0: none of its own any more). */
static void FindExplorers(struct Search *search, DWORD own)
{
  PROCESSENTRY32W entry = { sizeof entry };
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  BOOL more;

  search->count = 0;
  if (own)
    search->pids[search->count++] = own;
  if (snapshot == INVALID_HANDLE_VALUE)
    return;
  for (more = Process32FirstW(snapshot, &entry); more && search->count < MAX_EXPLORERS;
       more = Process32NextW(snapshot, &entry)) {
    if (entry.th32ProcessID != own && _wcsicmp(entry.szExeFile, L"explorer.exe") == 0)
      search->pids[search->count++] = entry.th32ProcessID;
  }
  CloseHandle(snapshot);
}

static BOOL CALLBACK OfAnExplorer(HWND hwnd, LPARAM lParam)
{
  struct Search *search = (struct Search *)lParam;
  DWORD pid = 0;
  int i;
  GetWindowThreadProcessId(hwnd, &pid);
  for (i = 0; i < search->count; ++i) {
    if (pid == search->pids[i]) {
      search->found = pid;
      return FALSE;
    }
  }
  return TRUE;
}

int main(int argc, char **argv)
{
  DWORD bound = argc > 1 ? (DWORD)strtoul(argv[1], NULL, 10) * 1000u : 120000u;
  wchar_t cmd[] = L"C:\\windows\\system32\\explorer.exe /desktop";
  STARTUPINFOW si = { sizeof si };
  PROCESS_INFORMATION pi;
  struct Search search = { { 0 }, 0, 0 };
  DWORD own;
  ULONGLONG end;
  HANDLE desktop;
  HWND probe;
  DWORD code = 0;

  if (!CreateProcessW(NULL, cmd, NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi))
    return fail("could not start explorer.exe /desktop", GetLastError());
  CloseHandle(pi.hThread);
  own = pi.dwProcessId;
  end = GetTickCount64() + bound;
  for (;;) {
    if (own && WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0) {
      GetExitCodeProcess(pi.hProcess, &code);
      printf("screen-desktop: explorer.exe /desktop ended with code %lu before its desktop came up: "
             "waiting for the one that holds the desktop\n", (unsigned long)code);
      fflush(stdout);
      own = 0;
    }
    FindExplorers(&search, own);
    search.found = 0;
    EnumDesktopWindows(GetThreadDesktop(GetCurrentThreadId()), OfAnExplorer, (LPARAM)&search);
    if (search.found)
      break;
    if (GetTickCount64() >= end)
      return fail(own ? "the desktop did not come up in time"
                      : "the desktop did not come up in time (no explorer.exe has a window on it)",
                  WAIT_TIMEOUT);
    Sleep(10);
  }
  if (search.found == pi.dwProcessId) {
    desktop = pi.hProcess;
  } else {
    CloseHandle(pi.hProcess);
    desktop = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, search.found);
    if (!desktop)
      return fail("the process that holds the desktop cannot be watched", GetLastError());
  }
  if (!GetDesktopWindow())
    return fail("the desktop has no window", GetLastError());
  probe = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, NULL, NULL, NULL, NULL);
  if (!probe)
    return fail("the desktop takes no window", GetLastError());
  DestroyWindow(probe);
  printf("ready\n");
  fflush(stdout);
  WaitForSingleObject(desktop, INFINITE);
  GetExitCodeProcess(desktop, &code);
  if (code >= 0x80000000u)
    printf("screen-desktop: the desktop ended during the run: explorer.exe /desktop ended with the "
           "exception code 0x%08lX (it crashed, or something outside ended it with that code)\n",
           (unsigned long)code);
  else
    printf("screen-desktop: the desktop was ended from outside during the run (killed, or ended by "
           "another process; explorer.exe /desktop ended with code %lu)\n", (unsigned long)code);
  fflush(stdout);
  return 1;
}
