// The main program's side of the overlay: the launcher's command line and program
// path, and the pipe client with its checks (who serves the pipe, how long it waits),
// against the real Tallowick.exe and against a squatting server of this process.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "CountdownFixture.h"
#include "countdown_overlay/CountdownCommandLine.h"
#include "meeting/OverlayDriver.h"
#include "tests/program/ThreadStop.h"
#include "tests/ui_harness/TempFolder.h"

using namespace UiTest;

namespace {

const wchar_t kLoginTitle[] = L"翠岭星桥登录";
const wchar_t kBarTitle[] = L"会议控制栏";

CountdownPipeTarget RealOverlay()
{
    CountdownPipeTarget target;
    target.serverProgram = WindowsPath(TALLOWICK_EXE);
    return target;
}

std::wstring ImageOfWindow(HWND hwnd)
{
    DWORD pid = 0;
    ::GetWindowThreadProcessId(hwnd, &pid);
    HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process)
        return std::wstring();
    wchar_t path[1024] = {};
    DWORD size = 1024;
    const BOOL ok = ::QueryFullProcessImageNameW(process, 0, path, &size);
    ::CloseHandle(process);
    return ok ? std::wstring(path, size) : std::wstring();
}

// Every processor kept busy by this process while it lives, at the priority of the
// overlay and of the test's own threads.
class BusyMachine {
public:
    BusyMachine()
    {
        const unsigned count = 2 * (std::thread::hardware_concurrency() ? std::thread::hardware_concurrency() : 4);
        for (unsigned i = 0; i < count; ++i)
            m_threads.emplace_back([this] {
                volatile unsigned long long spins = 0;
                while (!m_stop.load(std::memory_order_relaxed))
                    spins = spins + 1;
            });
    }
    ~BusyMachine()
    {
        m_stop = true;
        for (std::thread& t : m_threads)
            t.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

// A client that opens the overlay's pipe and writes nothing; null when it could not
// get the pipe within `ms`.
HANDLE ConnectSilently(int ms = 10000)
{
    HANDLE pipe = INVALID_HANDLE_VALUE;
    WaitFor([&] {
        pipe = ::CreateFileW(kCountdownPipeName, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (pipe == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_PIPE_BUSY)
            ::WaitNamedPipeW(kCountdownPipeName, 100);
        return pipe != INVALID_HANDLE_VALUE;
    }, ms);
    return pipe == INVALID_HANDLE_VALUE ? nullptr : pipe;
}

}  // namespace

TEST(OverlayDriver, CommandLineIsWhatTheOverlayReadsBack)
{
    RoomSettings settings;
    settings.isOpenMinusCountdown = 1;
    settings.remindTime = 3;
    OverlayLaunch launch = OverlayLaunch::From(reinterpret_cast<HWND>(static_cast<INT_PTR>(1312)), settings, 1.5);
    const std::string line = OverlayCommandLine(launch);
    EXPECT_EQ(line, "hwnd=1312&apphwnd=1312&scale=1.500000&minus=1&remind=3");
    const CountdownCommandLine parsed = CountdownCommandLine::Parse(line);
    EXPECT_EQ(HandleToLong(parsed.mainWindow), 1312);
    EXPECT_FLOAT_EQ(parsed.scale, 1.5f);
    EXPECT_TRUE(parsed.minus);
    EXPECT_EQ(parsed.remindSeconds, 180);
    // The program beside this one, named in full.
    const std::wstring path = launch.programPath;
    ASSERT_GT(path.size(), 14u);
    EXPECT_EQ(path.substr(path.size() - 14), L"\\Tallowick.exe");
    EXPECT_EQ(path.find(L'\\'), 2u) << path;  // "X:\..."
}

TEST(OverlayDriver, DeliversToTheRealOverlayWhichShowsTheCountdown)
{
    HelperWindow login(kLoginTitle, RECT{0, 700, 200, 760});
    HelperWindow bar(kBarTitle, RECT{760, 0, 1160, 40});
    OverlayProcess overlay("scale=1.0");
    HWND hwnd = overlay.WaitForWindow();
    ASSERT_TRUE(hwnd);
    ASSERT_TRUE(WaitFor([] { return IsOverlayListening(); }));  // once its listener runs
    CountdownPipeTarget target = RealOverlay();
    EXPECT_EQ(SendCountdownMessage("start:600:" + Narrow(FirstDisplayName()), target), CountdownSendResult::Written);
    EXPECT_TRUE(WaitFor([&] { return ::IsWindowVisible(hwnd) != FALSE; }));
    EXPECT_TRUE(IsOverlayVisible());
    EXPECT_EQ(SendCountdownMessage("close", target), CountdownSendResult::Written);
    EXPECT_TRUE(WaitFor([&] { return !::IsWindowVisible(hwnd); }));
    EXPECT_FALSE(IsOverlayVisible());
}

TEST(OverlayDriver, WithoutAnOverlayItFailsWithinItsBound)
{
    CountdownPipeTarget target = RealOverlay();
    target.pipeName = L"\\\\.\\Pipe\\client-nobody-listens";
    const ULONGLONG start = ::GetTickCount64();
    EXPECT_EQ(SendCountdownMessage("start:600:1312", target), CountdownSendResult::NoPipe);
    const ULONGLONG took = ::GetTickCount64() - start;
    EXPECT_LT(took, 2000u);  // a pipe that stays missing is not waited for
}

// A stray client connects to the overlay's one pipe instance and stays silent. Whenever
// in that hold the main program writes (the start and close of a share, here), its
// own sender with its own bound gets the message through: the overlay drops the
// silent client in time. With every processor busy, so that the sender's connect,
// check of the serving program and write still fit in the overlay's deadline.
TEST(OverlayDriver, EveryMessageGetsThroughWhileAStrayClientHoldsThePipeSilently)
{
    MeetingWindows meeting;
    OverlayProcess overlay("scale=1.0");
    const HWND hwnd = overlay.WaitForWindow();
    ASSERT_TRUE(hwnd);
    ASSERT_TRUE(ScaledAndHidden(hwnd, 170, 60));
    CountdownPipeTarget target = RealOverlay();
    // The pipe is there once the overlay's listener runs.
    ASSERT_TRUE(WaitFor([] { return IsOverlayListening(); }));
    ASSERT_EQ(SendCountdownMessage("close", target), CountdownSendResult::Written);
    ASSERT_EQ(target.boundMs, kCountdownSendBoundMs);
    const std::string start = "start:600:" + Narrow(FirstDisplayName());
    BusyMachine busy;
    bool shown = false;
    for (int round = 0; round < 2; ++round) {
        for (int offsetMs : {0, 100, 200, 300, 450}) {
            SCOPED_TRACE(testing::Message() << "round " << round << ", " << offsetMs << " ms into the hold");
            const HANDLE stray = ConnectSilently();
            ASSERT_NE(stray, nullptr);
            const auto connected = std::chrono::steady_clock::now();
            std::this_thread::sleep_until(connected + std::chrono::milliseconds(offsetMs));
            const auto sent = std::chrono::steady_clock::now();
            const CountdownSendResult result = SendCountdownMessage(shown ? "close" : start, target);
            const long long took =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent).count();
            EXPECT_EQ(result, CountdownSendResult::Written)
                << CountdownSendResultName(result) << " after " << took << " ms";
            shown = !shown;
            EXPECT_TRUE(WaitFor([&] { return (::IsWindowVisible(hwnd) != FALSE) == shown; }))
                << (shown ? "not shown" : "not hidden");
            ::CloseHandle(stray);
        }
    }
}

// A server of this process listening on `name` before any client comes; Received()
// reads what the client left once it is gone.
class PipeServer {
public:
    explicit PipeServer(const wchar_t* name)
    {
        m_pipe = ::CreateNamedPipeW(name, PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 0,
                                    4096, 0, nullptr);
        m_ov.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (m_pipe != INVALID_HANDLE_VALUE) {
            m_listening = ::ConnectNamedPipe(m_pipe, &m_ov) || ::GetLastError() == ERROR_IO_PENDING ||
                          ::GetLastError() == ERROR_PIPE_CONNECTED;
        }
    }
    ~PipeServer()
    {
        if (m_pipe != INVALID_HANDLE_VALUE) {
            ::CancelIo(m_pipe);
            ::CloseHandle(m_pipe);
        }
        ::CloseHandle(m_ov.hEvent);
    }
    bool Listening() const { return m_listening; }
    std::string Received()
    {
        std::string text;
        DWORD ignored = 0;
        if (!::GetOverlappedResult(m_pipe, &m_ov, &ignored, FALSE) && ::GetLastError() != ERROR_PIPE_CONNECTED)
            return text;
        for (;;) {
            char buffer[256];
            DWORD read = 0;
            OVERLAPPED ov = {};
            ov.hEvent = m_ov.hEvent;
            ::ResetEvent(ov.hEvent);
            if (!::ReadFile(m_pipe, buffer, sizeof(buffer), &read, &ov)) {
                if (::GetLastError() != ERROR_IO_PENDING || !::GetOverlappedResult(m_pipe, &ov, &read, TRUE))
                    break;
            }
            if (read == 0)
                break;
            text.append(buffer, read);
        }
        return text;
    }

private:
    HANDLE m_pipe = INVALID_HANDLE_VALUE;
    OVERLAPPED m_ov = {};
    bool m_listening = false;
};

// A server of this process (not Tallowick.exe) took the pipe's name first: it must not
// receive the message.
TEST(OverlayDriver, ASquattingServerGetsNothing)
{
    const wchar_t* name = L"\\\\.\\Pipe\\client-squatted";
    CountdownPipeTarget target = RealOverlay();
    target.pipeName = name;
    {
        PipeServer squatter(name);
        ASSERT_TRUE(squatter.Listening());
        EXPECT_EQ(SendCountdownMessage("start:600:1312", target), CountdownSendResult::WrongServer);
        EXPECT_EQ(squatter.Received(), "");
    }
    // The same server named as the expected program is written to: the check is what
    // held the message back. The message ends at its first zero byte.
    PipeServer server(name);
    ASSERT_TRUE(server.Listening());
    wchar_t self[1024] = {};
    ::GetModuleFileNameW(nullptr, self, 1024);
    target.serverProgram = self;
    EXPECT_EQ(SendCountdownMessage(std::string("start:600:1312\0tail", 19), target), CountdownSendResult::Written);
    EXPECT_EQ(server.Received(), "start:600:1312");
}

// A message the program may end right after ("close" at its close) is awaited until
// the overlay has taken it: the send returns only once the server listens for its next
// client, which the overlay does after handing the message to its window. A server that
// never listens again costs at most the bound, and the message still counts as written.
TEST(OverlayDriver, AnAwaitedMessageReturnsOnceTheOverlayListensAgain)
{
    const std::wstring name = L"\\\\.\\Pipe\\client-awaited-" + std::to_wstring(::GetCurrentProcessId());
    wchar_t self[1024] = {};
    ::GetModuleFileNameW(nullptr, self, 1024);
    CountdownPipeTarget target;
    target.pipeName = name;
    target.serverProgram = self;
    target.awaitTaken = true;

    // An overlay slow to come back for its next client.
    std::atomic<bool> listening{false};
    std::atomic<bool> listeningAgain{false};
    std::atomic<int> served{0};
    std::string received;
    std::thread server([&] {
        HANDLE pipe = ::CreateNamedPipeW(name.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 0, 4096, 0,
                                         nullptr);
        if (pipe == INVALID_HANDLE_VALUE)
            return;
        listening = true;
        for (int client = 0; client < 2; ++client) {
            if (client == 1) {
                ::Sleep(300);  // handing the message on
                listeningAgain = true;
            }
            if (!::ConnectNamedPipe(pipe, nullptr) && ::GetLastError() != ERROR_PIPE_CONNECTED)
                break;
            ++served;
            char buffer[256];
            DWORD read = 0;
            while (::ReadFile(pipe, buffer, sizeof(buffer), &read, nullptr) && read > 0)
                received.append(buffer, read);
            ::DisconnectNamedPipe(pipe);
        }
        ::CloseHandle(pipe);
    });
    if (!WaitFor([&] { return listening.load(); })) {
        server.join();  // it could not make its pipe
        FAIL() << "no server";
    }
    target.boundMs = 5000;
    EXPECT_EQ(SendCountdownMessage("close", target), CountdownSendResult::Written);
    EXPECT_TRUE(listeningAgain) << "the send returned before the overlay took its next client";
    // The server's next client, should the send not have come back as one.
    WaitFor([&] {
        HANDLE client = ::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (client != INVALID_HANDLE_VALUE)
            ::CloseHandle(client);
        return served.load() >= 2;
    }, 10000);
    server.join();
    EXPECT_EQ(received, "close");

    // Nobody comes back for a next client.
    PipeServer once(name.c_str());
    ASSERT_TRUE(once.Listening());
    target.boundMs = 500;
    const ULONGLONG start = ::GetTickCount64();
    EXPECT_EQ(SendCountdownMessage("close", target), CountdownSendResult::Written);
    EXPECT_LT(::GetTickCount64() - start, 3000u);  // the bound, with room for a loaded machine
    EXPECT_EQ(once.Received(), "close");
}

// The launcher starts the overlay from a folder whose name is outside the ANSI code
// page, with the command line it formats; the overlay, with no login window to
// watch, then ends by itself.
TEST(OverlayDriver, LauncherStartsTheOverlayFromAWidePath)
{
    TempFolder folder;
    const std::wstring dir = folder.Path() + L"\\倒计时 überall";
    ASSERT_TRUE(::CreateDirectoryW(dir.c_str(), nullptr));
    const std::wstring copy = dir + L"\\Tallowick.exe";
    ASSERT_TRUE(::CopyFileW(WindowsPath(TALLOWICK_EXE).c_str(), copy.c_str(), FALSE));
    ASSERT_EQ(::FindWindowExW(nullptr, nullptr, L"VelmoraCountdown", nullptr), nullptr);

    OverlayLaunch launch = OverlayLaunch::From(nullptr, RoomSettings(), 1.0);
    launch.programPath = copy;
    StartOverlayLauncher(launch);
    HWND overlay = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (overlay = ::FindWindowExW(nullptr, nullptr, L"VelmoraCountdown", nullptr)); },
                        15000));
    EXPECT_NE(ImageOfWindow(overlay).find(L"倒计时 überall"), std::wstring::npos) << ImageOfWindow(overlay);
    EXPECT_TRUE(WaitFor([&] { return !::IsWindow(overlay); }, 20000));
    // Let the process let go of its file before the folder goes.
    WaitFor([&] { return ::DeleteFileW(copy.c_str()) != FALSE; }, 5000);
    ::RemoveDirectoryW(dir.c_str());
}

