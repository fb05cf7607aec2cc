/*
 * Starts Brisvane with a data folder chosen by the test, drives it through window messages or,
 * under Wine, through real X input, and judges how the run ended. A Program copies the test's
 * environment with APPDATA replaced; its destructor ends a process still running, watches the
 * overlay process out and then fails the test on what the SDK fault file holds. Waiting is polling
 * through WaitFor, and the long waits hold a TestStep, whose record a watchdog thread prints when
 * a test stalls. Windows of a run are looked up by its process id, so two runs side by side are
 * not mixed up. The X helpers run host commands through Wine's spawn function and read answers
 * back through a temporary file.
 */
#include "ProgramHarness.h"

#include <tlhelp32.h>

#include <algorithm>
#include <regex>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "tests/support/StartProcess.h"

// "/build/out/Brisvane.exe" becomes "Z:\build\out\Brisvane.exe"; a path that does not start with a
// slash keeps its start and has its slashes turned.
std::wstring WindowsPath(const char* buildPath)
{
    std::wstring path = Widen(buildPath);
    if (!path.empty() && path[0] == L'/')
        path = L"Z:" + path;  // a build path of the Linux host, seen through Wine's Z: drive
    std::replace(path.begin(), path.end(), L'/', L'\\');
    return path;
}

// The path is a macro, fixed when the tests are compiled. CopyProgram and ProgramTexts find
// sdk.dll and the lang folder relative to it.
std::wstring BrisvaneExe()
{
    return WindowsPath(BRISVANE_EXE);
}

// Returns the copy's full path, or an empty string at the first file that cannot be copied; what
// was copied until then stays in the folder and goes with it. In `helpers` the first of a pair is
// the file name to give in the folder, the second the full path to copy from.
std::wstring CopyProgram(const TempFolder& folder, const wchar_t* exe, bool withSdk,
                         const std::vector<std::pair<std::wstring, std::wstring>>& helpers)
{
    const std::wstring built = BrisvaneExe().substr(0, BrisvaneExe().find_last_of(L'\\'));
    const std::wstring path = folder.Path() + L"\\" + exe;
    if (!CopyFileW(BrisvaneExe().c_str(), path.c_str(), FALSE))
        return L"";
    // Without the SDK nothing is tried here, so the folder lacks sdk.dll and the copy cannot start
    // normally, which the delay-load test relies on.
    if (withSdk && !CopyFileW((built + L"\\sdk.dll").c_str(), (folder.Path() + L"\\sdk.dll").c_str(), FALSE))
        return L"";
    // The result is not looked at: if the folder cannot be made, the first copy into it fails and
    // gives the empty path.
    CreateDirectoryW((folder.Path() + L"\\lang").c_str(), nullptr);
    for (const std::wstring& name : ListNames(built + L"\\lang")) {
        if (!CopyFileW((built + L"\\lang\\" + name).c_str(), (folder.Path() + L"\\lang\\" + name).c_str(), FALSE))
            return L"";
    }
    for (const auto& helper : helpers) {
        if (!CopyFileW(helper.second.c_str(), (folder.Path() + L"\\" + helper.first).c_str(), FALSE))
            return L"";
    }
    return path;
}

namespace {

// The steps under way in this test program, and the watchdog that prints them.
struct StepRecord {
    // Tells two steps with the same text apart when one of them ends.
    unsigned long long id;
    std::string what;
    std::chrono::steady_clock::time_point since;
};

// Guards Steps(), LastFinished() and g_lastFinishedAt, which the test's threads and the watchdog's
// share. Built at first use, like the two lists below, so that it exists however early a step is
// made.
std::mutex& StepLock()
{
    static std::mutex lock;
    return lock;
}

// In order of their start, so back() is the innermost step.
std::vector<StepRecord>& Steps()
{
    static std::vector<StepRecord> steps;
    return steps;
}

// "done: <step> (N s ago)": what the test last finished, for a hang outside any step.
std::string& LastFinished()
{
    static std::string last;
    return last;
}
// Has a meaning only while LastFinished() is not empty: a new test clears the text and leaves this
// time as it was.
std::chrono::steady_clock::time_point g_lastFinishedAt;

// Whole seconds, cut off rather than rounded: 59.9 s gives 59.
long long SecondsSince(std::chrono::steady_clock::time_point at)
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - at).count();
}

// Started with each test and ended with it (a thread left running at the end of the
// test program fails it): every second it looks at the innermost step; one that has
// lasted another minute, or a test that has run three minutes, is printed to the
// error output at once (flushed: CTest's time-out kills the process with what is
// buffered).
class StepWatchdog : public testing::EmptyTestEventListener {
public:
    // The name and the start time must be set before the thread is made, because Watch reads them
    // without a lock.
    void OnTestStart(const testing::TestInfo& test) override
    {
        {
            // Records left by the test before would otherwise be reported as steps of this one.
            std::lock_guard<std::mutex> guard(StepLock());
            Steps().clear();
            LastFinished().clear();
        }
        m_name = std::string(test.test_suite_name()) + "." + test.name();
        m_start = std::chrono::steady_clock::now();
        // Manual reset and not yet set. If it cannot be made, the test simply runs without a
        // watchdog, and OnTestEnd finds null handles.
        m_stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        m_thread = m_stop ? CreateThread(nullptr, 0, &StepWatchdog::Watch, this, 0, nullptr) : nullptr;
    }
    // The thread is waited for before the event is closed, since the thread waits on that event,
    // and before the next OnTestStart writes the name and start time it reads.
    void OnTestEnd(const testing::TestInfo&) override
    {
        if (m_thread) {
            SetEvent(m_stop);
            WaitForSingleObject(m_thread, INFINITE);  // it only waits on the event and prints
            CloseHandle(m_thread);
            m_thread = nullptr;
        }
        if (m_stop) {
            CloseHandle(m_stop);
            m_stop = nullptr;
        }
    }

private:
    static constexpr long long kStepReport = 60;   // s in one step
    static constexpr long long kTestReport = 180;  // s of the whole test, under CTest's time-out

    // Reports a step once for each full minute it lasts, and the whole test once when it passes
    // kTestReport. A step of 130 s is thus printed at about 60 s and 120 s.
    static DWORD WINAPI Watch(void* self)
    {
        auto* watchdog = static_cast<StepWatchdog*>(self);
        // The innermost step's start (or the last step's end, between steps) that was
        // last reported, and how many minutes of it.
        std::chrono::steady_clock::time_point reportedSince;
        long long reportedMinutes = 0;
        bool testReported = false;
        // The time-out is the one-second tick; setting the event ends the loop at once rather than
        // at the next tick.
        while (WaitForSingleObject(watchdog->m_stop, 1000) == WAIT_TIMEOUT) {
            std::chrono::steady_clock::time_point since;
            {
                // The lock must be given back before CurrentSteps() is called below, which takes
                // it too: a thread cannot lock a std::mutex it already holds.
                std::lock_guard<std::mutex> guard(StepLock());
                // Three cases: inside a step, that step's start; between steps, the end of the
                // last one; before the first step has ended, the start of the test. Time spent
                // outside any step is so watched as well.
                since = Steps().empty() ? (LastFinished().empty() ? watchdog->m_start : g_lastFinishedAt)
                                        : Steps().back().since;
            }
            // Another start time means another step or gap, and its minutes count from zero. When
            // an inner step ends and the outer one, already five minutes old, is innermost again,
            // the outer one is reported at the next tick.
            if (since != reportedSince) {
                reportedSince = since;
                reportedMinutes = 0;
            }
            // Integer division: 59 s gives 0, 60 s gives 1 and 125 s gives 2, so a minute already
            // reported does not pass the test below again.
            const long long minutes = SecondsSince(since) / kStepReport;
            const long long testSeconds = SecondsSince(watchdog->m_start);
            const bool stepLong = minutes > reportedMinutes;
            const bool testLong = !testReported && testSeconds >= kTestReport;
            if (!stepLong && !testLong)
                continue;
            reportedMinutes = minutes;
            testReported = testReported || testLong;
            // stderr only: stdout's lock may be held by the thread that hangs.
            const std::string report = "[step watchdog] " + watchdog->m_name + " has run " +
                                       std::to_string(testSeconds) + " s; " + CurrentSteps() + "\n";
            fputs(report.c_str(), stderr);
            fflush(stderr);
        }
        return 0;
    }

