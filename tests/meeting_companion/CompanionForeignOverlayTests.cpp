// Another program's countdown overlay holding the overlay's pipe (its window of the
// overlay's class, its pipe served by a process that is not Tallowick.exe beside this
// program): the companion's start is refused at every tick of a share, and the log says
// so once per share, not once per try.
#include <windows.h>

#include <string>

#include <gtest/gtest.h>

#include "tests/support/TextCount.h"

#include "meeting/MeetingWarp.h"
#include "meeting/OverlayDriver.h"
#include "stand_ins/meeting_sdk/StandInControl.h"
#include "tests/meeting_companion/CompanionFixture.h"
#include "tests/support/StartProcess.h"
#include "utils/TextFunctions.h"
#include "utils/Utility.h"

using namespace CompanionTest;

namespace {

std::wstring WindowsPathOf(const char* buildPath)
{
    std::wstring path = Utf8ToWide(buildPath);
    if (!path.empty() && path[0] == L'/')
        path = L"Z:" + path;
    for (wchar_t& c : path)
        if (c == L'/')
            c = L'\\';
    return path;
}

std::string ReadShared(const std::wstring& path)
{
    HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return std::string();
    std::string bytes;
    char buffer[65536];
    DWORD read = 0;
    while (::ReadFile(h, buffer, sizeof(buffer), &read, nullptr) && read > 0)
        bytes.append(buffer, read);
    ::CloseHandle(h);
    return bytes;
}

// The other program's overlay (ForeignOverlay.exe), ended when destroyed.
class ForeignOverlay {
public:
    explicit ForeignOverlay(const std::wstring& countFile) : m_countFile(countFile)
    {
        const std::wstring exe = WindowsPathOf(FOREIGN_OVERLAY_EXE);
        std::wstring command = L"\"" + exe + L"\" \"" + countFile + L"\"";
        STARTUPINFOW si = {};
        si.cb = sizeof(si);
        if (!StartTestProcess(exe.c_str(), command, FALSE, 0, nullptr, &si, &m_pi)) {
            ADD_FAILURE() << "cannot start the other program's overlay: " << ::GetLastError();
            m_pi = {};
        }
    }
    ~ForeignOverlay()
    {
        if (!m_pi.hProcess)
            return;
        HWND window = OverlayWindow();
        DWORD pid = 0;
        if (window && ::GetWindowThreadProcessId(window, &pid) && pid == m_pi.dwProcessId)
            ::PostMessageW(window, WM_CLOSE, 0, 0);
        if (::WaitForSingleObject(m_pi.hProcess, 10000) != WAIT_OBJECT_0)
            ::TerminateProcess(m_pi.hProcess, 1);
        ::CloseHandle(m_pi.hThread);
        ::CloseHandle(m_pi.hProcess);
    }
    bool Started() const { return m_pi.hProcess != nullptr; }
    // Clients its pipe has taken (and dropped) so far.
    int Clients() const
    {
        const std::string text = ReadShared(m_countFile);
        return text.empty() ? -1 : std::atoi(text.c_str());
    }

private:
    std::wstring m_countFile;
    PROCESS_INFORMATION m_pi = {};
};

}  // namespace

class ForeignOverlayTest : public CompanionFixture {};

TEST_F(ForeignOverlayTest, APipeServedByAnotherProgramIsLoggedOncePerShare)
{
    ASSERT_EQ(OverlayWindow(), nullptr) << "an overlay of an earlier run is still there";
    ASSERT_FALSE(IsOverlayListening()) << "the overlay's pipe is served already";
    const std::wstring logPath = AnsiToWide(Utility::initLog());
    ASSERT_FALSE(logPath.empty());
    ForeignOverlay other(Utf8ToWide(dataRoot) + L"\\foreign_overlay_clients.txt");
    ASSERT_TRUE(other.Started());
    ASSERT_TRUE(Pump([&] { return OverlayWindow() && IsOverlayListening() && other.Clients() == 0; }, 60000))
        << "the other program's overlay did not come up";

    // The real pipe writer; the launch of this program's own overlay is only recorded.
    MeetingWarp::Environment env;
    env.launchOverlay = [this](const OverlayLaunch& launch) { launches.push_back(launch); };
    UseRealOverlay(env);
    room->getRoomSettings().isOpenCountDown = 1;
    ASSERT_NE(Enter(""), nullptr);

    // Two shares, each as long as five of the countdown's ticks, every one of which tries
    // the start again (the other program's pipe takes each try): counted at that pipe.
    size_t logged = ReadShared(logPath).size();
    ASSERT_GT(logged, 0u) << "this run's log cannot be read";
    for (int share = 1; share <= 2; ++share) {
        SCOPED_TRACE("share " + std::to_string(share));
        const int before = other.Clients();
        StandIn_StartShare(true);
        ASSERT_TRUE(Pump([&] { return other.Clients() >= before + 1 + 5; }, 60000))
            << "the start and five tries of it did not reach the other program's pipe: " << other.Clients() - before;
        StandIn_StopShare();
        // Its end has tried the close (refused too) once the countdown is stopped.
        ASSERT_TRUE(Pump([&] { return StandIn_PendingCallbacks() == 0 && warp->GetRemaining() < 0; }, 60000))
            << "the share's end";
        const std::string log = ReadShared(logPath);
        const std::string lines = log.substr(logged);
        logged = log.size();
        EXPECT_EQ(CountOf(lines, "served by another program"), 1u) << lines;
        EXPECT_EQ(CountOf(lines, "wrong server"), 0u) << lines;
    }
    EndMeeting();
}
