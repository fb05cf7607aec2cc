/*
 * Drives the countdown overlay for tests in two ways, as a window inside the test process and as a
 * separate program reached through its pipe, and turns its pixels back into digits. DigitReader
 * renders reference digits with a short-lived LocalOverlay, then compares crops of later images
 * with them, so it can also read what OverlayProcess::Capture() takes from the screen. Waiting
 * goes through WaitFor, which keeps this thread's windows answering messages while another process
 * works. OverlayProcess::WaitForWindow() has to find the window before Capture() has one to
 * measure.
 */
#include "CountdownFixture.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <thread>

#include "countdown_overlay/CountdownMessages.h"
#include "countdown_overlay/CountdownPipeProtocol.h"
#include "tests/support/StartProcess.h"
#include "tests/ui_harness/WindowCapture.h"
#include "ui_framework/core/CControlUI.h"

using namespace UiTest;

namespace {

// The order matters: DigitReader takes index 1 as the units of minutes, and Seconds() weighs each
// digit by its position here.
const wchar_t* const kDigitNames[4] = {L"label_min1", L"label_min2", L"label_sec1", L"label_sec2"};


// The lowest sum of channel differences between two crops of equal size.
long long Difference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    // Crops of unequal size can't be compared. The largest value never passes the strict "less
    // than" in Read(), so such a glyph is never chosen.
    if (a.size() != b.size())
        return LLONG_MAX;
    long long sum = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        // Shifts 0, 8 and 16 cover three colour channels, so one pixel adds at most 3 * 255 = 765.
        for (int shift = 0; shift < 24; shift += 8)
            sum += std::abs(static_cast<int>((a[i] >> shift) & 0xFF) - static_cast<int>((b[i] >> shift) & 0xFF));
    }
    return sum;
}

LRESULT CALLBACK HelperProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

// ---- The window in-process ----------------------------------------------------------

LocalOverlay::LocalOverlay(float scale, bool minus, int remindSeconds)
    : LocalOverlay(std::unique_ptr<CountdownUI>(new CountdownUI(nullptr, scale, minus, remindSeconds)))
{
}

LocalOverlay::LocalOverlay(std::unique_ptr<CountdownUI> ui) : m_ui(std::move(ui))
{
    m_ui->SetPipeName(L"");
    m_hwnd = m_ui->Create();
    if (!m_hwnd)
        return;
    ::KillTimer(m_hwnd, kWatchdogTimerId);
    PumpPending();
}