    std::string m_name;
    std::chrono::steady_clock::time_point m_start;
    HANDLE m_stop = nullptr;
    HANDLE m_thread = nullptr;
};

// Runs during static initialization, before the tests start. GoogleTest's listener list takes
// ownership of the listener and deletes it.
const bool g_stepWatchdogInstalled = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new StepWatchdog);
    return true;
}();

}  // namespace

// The counter is raised under the lock, so steps begun on two threads at once get different ids.
TestStep::TestStep(std::string what)
{
    static unsigned long long next = 0;
    std::lock_guard<std::mutex> guard(StepLock());
    m_id = ++next;
    Steps().push_back({m_id, std::move(what), std::chrono::steady_clock::now()});
}

// Looks the record up by id instead of taking the last one, since steps of several threads can end
// in another order than they began. If a new test has cleared the list meanwhile, nothing is found
// and nothing is recorded as finished.
TestStep::~TestStep()
{
    std::lock_guard<std::mutex> guard(StepLock());
    std::vector<StepRecord>& steps = Steps();
    for (auto it = steps.begin(); it != steps.end(); ++it) {
        if (it->id == m_id) {
            LastFinished() = it->what;
            g_lastFinishedAt = std::chrono::steady_clock::now();
            steps.erase(it);
            break;
        }
    }
}

// Outermost step first, for example "in: the end of the run of pid 52 (11 s) > TerminateProcess
// pid 52 (10 s); last done: waiting for the end of pid 52 (11 s ago)". Takes StepLock, so the
// caller must not hold it.
std::string CurrentSteps()
{
    std::lock_guard<std::mutex> guard(StepLock());
    std::string text;
    for (const StepRecord& step : Steps())
        text += (text.empty() ? "in: " : " > ") + step.what + " (" + std::to_string(SecondsSince(step.since)) + " s)";
    if (text.empty())
        text = "no step";
    if (!LastFinished().empty())
        text += "; last done: " + LastFinished() + " (" + std::to_string(SecondsSince(g_lastFinishedAt)) + " s ago)";
    return text;
}

// Asks at least once, even with 0 ms. The limit is looked at between two asks and does not
// interrupt one, so a condition that itself blocks can make the wait longer than `ms`.
bool WaitFor(const std::function<bool()>& condition, int ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        if (condition())
            return true;
        // Looked at after the condition, so that one which came true during the last sleep still
        // counts.
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void RemoveTree(const std::wstring& folder)
{
    WIN32_FIND_DATAW fd;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &fd);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if (!wcscmp(fd.cFileName, L".") || !wcscmp(fd.cFileName, L".."))
                continue;
            const std::wstring path = folder + L"\\" + fd.cFileName;
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(path);
            } else {
                // DeleteFileW refuses a read-only file, so the attribute is cleared first.
                SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(path.c_str());
            }
        } while (FindNextFileW(find, &fd));
        FindClose(find);
    }
    RemoveDirectoryW(folder.c_str());
}

namespace {

// Compares without regard to case, as Windows does with variable names: the entry "Path=C:\x"
// matches the name "PATH". An entry without a "=" after its first character matches nothing.
bool NameIs(const std::wstring& entry, const std::wstring& name)
{
    const size_t eq = entry.find(L'=', 1);  // entries like "=C:=C:\x" start with "="
    return eq != std::wstring::npos && _wcsicmp(entry.substr(0, eq).c_str(), name.c_str()) == 0;
}

// What FindProc looks for and what it found. A null class or title matches any window; `found`
// stays null when nothing matched.
struct FindContext {
    DWORD pid;
    const wchar_t* className;
    const wchar_t* title;
    HWND found;
};

// Returning FALSE stops EnumWindows, so the first match in its order is the one kept.
BOOL CALLBACK FindProc(HWND hwnd, LPARAM lParam)
{
    auto* ctx = reinterpret_cast<FindContext*>(lParam);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid != ctx->pid)
        return TRUE;
    wchar_t cls[256] = {};
    GetClassNameW(hwnd, cls, 256);
    if (ctx->className && wcscmp(cls, ctx->className) != 0)
        return TRUE;
    if (ctx->title) {
        wchar_t text[256] = {};
        // For another process's window this reads the stored title and sends no message, so a
        // program that hangs does not block the search. A title is compared by its first 255
        // characters.
        GetWindowTextW(hwnd, text, 256);
        if (wcscmp(text, ctx->title) != 0)
            return TRUE;
    }
    ctx->found = hwnd;
    return FALSE;
}

}  // namespace

// The process id keeps test programs that run at the same time apart, and the counter keeps apart
// two folders made by one process within the same tick.
TempFolder::TempFolder(const std::wstring& tag)
{
    static int counter = 0;
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    m_path = std::wstring(temp) + L"brisvane_" + tag + L"_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
             std::to_wstring(GetTickCount64()) + L"_" + std::to_wstring(++counter);
    if (!m_path.empty() && m_path.back() == L'\\')
        m_path.pop_back();
    CreateDirectoryW(m_path.c_str(), nullptr);
}

// Date, `between`, time. The zero padding gives the parts a fixed width, so comparing two stamps
// as strings orders them by time; the crash test checks a dump's name that way.
std::string LocalStamp(const char* between)
{
    SYSTEMTIME t;
    GetLocalTime(&t);
    char stamp[40];
    snprintf(stamp, sizeof(stamp), "%04d%02d%02d%s%02d%02d%02d", t.wYear, t.wMonth, t.wDay, between, t.wHour,
             t.wMinute, t.wSecond);
    return stamp;
}

// The tests declare the folder before the Program that uses it, so the program is destroyed first
// and no longer holds files here.
TempFolder::~TempFolder()
{
    RemoveTree(m_path);
}

namespace {

// Names the variable that carries the path of the run's fault file, the file SdkFaults() reads.
const wchar_t kFaultFileVariable[] = L"BRISVANE_SDK_FAULT_FILE";

// A fresh file name for one run's SDK faults, in the temporary folder.
std::wstring NewFaultFile()
{
    static int counter = 0;
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring path = std::wstring(temp) + L"brisvane_sdk_faults_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
                        std::to_wstring(GetTickCount64()) + L"_" + std::to_wstring(++counter) + L".txt";
    // A file left under this name would count as faults of the new run.
    DeleteFileW(path.c_str());
    return path;
}

}  // namespace

// Builds the environment block and the command line, then starts the process. A start that fails
// is recorded as a test failure and leaves no process handle; Running(), WaitForExit() and the
// destructor cope with that, so the object can still be used and destroyed.
Program::Program(const std::wstring& appData, const std::vector<std::wstring>& givenEnvironment,
                 const std::wstring& exePath, const std::wstring& arguments)
{
    std::vector<std::wstring> extraEnvironment = givenEnvironment;
    for (const std::wstring& extra : extraEnvironment) {
        // Takes what follows the "=", searched from the second character as NameIs does. A file
        // named by the test is read at the end too, but not deleted.
        if (NameIs(extra, kFaultFileVariable))
            m_faultFile = extra.substr(extra.find(L'=', 1) + 1);
    }
    if (m_faultFile.empty()) {
        m_faultFile = NewFaultFile();
        m_ownFaultFile = true;
        extraEnvironment.push_back(std::wstring(kFaultFileVariable) + L"=" + m_faultFile);
    }

    std::vector<std::wstring> entries;
    if (wchar_t* block = GetEnvironmentStringsW()) {
        // The block is a row of null-terminated strings closed by an empty one, which ends the
        // loop.
        for (const wchar_t* p = block; *p; p += wcslen(p) + 1) {
            std::wstring entry = p;
            // Inherited entries that are set again below are left out: with a name twice in the
            // block, it would not be clear which value the program gets.
            bool replaced = NameIs(entry, L"APPDATA");
            for (const std::wstring& extra : extraEnvironment)
                replaced = replaced || NameIs(entry, extra.substr(0, extra.find(L'=')));
            if (!replaced)
                entries.push_back(entry);
        }
        FreeEnvironmentStringsW(block);
    }
    entries.push_back(L"APPDATA=" + appData);
    for (const std::wstring& extra : extraEnvironment)
        entries.push_back(extra);
    std::wstring environment;
    // The strings are stored one after the other with their nulls, and one more null after the
    // loop closes the block: "A=1\0B=2\0\0".
    for (const std::wstring& e : entries)
        environment += e + L'\0';
    environment += L'\0';

    const std::wstring exe = exePath.empty() ? BrisvaneExe() : exePath;
    // Quoted, so that a path with spaces stays one argument.
    std::wstring command = L"\"" + exe + L"\"";
    if (!arguments.empty())
        command += L" " + arguments;
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    TestStep step("CreateProcessW " + Narrow(exe.substr(exe.find_last_of(L"\\/") + 1)));
    // The flag is needed because the block is in wide characters; without it Windows takes the
    // block for ANSI text.
    if (!StartTestProcess(exe.c_str(), command, FALSE, CREATE_UNICODE_ENVIRONMENT, &environment[0], &si, &m_pi)) {
        ADD_FAILURE() << "cannot start " << Narrow(exe) << ": " << GetLastError();
        m_pi = {};
    }
}

