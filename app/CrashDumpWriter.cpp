// CrashDumpWriter.exe: writes the crash dump of the Brisvane process that started it
// (RunCrashDumpWriter, app/CrashDump.cpp). Started by Brisvane at its start, it waits
// for the signal of a fault and ends with Brisvane. No window.
#include <windows.h>

#include "app/CrashDump.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    // A fault of its own (reading a process that is going away) shows no system box.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    return RunCrashDumpWriter(GetCommandLineW());
}
