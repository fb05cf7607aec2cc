// Starting the countdown overlay and talking to it over its pipe.
#include "meeting/OverlayDriver.h"

#include <objbase.h>
#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "utils/CountdownPipe.h"
#include "utils/Log.h"

namespace {

constexpr wchar_t kOverlayClass[] = L"VelmoraCountdown";
constexpr wchar_t kOverlayProgram[] = L"Tallowick.exe";
// How long a missing pipe is looked for again (an instance being made anew).
constexpr ULONGLONG kMissingPipeRetryMs = 50;
// How long the launcher (on its own thread) waits for an earlier meeting's overlay to end.
constexpr DWORD kEarlierOverlayWaitMs = 5000;

struct HandleCloser {
    void operator()(HANDLE h) const
    {
        if (h && h != INVALID_HANDLE_VALUE)
            ::CloseHandle(h);
    }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

std::wstring ProcessImagePath(DWORD pid)
{
    UniqueHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    if (!process)
        return std::wstring();
    wchar_t path[MAX_PATH * 4] = {};
    DWORD size = static_cast<DWORD>(sizeof(path) / sizeof(path[0]));
    if (!::QueryFullProcessImageNameW(process.get(), 0, path, &size))
        return std::wstring();
    return std::wstring(path, size);
}

// Compares two paths as the file system would: case-insensitive, after resolving
// "." and ".." and either slash.
bool SamePath(const std::wstring& a, const std::wstring& b)
{
    wchar_t fullA[MAX_PATH * 4] = {}, fullB[MAX_PATH * 4] = {};
    const DWORD la = ::GetFullPathNameW(a.c_str(), MAX_PATH * 4, fullA, nullptr);
    const DWORD lb = ::GetFullPathNameW(b.c_str(), MAX_PATH * 4, fullB, nullptr);
    if (la == 0 || lb == 0 || la >= MAX_PATH * 4 || lb >= MAX_PATH * 4)
        return false;
    return ::CompareStringOrdinal(fullA, -1, fullB, -1, TRUE) == CSTR_EQUAL;
}

// One overlapped write, given up at `deadline`: true when all of it was written. A
// write the overlay does not take in time is cancelled. Its block stays allocated when
// even the cancel does not end it (the system may still write to it), which a buffer
// larger than any message makes a case that is never met.
bool WriteBefore(HANDLE pipe, const char* data, DWORD length, ULONGLONG deadline)
{
    struct PendingWrite {
        OVERLAPPED ov = {};
        UniqueHandle event;
    };
    std::unique_ptr<PendingWrite> write(new PendingWrite);
    write->event.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!write->event)
        return false;
    write->ov.hEvent = write->event.get();
    if (!::WriteFile(pipe, data, length, nullptr, &write->ov) && ::GetLastError() != ERROR_IO_PENDING)
        return false;
    const ULONGLONG now = ::GetTickCount64();
    const DWORD left = deadline > now ? static_cast<DWORD>(deadline - now) : 0;
    if (::WaitForSingleObject(write->event.get(), left) != WAIT_OBJECT_0) {
        ::CancelIoEx(pipe, &write->ov);
        if (::WaitForSingleObject(write->event.get(), 200) != WAIT_OBJECT_0) {
            write.release();  // see above
            return false;
        }
        LOG_INFO("countdown message not taken within the bound; write cancelled");
    }
    DWORD written = 0;
    return ::GetOverlappedResult(pipe, &write->ov, &written, FALSE) && written == length;
}

// Opens the pipe for writing, retrying while it is busy (another client has it) until
// `deadline`, and while it is missing for a moment only (the overlay keeps its one
// instance for its life: a pipe that stays missing is an overlay that does not listen,
// still starting or not there, and waiting for it would only hold the caller). Null on
// failure, which `failure` then names.
UniqueHandle ConnectBefore(const std::wstring& pipeName, ULONGLONG deadline, CountdownSendResult* failure)
{
    *failure = CountdownSendResult::NoPipe;
    const ULONGLONG missingUntil = ::GetTickCount64() + kMissingPipeRetryMs;
    for (;;) {
        // Identification level: the overlay may learn who writes, never act as us.
        // Overlapped, so that a write can be given up at the bound.
        HANDLE h = ::CreateFileW(pipeName.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT |
                                     SECURITY_IDENTIFICATION,
                                 nullptr);
        if (h != INVALID_HANDLE_VALUE)
            return UniqueHandle(h);
        const DWORD error = ::GetLastError();
        const ULONGLONG now = ::GetTickCount64();
        if (now >= deadline)
            return UniqueHandle();
        const DWORD left = static_cast<DWORD>(deadline - now);
        if (error == ERROR_PIPE_BUSY) {
            *failure = CountdownSendResult::Busy;
            ::WaitNamedPipeW(pipeName.c_str(), left);
        } else if (error == ERROR_FILE_NOT_FOUND && now < missingUntil) {
            *failure = CountdownSendResult::NoPipe;
            ::Sleep(10);
        } else {
            *failure = CountdownSendResult::NoPipe;
            return UniqueHandle();
        }
    }
}

// A pipe served by another program (another program's overlay holding the name): the
// share's start is tried again at every tick while the share lasts, and a line per try
// would fill the log. It is reported once per share: again only when a start follows the
// share's end ("close", or the meeting's "quit"), when a message got through meanwhile,
// or when another process serves the pipe.
class WrongServerReport {
public:
    // True when this serving process is to be reported now.
    bool Due(const std::string& message, DWORD serverPid)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_ended && message.compare(0, 6, "start:") == 0) {
            m_reported = false;
            m_ended = false;
        }
        const bool due = !m_reported || serverPid != m_serverPid;
        m_reported = true;
        m_serverPid = serverPid;
        return due;
    }
    // After every message that reached the pipe, whatever became of it.
    void Sent(const std::string& message, bool written)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (written)
            m_reported = false;
        if (message == "close" || message == "quit")
            m_ended = true;
    }