namespace {

// An end by a fault (an exception's status code), not by the program's own choice.
bool FaultCode(DWORD code)
{
    // An access violation, 0xC0000005, is a fault, and the harness's own 99 is not. 0xFFFFFFFF
    // lies in the range as well but is the code with which the program ends itself when its
    // single-instance question is cancelled, so it is taken out.
    return code >= 0xC0000000u && code != static_cast<DWORD>(-1);
}

}  // namespace

// The order matters: the process ends first, then its exit code decides how the overlay must
// behave, and the SDK's faults are read last, when the program can add none.
Program::~Program()
{
    if (m_pi.hProcess) {
        TestStep step("the end of the run of pid " + std::to_string(m_pi.dwProcessId));
        bool ended = false;  // by the harness, after a wait that failed
        if (Running()) {
            TestStep terminate("TerminateProcess pid " + std::to_string(m_pi.dwProcessId));
            // 99 is below the fault codes, so a run ended here goes to the quiet branch, with a
            // message that names the harness as the cause.
            TerminateProcess(m_pi.hProcess, 99);
            // TerminateProcess returns before the process is gone; without the wait the exit code
            // read next could still be STILL_ACTIVE.
            WaitForSingleObject(m_pi.hProcess, 10000);
            ended = true;
        }
        DWORD code = STILL_ACTIVE;
        GetExitCodeProcess(m_pi.hProcess, &code);
        CloseHandle(m_pi.hProcess);
        CloseHandle(m_pi.hThread);
        // Only a fault of the program's own is what the overlay's warning is for. After an
        // end by the harness the warning is answered too, so that nothing is left waiting,
        // and fails the test like any other box a normal path does not show.
        if (FaultCode(code))
            AnswerOverlayWarnings(10000);
        else
            ExpectOverlayEndsQuietly(30000, ended ? "the harness ended the program (a wait failed), and the overlay "
                                                    "showed its warning box: "
                                                  : nullptr);
    }
    // The run is over: whatever the stand-in SDK recorded in it fails the test.
    const std::string faults = SdkFaults();
    if (!faults.empty())
        ADD_FAILURE() << "the stand-in meeting SDK recorded faults of Brisvane.exe (" << Narrow(m_faultFile)
                      << "):\n" << faults;
    // A file the test named itself is left for the test.
    if (m_ownFaultFile)
        DeleteFileW(m_faultFile.c_str());
}

// A file that was never written reads as an empty string, which means no faults.
std::string Program::SdkFaults() const
{
    return m_faultFile.empty() ? std::string() : ReadAll(m_faultFile);
}

// A wait of 0 ms just asks. A program that was not started counts as not running.
bool Program::Running() const
{
    return m_pi.hProcess && WaitForSingleObject(m_pi.hProcess, 0) == WAIT_TIMEOUT;
}

// Looks at top-level windows only; FindAnyWindowOf also looks inside them. Either argument may be
// null to match any.
HWND Program::FindWindowOf(const wchar_t* className, const wchar_t* title) const
{
    FindContext ctx = {m_pi.dwProcessId, className, title, nullptr};
    EnumWindows(&FindProc, reinterpret_cast<LPARAM>(&ctx));
    return ctx.found;
}

