// DisplayAdapters.exe: asks DXGI for the display adapters' descriptions and writes them
// to its standard output as a report in UTF-8 (system_info::writeAdapterReport).
// Brisvane starts it once per run to describe the machine, so that the graphics driver
// DXGI starts never runs in Brisvane's own process (Utility::queryAdaptersInBackground).
// No window, and no system box: a driver that faults in it ends it quietly, and Brisvane
// goes on without the answer.
#include <windows.h>

#include <string>

#include "utils/SystemInfo.h"
#include "utils/Utility.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    const std::string report = system_info::writeAdapterReport(Utility::describeAdaptersHere());
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (!out || out == INVALID_HANDLE_VALUE)
        return 1;
    size_t at = 0;
    while (at < report.size()) {
        DWORD written = 0;
        if (!WriteFile(out, report.data() + at, static_cast<DWORD>(report.size() - at), &written, nullptr) || !written)
            return 1;
        at += written;
    }
    return 0;
}