private:
    std::mutex m_mutex;
    bool m_reported = false;
    bool m_ended = false;
    DWORD m_serverPid = 0;
};

WrongServerReport& WrongServerReports()
{
    static WrongServerReport report;
    return report;
}

}  // namespace

OverlayLaunch OverlayLaunch::From(HWND meetingWindow, const RoomSettings& settings, double scale)
{
    OverlayLaunch launch;
    launch.meetingWindow = meetingWindow;
    launch.appWindow = meetingWindow;
    launch.scale = scale;
    launch.minus = settings.isOpenMinusCountdown;
    launch.remindMinutes = settings.remindTime;
    launch.programPath = OverlayProgramPath();
    return launch;
}

std::string OverlayCommandLine(const OverlayLaunch& launch)
{
    char text[256];
    std::snprintf(text, sizeof(text), "hwnd=%ld&apphwnd=%ld&scale=%f&minus=%d&remind=%d",
                  HandleToLong(launch.meetingWindow), HandleToLong(launch.appWindow), launch.scale,
                  launch.minus, launch.remindMinutes);
    return text;
}

std::wstring OverlayProgramPath()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
        if (n == 0)
            return kOverlayProgram;
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    const size_t slash = path.find_last_of(L"\\/");
    path.resize(slash == std::wstring::npos ? 0 : slash + 1);
    return path + kOverlayProgram;
}

bool IsOverlayVisible()
{
    HWND overlay = ::FindWindowExW(nullptr, nullptr, kOverlayClass, nullptr);
    return overlay && ::IsWindowVisible(overlay);
}

bool IsOverlayRunning()
{
    return ::FindWindowExW(nullptr, nullptr, kOverlayClass, nullptr) != nullptr;
}

bool IsOverlayListening(const std::wstring& pipeName)
{
    return ::WaitNamedPipeW(pipeName.empty() ? kCountdownPipeName : pipeName.c_str(), 1) != FALSE;
}

// An overlay of this program that is still there when a meeting starts its own is left
// from an earlier meeting (whose end told it to quit, in vain or not yet done): it
// would keep the pipe, and the earlier meeting's settings with it. It is asked to close
// and given a while to go; false when it is still there.
static bool RetireEarlierOverlay(const std::wstring& programPath)
{
    HWND earlier = ::FindWindowExW(nullptr, nullptr, kOverlayClass, nullptr);
    if (!earlier)
        return true;
    DWORD pid = 0;
    ::GetWindowThreadProcessId(earlier, &pid);
    const std::wstring image = ProcessImagePath(pid);
    if (image.empty() || !SamePath(image, programPath))
        return true;  // not this program's overlay: left alone
    UniqueHandle process(::OpenProcess(SYNCHRONIZE, FALSE, pid));
    LOG_INFO("an overlay of an earlier meeting is still there; it is closed first");
    ::PostMessageW(earlier, WM_CLOSE, 0, 0);
    if (process && ::WaitForSingleObject(process.get(), kEarlierOverlayWaitMs) == WAIT_OBJECT_0)
        return true;
    return !::IsWindow(earlier);
}

