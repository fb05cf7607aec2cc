// The real Tallowick.exe, end to end: its command line, its pipe (messages, security,
// robustness), its placement beside the meeting's control bar and its watchdog,
// with helper windows of this process playing the main program's login window and
// the meeting's control bar.
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "CountdownFixture.h"
#include "kernel/AppMessages.h"
#include "tests/ui_harness/WindowCapture.h"
#include "utils/CountdownPipe.h"

using namespace UiTest;

namespace {

// Waits until the overlay shows `seconds`, or less by what it counted since: up to
// `slack` seconds (what passed before this call) and every second of this wait (a
// loaded machine may take seconds to read the first picture).
bool ShowsAbout(const OverlayProcess& overlay, const DigitReader& reader, int seconds, int slack = 3)
{
    const auto since = std::chrono::steady_clock::now();
    return WaitFor([&] {
        const int shown = reader.Seconds(overlay.Capture());
        const auto waited = std::chrono::steady_clock::now() - since;
        const int counted = static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(waited).count()) + 1;
        return shown <= seconds && shown >= seconds - slack - counted;
    });
}

// The frame colour on the screen, halfway down its left edge.
uint32_t FrameColor(const OverlayProcess& overlay)
{
    const Pixels px = overlay.Capture();
    return px.At(1, px.Height() / 2) & 0xFFFFFF;
}

}  // namespace

TEST(TallowickProcess, MessageTableDrivesTheDigitsColoursAndVisibility)
{
    MeetingWindows meeting;
    OverlayProcess overlay("hwnd=0&apphwnd=0&scale=1.000000&minus=1&remind=2");
    ASSERT_TRUE(overlay.WaitForWindow());
    HWND hwnd = overlay.Window();
    ASSERT_TRUE(ScaledAndHidden(hwnd, 170, 60));
    DigitReader reader(1.0f);
    const std::string display = Narrow(FirstDisplayName());
    ASSERT_FALSE(display.empty());

    // A shared display: shown top right of its 4:3 box, one bar height down.
    ASSERT_TRUE(SendToOverlay("start:600:" + display));
    ASSERT_TRUE(WaitFor([&] { return ::IsWindowVisible(hwnd); }));
    EXPECT_TRUE(WaitFor([&] { return WindowRect(hwnd).left == 1490 && WindowRect(hwnd).top == 40; }))
        << WindowRect(hwnd).left << "," << WindowRect(hwnd).top;
    EXPECT_TRUE(ShowsAbout(overlay, reader, 600)) << reader.Read(overlay.Capture());
    EXPECT_TRUE(WaitFor([&] { return ColorNear(FrameColor(overlay), 0x3A5A86, 8); }));

    // Two parts: counting goes on from the current counter.
    ASSERT_TRUE(SendToOverlay("start:600"));
    ASSERT_TRUE(SendToOverlay("restart"));
    EXPECT_TRUE(ShowsAbout(overlay, reader, 599, 5));
    EXPECT_TRUE(::IsWindowVisible(hwnd));

    // A bare number: shown at the next tick; below zero in overtime mode it blinks.
    ASSERT_TRUE(SendToOverlay("-30"));
    EXPECT_TRUE(ShowsAbout(overlay, reader, 33, 4)) << reader.Read(overlay.Capture());
    bool sawRed = false, sawOrange = false;
    WaitFor([&] {
        const uint32_t c = FrameColor(overlay);
        sawRed = sawRed || ColorNear(c, 0xFF4757, 8);
        sawOrange = sawOrange || ColorNear(c, 0xFFA502, 8);
        return sawRed && sawOrange;
    });
    EXPECT_TRUE(sawRed && sawOrange);

    // "Close" is a bare number (0), not a close.
    ASSERT_TRUE(SendToOverlay("Close"));
    EXPECT_TRUE(ShowsAbout(overlay, reader, 3, 3)) << reader.Read(overlay.Capture());
    EXPECT_TRUE(::IsWindowVisible(hwnd));

    // A window target that does not exist: the overlay follows the foreground's display.
    ASSERT_TRUE(SendToOverlay("start:600:1234"));
    EXPECT_TRUE(ShowsAbout(overlay, reader, 600)) << reader.Read(overlay.Capture());
    EXPECT_TRUE(WaitFor([&] { return ColorNear(FrameColor(overlay), 0x3A5A86, 8); }));
    EXPECT_TRUE(WaitFor([&] { return WindowRect(hwnd).left == 1490 && WindowRect(hwnd).top == 40; }));

    ASSERT_TRUE(SendToOverlay("close"));
    EXPECT_TRUE(WaitFor([&] { return !::IsWindowVisible(hwnd); }));
    EXPECT_TRUE(overlay.Running());
}