// The overlay's threads stopped (every one, or every one but its window's): a message
// is written within the bound all the same (the pipe's buffer holds it), the overlay
// takes it once it runs again, and a message that finds the pipe still held by the
// stopped overlay is given up within the bound. The send runs on a thread of its own:
// one that never came back is reported, and let go by resuming the overlay.
TEST(OverlayDriver, AStoppedOverlayNeverHoldsTheWriterBeyondItsBound)
{
    const struct {
        const char* name;
        bool spareWindowThread;
    } stops[] = {{"every thread stopped", false}, {"every thread but the window's stopped", true}};
    for (const auto& stop : stops) {
        SCOPED_TRACE(stop.name);
        MeetingWindows meeting;
        OverlayProcess overlay("scale=1.0");
        const HWND hwnd = overlay.WaitForWindow();
        ASSERT_TRUE(hwnd);
        ASSERT_TRUE(ScaledAndHidden(hwnd, 170, 60));
        ASSERT_TRUE(WaitFor([] { return IsOverlayListening(); }));
        const DWORD windowThread = ::GetWindowThreadProcessId(hwnd, nullptr);
        auto stopped = std::make_unique<ThreadStop>(overlay.Pid(), stop.spareWindowThread ? windowThread : 0);
        ASSERT_GT(stopped->Count(), 0u);

        CountdownPipeTarget target = RealOverlay();
        target.awaitTaken = true;  // as the program sends
        for (const std::string& message : {"start:600:" + Narrow(FirstDisplayName()), std::string("-30")}) {
            std::atomic<bool> returned{false};
            CountdownSendResult result = CountdownSendResult::WriteFailed;
            const ULONGLONG begin = ::GetTickCount64();
            ULONGLONG took = 0;
            std::thread sender([&] {
                result = SendCountdownMessage(message, target);
                took = ::GetTickCount64() - begin;
                returned = true;
            });
            const bool inTime = WaitFor([&] { return returned.load(); }, 10000);
            if (!inTime)
                stopped->Resume();  // lets the writer go
            sender.join();
            EXPECT_TRUE(inTime) << message << ": the writer waited for the stopped overlay";
            EXPECT_LT(took, 3000u) << message;  // the bound, with room for a loaded machine
            if (message.compare(0, 6, "start:") == 0)
                EXPECT_EQ(result, CountdownSendResult::Written) << CountdownSendResultName(result);
            else
                EXPECT_NE(result, CountdownSendResult::Written) << "the stopped overlay still holds the pipe";
        }
        EXPECT_FALSE(::IsWindowVisible(hwnd));
        stopped.reset();
        EXPECT_TRUE(WaitFor([&] { return ::IsWindowVisible(hwnd) != FALSE; })) << "the start was lost";
        target.boundMs = 5000;
        EXPECT_EQ(SendCountdownMessage("close", target), CountdownSendResult::Written);
        EXPECT_TRUE(WaitFor([&] { return !::IsWindowVisible(hwnd); }));
    }
}