namespace {

struct TreeSearch {
    DWORD pid;
    const wchar_t* className;
    const wchar_t* title;
    HWND found;
};

// The class and title test of FindProc without its process check, which FindInTopLevel makes once
// for the whole tree.
bool Matches(HWND hwnd, const TreeSearch& search)
{
    wchar_t cls[256] = {};
    GetClassNameW(hwnd, cls, 256);
    if (search.className && wcscmp(cls, search.className) != 0)
        return false;
    if (search.title) {
        wchar_t text[256] = {};
        GetWindowTextW(hwnd, text, 256);
        if (wcscmp(text, search.title) != 0)
            return false;
    }
    return true;
}

BOOL CALLBACK FindInTree(HWND hwnd, LPARAM lParam)
{
    auto* search = reinterpret_cast<TreeSearch*>(lParam);
    if (Matches(hwnd, *search)) {
        search->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

// EnumChildWindows visits grandchildren too, so one call covers the tree. The window itself is
// tested before what is inside it, and a hit in either place ends the outer search.
BOOL CALLBACK FindInTopLevel(HWND hwnd, LPARAM lParam)
{
    auto* search = reinterpret_cast<TreeSearch*>(lParam);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid != search->pid)
        return TRUE;
    if (Matches(hwnd, *search)) {
        search->found = hwnd;
        return FALSE;
    }
    EnumChildWindows(hwnd, &FindInTree, lParam);
    return search->found ? FALSE : TRUE;
}

}  // namespace

HWND Program::FindAnyWindowOf(const wchar_t* className, const wchar_t* title) const
{
    TreeSearch search = {m_pi.dwProcessId, className, title, nullptr};
    EnumWindows(&FindInTopLevel, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// `client` is in the window's own client coordinates. The messages are posted straight to the
// window, so it need not be in front, and the call returns before the click is handled.
void ClickAt(HWND hwnd, POINT client)
{
    const LPARAM at = MAKELPARAM(client.x, client.y);
    PostMessageW(hwnd, WM_MOUSEMOVE, 0, at);
    PostMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(hwnd, WM_LBUTTONUP, 0, at);
}

// One WM_CHAR for each UTF-16 unit and no key messages, so code that handles WM_KEYDOWN does not
// see this text.
void TypeChars(HWND hwnd, const std::wstring& text)
{
    for (wchar_t c : text)
        PostMessageW(hwnd, WM_CHAR, c, 1);
}

// Returns the command's exit code, or -1 when it could not be run. `quiet` silences just the
// failure for a non-zero code; a missing Wine or DISPLAY fails the test either way. The strings
// are taken by value because argv needs writable characters. Pass at least two arguments unless
// quiet, since the failure message names the second.
int RunOnHost(std::vector<std::string> arguments, bool quiet)
{
    using Spawn = LONG(CDECL*)(char* const argv[], int wait);
    // Asked for at run time because Windows' own ntdll does not export it; a direct import would
    // keep the test program from starting there.
    static const auto spawn =
        reinterpret_cast<Spawn>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "__wine_unix_spawnvp"));
    if (!spawn) {
        ADD_FAILURE() << "input through the X server needs Wine (its __wine_unix_spawnvp)";
        return -1;
    }
    char display[256] = {};
    if (!GetEnvironmentVariableA("DISPLAY", display, sizeof(display))) {
        ADD_FAILURE() << "no DISPLAY for the X server";
        return -1;
    }
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(&argument[0]);
    argv.push_back(nullptr);
    // TRUE waits for the command's end, so the result is its exit code and what it did on the
    // screen has been sent by then.
    const LONG code = spawn(argv.data(), TRUE);
    if (code != 0 && !quiet)
        ADD_FAILURE() << arguments[0] << " " << arguments[1] << " on " << display << " failed: " << code;
    return static_cast<int>(code);
}

// Wine's X11 driver keeps the X window's id as a property of the top-level window. Without the
// property the result is 0, which the callers take as "no X window".
unsigned long long XWindowOf(HWND topLevel)
{
    return reinterpret_cast<ULONG_PTR>(GetPropA(topLevel, "__wine_x11_whole_window"));
}

namespace {

// xdotool's "mousemove --sync" waits until the pointer has left the place it was at; sent
// to the place where the pointer already is, it waits for a move that never comes and
// gives up only after about 16 s (measured on the test displays under Wine: a second press
// at the same point took 15.8-16.0 s, one elsewhere 0.1 s). So the pointer is moved (and
// the move waited for) only when it is elsewhere. Arguments of the host shell: $1 and $2
// the point on the screen, then xdotool's commands to run there.
const char kMoveThere[] =
    "x=$1; y=$2; shift 2; eval \"$(xdotool getmouselocation --shell)\"; "
    "if [ \"$X\" = \"$x\" ] && [ \"$Y\" = \"$y\" ]; then xdotool \"$@\"; "
    "else xdotool mousemove --sync \"$x\" \"$y\" \"$@\"; fi";

// xdotool's `commands` with the pointer at `screen` (kMoveThere); its exit code as RunOnHost gives it.
int XAt(POINT screen, std::vector<std::string> commands)
{
    // "xdotool-at" only fills the shell's $0, so that the coordinates arrive as $1 and $2; after
    // the script's "shift 2" the commands are what is left in "$@".
    std::vector<std::string> arguments = {"sh", "-c", kMoveThere, "xdotool-at", std::to_string(screen.x),
                                          std::to_string(screen.y)};
    arguments.insert(arguments.end(), commands.begin(), commands.end());
    return RunOnHost(arguments);
}

}  // namespace

// True says that xdotool sent the click, not that a window has handled it. XClickWindow first
// checks which window is there.
bool XClick(POINT screen)
{
    return XAt(screen, {"click", "1"}) == 0;
}

// Since RunOnHost gives back just an exit code, the script's output goes to a temporary file that
// is read afterwards. The file's path is passed as $1 and shifted away, so the script sees
// `arguments` from $1 on. A failure gives an empty string, the same as a script that printed
// nothing.
std::string HostOutput(const std::string& script, const std::vector<std::string>& arguments)
{
    using UnixName = char*(CDECL*)(const wchar_t*);
    static const auto unixName =
        reinterpret_cast<UnixName>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name"));
    wchar_t folder[MAX_PATH] = {}, file[MAX_PATH] = {};
    // GetTempFileNameW also creates the file, so from here on the way out must pass the
    // DeleteFileW below.
    if (!unixName || !GetTempPathW(MAX_PATH, folder) || !GetTempFileNameW(folder, L"xat", 0, file))
        return std::string();
    std::string output;
    if (char* path = unixName(file)) {
        std::vector<std::string> command = {"sh", "-c", "out=\"$1\"; shift; { " + script + "; } >\"$out\"", "sh",
                                            std::string(path)};
        // Wine allocates the name on the process heap and leaves freeing it to the caller; the
        // command already holds its own copy.
        HeapFree(GetProcessHeap(), 0, path);
        command.insert(command.end(), arguments.begin(), arguments.end());
        if (RunOnHost(command, true) == 0)
            output = ReadAll(file);
    }
    DeleteFileW(file);
    return output;
}

namespace {

// The top-level X window that the screen shows at `screen`, as the X server answers with
// the pointer put there; 0 when none could be read.
unsigned long long XWindowAt(POINT screen)
{
    // Moves the real pointer as a side effect and leaves it at `screen`.
    const std::string answer = HostOutput(kMoveThere, {std::to_string(screen.x), std::to_string(screen.y),
                                                       "getmouselocation", "--shell"});
    const size_t at = answer.find("WINDOW=");
    // The answer has lines such as "X=40" and "WINDOW=6291459"; 7 is the length of "WINDOW=", and
    // the id is decimal.
    return at == std::string::npos ? 0 : std::strtoull(answer.c_str() + at + 7, nullptr, 10);
}

}  // namespace

// The reverse of XWindowOf, by asking the top-level windows one by one. Pass an id other than 0: 0
// is what a window without an X window gives, so it would match the first of those.
HWND WindowOfX(unsigned long long xid)
{
    struct Search {
        unsigned long long xid;
        HWND found;
    } search = {xid, nullptr};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            if (XWindowOf(window) != s->xid)
                return TRUE;
            s->found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::string DescribeXWindow(unsigned long long xid)
{
    // Null for a window of another X client, such as the one HostXClient starts.
    const HWND window = WindowOfX(xid);
    char id[32] = {};
    snprintf(id, sizeof(id), "0x%llx", xid);
    return std::string("X window ") + id + ": " + (window ? DescribeWindow(window) : "no window of Wine's");
}

// Moves the real pointer over the window's top-level window and checks, before and after the last
// move, that the screen shows that window there. Fails the test and returns false if it is
// covered, gone or not answering.
bool XPassOver(HWND window)
{
    const HWND top = GetAncestor(window, GA_ROOT);
    RECT r = {};
    DWORD_PTR ignored = 0;
    if (!top || !GetWindowRect(top, &r)) {
        ADD_FAILURE() << "no window to pass the pointer over: " << window;
        return false;
    }
    // WM_NULL does nothing; its answer shows that the window's thread is handling messages again
    // before the pointer comes.
    if (!SendMessageTimeoutW(top, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 60000, &ignored)) {
        ADD_FAILURE() << DescribeWindow(top) << " took no message within a minute (error " << GetLastError() << ")";
        return false;
    }
    // Two places a pixel apart, so that the pointer moves on the window wherever it was.
    const POINT at = {(r.left + r.right) / 2, r.top + 20};
    // The two XWindowAt calls move the pointer, and their order makes the last move end at `at`.
    // For a window from x 100 to 500 with its top at 50, the pointer goes to (299, 70) and then to
    // (300, 70).
    const unsigned long long own = XWindowOf(top), before = XWindowAt({at.x - 1, at.y}), there = XWindowAt(at);
    if (own == 0 || there != own || before != own) {
        ADD_FAILURE() << "the pointer at (" << at.x << ", " << at.y << ") is not on " << DescribeWindow(top)
                      << ": there " << (there ? DescribeXWindow(there) : "nothing read");
        return false;
    }
    // The pointer's event is taken as the thread next looks at its queue.
    SendMessageTimeoutW(top, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 60000, &ignored);
    return true;
}

// Puts the pointer at `screen` to find out, like XWindowAt.
std::string DescribeXWindowAt(POINT screen)
{
    const unsigned long long there = XWindowAt(screen);
    return there ? DescribeXWindow(there) : "nothing read";
}

// Null both when no focus could be read and when the focus is on a window that is not Wine's;
// XFocus() tells the two apart.
HWND XFocusWindow()
{
    const std::string answer = HostOutput("xdotool getwindowfocus -f", {});
    const unsigned long long xid = std::strtoull(answer.c_str(), nullptr, 10);
    return xid ? WindowOfX(xid) : nullptr;
}

// Works for a control too: the click goes to the middle of `window`, while the check compares the
// X window of its top-level window, since a control has none of its own.
bool XClickWindow(HWND window)
{
    RECT r = {};
    if (!GetWindowRect(window, &r)) {
        ADD_FAILURE() << "no window to click: " << window;
        return false;
    }
    const POINT centre = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    // The click goes to the window the screen shows there (see the header): it waits
    // until the screen shows this one there, so that a click that answers proves the
    // window in front on the screen, and reaches no window that covered it a moment before.
    unsigned long long there = 0, own = 0;
    if (!WaitFor([&] {
            // Asked again at each turn, since the X window may not be there yet at the first one.
            own = XWindowOf(GetAncestor(window, GA_ROOT));
            there = XWindowAt(centre);
            // A window that has gone also ends the wait, and the IsWindow test after it turns that
            // into a failure instead of a click on whatever is there now.
            return !IsWindow(window) || (own != 0 && there == own);
        }, 60000) || !IsWindow(window)) {
        ADD_FAILURE() << "the screen never showed " << DescribeWindow(window) << " at (" << centre.x << ", "
                      << centre.y << ") to click it; there: " << (there ? DescribeXWindow(there) : "nothing read")
                      << "; its own: " << (own ? DescribeXWindow(own) : "no X window");
        return false;
    }
    return XClick(centre);
}

// Asks the X server whether the window is mapped, which can differ from what IsWindowVisible says
// on Wine's side. The exit code of grep is the answer, so the call is quiet: a non-zero code is a
// plain "no".
bool XViewable(HWND window)
{
    const unsigned long long xid = XWindowOf(window);
    if (!xid)
        return false;
    char id[32] = {};
    snprintf(id, sizeof(id), "0x%llx", xid);
    return RunOnHost({"sh", "-c", std::string("xwininfo -id ") + id + " | grep -q IsViewable"}, true) == 0;
}

// The key goes to the X window that has the focus, whoever owns it, so the test must have settled
// the focus first.
bool XKey(const char* keyName)
{
    return RunOnHost({"xdotool", "key", keyName}) == 0;
}

// The bare X id, so it also answers for windows that are not Wine's; 0 when nothing could be read.
unsigned long long XFocus()
{
    return std::strtoull(HostOutput("xdotool getwindowfocus -f", {}).c_str(), nullptr, 10);
}

unsigned long long XRoot()
{
    const std::string answer = HostOutput("xwininfo -root", {});
    const size_t at = answer.find("Window id: ");
    // This tool prints the id in hexadecimal, unlike xdotool: "Window id: 0x1e7" gives 487. 11 is
    // the length of the label.
    return at == std::string::npos ? 0 : std::strtoull(answer.c_str() + at + 11, nullptr, 16);
}

bool XGiveFocus(unsigned long long xid)
{
    return RunOnHost({"xdotool", "windowfocus", std::to_string(xid)}) == 0;
}

// Empty outside Wine or when Wine gives no name for the path.
std::string HostPath(const std::wstring& windowsPath)
{
    using UnixName = char*(CDECL*)(const wchar_t*);
    static const auto unixName =
        reinterpret_cast<UnixName>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name"));
    std::string path;
    if (char* name = unixName ? unixName(windowsPath.c_str()) : nullptr) {
        path = name;
        HeapFree(GetProcessHeap(), 0, name);
    }
    return path;
}

// Starts an X client that is not Wine's and logs the keys it gets to m_output. If a part fails,
// the test fails, and the empty fields tell the destructor what there is to clean up.
HostXClient::HostXClient()
{
    wchar_t folder[MAX_PATH] = {}, file[MAX_PATH] = {};
    if (!GetTempPathW(MAX_PATH, folder) || !GetTempFileNameW(folder, L"xev", 0, file)) {
        ADD_FAILURE() << "no file for the X client's output";
        return;
    }
    m_output = file;
    // The process id and tick count make the title unique, because WaitForWindow finds the window
    // by its title alone.
    m_title = "brisvane-x-client-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount64());
    // Started in the background by a shell that says its process id; bounded, should a
    // test end without ending it.
    m_pid = HostOutput("timeout 900 xev -event keyboard -geometry 200x200+10+10 -name \"$1\" >\"$2\" 2>&1 & echo $!",
                       {m_title, HostPath(m_output)});
    // echo ends its line with a newline, which must not be part of the id handed to kill.
    while (!m_pid.empty() && (m_pid.back() == '\n' || m_pid.back() == '\r'))
        m_pid.pop_back();
    if (m_pid.empty())
        ADD_FAILURE() << "the X client (xev) could not be started";
}

// The client is told to end before its output file is deleted. The closing "true" makes a client
// that has already ended no error.
HostXClient::~HostXClient()
{
    if (!m_pid.empty())
        RunOnHost({"sh", "-c", "kill \"$1\" 2>/dev/null; true", "sh", m_pid}, true);
    if (!m_output.empty())
        DeleteFileW(m_output.c_str());
}

// The title is matched from start to end, so a longer title that contains it is not taken. Returns
// 0 when the window did not appear in time, without failing the test.
unsigned long long HostXClient::WaitForWindow(int ms)
{
    WaitFor([&] {
        m_window = std::strtoull(HostOutput("xdotool search --name \"^$1$\" | head -n1", {m_title}).c_str(), nullptr, 10);
        return m_window != 0;
    }, ms);
    return m_window;
}

// The names of the released keys in the order they came, parted by spaces: two keys give "Return
// Escape". Releases are read rather than presses, so a key still held down is not in the list.
std::string HostXClient::KeysReleased() const
{
    // xev says "KeyRelease event, ..." and, two lines on, "... (keysym 0xff0d, Return), ...".
    const std::string output = ReadAll(m_output);
    std::string keys;
    for (size_t at = output.find("KeyRelease event"); at != std::string::npos;
         at = output.find("KeyRelease event", at + 1)) {
        const size_t keysym = output.find("(keysym ", at);
        const size_t comma = keysym == std::string::npos ? keysym : output.find(", ", keysym);
        const size_t end = comma == std::string::npos ? comma : output.find(')', comma);
        // The client may be in the middle of writing this event; it is left out now and is
        // complete at a later call.
        if (end == std::string::npos)
            break;
        // Skips the comma and the blank after the keysym's number and stops before the bracket:
        // "(keysym 0xff0d, Return)" gives "Return".
        keys += (keys.empty() ? "" : " ") + output.substr(comma + 2, end - comma - 2);
    }
    return keys;
}

// The button stays down after this, for the whole display, until XRelease() is called.
bool XPress(POINT screen)
{
    return XAt(screen, {"mousedown", "1"}) == 0;
}

// Lets the button go wherever the pointer is by then, so moving it between the two calls makes a
// drag.
bool XRelease()
{
    return RunOnHost({"xdotool", "mouseup", "1"}) == 0;
}

namespace {

enum class BoxKey { Press, Repeat, Release };

// Asks for the focus of the box's own thread, because GetFocus answers only for the calling
// thread. Falls back on the box when that thread has no focus window.
HWND BoxKeyboard(HWND box)
{
    GUITHREADINFO info = {};
    info.cbSize = sizeof(info);
    if (GetGUIThreadInfo(GetWindowThreadProcessId(box, nullptr), &info) && info.hwndFocus)
        return info.hwndFocus;
    return box;
}

void PostBoxKey(HWND to, WORD vk, BoxKey stroke)
{
    // As for a real key, the low word is the repeat count 1 and the scan code begins at bit 16.
    // Bit 30 says the key was already down, bit 31 that it goes up. For Return, scan code 0x1C, a
    // press is 0x001C0001, a repeat 0x401C0001 and a release 0xC01C0001.
    LPARAM lParam = (static_cast<LPARAM>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC)) << 16) | 1;
    if (stroke == BoxKey::Repeat)
        lParam |= 0x40000000;
    else if (stroke == BoxKey::Release)
        lParam |= static_cast<LPARAM>(0xC0000000u);
    PostMessageW(to, stroke == BoxKey::Release ? WM_KEYUP : WM_KEYDOWN, vk, lParam);
}

// A button that does not answer within 5 s counts as not pushed.
bool Pushed(HWND button)
{
    DWORD_PTR state = 0;
    SendMessageTimeoutW(button, BM_GETSTATE, 0, 0, SMTO_ABORTIFHUNG, 5000, &state);
    return (state & BST_PUSHED) != 0;
}

// The box holds the keyboard (it or a button of it): a key goes there now.
bool BoxHoldsKeyboard(HWND box)
{
    // A box that goes away ends the wait early, and the second IsWindow then makes the result
    // false.
    const bool holds = WaitFor([&] {
        const HWND focus = BoxKeyboard(box);
        return !IsWindow(box) || focus == box || IsChild(box, focus);
    }, 60000) && IsWindow(box);
    if (!holds)
        ADD_FAILURE() << "the box never took the keyboard";
    return holds;
}

}  // namespace