LocalOverlay::~LocalOverlay()
{
    // The window may already be gone, destroyed by the test or by its own handling, so the handle
    // is checked first.
    if (m_hwnd && ::IsWindow(m_hwnd))
        ::DestroyWindow(m_hwnd);
    // The overlay ends its program when its window goes: not this one.
    MSG msg;
    // Only WM_QUIT is taken out. Left in the queue, it would end the next message loop that runs
    // on this thread.
    while (::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
}

void LocalOverlay::UseManualClock()
{
    // The lambda reads m_clockMs through this object, so each AdvanceClock() shows at the next
    // reading: 7000000 becomes 7001500 after an advance of 1500.
    m_ui->SetClockForTesting([this] { return m_clockMs; });
}

// Sent rather than posted, so the tick has been handled when this returns and a test can check the
// digits at once.
void LocalOverlay::CountTick()
{
    ::SendMessageW(m_hwnd, WM_TIMER, kCountTimerId, 0);
}

std::wstring LocalOverlay::DigitTexts()
{
    std::wstring text;
    for (const wchar_t* name : kDigitNames) {
        SkinUI::CControlUI* label = Find(name);
        // A missing label still adds one character, which keeps the other digits at their
        // positions.
        text += label ? label->GetText().GetData() : L"?";
    }
    return text;
}

DWORD LocalOverlay::BorderColor()
{
    SkinUI::CControlUI* box = Find(L"box");
    return box ? box->GetBorderColor() : 0;
}

std::vector<RECT> LocalOverlay::DigitRects()
{
    std::vector<RECT> rects;
    for (const wchar_t* name : kDigitNames) {
        SkinUI::CControlUI* label = Find(name);
        // An empty rectangle stands in for a missing label, so indexes keep matching kDigitNames.
        rects.push_back(label ? label->GetBounds() : RECT{});
    }
    return rects;
}

// ---- Reading digits ------------------------------------------------------------------

std::vector<uint32_t> Crop(const Pixels& image, const RECT& rc)
{
    std::vector<uint32_t> out;
    // Goes row by row with right and bottom excluded: a 10 x 20 rectangle gives 200 values. The
    // top byte is masked off so that only colour is compared.
    for (int y = rc.top; y < rc.bottom; ++y)
        for (int x = rc.left; x < rc.right; ++x)
            out.push_back(image.At(x, y) & 0xFFFFFF);
    return out;
}

DigitReader::DigitReader(float scale)
{
    LocalOverlay overlay(scale, false, 0);
    // A hidden window is not laid out again after scaling: show it once, low on the
    // screen, and let it paint.
    ::SetWindowPos(overlay.Hwnd(), nullptr, 0, 900, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ::ShowWindow(overlay.Hwnd(), SW_SHOWNOACTIVATE);
    ::UpdateWindow(overlay.Hwnd());
    PumpPending();
    // Taken only after the window was shown and painted, since these rectangles are used for every
    // later crop.
    m_rects = overlay.DigitRects();
    for (int d = 0; d < 10; ++d) {
        overlay.Ui().ShowRemaining(d * 60);  // the units of minutes show d
        // All ten glyphs come from the one label at index 1: d = 7 shows 420 seconds, 07:00, and
        // the 7 is cropped. The other labels can match only if their crops have the same size.
        m_glyphs.push_back(Crop(overlay.Print(), m_rects[1]));
    }
}

std::string DigitReader::Read(const Pixels& image) const
{
    std::string digits;
    for (const RECT& rc : m_rects) {
        const std::vector<uint32_t> crop = Crop(image, rc);
        int best = -1;
        long long bestDiff = LLONG_MAX;
        for (int d = 0; d < 10; ++d) {
            const long long diff = Difference(crop, m_glyphs[d]);
            if (diff < bestDiff) {
                bestDiff = diff;
                best = d;
            }
        }
        // A close match only: at most a small share of the crop may differ.
        const long long allowed = static_cast<long long>(crop.size()) * 6;
        // The limit averages 6 per pixel. A crop of 600 pixels may differ by 3600, so four pixels
        // turned from black to white (3060) still pass and five (3825) give '?'.
        digits += (best >= 0 && bestDiff <= allowed) ? static_cast<char>('0' + best) : '?';
    }
    return digits;
}

int DigitReader::Seconds(const Pixels& image) const
{
    const std::string d = Read(image);
    if (d.find('?') != std::string::npos)
        return -1;
    // "0959" gives (0 * 10 + 9) * 60 + 5 * 10 + 9 = 599.
    return ((d[0] - '0') * 10 + (d[1] - '0')) * 60 + (d[2] - '0') * 10 + (d[3] - '0');
}

// ---- Processes and helper windows ------------------------------------------------------

std::wstring WindowsPath(const std::string& buildPath)
{
    // Widens byte by byte, which suits ASCII paths only. "/build/a.exe" becomes "Z:\build\a.exe";
    // a path without a leading slash gets no drive.
    std::wstring wide(buildPath.begin(), buildPath.end());
    if (!wide.empty() && wide[0] == L'/')
        wide = L"Z:" + wide;  // a build path of the Linux host, seen through Wine's Z: drive
    std::replace(wide.begin(), wide.end(), L'/', L'\\');
    return wide;
}

bool WaitFor(const std::function<bool()>& condition, int ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        PumpPending();
        // Tested before the deadline, so the condition runs at least once even with a bound of 0.
        // It may run many times and must bear repetition.
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

HelperWindow::HelperWindow(const wchar_t* title, const RECT& rc, bool visible)
{
    static bool registered = false;
    // A window class can be registered only once per process under one name; if registration
    // fails, the next helper tries again.
    if (!registered) {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = HelperProc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.hbrBackground = static_cast<HBRUSH>(::GetStockObject(GRAY_BRUSH));
        wc.lpszClassName = L"CountdownTestHelper";
        registered = ::RegisterClassW(&wc) != 0;
    }
    m_hwnd = ::CreateWindowExW(0, L"CountdownTestHelper", title, WS_POPUP | (visible ? WS_VISIBLE : 0), rc.left,
                               rc.top, rc.right - rc.left, rc.bottom - rc.top, nullptr, nullptr,
                               ::GetModuleHandleW(nullptr), nullptr);
    PumpPending();
}

HelperWindow::~HelperWindow() { Destroy(); }

void HelperWindow::Show(bool show)
{
    ::ShowWindow(m_hwnd, show ? SW_SHOWNOACTIVATE : SW_HIDE);
    PumpPending();
}

void HelperWindow::Destroy()
{
    if (m_hwnd && ::IsWindow(m_hwnd))
        ::DestroyWindow(m_hwnd);
    // Cleared so that a test may call Destroy() itself and the destructor's second call does
    // nothing to the window.
    m_hwnd = nullptr;
    PumpPending();
}

RECT WindowRect(HWND hwnd)
{
    RECT rc = {};
    ::GetWindowRect(hwnd, &rc);
    return rc;
}

bool ScaledAndHidden(HWND hwnd, int width, int height)
{
    return WaitFor([&] {
        const RECT rc = WindowRect(hwnd);
        return !::IsWindowVisible(hwnd) && rc.right - rc.left == width && rc.bottom - rc.top == height;
    });
}

OverlayProcess::OverlayProcess(const std::string& argument)
{
    std::wstring commandLine =
        L"\"" + WindowsPath(TALLOWICK_EXE) + L"\" " + std::wstring(argument.begin(), argument.end());
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    // A failed start leaves the handles null, which Running(), WaitForExit() and the destructor
    // test before using them.
    if (!StartTestProcess(nullptr, commandLine, FALSE, 0, nullptr, &si, &m_pi))
        m_pi = PROCESS_INFORMATION{};
}

OverlayProcess::~OverlayProcess()
{
    if (m_pi.hProcess) {
        // TerminateProcess returns before the process has ended, hence the bounded wait before the
        // handles are closed.
        if (Running()) {
            ::TerminateProcess(m_pi.hProcess, 9);
            ::WaitForSingleObject(m_pi.hProcess, 5000);
        }
        ::CloseHandle(m_pi.hProcess);
        ::CloseHandle(m_pi.hThread);
    }
}

bool OverlayProcess::Running() const
{
    // A wait of 0 ms only asks for the state: a timeout means that the process has not ended.
    return m_pi.hProcess && ::WaitForSingleObject(m_pi.hProcess, 0) == WAIT_TIMEOUT;
}

DWORD OverlayProcess::WaitForExit(int ms)
{
    if (!m_pi.hProcess)
        return 0;
    WaitFor([this] { return !Running(); }, ms);
    DWORD code = STILL_ACTIVE;
    ::GetExitCodeProcess(m_pi.hProcess, &code);
    return code;
}

HWND OverlayProcess::FindOwn(const wchar_t* className, const wchar_t* title) const
{
    HWND found = nullptr;
    HWND hwnd = nullptr;
    // Each hit is the starting point of the next search, so windows of the same class and title in
    // other processes are passed over.
    while ((hwnd = ::FindWindowExW(nullptr, hwnd, className, title)) != nullptr) {
        DWORD pid = 0;
        ::GetWindowThreadProcessId(hwnd, &pid);
        if (pid == m_pi.dwProcessId) {
            found = hwnd;
            break;
        }
    }
    return found;
}

HWND OverlayProcess::WaitForWindow(int ms)
{
    // The window exists from the middle of its creation on, before it is scaled: the
    // tests wait for its size (ScaledAndHidden) where it matters.
    WaitFor([this] { return (m_window = FindOwn(L"VelmoraCountdown", L"倒计时")) != nullptr; }, ms);
    // Every poll overwrites m_window, so it is null after a timeout, even if an earlier call had
    // found a window.
    return m_window;
}

Pixels OverlayProcess::Capture() const
{
    RECT rc = {};
    ::GetClientRect(m_window, &rc);
    ::MapWindowPoints(m_window, nullptr, reinterpret_cast<POINT*>(&rc), 2);
    return CaptureScreen(rc);
}

bool SendToOverlay(const std::string& text, int ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    HANDLE pipe = INVALID_HANDLE_VALUE;
    for (;;) {
        pipe = ::CreateFileW(kCountdownPipeName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        if (pipe != INVALID_HANDLE_VALUE)
            break;
        // Checked after a failed attempt, so the pipe is tried at least once. A busy pipe is
        // waited for up to 100 ms, other failures are retried after 5 ms.
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        if (::GetLastError() == ERROR_PIPE_BUSY)
            ::WaitNamedPipeW(kCountdownPipeName, 100);
        else
            ::Sleep(5);
    }
    DWORD written = 0;
    // Empty text writes nothing: the client connects and leaves, which counts as success.
    const BOOL ok = text.empty() || ::WriteFile(pipe, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    ::CloseHandle(pipe);
    return ok && (text.empty() || written == text.size());
}

std::wstring FirstDisplayName()
{
    DISPLAY_DEVICEW device = {};
    // The structure's size must be set before the call, or the system rejects it.
    device.cb = sizeof(device);
    return ::EnumDisplayDevicesW(nullptr, 0, &device, 0) ? device.DeviceName : L"";
}

std::string Narrow(const std::wstring& text)
{
    std::string out;
    for (wchar_t c : text)
        out += static_cast<char>(c);
    return out;
}