TEST(TallowickProcess, ScaleOneAndAHalfGivesTheLargerWindow)
{
    MeetingWindows meeting;
    OverlayProcess overlay("hwnd=0&apphwnd=0&scale=1.500000&minus=0&remind=0");
    ASSERT_TRUE(overlay.WaitForWindow());
    HWND hwnd = overlay.Window();
    EXPECT_TRUE(ScaledAndHidden(hwnd, 255, 90))
        << WindowRect(hwnd).right - WindowRect(hwnd).left << "x" << WindowRect(hwnd).bottom - WindowRect(hwnd).top;
    // Its digits are drawn with the scaled fonts: they read back against glyphs of
    // the 1.5 skin.
    DigitReader reader(1.5f);
    ASSERT_TRUE(SendToOverlay("start:754:" + Narrow(FirstDisplayName())));
    ASSERT_TRUE(WaitFor([&] { return ::IsWindowVisible(hwnd); }));
    const bool shows = ShowsAbout(overlay, reader, 754);
    EXPECT_TRUE(shows) << reader.Read(overlay.Capture());
    if (!shows)
        overlay.Capture().SaveBmp(L"countdown_scale15.bmp");
}

// Pictures of the overlay shown at both scales (its texts are fixed), left in "pictures"
// beside the test program to be looked at.
TEST(TallowickProcess, PicturesAtBothScales)
{
    MeetingWindows meeting;
    const std::wstring folder = UiTest::ModuleFolder() + L"pictures\\";
    ::CreateDirectoryW(folder.c_str(), nullptr);
    const struct {
        float scale;
        const char* argument;
        const wchar_t* file;
    } looks[] = {{1.0f, "hwnd=0&apphwnd=0&scale=1.000000&minus=0&remind=0", L"countdown_100.bmp"},
                 {1.5f, "hwnd=0&apphwnd=0&scale=1.500000&minus=0&remind=0", L"countdown_150.bmp"}};
    for (const auto& look : looks) {
        SCOPED_TRACE(look.scale);
        OverlayProcess overlay(look.argument);
        ASSERT_TRUE(overlay.WaitForWindow());
        const HWND hwnd = overlay.Window();
        DigitReader reader(look.scale);
        ASSERT_TRUE(SendToOverlay("start:754:" + Narrow(FirstDisplayName())));
        ASSERT_TRUE(WaitFor([&] { return ::IsWindowVisible(hwnd); }));
        EXPECT_TRUE(ShowsAbout(overlay, reader, 754)) << reader.Read(overlay.Capture());
        const UiTest::Pixels shot = overlay.Capture();
        ASSERT_FALSE(shot.Empty());
        shot.SaveBmp(folder + look.file);
    }
}