// Posts `repeats` repeats of the key and then its release, and checks that the box stays open
// throughout. To know that a key was handled, it posts a change of the pushed state to another
// button behind it: both are in the same thread's queue, so once the button has changed, the box's
// loop has passed the key.
bool HoldKeyOverBox(HWND box, WORD vk, int repeats)
{
    if (!BoxHoldsKeyboard(box))
        return false;
    const HWND keyboard = BoxKeyboard(box);
    // The marking button must not be the one with the keyboard, whose pushed state the held key
    // can change by itself.
    HWND mark = GetDlgItem(box, IDCANCEL);
    if (!mark || mark == keyboard)
        mark = GetDlgItem(box, IDOK);
    if (!mark || mark == keyboard) {
        ADD_FAILURE() << "the box has no second button to mark its loop's progress with";
        return false;
    }
    // Runs one turn more than `repeats`: with 2 repeats, turns 0 and 1 post repeats and turn 2 the
    // release.
    for (int i = 0; i <= repeats; ++i) {
        const bool release = i == repeats;
        // The opposite of the present state, so that the change can be seen at each turn.
        const bool pushed = !Pushed(mark);
        // The focus is asked for again at each turn, since the key before may have moved it.
        PostBoxKey(BoxKeyboard(box), vk, release ? BoxKey::Release : BoxKey::Repeat);
        PostMessageW(mark, BM_SETSTATE, pushed ? TRUE : FALSE, 0);
        WaitFor([&] { return !IsWindow(box) || !IsWindowVisible(box) || Pushed(mark) == pushed; }, 60000);
        // A box that closes here was answered by a key that was merely held or let go, which is
        // what the caller wants ruled out.
        if (!IsWindow(box) || !IsWindowVisible(box)) {
            ADD_FAILURE() << "the box went at " << (release ? "the release" : "repeat " + std::to_string(i + 1))
                          << " of the held key";
            return false;
        }
        if (Pushed(mark) != pushed) {
            ADD_FAILURE() << "the box's loop did not handle repeat " << (i + 1);
            return false;
        }
    }
    // The state flips once a turn, so after 2 repeats and the release a button that began unpushed
    // is left pushed and is put back.
    if (Pushed(mark))
        PostMessageW(mark, BM_SETSTATE, FALSE, 0);
    return true;
}