// A server that takes the connection and never reads, with no buffer on its pipe: the
// write is given up at the bound.
TEST(OverlayDriver, AWriteThatIsNeverReadIsGivenUpAtTheBound)
{
    const std::wstring name = L"\\\\.\\Pipe\\client-unread-" + std::to_wstring(::GetCurrentProcessId());
    HANDLE pipe = ::CreateNamedPipeW(name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED, PIPE_TYPE_BYTE | PIPE_WAIT,
                                     1, 0, 0, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    OVERLAPPED ov = {};
    ov.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ::ConnectNamedPipe(pipe, &ov);
    wchar_t self[1024] = {};
    ::GetModuleFileNameW(nullptr, self, 1024);
    CountdownPipeTarget target;
    target.pipeName = name;
    target.serverProgram = self;
    std::atomic<bool> returned{false};
    CountdownSendResult result = CountdownSendResult::Written;
    ULONGLONG took = 0;
    std::thread sender([&] {
        const ULONGLONG begin = ::GetTickCount64();
        // Larger than any buffer the system might give a pipe of size 0.
        result = SendCountdownMessage(std::string(1000, '7'), target);
        took = ::GetTickCount64() - begin;
        returned = true;
    });
    const bool inTime = WaitFor([&] { return returned.load(); }, 10000);
    if (!inTime) {
        ::CancelIo(pipe);
        ::CloseHandle(pipe);  // breaks the pipe: the writer fails and comes back
        pipe = INVALID_HANDLE_VALUE;
    }
    sender.join();
    EXPECT_TRUE(inTime) << "the writer waited for a reader";
    EXPECT_LT(took, 3000u);
    // Given up, or (when the system buffered it after all) written: never held.
    EXPECT_TRUE(result == CountdownSendResult::WriteFailed || result == CountdownSendResult::Written)
        << CountdownSendResultName(result);
    if (pipe != INVALID_HANDLE_VALUE) {
        ::CancelIo(pipe);
        ::CloseHandle(pipe);
    }
    ::CloseHandle(ov.hEvent);
}

// A hidden overlay of this program still there when the next meeting launches its own
// (its "quit" lost) is closed first: the new overlay, with the new settings, gets the
// pipe.
TEST(OverlayDriver, TheLauncherReplacesAnOverlayLeftFromAnEarlierMeeting)
{
    MeetingWindows meeting;
    OverlayProcess earlier("scale=1.0&minus=1&remind=0");
    const HWND old = earlier.WaitForWindow();
    ASSERT_TRUE(old);
    ASSERT_TRUE(ScaledAndHidden(old, 170, 60));
    ASSERT_TRUE(WaitFor([] { return IsOverlayListening(); }));

    RoomSettings settings;
    settings.isOpenMinusCountdown = 0;
    settings.remindTime = 2;
    OverlayLaunch launch = OverlayLaunch::From(nullptr, settings, 1.0);
    launch.programPath = WindowsPath(TALLOWICK_EXE);
    StartOverlayLauncher(launch);
    EXPECT_EQ(earlier.WaitForExit(), 0u) << "the earlier overlay was not closed";
    HWND next = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        next = ::FindWindowExW(nullptr, nullptr, L"VelmoraCountdown", nullptr);
        return next && next != old && IsOverlayListening();
    }, 20000)) << "no new overlay listens";
    DWORD pid = 0;
    ::GetWindowThreadProcessId(next, &pid);
    EXPECT_NE(pid, earlier.Pid());
    // The new one serves; it ends by itself once the login window is gone.
    CountdownPipeTarget target = RealOverlay();
    EXPECT_EQ(SendCountdownMessage("quit", target), CountdownSendResult::Written);
    EXPECT_TRUE(WaitFor([&] { return !::IsWindow(next); }, 15000));
}
