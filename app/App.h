#pragma once
#include <windows.h>

#include <thread>
#include <string>
#include <utility>
#include <vector>

// The application object: start-up of the process's infrastructure (COM and OLE,
// window classes, web engine, language table, DPI awareness, single-instance guard,
// the service kernel), the start-up clean-ups, the crash-log hand-over, the login
// window with the UI thread's message loop, and the undoing of it all. One per
// process, used on the UI thread only, except the clean-ups and the crash-log check,
// which StartCleanAndCrashCheck runs on a thread of its own.
class App {
public:
    static App* instance();
    // Deletes the one App (its destructor shuts down and destroys the kernel with its
    // services). Called once at process exit by its process-wide owner.
    static void release();

    // False ends the process with -1: COM could not start, or the user cancelled the
    // single-instance box.
    bool init(HINSTANCE instance);
    void Clean();
    void CleanDump();
    void CleanZoomDump();
    void CleanVBImg();
    void CleanLog();
    void CheckCrashLog();
    // Runs Clean and then CheckCrashLog on a thread of their own, while the login window is
    // made (first logging whether the crash dump writer started); Run waits for them once
    // that window has painted itself.
    void StartCleanAndCrashCheck();
    // Creates the login window and runs the message loop until WM_QUIT. False when the
    // login window could not be created (the loop is not run then).
    bool Run();
    // Undoes init's COM/OLE start and releases the single-instance mutex; safe to call
    // again.
    void Shutdown();

    std::string GetLangDir() const { return m_langDir; }
    std::string GetExeDir() const { return m_exeDir; }
    void LoadMultiLanguage(int language);

    // The entries to delete so that the `keep` newest (by creation time) remain,
    // oldest first.
    using Listing = std::vector<std::pair<std::wstring, __int64>>;
    static Listing OldestBeyond(Listing entries, size_t keep);

    virtual ~App();

private:
    App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    bool TakeRunningMark();
    bool AskToReplaceRunningInstance();
    bool WaitForClosingInstance();
    void TakeClosingMark();
    void AwaitCleanAndCrashCheck();
    void ReportCrashDumpWriter();
    void FinishStartUp();

    HANDLE m_mutex = nullptr;
    HANDLE m_running = nullptr;  // owned from start-up; released by the process's end
    HANDLE m_closing = nullptr;  // owned from the accepted close; released by the process's end
    std::string m_langDir = "lang\\";
    std::string m_exeDir;
    std::thread m_cleanAndCrashCheck;  // joinable from StartCleanAndCrashCheck until awaited
    std::thread m_writerReport;  // logs the crash dump writer's start; joinable from FinishStartUp
    bool m_loginEnded = false;  // the login window's object has deleted itself
    // The instances this start ended at the user's word: their runs need no crash report.
    std::vector<unsigned long> m_endedInstances;
    bool m_comStarted = false;
    bool m_oleStarted = false;
};
