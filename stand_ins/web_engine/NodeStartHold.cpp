// The stand-in engine's start held by a test: the test names a pair of events in the
// program's environment and looks at the program while the thread that starts the engine
// waits here. Runs on that thread (the program's UI thread).
#include "stand_ins/web_engine/NodeStartHold.h"

#include <windows.h>

#include <string>

#include "stand_ins/web_engine/NodeTestControl.h"

namespace {

constexpr DWORD kHoldBoundMs = 120000;

}  // namespace

void HoldEngineStartForTest()
{
    wchar_t name[200] = {};
    const DWORD length = GetEnvironmentVariableW(NODE_START_HOLD_VARIABLE, name, 200);
    if (length == 0 || length >= 200)
        return;
    const std::wstring held = std::wstring(name) + NODE_START_HELD_SUFFIX;
    const std::wstring release = std::wstring(name) + NODE_START_RELEASE_SUFFIX;
    HANDLE heldEvent = OpenEventW(EVENT_MODIFY_STATE, FALSE, held.c_str());
    HANDLE releaseEvent = OpenEventW(SYNCHRONIZE, FALSE, release.c_str());
    // Both or nothing: a hold the test cannot see, or cannot end, holds nothing.
    if (heldEvent && releaseEvent) {
        SetEvent(heldEvent);
        WaitForSingleObject(releaseEvent, kHoldBoundMs);
    }
    if (heldEvent)
        CloseHandle(heldEvent);
    if (releaseEvent)
        CloseHandle(releaseEvent);
}