// Pictures of the overlay in overtime (its red frame) and of its warning box when the
// login window goes while it tracks, at both scales, left in "pictures" to be looked
// at; the box lies on the screen.
TEST(TallowickProcess, PicturesOfOvertimeAndTheWarningBoxAtBothScales)
{
    const std::wstring folder = UiTest::ModuleFolder() + L"pictures\\";
    ::CreateDirectoryW(folder.c_str(), nullptr);
    const struct {
        float scale;
        const char* argument;
        int width, height;
        const wchar_t* suffix;
    } looks[] = {{1.0f, "hwnd=0&apphwnd=0&scale=1.000000&minus=1&remind=2", 170, 60, L"_100.bmp"},
                 {1.5f, "hwnd=0&apphwnd=0&scale=1.500000&minus=1&remind=2", 255, 90, L"_150.bmp"}};
    for (const auto& look : looks) {
        SCOPED_TRACE(look.scale);
        MeetingWindows meeting;
        OverlayProcess overlay(look.argument);
        ASSERT_TRUE(overlay.WaitForWindow());
        const HWND hwnd = overlay.Window();
        ASSERT_TRUE(ScaledAndHidden(hwnd, look.width, look.height));
        DigitReader reader(look.scale);
        ASSERT_TRUE(SendToOverlay("start:600:" + Narrow(FirstDisplayName())));
        ASSERT_TRUE(WaitFor([&] { return ::IsWindowVisible(hwnd); }));
        ASSERT_TRUE(SendToOverlay("-30"));
        EXPECT_TRUE(ShowsAbout(overlay, reader, 33, 4)) << reader.Read(overlay.Capture());
        ASSERT_TRUE(WaitFor([&] { return ColorNear(FrameColor(overlay), 0xFF4757, 8); }));
        overlay.Capture().SaveBmp(folder + L"countdown_overtime" + look.suffix);

        meeting.login.Destroy();
        HWND box = nullptr;
        ASSERT_TRUE(WaitFor([&] { return (box = overlay.FindOwn(nullptr, L"警告")) != nullptr; }));
        ASSERT_TRUE(WaitFor([&] { return ::IsWindowVisible(box) != FALSE; }));
        const RECT rc = WindowRect(box);
        EXPECT_TRUE(rc.left >= 0 && rc.top >= 0 && rc.right <= ::GetSystemMetrics(SM_CXSCREEN) &&
                    rc.bottom <= ::GetSystemMetrics(SM_CYSCREEN))
            << rc.left << "," << rc.top << "-" << rc.right << "," << rc.bottom;
        ::RedrawWindow(box, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
        // Painted by the other process: its dark text appears.
        const RECT all = {0, 0, rc.right - rc.left, rc.bottom - rc.top};
        UiTest::Pixels shown;
        EXPECT_TRUE(WaitFor([&] {
            shown = UiTest::CaptureScreen(rc);
            return shown.CountNear(all, 0x000000, 60) > 20;
        }));
        shown.SaveBmp(folder + L"countdown_warning" + look.suffix);
        ::PostMessageW(box, WM_COMMAND, IDOK, 0);
        EXPECT_EQ(overlay.WaitForExit(), 0u);
    }
}

TEST(TallowickProcess, CommandLinesOfEveryShapeStartTheOverlay)
{
    MeetingWindows meeting;
    for (const char* argument : {"a=b=c", "remind=abc", "", "scale=0", "scale=junk&minus=x&&&="}) {
        SCOPED_TRACE(argument);
        OverlayProcess overlay(argument);
        ASSERT_TRUE(overlay.WaitForWindow());
        HWND hwnd = overlay.Window();
        // A missing or useless scale is 1.0: the skin's own size.
        EXPECT_TRUE(ScaledAndHidden(hwnd, 170, 60))
            << WindowRect(hwnd).right - WindowRect(hwnd).left << "x" << WindowRect(hwnd).bottom - WindowRect(hwnd).top;
        EXPECT_TRUE(overlay.Running());
        ::PostMessageW(hwnd, WM_CLOSE, 0, 0);
        EXPECT_EQ(overlay.WaitForExit(), 0u);
    }
}

TEST(TallowickProcess, EscapeIsIgnored)
{
    MeetingWindows meeting;
    OverlayProcess overlay("scale=1.0");
    ASSERT_TRUE(overlay.WaitForWindow());
    HWND hwnd = overlay.Window();
    ASSERT_TRUE(ScaledAndHidden(hwnd, 170, 60));
    ::PostMessageW(hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
    ::PostMessageW(hwnd, WM_KEYUP, VK_ESCAPE, 0);
    // The message after it is served: the Escape was handled before.
    ASSERT_TRUE(SendToOverlay("start:60:" + Narrow(FirstDisplayName())));
    EXPECT_TRUE(WaitFor([&] { return ::IsWindowVisible(hwnd); }));
    EXPECT_TRUE(overlay.Running());
    EXPECT_TRUE(::IsWindow(hwnd));
}

TEST(TallowickProcess, FollowsTheControlBarAndEndsWhenTheLoginWindowGoes)
{
    MeetingWindows meeting;
    OverlayProcess overlay("scale=1.000000&minus=1&remind=2");
    ASSERT_TRUE(overlay.WaitForWindow());
    HWND hwnd = overlay.Window();
    ASSERT_TRUE(ScaledAndHidden(hwnd, 170, 60));

    // A start while the bar is hidden waits for it.
    meeting.bar.Show(false);
    ASSERT_TRUE(SendToOverlay("start:600:" + Narrow(FirstDisplayName())));
    // Two watchdog ticks pass without it showing.
    EXPECT_FALSE(WaitFor([&] { return ::IsWindowVisible(hwnd); }, 1200));
    meeting.bar.Show(true);
    ASSERT_TRUE(WaitFor([&] { return ::IsWindowVisible(hwnd); }));
    EXPECT_EQ(WindowRect(hwnd).left, 1490);
    EXPECT_EQ(WindowRect(hwnd).top, 40);

    // The bar hides: the overlay follows (at its next watchdog tick; how soon is the
    // benchmark's to measure, a loaded machine may take seconds).
    meeting.bar.Show(false);
    ASSERT_TRUE(WaitFor([&] { return !::IsWindowVisible(hwnd); }));
    meeting.bar.Show(true);
    ASSERT_TRUE(WaitFor([&] { return ::IsWindowVisible(hwnd); }));

    // The login window goes while tracking: the warning box, then the end.
    meeting.login.Destroy();
    HWND box = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (box = overlay.FindOwn(nullptr, L"警告")) != nullptr; }));
    EXPECT_TRUE(overlay.Running());
    ::PostMessageW(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(overlay.WaitForExit(), 0u);
}