// Press and release go to the same window, chosen beforehand, because the press may close the box
// or move the focus. It does not wait for the box to close.
void PressKeyInBox(HWND box, WORD vk)
{
    if (!BoxHoldsKeyboard(box))
        return;
    const HWND to = BoxKeyboard(box);
    PostBoxKey(to, vk, BoxKey::Press);
    PostBoxKey(to, vk, BoxKey::Release);
}

// Ends early if the program ends. On a time-out it can return a window that exists but is still
// hidden, and null if none was found, so a caller that needs it on the screen checks for more than
// null.
HWND Program::WaitForLoginWindow(int ms)
{
    TestStep step("waiting for the login window of pid " + std::to_string(m_pi.dwProcessId));
    HWND hwnd = nullptr;
    // The window exists a moment before it is shown: wait until a person could see it.
    WaitFor([&] {
        hwnd = FindWindowOf(nullptr, L"翠岭星桥登录");
        return (hwnd && IsWindowVisible(hwnd)) || !Running();
    }, ms);
    // WaitForExit(0) does not wait here; it just reads the exit code for the message.
    if (!Running() && !(hwnd && IsWindowVisible(hwnd)))
        std::fprintf(stderr, "program harness: pid %lu ended with code 0x%lX before its login window showed\n",
                     static_cast<unsigned long>(m_pi.dwProcessId), static_cast<unsigned long>(WaitForExit(0)));
    return hwnd;
}

// Does not end the program. When the time runs out, or the program was not started, the result is
// STILL_ACTIVE, so a comparison with the expected code fails the test.
DWORD Program::WaitForExit(int ms)
{
    if (!m_pi.hProcess)
        return STILL_ACTIVE;
    TestStep step("waiting for the end of pid " + std::to_string(m_pi.dwProcessId));
    WaitForSingleObject(m_pi.hProcess, static_cast<DWORD>(ms));
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(m_pi.hProcess, &code);
    return code;
}

// Does not wait for the login window, so the test must have seen it first. Without one the test
// fails, but the end is still waited for.
DWORD Program::CloseAndWait()
{
    HWND hwnd = FindWindowOf(nullptr, L"翠岭星桥登录");
    EXPECT_NE(hwnd, nullptr) << "no login window to close";
    if (hwnd)
        PostMessageW(hwnd, WM_CLOSE, 0, 0);
    return WaitForExit();
}

// Waits for the login window itself, and returns once the message is posted, without waiting for
// the program's end.
bool Program::Close()
{
    const HWND hwnd = WaitForLoginWindow();
    return hwnd && PostMessageW(hwnd, WM_CLOSE, 0, 0);
}

// CrashNow() is for a test that has already waited for the state it wants to crash in.
bool Program::Crash(DWORD* threadId)
{
    return WaitForLoginWindow() && CrashNow(threadId);
}

// Starts a thread in the program at address 0x10, which lies in the low range that Windows keeps
// unmapped, so the thread ends in an access violation at its first instruction. True means the
// thread was started; the program's end is for WaitForExit() to see.
bool Program::CrashNow(DWORD* threadId)
{
    const auto nowhere = reinterpret_cast<LPTHREAD_START_ROUTINE>(static_cast<ULONG_PTR>(0x10));
    TestStep step("CreateRemoteThread into pid " + std::to_string(m_pi.dwProcessId) + " (a jump to nowhere)");
    HANDLE thread = CreateRemoteThread(m_pi.hProcess, nullptr, 0, nowhere, nullptr, 0, threadId);
    if (!thread)
        return false;
    // Closing the handle does not stop the thread.
    CloseHandle(thread);
    return true;
}

// The program must have exactly one dump writer before it faults, or the fault would test a
// start-up that was not finished. A missing writer is recorded as a failure, and the crash is made
// all the same.
bool CrashWithItsWriter(Program& program)
{
    EXPECT_TRUE(WaitFor([&] { return ChildProcesses(program.Pid(), L"CrashDumpWriter.exe").size() == 1; }, 60000))
        << "no dump writer runs";
    return program.CrashNow();
}

// Puts `code` into another process through a shared section: written through a view here, then
// mapped there readable and executable. Returns the address in that process, or null on failure. A
// view that was mapped stays there until the process ends or unmaps it.
void* MapCodeInto(HANDLE process, const void* code, size_t size)
{
    using MapViewOfSection = LONG(NTAPI*)(HANDLE, HANDLE, PVOID*, ULONG_PTR, SIZE_T, PLARGE_INTEGER, PSIZE_T, DWORD,
                                          ULONG, ULONG);
    const auto mapView = reinterpret_cast<MapViewOfSection>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtMapViewOfSection")));
    // The section's own protection has to allow both the writing view here and the executable view
    // there.
    HANDLE section = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_EXECUTE_READWRITE, 0,
                                        static_cast<DWORD>(size), nullptr);
    if (!mapView || !section)
        return nullptr;
    void* remote = nullptr;
    if (void* local = MapViewOfFile(section, FILE_MAP_WRITE, 0, 0, size)) {
        memcpy(local, code, size);
        UnmapViewOfFile(local);
        TestStep step("NtMapViewOfSection into pid " + std::to_string(GetProcessId(process)));
        // A size of 0 asks for the whole section; the call writes the real size back.
        SIZE_T viewSize = 0;
        const DWORD kViewUnmap = 2;  // not inherited by the process's children
        // The result is an NTSTATUS, in which a negative value is a failure.
        if (mapView(section, process, &remote, 0, 0, nullptr, &viewSize, kViewUnmap, 0, PAGE_EXECUTE_READ) < 0)
            remote = nullptr;
    }
    CloseHandle(section);  // the view keeps it
    return remote;
}

// Waits for the login window, then runs the mapped bytes on a new thread of the program. As with
// CrashNow(), true says only that the thread was started.
bool Program::OverflowStack(DWORD* threadId)
{
    if (!WaitForLoginWindow())
        return false;
    // "call self": each turn pushes a return address until the stack runs out.
    static const unsigned char kCallsItself[] = {0xE8, 0xFB, 0xFF, 0xFF, 0xFF};
    const std::string pid = std::to_string(m_pi.dwProcessId);
    void* code = MapCodeInto(m_pi.hProcess, kCallsItself, sizeof(kCallsItself));
    if (!code)
        return false;
    TestStep step("CreateRemoteThread into pid " + pid + " (a stack overflow)");
    // The flag makes the 64 KB the stack's reserved size rather than the part committed at the
    // start, so this thread runs out quickly and the program's other threads keep their stacks.
    HANDLE thread = CreateRemoteThread(m_pi.hProcess, nullptr, 64 * 1024, reinterpret_cast<LPTHREAD_START_ROUTINE>(code),
                                       nullptr, STACK_SIZE_PARAM_IS_A_RESERVATION, threadId);
    if (!thread)
        return false;
    CloseHandle(thread);
    return true;
}

