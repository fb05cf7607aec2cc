// Benchmarks of the overlay (label "bench"): Tallowick from process start until its
// pipe takes the first message, beside a minimal Win32 program's start to first
// paint, alternating, ten runs each; then, with the overlay shown and tracking, the
// time from a pipe message to the repainted digits on the screen for each kind of
// message (a start repaints at once, a bare number at the next count tick, a close
// hides at once).
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "CountdownFixture.h"
#include "countdown_overlay/CountdownPipeProtocol.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The minimal program: process start until its window is visible and painted.
double MinimalStart()
{
    std::wstring command = L"\"" + WindowsPath(MINIMAL_WINDOW_EXE) + L"\"";
    STARTUPINFOW si = {sizeof(si)};
    PROCESS_INFORMATION pi = {};
    const auto start = Clock::now();
    if (!::CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return -1;
    double ms = -1;
    HWND window = nullptr;
    while (MsSince(start) < 30000) {
        HWND hwnd = nullptr;
        while (!window && (hwnd = ::FindWindowExW(nullptr, hwnd, nullptr, L"BenchMinimalWindow")) != nullptr) {
            DWORD pid = 0;
            ::GetWindowThreadProcessId(hwnd, &pid);
            if (pid == pi.dwProcessId)
                window = hwnd;
        }
        if (window && ::IsWindowVisible(window) && !::GetUpdateRect(window, nullptr, FALSE)) {
            ms = MsSince(start);
            break;
        }
        ::Sleep(0);
    }
    if (window)
        ::PostMessageW(window, WM_CLOSE, 0, 0);
    if (::WaitForSingleObject(pi.hProcess, 10000) != WAIT_OBJECT_0)
        ::TerminateProcess(pi.hProcess, 1);
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
    return ms;
}

// The overlay: process start until a message is written into its pipe.
double OverlayStart(const std::string& message)
{
    const auto start = Clock::now();
    OverlayProcess overlay("hwnd=0&apphwnd=0&scale=1.000000&minus=1&remind=2");
    double ms = -1;
    while (MsSince(start) < 30000) {
        HANDLE pipe = ::CreateFileW(kCountdownPipeName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                                    nullptr);
        if (pipe != INVALID_HANDLE_VALUE) {
            DWORD written = 0;
            const BOOL ok = ::WriteFile(pipe, message.data(), static_cast<DWORD>(message.size()), &written, nullptr);
            ::CloseHandle(pipe);
            if (ok)
                ms = MsSince(start);
            break;
        }
        ::Sleep(0);
    }
    if (HWND window = overlay.WaitForWindow(5000))
        ::PostMessageW(window, WM_CLOSE, 0, 0);
    overlay.WaitForExit(10000);
    return ms;
}

}  // namespace

int main()
{
    HelperWindow login(L"翠岭星桥登录", RECT{0, 700, 200, 760});
    HelperWindow bar(L"会议控制栏", RECT{760, 0, 1160, 40});
    const std::string display = Narrow(FirstDisplayName());

    MinimalStart();  // warm-ups: the first Wine start of an executable pays for loading it
    OverlayStart("start:60:" + display);
    std::vector<double> minimalMs, overlayMs;
    for (int i = 0; i < 10; ++i) {
        const double m = MinimalStart();
        const double o = OverlayStart("start:60:" + display);
        if (m < 0 || o < 0) {
            std::fprintf(stderr, "run %d failed (minimal %.1f ms, Tallowick %.1f ms)\n", i + 1, m, o);
            return 1;
        }
        minimalMs.push_back(m);
        overlayMs.push_back(o);
        std::printf("run %2d: minimal window %7.1f ms, Tallowick to first pipe message %7.1f ms\n", i + 1, m, o);
    }
    const double mo = Median(overlayMs), mm = Median(minimalMs);
    std::printf("start-up, median of 10: Tallowick to first pipe message %.1f ms, minimal Win32 window to first "
                "paint %.1f ms, ratio %.2f\n",
                mo, mm, mo / mm);

    // Message to repainted digits, the overlay shown and tracking.
    OverlayProcess overlay("hwnd=0&apphwnd=0&scale=1.000000&minus=1&remind=2");
    HWND hwnd = overlay.WaitForWindow();
    DigitReader reader(1.0f);
    if (!hwnd || !SendToOverlay("start:600:" + display) || !WaitFor([&] { return ::IsWindowVisible(hwnd); })) {
        std::fprintf(stderr, "the overlay did not show\n");
        return 1;
    }
    std::vector<double> startMs, numberMs, closeMs;
    for (int i = 0; i < 10; ++i) {
        const int seconds = 3000 - i * 137;
        auto t0 = Clock::now();
        SendToOverlay("start:" + std::to_string(seconds) + ":" + display);
        if (WaitFor([&] { return reader.Seconds(overlay.Capture()) == seconds; }, 5000))
            startMs.push_back(MsSince(t0));
        // A bare number shows at the next count tick.
        const int number = seconds - 1000;
        t0 = Clock::now();
        SendToOverlay(std::to_string(number));
        if (WaitFor([&] { const int s = reader.Seconds(overlay.Capture()); return s == number - 1; }, 5000))
            numberMs.push_back(MsSince(t0));
    }
    for (int i = 0; i < 5; ++i) {
        auto t0 = Clock::now();
        SendToOverlay("close");
        if (WaitFor([&] { return !::IsWindowVisible(hwnd); }, 5000))
            closeMs.push_back(MsSince(t0));
        SendToOverlay("start:600:" + display);
        WaitFor([&] { return ::IsWindowVisible(hwnd); }, 5000);
    }
    std::printf("pipe message to repainted digits, median of 10: start %.1f ms (at once), bare number %.1f ms "
                "(next count tick, up to 1 s); close to hidden, median of 5: %.1f ms (at once)\n",
                Median(startMs), Median(numberMs), Median(closeMs));
    return startMs.size() == 10 && numberMs.size() == 10 && closeMs.size() == 5 ? 0 : 1;
}