TEST(TallowickProcess, EndsQuietlyWithoutTheLoginWindowWhenIdle)
{
    OverlayProcess overlay("scale=1.0");
    EXPECT_EQ(overlay.WaitForExit(), 0u);
}

TEST(TallowickProcess, PipeIsForThisUserAndSystemOnlyAndASecondOverlayEndsItself)
{
    MeetingWindows meeting;
    OverlayProcess overlay("scale=1.0");
    ASSERT_TRUE(overlay.WaitForWindow());
    // The pipe appears once the listener runs.
    HANDLE client = INVALID_HANDLE_VALUE;
    ASSERT_TRUE(WaitFor([&] {
        client = ::CreateFileW(L"\\\\.\\Pipe\\client", GENERIC_READ | READ_CONTROL, 0, nullptr, OPEN_EXISTING, 0,
                               nullptr);
        return client != INVALID_HANDLE_VALUE;
    }));
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    ASSERT_EQ(::GetSecurityInfo(client, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                                nullptr, &sd),
              static_cast<DWORD>(ERROR_SUCCESS));
    LPWSTR text = nullptr;
    ASSERT_TRUE(::ConvertSecurityDescriptorToStringSecurityDescriptorW(sd, SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
                                                                       &text, nullptr));
    const std::wstring sddl = text;
    ::LocalFree(text);
    ::LocalFree(sd);

    HANDLE token = nullptr;
    ASSERT_TRUE(::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token));
    BYTE buffer[256];
    DWORD size = 0;
    ASSERT_TRUE(::GetTokenInformation(token, TokenUser, buffer, sizeof(buffer), &size));
    ::CloseHandle(token);
    LPWSTR sidText = nullptr;
    ASSERT_TRUE(::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &sidText));
    const std::wstring user = sidText;
    ::LocalFree(sidText);
    // Two grants, the user's and SYSTEM's, nobody else (no Everyone, no anonymous).
    EXPECT_NE(sddl.find(L";;;SY)"), std::wstring::npos) << sddl;
    EXPECT_NE(sddl.find(L";;;" + user + L")"), std::wstring::npos) << sddl;
    EXPECT_NE(dacl, nullptr);
    EXPECT_EQ(std::count(sddl.begin(), sddl.end(), L'('), 2) << sddl;
    EXPECT_EQ(sddl.find(L"WD"), std::wstring::npos) << sddl;

    // One instance, byte mode.
    DWORD flags = 0, outSize = 0, inSize = 0, instances = 0;
    ASSERT_TRUE(::GetNamedPipeInfo(client, &flags, &outSize, &inSize, &instances));
    EXPECT_EQ(instances, 1u);
    EXPECT_EQ(flags & PIPE_TYPE_MESSAGE, 0u);
    ::CloseHandle(client);

    // The name is taken: a second overlay cannot serve it and closes itself, the
    // first keeps serving.
    OverlayProcess second("scale=1.0");
    EXPECT_EQ(second.WaitForExit(), 0u);
    HWND hwnd = overlay.Window();
    ASSERT_TRUE(ScaledAndHidden(hwnd, 170, 60));
    ASSERT_TRUE(SendToOverlay("start:60:" + Narrow(FirstDisplayName())));
    EXPECT_TRUE(WaitFor([&] { return ::IsWindowVisible(hwnd); }));
}