// The list keeps the parent's id after the parent has ended, so a test can still ask for a
// program's children once the program is gone. An empty result can also mean that no snapshot
// could be taken.
std::vector<DWORD> ChildProcesses(DWORD parentPid, const wchar_t* exeName)
{
    std::vector<DWORD> children;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return children;
    PROCESSENTRY32W entry = {};
    // Process32FirstW fails unless the size is set beforehand.
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        if (_wcsicmp(entry.szExeFile, exeName) == 0 && entry.th32ParentProcessID == parentPid)
            children.push_back(entry.th32ProcessID);
    }
    CloseHandle(snapshot);
    return children;
}

// Text for failure messages. It copes with a window that has gone: the image is then "?" if its
// process is not found, and ", gone" is added.
std::string DescribeWindow(HWND window)
{
    if (!window)
        return "no window";
    char handle[32] = {};
    snprintf(handle, sizeof(handle), "%p", static_cast<void*>(window));
    wchar_t className[128] = {}, title[256] = {};
    GetClassNameW(window, className, 128);
    GetWindowTextW(window, title, 256);  // the stored title: answered without the window's process
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    std::wstring image = L"?";
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot != INVALID_HANDLE_VALUE) {
        PROCESSENTRY32W entry = {};
        entry.dwSize = sizeof(entry);
        for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
            if (entry.th32ProcessID == pid)
                image = entry.szExeFile;
        }
        CloseHandle(snapshot);
    }
    return std::string(handle) + " (class \"" + Narrow(className) + "\", title \"" + Narrow(title) + "\", pid " +
           std::to_string(pid) + " " + Narrow(image) + (IsWindow(window) ? "" : ", gone") + ")";
}

// Looks at the whole process list, whoever started the process, so another run's overlay counts
// too. A snapshot that fails reads as "not running".
bool ProcessRunning(const wchar_t* exeName)
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return false;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    bool found = false;
    for (BOOL more = Process32FirstW(snapshot, &entry); more && !found; more = Process32NextW(snapshot, &entry))
        found = _wcsicmp(entry.szExeFile, exeName) == 0;
    CloseHandle(snapshot);
    return found;
}

namespace {

const wchar_t kOverlayExe[] = L"Tallowick.exe";
const wchar_t kLoginTitle[] = L"翠岭星桥登录";  // the window the overlay watches

// The file name of a process's executable; empty when it cannot be asked.
std::wstring ExeNameOf(DWORD pid)
{
    // The limited right is enough to ask for the image's path, and is granted for more processes
    // than the full one.
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process)
        return std::wstring();
    wchar_t path[1024] = {};
    // In: the room in the buffer; out: the number of characters written, from which the string is
    // built.
    DWORD size = 1024;
    const BOOL ok = QueryFullProcessImageNameW(process, 0, path, &size);
    CloseHandle(process);
    if (!ok)
        return std::wstring();
    const std::wstring full(path, size);
    const size_t slash = full.find_last_of(L"\\/");
    return slash == std::wstring::npos ? full : full.substr(slash + 1);
}

BOOL CALLBACK FindOverlayBox(HWND hwnd, LPARAM lParam)
{
    wchar_t cls[32] = {};
    GetClassNameW(hwnd, cls, 32);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    // "#32770" is the class of the system's dialogs, message boxes among them. The executable's
    // name is asked last, because that opens the process.
    if (wcscmp(cls, L"#32770") == 0 && IsWindowVisible(hwnd) && _wcsicmp(ExeNameOf(pid).c_str(), kOverlayExe) == 0) {
        *reinterpret_cast<HWND*>(lParam) = hwnd;
        return FALSE;
    }
    return TRUE;
}

// The texts of a box: its title and its children's (the message).
std::string BoxTexts(HWND box)
{
    wchar_t text[256] = {};
    GetWindowTextW(box, text, 256);
    std::string all = "\"" + Narrow(text) + "\"";
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        GetWindowTextW(child, text, 256);
        if (text[0])
            all += " \"" + Narrow(text) + "\"";
    }
    return all;
}

}  // namespace

// Returns whichever message box the overlay shows, not just its warning; IsOverlayWarning() tells
// them apart. Null while the message is still empty, so a polling caller comes back for it.
HWND OverlayWarningBox()
{
    HWND found = nullptr;
    EnumWindows(&FindOverlayBox, reinterpret_cast<LPARAM>(&found));
    // The box exists a moment before its message.
    return found && !SystemBoxMessage(found).empty() ? found : nullptr;
}

// Title and message must match exactly. They say "Warning" and that the program ended unexpectedly
// and one should sign in again to share.
bool IsOverlayWarning(HWND box)
{
    return TextOf(box) == L"警告" && SystemBoxMessage(box) == L"程序因意外而结束，请重新登录共享！";
}

// Returns how many warnings were answered. Stops when the overlay has ended, or when a login
// window is open, since the overlay then stays for that one.
int AnswerOverlayWarnings(int ms)
{
    TestStep step("answering the overlay's warnings until it ends");
    int answered = 0;
    WaitFor([&] {
        if (HWND box = OverlayWarningBox()) {
            if (IsOverlayWarning(box)) {
                PostMessageW(box, WM_COMMAND, IDOK, 0);
                ++answered;
            } else {
                // Not the warning: closed unanswered, and the test fails by its texts.
                ADD_FAILURE() << "a box of the overlay the test did not expect: " << BoxTexts(box);
                PostMessageW(box, WM_CLOSE, 0, 0);
            }
            // Waits for this box to go, so that the next turn does not answer and count it a
            // second time.
            WaitFor([&] { return !IsWindow(box) || !IsWindowVisible(box); }, 5000);
        }
        return !ProcessRunning(kOverlayExe) || FindWindowW(nullptr, kLoginTitle) != nullptr;
    }, ms);
    return answered;
}

// A box is dismissed as well as noted down: left open, it would keep the overlay waiting and hide
// the real failure behind a time-out. `boxMeans` replaces the start of the failure text, and null
// takes the usual one.
void ExpectOverlayEndsQuietly(int ms, const char* boxMeans)
{
    TestStep step("waiting for the overlay's end");
    std::string shown;
    const bool ended = WaitFor([&] {
        if (HWND box = OverlayWarningBox()) {
            shown += BoxTexts(box) + " ";
            PostMessageW(box, WM_COMMAND, IDOK, 0);
            WaitFor([&] { return !IsWindow(box) || !IsWindowVisible(box); }, 5000);
        }
        // A login window of another run keeps the overlay.
        return !ProcessRunning(kOverlayExe) || FindWindowW(nullptr, kLoginTitle) != nullptr;
    }, ms);
    EXPECT_TRUE(shown.empty()) << (boxMeans ? boxMeans
                                            : "the overlay took the program's normal end for a crash and showed its box: ")
                               << shown;
    EXPECT_TRUE(ended) << "the overlay outlived the program by more than " << ms << " ms";
}

// Turns off Wine's crash dialog, which would otherwise keep a faulted program waiting for an
// answer. Call it before the program faults. The value is written to the user's registry and stays
// there, so calling it again changes nothing.
void QuietCrashes()
{
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    // Wine's ntdll exports this name and Windows' own does not, so on Windows the registry is left
    // alone.
    if (!ntdll || !GetProcAddress(ntdll, "wine_get_version"))
        return;
    HKEY key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Wine\\WineDbg", 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                        nullptr) == ERROR_SUCCESS) {
        DWORD zero = 0;
        RegSetValueExW(key, L"ShowCrashDialog", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&zero), sizeof(zero));
        RegCloseKey(key);
    }
}

// True for folders as well as files.
bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Makes two spellings of one path comparable: "C:/Data/Log.TXT" gives "c:\data\log.txt". The cast
// matters because tolower is undefined for the negative values a char of UTF-8 text can have.
std::string NormalPath(std::string path)
{
    for (char& c : path)
        c = c == '/' ? '\\' : static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return path;
}

