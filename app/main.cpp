// Process entry of Brisvane: the crash-dump filter, this run's log, the application
// object's start-up, message loop and shutdown, and the marks that tell the next run
// whether this one ended cleanly. Runs on the UI thread (the thread of WinMain).
#include <windows.h>

#include <cstdio>
#include <string>

#include "app/App.h"
#include "app/CrashDump.h"
#include "app/DelayLoad.h"
#include "sdk/MeetingApp.h"
#include "utils/Log.h"
#include "utils/Utility.h"

// Hybrid-graphics drivers read these and run the process on the discrete GPU.
extern "C" {
__declspec(dllexport) DWORD NvOptimusEnablement = 1;
__declspec(dllexport) DWORD AmdPowerXpressRequestHighPerformance = 1;
}

namespace {

// Process-wide owners with static lifetime, made before WinMain in this order and
// destroyed after it in reverse: the application object (with the kernel and the
// services) goes before the meeting wrapper. The support-probe lock
// (windows/SupportProbeLock.h) is constant-initialised and needs no owner.
struct MeetingAppOwner {
    ~MeetingAppOwner() { MeetingApp::ReleaseInstance(); }
} g_meetingAppOwner;

struct AppOwner {
    ~AppOwner() { App::release(); }
} g_appOwner;

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    EnsureDelayLoadedLibraries();  // a missing one ends the program here, as a missing import would
    InstallCrashDumpFilter();

    const std::string logPath = Utility::initLog();
    LOG_INFO(L"##START_APP##" << L"VERSION:" << Utility::kVersion);

    App* app = App::instance();
    if (!app->init(instance))
        return -1;
    // Recorded only now that this start goes on: before, it may have waited for a
    // closing instance, which empties "LogPath" as it ends, and a start that gives up
    // must leave the running instance's record alone.
    Utility::setValue<std::string>("LogPath", logPath);
    app->StartCleanAndCrashCheck();  // on a worker; the login window's first paint does not wait for it
    const bool ran = app->Run();
    app->Shutdown();

    // The crash-information file's absence at the next start means this run ended cleanly.
    const std::string crashInfo = Utility::getCrashInfoPath();
    if (std::remove(crashInfo.c_str()) != 0 && GetFileAttributesA(crashInfo.c_str()) != INVALID_FILE_ATTRIBUTES) {
        // Held by another program that does not let it be deleted: the log it names (this
        // run's, or a reported crash's when it could not be replaced either) needs no
        // report at the next start (App::CheckCrashLog).
        const std::string named = Utility::getCrash<std::string>("crashPath", "");
        LOG_ERROR(L"the crash store cannot be removed (held by another program?); its log is marked as needing no report");
        if (!named.empty())
            Utility::setValue<std::string>("SettledCrashPath", named);
    }
    Utility::setValue<std::string>("LogPath", "");
    LOG_INFO(L"##STOP_APP##");
    return ran ? 0 : -1;
}