TEST(TallowickProcess, RandomMessagesLeaveItRunningAndObeyingTheNextValidOne)
{
    MeetingWindows meeting;
    OverlayProcess overlay("scale=1.000000&minus=1&remind=2");
    ASSERT_TRUE(overlay.WaitForWindow());
    HWND hwnd = overlay.Window();
    ASSERT_TRUE(ScaledAndHidden(hwnd, 170, 60));
    DigitReader reader(1.0f);

    std::mt19937 random(20);
    auto bytes = [&](size_t n) {
        std::string s(n, '\0');
        for (char& c : s)
            c = static_cast<char>(random() & 0xFF);
        return s;
    };
    const char* const plausible[] = {"start:::", "start:abc:def", "99999999999999999999", "-2147483648", "close:",
                                     "start:1:2:3", "startstart", "\xff\xfe\x00\x01", ":", "=&"};
    // 10,000 take about 90 s here; half keeps the suite quick with the same mix.
    const int kMessages = 5000;
    int sent = 0;
    for (int i = 0; i < kMessages; ++i) {
        const int kind = static_cast<int>(random() % 6);
        if (kind == 0) {
            // A client that connects and vanishes without writing.
            ASSERT_TRUE(SendToOverlay(std::string())) << i;
        } else if (kind == 1) {
            ASSERT_TRUE(SendToOverlay(bytes(1024 + random() % 3000))) << i;  // too long
        } else if (kind == 2) {
            ASSERT_TRUE(SendToOverlay(bytes(1 + random() % 64))) << i;  // binary
        } else if (kind == 3) {
            ASSERT_TRUE(SendToOverlay(plausible[random() % 10])) << i;
        } else {
            // Partial writes: one message in several pieces on one connection.
            HANDLE pipe = INVALID_HANDLE_VALUE;
            ASSERT_TRUE(WaitFor([&] {
                pipe = ::CreateFileW(L"\\\\.\\Pipe\\client", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
                if (pipe == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_PIPE_BUSY)
                    ::WaitNamedPipeW(L"\\\\.\\Pipe\\client", 100);
                return pipe != INVALID_HANDLE_VALUE;
            }, 5000)) << i;
            const std::string message = kind == 4 ? std::to_string(static_cast<int>(random() % 20000) - 10000)
                                                  : bytes(1 + random() % 900);
            size_t at = 0;
            while (at < message.size()) {
                const size_t piece = std::min<size_t>(message.size() - at, 1 + random() % 7);
                DWORD written = 0;
                ::WriteFile(pipe, message.data() + at, static_cast<DWORD>(piece), &written, nullptr);
                at += piece;
            }
            ::CloseHandle(pipe);
        }
        ++sent;
    }
    EXPECT_EQ(sent, kMessages);
    ASSERT_TRUE(overlay.Running());

    ASSERT_TRUE(SendToOverlay("start:300:" + Narrow(FirstDisplayName())));
    ASSERT_TRUE(WaitFor([&] { return ::IsWindowVisible(hwnd); }, 30000));
    EXPECT_TRUE(ShowsAbout(overlay, reader, 300, 5)) << reader.Read(overlay.Capture());
    EXPECT_TRUE(WaitFor([&] { return WindowRect(hwnd).left == 1490 && WindowRect(hwnd).top == 40; }));
    ASSERT_TRUE(SendToOverlay("close"));
    EXPECT_TRUE(WaitFor([&] { return !::IsWindowVisible(hwnd); }));
    EXPECT_TRUE(overlay.Running());
}

// Window messages that other processes post with made-up parameters: the framework's
// flush, its neighbour and the overlay's own wake carry nothing the overlay reads.
TEST(TallowickProcess, PostedMessagesWithAnyParametersLeaveItRunning)
{
    MeetingWindows meeting;
    OverlayProcess overlay("scale=1.0");
    ASSERT_TRUE(overlay.WaitForWindow());
    const HWND hwnd = overlay.Window();
    ASSERT_TRUE(ScaledAndHidden(hwnd, 170, 60));
    for (UINT message : {WM_SKIN_ASYNC_FLUSH, static_cast<UINT>(WM_APP + 2), WM_COUNTDOWN_PIPE_WAKE}) {
        for (LPARAM lParam : {LPARAM(0), LPARAM(0x10), LPARAM(0x7FFF0000), LPARAM(-1)})
            ::PostMessageW(hwnd, message, 0x1234, lParam);
    }
    // The pipe message after them is served: they were handled before it.
    ASSERT_TRUE(SendToOverlay("start:60:" + Narrow(FirstDisplayName())));
    EXPECT_TRUE(WaitFor([&] { return ::IsWindowVisible(hwnd) || !overlay.Running(); }));
    EXPECT_TRUE(overlay.Running());
    EXPECT_TRUE(::IsWindowVisible(hwnd));
}

// "quit", the end of the meeting the overlay was started for: it ends at once and
// quietly, also while it follows a share (its login window still there).
TEST(TallowickProcess, QuitEndsTheOverlayQuietlyEvenDuringAShare)
{
    MeetingWindows meeting;
    OverlayProcess overlay("hwnd=0&apphwnd=0&scale=1.000000&minus=1&remind=2");
    ASSERT_TRUE(overlay.WaitForWindow());
    const HWND hwnd = overlay.Window();
    ASSERT_TRUE(ScaledAndHidden(hwnd, 170, 60));
    ASSERT_TRUE(SendToOverlay("start:600:" + Narrow(FirstDisplayName())));
    ASSERT_TRUE(WaitFor([&] { return ::IsWindowVisible(hwnd) != FALSE; }));
    ASSERT_TRUE(SendToOverlay("quit"));
    EXPECT_EQ(overlay.WaitForExit(), 0u);
}