// A file that cannot be opened gives an empty string, as an empty file does; where the difference
// matters, ask Exists().
std::string ReadAll(const std::wstring& path)
{
    // Shared: the program may still have the file open (its log, its stores).
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return std::string();
    std::string bytes;
    char buffer[65536];
    DWORD n = 0;
    while (ReadFile(h, buffer, sizeof(buffer), &n, nullptr) && n > 0)
        bytes.append(buffer, n);
    CloseHandle(h);
    return bytes;
}

// Replaces the file. It is opened without sharing, so this fails while the program has it open. A
// write that fails after the opening leaves the old contents gone, so check the result.
bool WriteAll(const std::wstring& path, const std::string& bytes)
{
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const BOOL ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(h);
    return ok && written == bytes.size();
}

// Names without their folder, of files and subfolders alike. They are sorted, so that results do
// not depend on the file system's order. A missing folder gives an empty list, just as an empty
// one does.
std::vector<std::wstring> ListNames(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW fd;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &fd);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do {
        if (wcscmp(fd.cFileName, L".") && wcscmp(fd.cFileName, L".."))
            names.push_back(fd.cFileName);
    } while (FindNextFileW(find, &fd));
    FindClose(find);
    std::sort(names.begin(), names.end());
    return names;
}

void SetAge(const std::wstring& path, int daysAgo)
{
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    ULARGE_INTEGER t;
    t.LowPart = ft.dwLowDateTime;
    t.HighPart = ft.dwHighDateTime;
    // File times count in units of 100 ns, 10,000,000 to the second, so one day takes off
    // 864,000,000,000.
    t.QuadPart -= static_cast<ULONGLONG>(daysAgo) * 24 * 3600 * 10000000ULL;
    ft.dwLowDateTime = t.LowPart;
    ft.dwHighDateTime = t.HighPart;
    // The backup flag is what lets CreateFileW open a folder, so the age of folders can be set
    // too.
    HANDLE h = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << Narrow(path);
    // Sets the times of creation and last write; null leaves the time of last access as it is.
    EXPECT_TRUE(SetFileTime(h, &ft, nullptr, &ft));
    CloseHandle(h);
}

std::string Narrow(const std::wstring& text)
{
    // The conversion treats a length of 0 as an error, so empty text is answered here.
    if (text.empty())
        return std::string();
    // The first call only measures, the second fills. Because the length is given, no terminating
    // null is counted or written.
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], n, nullptr, nullptr);
    return out;
}

// The reverse of Narrow; the bytes are taken as UTF-8.
std::wstring Widen(const std::string& text)
{
    if (text.empty())
        return std::wstring();
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(n, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], n);
    return out;
}

std::wstring DataDir(const TempFolder& appData)
{
    return appData.Path() + L"\\Velmora";
}

// This run's log file: the one dated folder below log/ and the one log file in it.
std::wstring FindLogFile(const TempFolder& appData)
{
    const std::wstring logDir = DataDir(appData) + L"\\log";
    std::wstring found;
    for (const std::wstring& folder : ListNames(logDir)) {
        // Other entries of the log folder, such as CrashInfo.json, are passed over.
        if (!std::regex_match(Narrow(folder), std::regex("\\d{8}")))
            continue;
        for (const std::wstring& file : ListNames(logDir + L"\\" + folder)) {
            const std::string name = Narrow(file);
            std::smatch m;
            // The date in the file's name must be that of its folder. If several files match, the
            // last in name order wins, and without one the result is empty.
            if (std::regex_match(name, m, std::regex("velmora_info_(\\d{8})\\d{6}\\.log")) && Widen(m[1]) == folder)
                found = logDir + L"\\" + folder + L"\\" + file;
        }
    }
    return found;
}

// Sends WM_GETTEXT because GetWindowTextW does not fetch the text of a control in another process.
// The result is empty when the window does not answer within 5 s, so an empty text can mean "ask
// again".
std::wstring TextOf(HWND hwnd)
{
    wchar_t text[512] = {};
    SendMessageTimeoutW(hwnd, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000, nullptr);
    return text;
}

// The same text in the languages the program comes with, since a test does not know which one the
// program shows. Fails the test when no table has the key.
std::vector<std::wstring> ProgramTexts(const std::string& key)
{
    std::vector<std::wstring> texts;
    const std::wstring exe = BrisvaneExe();
    const std::wstring folder = exe.substr(0, exe.find_last_of(L"\\/") + 1) + L"lang\\";
    for (const wchar_t* file : {L"english.json", L"simple_chinese.json"}) {
        // Parses without exceptions: a missing or broken file gives a discarded value, which is
        // not an object and is skipped.
        const nlohmann::json table = nlohmann::json::parse(ReadAll(folder + file), nullptr, false);
        if (table.is_object() && table.contains(key) && table[key].is_string())
            texts.push_back(Widen(table[key].get<std::string>()));
    }
    EXPECT_FALSE(texts.empty()) << "no text \"" << key << "\" in " << Narrow(folder);
    return texts;
}

// Returns a visible box owned by the login window whose text is one of `texts`. Another text ends
// the wait and fails the test at once, instead of after the full time. On a time-out, or if the
// program ends, the result is null with no failure of its own, so the caller must check it.
HWND WaitForLoginBox(const Program& program, const std::vector<std::wstring>& texts, int ms)
{
    TestStep step("waiting for a box of the login window of pid " + std::to_string(program.Pid()));
    HWND box = nullptr;
    std::wstring unexpected;
    WaitFor([&] {
        const HWND login = program.FindWindowOf(nullptr, kLoginTitle);
        for (HWND w = FindWindowExW(nullptr, nullptr, L"Velmora", nullptr); w && login && !box;
             w = FindWindowExW(nullptr, w, L"Velmora", nullptr)) {
            // Other windows have this class too; a box of this run is known by its owner, the
            // login window found by process id.
            if (GetWindow(w, GW_OWNER) != login || !IsWindowVisible(w))
                continue;
            // An empty text is neither a match nor unexpected: the box may not have answered yet
            // and is read again at the next turn.
            const std::wstring text = TextOf(w);
            if (std::find(texts.begin(), texts.end(), text) != texts.end())
                box = w;
            else if (!text.empty())
                unexpected = text;
        }
        return box != nullptr || !unexpected.empty() || !program.Running();
    }, ms);
    if (!box && !unexpected.empty())
        ADD_FAILURE() << "a box the test did not expect: " << Narrow(unexpected);
    return box;
}

// A message box's icon is a Static control as well, but one without text, so the text is what
// picks out the message.
HWND SystemBoxMessageControl(HWND box)
{
    HWND found = nullptr;
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t cls[64] = {};
        GetClassNameW(child, cls, 64);
        if (_wcsicmp(cls, L"Static") == 0 && !TextOf(child).empty())
            found = child;
    }
    return found;
}

// Empty while the box has no message yet or does not answer, which the polling callers take as
// "not ready".
std::wstring SystemBoxMessage(HWND box)
{
    const HWND message = SystemBoxMessageControl(box);
    return message ? TextOf(message) : std::wstring();
}

// Null when no question came, which the caller must check. A box with another message fails the
// test here.
HWND WaitForSingleInstanceQuestion(const Program& program, int ms)
{
    TestStep step("waiting for the single-instance question of pid " + std::to_string(program.Pid()));
    HWND box = nullptr;
    std::wstring message;
    // Shown with its buttons and its message (its text is read from the other process,
    // which a busy machine may not answer at the first ask).
    WaitFor([&] {
        box = program.FindWindowOf(L"#32770");
        // Until the box is complete, only the program's end stops the wait.
        if (!box || !IsWindowVisible(box) || !GetDlgItem(box, IDCANCEL))
            return !program.Running();
        message = SystemBoxMessage(box);
        return !message.empty();
    }, ms);
    // The wait also ends on a time-out or with the program, so the box is looked at once more
    // before its message is judged.
    if (!box || !IsWindowVisible(box) || !GetDlgItem(box, IDCANCEL))
        return nullptr;
    const std::vector<std::wstring> questions = ProgramTexts("process already exists, is resetup");
    if (std::find(questions.begin(), questions.end(), message) == questions.end()) {
        ADD_FAILURE() << "a box the test did not expect: " << Narrow(message);
        return nullptr;
    }
    return box;
}