void OverlayLauncher(const OverlayLaunch& launch)
{
    if (IsOverlayVisible())
        return;
    if (!RetireEarlierOverlay(launch.programPath))
        LOG_ERROR("an overlay of an earlier meeting did not end; this meeting's overlay may not get the pipe");
    const std::string line = OverlayCommandLine(launch);
    const std::wstring parameters(line.begin(), line.end());  // digits, '.', '&', '=' and letters
    // The shell may hand the start to extensions that need COM on the calling thread;
    // this thread is the launcher's own, so it sets COM up itself.
    const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const HINSTANCE result = ::ShellExecuteW(nullptr, L"open", launch.programPath.c_str(), parameters.c_str(),
                                             nullptr, SW_SHOWNORMAL);
    const INT_PTR code = reinterpret_cast<INT_PTR>(result);
    const DWORD error = ::GetLastError();
    if (SUCCEEDED(com))
        ::CoUninitialize();
    // 32 or less is a failure (the shell's error code).
    if (code <= 32)
        LOG_ERROR("overlay not started: " << line.c_str() << " result " << code << " error " << error);
    else
        LOG_INFO("overlay start " << line.c_str() << " result " << code);
}

void StartOverlayLauncher(OverlayLaunch launch)
{
    std::thread([launch]() { OverlayLauncher(launch); }).detach();
}

CountdownSendResult SendCountdownMessage(const std::string& message, const CountdownPipeTarget& target)
{
    const std::wstring pipeName = target.pipeName.empty() ? std::wstring(kCountdownPipeName) : target.pipeName;
    // Known before connecting: the overlay gives a connection a short while only
    // (kPipeConnectionDeadlineMs) for the check and the write.
    const std::wstring expected = target.serverProgram.empty() ? OverlayProgramPath() : target.serverProgram;
    const ULONGLONG deadline = ::GetTickCount64() + target.boundMs;
    CountdownSendResult failure = CountdownSendResult::NoPipe;
    UniqueHandle pipe = ConnectBefore(pipeName, deadline, &failure);
    if (!pipe)
        return failure;
    ULONG serverPid = 0;
    if (!::GetNamedPipeServerProcessId(pipe.get(), &serverPid))
        return CountdownSendResult::WrongServer;
    const std::wstring server = ProcessImagePath(serverPid);
    if (server.empty() || !SamePath(server, expected)) {
        if (WrongServerReports().Due(message, serverPid))
            LOG_ERROR("countdown pipe served by another program (process " << serverPid << " " << server
                                                                           << "); no message reaches it");
        WrongServerReports().Sent(message, false);
        return CountdownSendResult::WrongServer;
    }
    const size_t length = std::strlen(message.c_str());  // up to the first zero byte
    const bool written = WriteBefore(pipe.get(), message.data(), static_cast<DWORD>(length), deadline);
    WrongServerReports().Sent(message, written);
    if (!written)
        return CountdownSendResult::WriteFailed;
    // The overlay takes the message once this end is closed.
    pipe.reset();
    if (target.awaitTaken) {
        // The overlay reads one client at a time and hands the message to its window
        // before it waits for the next one: a second connection (closed at once, with
        // nothing written) is accepted only after that.
        CountdownSendResult ignored = CountdownSendResult::NoPipe;
        if (!ConnectBefore(pipeName, deadline, &ignored))
            LOG_INFO("countdown message written; its take-up was not seen within the bound");
    }
    return CountdownSendResult::Written;
}

const char* CountdownSendResultName(CountdownSendResult result)
{
    switch (result) {
    case CountdownSendResult::Written: return "written";
    case CountdownSendResult::NoPipe: return "no pipe";
    case CountdownSendResult::Busy: return "busy";
    case CountdownSendResult::WrongServer: return "wrong server";
    case CountdownSendResult::WriteFailed: return "write failed";
    }
    return "?";
}
