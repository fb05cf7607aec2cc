// Test harness of the UI framework: a hidden host window whose messages go to
// a CSkinManager the way the skinned windows pass them, plus input, pumping,
// notification recording and pixel capture helpers. The host owns its window
// and its manager (and so the control tree). UI (test) thread only.
#include "tests/ui_harness/UiHarness.h"
#include "tests/ui_harness/PngFixture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwchar>

#include "tests/ui_harness/PngFixture.h"
#include "ui_framework/controls/CScrollBarUI.h"
#include "ui_framework/core/CContainerUI.h"
#include "ui_framework/core/CSkinBuilder.h"

namespace UiTest {

namespace {

const wchar_t kHostClass[] = L"BrisvaneUiTestHost";

// Runs for each host but registers only on the first call, because a class name can be registered
// once per process. It is called on the UI thread only, so the plain static flag needs no lock.
void RegisterHostClass()
{
    static bool done = false;
    if (done)
        return;
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    // Without CS_DBLCLKS the system would deliver the second press of a real double click as
    // another WM_LBUTTONDOWN. DoubleClick does not depend on it, since it sends WM_LBUTTONDBLCLK
    // itself.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = DefWindowProcW;  // replaced per window once its host is known
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kHostClass;
    ::RegisterClassExW(&wc);
    done = true;
}

// Returns a signed int so that the difference of two channels can go below zero before std::abs.
// For 0x123456, shift 8 gives 0x34.
int Channel(uint32_t rgb, int shift) { return static_cast<int>((rgb >> shift) & 0xFF); }

// Compares bytes from the lowest up: three channels cover blue, green and red, a fourth adds
// alpha. The tolerance is inclusive and applies to each channel alone: 0x102030 and 0x102838
// differ by 8, 8 and 0, so they match at 8 and not at 7.
bool ChannelsNear(uint32_t a, uint32_t b, int tolerance, int channels)
{
    for (int i = 0; i < channels; ++i)
        if (std::abs(Channel(a, 8 * i) - Channel(b, 8 * i)) > tolerance)
            return false;
    return true;
}

}  // namespace

// ---- NotifyRecorder -----------------------------------------------------------

void NotifyRecorder::Notify(SkinUI::tagTNotifyUI& msg)
{
    Notification n;
    n.type = msg.sType.GetData();
    n.sender = msg.pSender;
    // The name is copied now because the control may be deleted before the test looks at the
    // record. After that `sender` serves only as an identity to compare, as Count does, and must
    // not be dereferenced. A message without a sender keeps an empty name.
    if (msg.pSender)
        n.senderName = msg.pSender->GetName().GetData();
    n.wParam = msg.wParam;
    n.lParam = msg.lParam;
    items.push_back(n);
}

int NotifyRecorder::Count(const wchar_t* type) const
{
    int n = 0;
    for (const Notification& item : items)
        if (item.type == type)
            ++n;
    return n;
}

int NotifyRecorder::Count(const wchar_t* type, SkinUI::CControlUI* sender) const
{
    int n = 0;
    for (const Notification& item : items)
        if (item.type == type && item.sender == sender)
            ++n;
    return n;
}

std::wstring NotifyRecorder::Types() const
{
    std::wstring out;
    for (const Notification& item : items) {
        if (!out.empty())
            out += L' ';
        out += item.type;
    }
    return out;
}

// Searches from the newest record back. The result points into `items`, so the next notification
// or Clear can invalidate it: read what is needed before pumping again.
const Notification* NotifyRecorder::Last(const wchar_t* type) const
{
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if (it->type == type)
            return &*it;
    return nullptr;
}

// ---- Pixels -------------------------------------------------------------------

Pixels Pixels::FromBitmap(HBITMAP bitmap)
{
    BITMAP info = {};
    // Null handles, handles that are no bitmap and bitmaps without area all end as an empty image,
    // which callers detect with Empty().
    if (!bitmap || !::GetObjectW(bitmap, sizeof(info), &info) || info.bmWidth <= 0 || info.bmHeight <= 0)
        return Pixels();
    Pixels out(info.bmWidth, info.bmHeight);
    BITMAPINFO bmi = {};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = out.m_width;
    bmi.bmiHeader.biHeight = -out.m_height;  // top-down
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    ::GdiFlush();
    HDC screen = ::GetDC(nullptr);
    const int lines = ::GetDIBits(screen, bitmap, 0, out.m_height, out.m_data.data(), &bmi, DIB_RGB_COLORS);
    ::ReleaseDC(nullptr, screen);
    // GetDIBits returns the number of lines it copied. A partial read is thrown away as a whole,
    // so a test never compares half an image.
    return lines == out.m_height ? out : Pixels();
}

uint32_t Pixels::At(int x, int y) const
{
    // The marker cannot be mistaken for a pixel: real results have a zero top byte, so white
    // inside the image is 0x00FFFFFF.
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return 0xFFFFFFFF;
    return m_data[static_cast<size_t>(y) * m_width + x] & 0x00FFFFFF;
}

uint32_t Pixels::Argb(int x, int y) const
{
    // Here 0 is also a valid stored value (fully transparent black), so a caller that must tell
    // the two apart has to check the bounds itself.
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return 0;
    return m_data[static_cast<size_t>(y) * m_width + x];
}

bool Pixels::IsNear(int x, int y, uint32_t rgb, int tolerance) const
{
    // This check cannot be left to At(): its marker 0xFFFFFFFF has white colour channels and
    // ColorNear ignores alpha, so every point outside the image would pass as white.
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return false;
    return ColorNear(At(x, y), rgb, tolerance);
}

int Pixels::CountNear(const RECT& rc, uint32_t rgb, int tolerance) const
{
    int n = 0;
    // Right and bottom are exclusive, as usual for a RECT: {0, 0, 10, 5} examines 50 pixels. Parts
    // of `rc` outside the image add nothing, and an empty or inverted rectangle gives 0.
    for (int y = rc.top; y < rc.bottom; ++y)
        for (int x = rc.left; x < rc.right; ++x)
            if (IsNear(x, y, rgb, tolerance))
                ++n;
    return n;
}

bool Pixels::SaveBmp(const std::wstring& path) const
{
    return WriteBmpFile(path, m_width, m_height, m_data.data());
}

bool Pixels::SavePng(const std::wstring& path) const
{
    if (Empty())
        return false;
    std::string rgba;
    rgba.reserve(m_data.size() * 4);
    // Reorders each pixel from 0xAARRGGBB to the bytes red, green, blue, alpha: 0x00336699 becomes
    // 33 66 99 FF. The stored alpha is replaced because GDI drawing commonly leaves it at zero,
    // which would make the picture invisible in a viewer.
    for (uint32_t px : m_data) {
        rgba += static_cast<char>((px >> 16) & 0xFF);
        rgba += static_cast<char>((px >> 8) & 0xFF);
        rgba += static_cast<char>(px & 0xFF);
        rgba += static_cast<char>(0xFF);
    }
    const std::string file = EncodePng(m_width, m_height, rgba);
    HANDLE out = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const BOOL ok = ::WriteFile(out, file.data(), static_cast<DWORD>(file.size()), &written, nullptr);
    ::CloseHandle(out);
    // A write that stops early, on a full disk for example, counts as a failure too. The
    // incomplete file is left in place.
    return ok && written == file.size();
}

void PostClickOn(HWND hwnd, const SkinUI::CControlUI* control)
{
    if (!control)
        return;
    const RECT rc = control->GetBounds();
    // Bounds are taken as client coordinates, which is what these messages carry. Bounds of {10,
    // 20, 110, 50} give the point (60, 35).
    const LPARAM at = MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    ::PostMessageW(hwnd, WM_MOUSEMOVE, 0, at);
    ::PostMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::PostMessageW(hwnd, WM_LBUTTONUP, 0, at);
}

// Wine moves the display's pointer only when the place it keeps for the pointer changes: a
// pointer that another program of the screen moved meanwhile (the runner puts it at a place
// of its own before each test) stays where it is when the program asks for the place Wine
// keeps already, though GetCursorPos says it is there; the window that opens under it later
// takes a move to where it really is, and the control there turns hot. So the pointer goes
// through the next point first, and each move is one that Wine makes on the display too.
bool PutPointerAt(int x, int y)
{
    ::SetCursorPos(x > 0 ? x - 1 : x + 1, y);
    ::SetCursorPos(x, y);
    // The position is read back because the system keeps the pointer on the screen: a point
    // outside it is clamped, and the result is then false.
    POINT now = {};
    return ::GetCursorPos(&now) && now.x == x && now.y == y;
}

namespace {

INPUT MouseInput(POINT at, DWORD flags)
{
    INPUT input = {};
    input.type = INPUT_MOUSE;
    // Absolute coordinates run from 0 to 65535 over the primary screen.
    input.mi.dx = MulDiv(at.x, 65535, ::GetSystemMetrics(SM_CXSCREEN) - 1);
    // Dividing by the size less one maps the last pixel to the end of the range. On a screen 1080
    // pixels high, row 0 gives 0 and row 1079 gives 65535.
    input.mi.dy = MulDiv(at.y, 65535, ::GetSystemMetrics(SM_CYSCREEN) - 1);
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | flags;
    return input;
}

}  // namespace

void RealClickAt(POINT at)
{
    // The press and the release carry the position as well, so both land on `at` even if something
    // moved the pointer after the first event.
    INPUT inputs[] = {MouseInput(at, 0), MouseInput(at, MOUSEEVENTF_LEFTDOWN), MouseInput(at, MOUSEEVENTF_LEFTUP)};
    ::SendInput(3, inputs, sizeof(INPUT));
}

void RealMouseAt(POINT at, DWORD buttons)
{
    INPUT input = MouseInput(at, buttons);
    ::SendInput(1, &input, sizeof(INPUT));
}

POINT ScreenCentreOf(HWND hwnd, const SkinUI::CControlUI* control)
{
    // Without a control the point stays at the client origin, so the result is the top left corner
    // of the client area on the screen.
    POINT at = {};
    if (control) {
        const RECT rc = control->GetBounds();
        at = POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    }
    ::ClientToScreen(hwnd, &at);
    return at;
}

::testing::AssertionResult InViewOfItsScrollingBoxes(SkinUI::CControlUI* control)
{
    // Walks from the parent up to the root and stops at the first box that cuts the control off.
    // `control` must not be null. Only the vertical extent is compared, so a control pushed out
    // sideways still passes.
    const RECT rc = control->GetBounds();
    for (SkinUI::CControlUI* p = control->GetParent(); p; p = p->GetParent()) {
        auto* box = static_cast<SkinUI::CContainerUI*>(p->QueryInterfaceByName(L"Container"));
        SkinUI::CScrollBarUI* bar = box ? box->GetVerticalScrollBar() : nullptr;
        // Parents that are no container, or whose vertical bar is absent or hidden, are not
        // tested.
        if (!bar || !bar->IsVisible())
            continue;
        const RECT area = p->GetBounds();
        const RECT inset = box->GetInset();
        // Touching the edge is allowed. With a box top of 100 and an inset of 5, a control
        // starting at 105 passes and one starting at 104 fails.
        if (rc.top < area.top + inset.top || rc.bottom > area.bottom - inset.bottom)
            return ::testing::AssertionFailure() << "rows " << rc.top << "-" << rc.bottom << " outside "
                                                 << area.top + inset.top << "-" << area.bottom - inset.bottom
                                                 << " shown of the box";
    }
    return ::testing::AssertionSuccess();
}

void RealKey(WORD vk)
{
    INPUT inputs[2] = {};
    for (INPUT& input : inputs) {
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = vk;
        input.ki.wScan = static_cast<WORD>(::MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
    }
    // Both entries were filled alike; this flag alone turns the second into the release. Sending
    // the two in one call keeps other input from coming between them.
    inputs[1].ki.dwFlags = KEYEVENTF_KEYUP;
    ::SendInput(2, inputs, sizeof(INPUT));
}

bool ColorNear(uint32_t a, uint32_t b, int tolerance) { return ChannelsNear(a, b, tolerance, 3); }

bool ArgbNear(uint32_t a, uint32_t b, int tolerance) { return ChannelsNear(a, b, tolerance, 4); }

::testing::AssertionResult PixelIs(const Pixels& px, int x, int y, uint32_t rgb, int tolerance)
{
    if (px.IsNear(x, y, rgb, tolerance))
        return ::testing::AssertionSuccess();
    // std::hex comes after the coordinates, so these print in decimal and only the colours in hex.
    // A point outside the image reports ffffffff as its colour.
    return ::testing::AssertionFailure() << "pixel (" << x << "," << y << ") is " << std::hex << px.At(x, y)
                                         << ", expected " << rgb;
}

// ---- Pumping and timers -----------------------------------------------------------

double NowMs()
{
    // The counter's frequency does not change while the system runs, so one query serves every
    // call.
    static const LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        ::QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    ::QueryPerformanceCounter(&now);
    // The division is done in floating point to keep fractions: at 10,000,000 ticks per second,
    // 25,000 ticks give 2.5 ms.
    return 1000.0 * static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

namespace {
// Shared by all plain windows of the process and never set back, so a benchmark has to take the
// difference of two readings.
int g_plainPaints = 0;

LRESULT CALLBACK PlainWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        // BeginPaint also validates the update region. Without it the system would keep generating
        // WM_PAINT and a pump would not run dry.
        PAINTSTRUCT ps;
        HDC hdc = ::BeginPaint(hwnd, &ps);
        ::FillRect(hdc, &ps.rcPaint, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
        ::EndPaint(hwnd, &ps);
        ++g_plainPaints;
        return 0;
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}
}  // namespace

HWND CreatePlainWindow(int x, int y, int width, int height)
{
    // Registration is tried once and its outcome kept: if it fails, later calls return null as
    // well.
    static const bool registered = [] {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = PlainWindowProc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"UiHarnessPlain";
        wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        return ::RegisterClassW(&wc) != 0;
    }();
    if (!registered)
        return nullptr;
    HWND hwnd = ::CreateWindowExW(0, L"UiHarnessPlain", L"plain", WS_POPUP, x, y, width, height, nullptr, nullptr,
                                  ::GetModuleHandleW(nullptr), nullptr);
    // The window is handed to the caller, who has to destroy it; nothing here keeps the handle.
    if (hwnd)
        ::ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    return hwnd;
}

int PlainWindowPaints()
{
    return g_plainPaints;
}

SIZE TextExtent(HFONT font, const std::wstring& text)
{
    SIZE size = {0, 0};
    HDC dc = ::GetDC(nullptr);
    if (!dc)
        return size;
    // The previous font goes back before the DC is released, so that `font` is not left selected
    // and the caller can delete it.
    HGDIOBJ old = ::SelectObject(dc, font);
    ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    ::SelectObject(dc, old);
    ::ReleaseDC(nullptr, dc);
    return size;
}

void PumpPending()
{
    MSG msg;
    // Bounded: a window that keeps posting to itself must not hang the test.
    for (int i = 0; i < 10000 && ::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        // A message the pre-translation consumes must not be dispatched as well, or it would be
        // handled twice.
        if (SkinUI::CSkinManager::PreDispatchMessage(&msg))
            continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs)
{
    // Unsigned subtraction keeps the elapsed time right when the tick count wraps: a start of
    // 0xFFFFFFF0 and a current count of 0x10 give 32 ms.
    const DWORD start = ::GetTickCount();
    for (;;) {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (!SkinUI::CSkinManager::PreDispatchMessage(&msg)) {
                ::TranslateMessage(&msg);
                ::DispatchMessageW(&msg);
            }
            // Returning at once leaves the later messages in the queue, so the test sees the state
            // just as it arose. The next pump handles the rest.
            if (done())
                return true;
        }
        // Needed besides the check in the loop for conditions that hold without any message, such
        // as one already true at the call or one set by another thread.
        if (done())
            return true;
        // The wait below lasts at most 10 ms, so a condition that changes without a message is
        // still noticed soon. Near the end it shrinks: 4995 ms into a timeout of 5000 it waits 5.
        const DWORD elapsed = ::GetTickCount() - start;
        if (elapsed >= timeoutMs)
            return done();
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, (std::min)(timeoutMs - elapsed, DWORD(10)), QS_ALLINPUT);
    }
}

void HandleWindowingEvents()
{
    // A wait that finds nothing has handled all the windowing events that had come.
    // Bounded: a window that keeps posting to itself must not hang the test.
    for (int i = 0; i < 1000; ++i) {
        // The timeout of 0 makes this a poll that never blocks. Its answer is judged only after
        // the pump, so whatever the wait itself brought in is handled before the loop may end.
        const DWORD woke = ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT);
        PumpPending();
        if (woke == WAIT_TIMEOUT)
            return;
    }
}

bool StepControlTimer(SkinUI::CSkinManager& manager, SkinUI::CControlUI* control, UINT ownId)
{
    // `ownId` is the number the control gave its timer; the manager looks up the window timer id
    // that stands for it. The message is sent, not posted, so the timer's handler has run when
    // this returns.
    UINT_PTR id = 0;
    if (!manager.FindControlTimer(control, ownId, id))
        return false;
    ::SendMessageW(manager.GetHostWindow(), WM_TIMER, id, 0);
    return true;
}

// ---- UiHost -----------------------------------------------------------------------

UiHost::UiHost(int width, int height, bool visible)
{
    RegisterHostClass();
    m_manager = std::make_unique<SkinUI::CSkinManager>();
    // "Hidden" means far off the screen: the window must be shown, because a
    // window that is not keeps no update region and so never paints.
    const int at = visible ? 0 : -10000;
    // During creation the class still uses DefWindowProcW, so the manager sees none of the
    // creation messages. The host pointer is stored before the procedure is swapped, so WndProc
    // finds its host from the first message on.
    m_hwnd = ::CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kHostClass, L"UiHost", WS_POPUP | WS_CLIPCHILDREN,
                               at, at, width, height, nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    ::SetWindowLongPtrW(m_hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    ::SetWindowLongPtrW(m_hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&UiHost::WndProc));
    // Binding and registering the recorder come before ShowWindow, so messages caused by showing
    // reach a manager that has its window, and notifications from then on are recorded.
    m_manager->BindWindow(m_hwnd, L"UiHost");
    m_manager->AddNotifyReceiver(&m_recorder);
    ::ShowWindow(m_hwnd, SW_SHOWNOACTIVATE);
}

UiHost::~UiHost()
{
    // The user data is cleared first, so the messages of the destruction go to DefWindowProcW and
    // no longer to the manager.
    if (m_hwnd) {
        ::SetWindowLongPtrW(m_hwnd, GWLP_USERDATA, 0);
        ::DestroyWindow(m_hwnd);
    }
    // Reset by hand because of the member order: `m_manager` is declared first and would otherwise
    // be destroyed last, after the recorder it notifies and the archive bytes. Those bytes are
    // still alive here while the shared resources are released.
    m_manager.reset();
    // Messages posted to the dead window (a pending flush) are dropped by the
    // system; nothing of this host is left for a later test.
    if (!m_archive.empty())
        SkinUI::CSkinManager::ReleaseSharedResources();
}

LRESULT CALLBACK UiHost::WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Null before the constructor has stored it and after the destructor has cleared it; the
    // message then gets the default handling.
    UiHost* host = reinterpret_cast<UiHost*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (host && host->m_manager) {
        LRESULT result = 0;
        if (host->m_manager->HandleWindowMessage(message, wParam, lParam, result))
            return result;
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

RECT UiHost::ClientRect() const
{
    RECT rc = {};
    ::GetClientRect(m_hwnd, &rc);
    return rc;
}

SkinUI::CControlUI* UiHost::Build(const wchar_t* markupOrName)
{
    SkinUI::CSkinBuilder builder;
    SkinUI::CControlUI* root = builder.Build(markupOrName, nullptr, nullptr, m_manager.get(), nullptr);
    // When the builder fails, nothing is attached and the manager's present root stays.
    if (root)
        m_manager->AttachRoot(root);
    return root;
}

void UiHost::Attach(SkinUI::CControlUI* root) { m_manager->AttachRoot(root); }

SkinUI::CControlUI* UiHost::Find(const wchar_t* name) const { return m_manager->FindControlByName(name); }

void UiHost::UseArchive(const TestArchive& archive)
{
    // The old resources go first, while the bytes of an earlier archive are still in `m_archive`;
    // the next line overwrites them. The skin source belongs to the process, so this affects other
    // hosts too.
    SkinUI::CSkinManager::ReleaseSharedResources();
    m_archive = archive.Bytes();
    SkinUI::CSkinManager::UseSkinZipInMemory(m_archive.data(), static_cast<unsigned int>(m_archive.size()));
}

void UiHost::Pump() { PumpPending(); }

bool UiHost::PumpUntil(const std::function<bool()>& done, DWORD timeoutMs)
{
    return UiTest::PumpUntil(done, timeoutMs);
}

bool UiHost::StepTimer(SkinUI::CControlUI* control, UINT ownId)
{
    return StepControlTimer(*m_manager, control, ownId);
}

// The validation at the end clears what is still marked dirty, so a later pump does not paint the
// same content a second time.
void UiHost::Paint()
{
    // Run the paint pass now instead of waiting for the system's WM_PAINT.
    ::InvalidateRect(m_hwnd, nullptr, FALSE);
    ::SendMessageW(m_hwnd, WM_PAINT, 0, 0);
    ::ValidateRect(m_hwnd, nullptr);
}

void UiHost::Settle()
{
    // One round may not do: painting can post work, and handling that can call for another layout.
    // The count is fixed, so a window that keeps invalidating itself cannot hang the test.
    for (int i = 0; i < 4; ++i) {
        Paint();
        Pump();
    }
}

bool UiHost::Dispatch(UINT message, WPARAM wParam, LPARAM lParam)
{
    MSG msg = {};
    msg.hwnd = m_hwnd;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = ::GetTickCount();
    // No TranslateMessage takes part here, so a WM_KEYDOWN produces no WM_CHAR; a test that types
    // text calls Char for it. The result tells only whether the pre-translation took the message,
    // not whether the window did anything with it.
    if (SkinUI::CSkinManager::PreDispatchMessage(&msg))
        return true;
    ::SendMessageW(m_hwnd, message, wParam, lParam);
    return false;
}

LRESULT UiHost::Send(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::SendMessageW(m_hwnd, message, wParam, lParam);
}

void UiHost::MouseMove(int x, int y, WPARAM keys) { Send(WM_MOUSEMOVE, keys, MAKELPARAM(x, y)); }

void UiHost::LeftDown(int x, int y)
{
    // The pointer arrives before the press, as with a real mouse, so the hover state is up to
    // date. LeftUp sends no such move: a release elsewhere needs its own MouseMove.
    MouseMove(x, y);
    Send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
}

void UiHost::LeftUp(int x, int y) { Send(WM_LBUTTONUP, 0, MAKELPARAM(x, y)); }

void UiHost::Click(int x, int y)
{
    LeftDown(x, y);
    LeftUp(x, y);
}

void UiHost::DoubleClick(int x, int y)
{
    // The order in which Windows reports a double click: down, up, double click, up. The second
    // press comes as WM_LBUTTONDBLCLK in place of WM_LBUTTONDOWN.
    Click(x, y);
    Send(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(x, y));
    LeftUp(x, y);
}

void UiHost::RightDown(int x, int y)
{
    MouseMove(x, y);
    Send(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(x, y));
}

void UiHost::Wheel(int x, int y, int delta)
{
    // Unlike the other mouse messages here, WM_MOUSEWHEEL carries screen coordinates.
    POINT pt = {x, y};
    ::ClientToScreen(m_hwnd, &pt);
    // The delta is a signed 16-bit value in the high word: -120 becomes 0xFF88. The low word stays
    // 0, meaning no keys or buttons are held.
    Send(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(static_cast<short>(delta))), MAKELPARAM(pt.x, pt.y));
}

void UiHost::SetModifiers(unsigned modifiers)
{
    HoldModifiers(modifiers);
}

void HoldModifiers(unsigned modifiers)
{
    // The whole table is read, changed and written back, so the other keys keep their state. It
    // belongs to the calling thread; GetAsyncKeyState does not see the change.
    BYTE keys[256];
    ::GetKeyboardState(keys);
    // The high bit marks a key as down. The general and the left key codes are set together, so
    // code asking for either gets the same answer.
    auto set = [&keys](int vk, bool down) { keys[vk] = down ? 0x80 : 0; };
    set(VK_SHIFT, modifiers & ModShift);
    set(VK_LSHIFT, modifiers & ModShift);
    set(VK_CONTROL, modifiers & ModCtrl);
    set(VK_LCONTROL, modifiers & ModCtrl);
    set(VK_MENU, modifiers & ModAlt);
    set(VK_LMENU, modifiers & ModAlt);
    ::SetKeyboardState(keys);
}

void UiHost::KeyDown(WORD vk, unsigned modifiers)
{
    // The modifiers hold only for this message. Clearing them afterwards also drops any set
    // earlier with HoldModifiers, so a test has to pass them with each key.
    SetModifiers(modifiers);
    Dispatch(WM_KEYDOWN, vk, 1);
    SetModifiers(ModNone);
}

void UiHost::KeyUp(WORD vk, unsigned modifiers)
{
    SetModifiers(modifiers);
    Dispatch(WM_KEYUP, vk, 0xC0000001);
    SetModifiers(ModNone);
}

void UiHost::Key(WORD vk, unsigned modifiers)
{
    KeyDown(vk, modifiers);
    KeyUp(vk, modifiers);
}

void UiHost::Char(wchar_t ch) { Dispatch(WM_CHAR, ch, 1); }

void UiHost::AltChar(wchar_t ch)
{
    // Only the loop's pre-translation sees these: the system's own handling of
    // Alt keys (the window menu) has no place in a test.
    SetModifiers(ModAlt);
    MSG msg = {};
    msg.hwnd = m_hwnd;
    msg.message = WM_SYSKEYDOWN;
    // The key message carries a virtual key, which for letters is the upper-case code: 'f' is sent
    // as 'F'. The WM_SYSCHAR that follows keeps the character as given.
    msg.wParam = static_cast<WPARAM>(towupper(ch));
    msg.lParam = 0x20000001;
    SkinUI::CSkinManager::PreDispatchMessage(&msg);
    msg.message = WM_SYSCHAR;
    msg.wParam = ch;
    // Offered whether or not the key message was consumed, so a handler of either form gets its
    // chance.
    SkinUI::CSkinManager::PreDispatchMessage(&msg);
    SetModifiers(ModNone);
}

Pixels UiHost::Capture()
{
    Paint();
    const RECT rc = ClientRect();
    Pixels out = Pixels::FromBitmap(m_manager->GetOffscreenBitmap());
    // The client rectangle starts at 0, so right and bottom are its size. A back buffer of another
    // size, or one that could not be read, gives an empty image instead of misplaced pixels.
    if (out.Width() != rc.right || out.Height() != rc.bottom)
        return Pixels();
    return out;
}

Pixels UiHost::PaintDirect(uint32_t background)
{
    const RECT rc = ClientRect();
    if (!m_manager->GetRootControl())
        return Pixels();
    return PaintIntoDib(rc.right, rc.bottom, background,
                        [&](HDC dc) { m_manager->GetRootControl()->Paint(dc, rc, nullptr); });
}

Pixels PaintIntoDib(int width, int height, uint32_t background, const std::function<void(HDC)>& paint)
{
    if (width <= 0 || height <= 0)
        return Pixels();
    BITMAPINFO bmi = {};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = width;
    bmi.bmiHeader.biHeight = -height;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC screen = ::GetDC(nullptr);
    HDC dc = ::CreateCompatibleDC(screen);
    ::ReleaseDC(nullptr, screen);
    HBITMAP dib = ::CreateDIBSection(dc, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    Pixels out(width, height);
    // If no bitmap can be made, `paint` is not called and the result has the full size with all
    // pixels zero.
    if (dib && bits) {
        // The DC's first bitmap is kept so that it can be selected again at the end; a bitmap
        // still selected in a DC cannot be deleted.
        HGDIOBJ old = ::SelectObject(dc, dib);
        uint32_t* p = static_cast<uint32_t*>(bits);
        for (int i = 0; i < width * height; ++i)
            p[i] = background | 0xFF000000;
        // GDI may batch its drawing, so the flush that follows has to come before the bits are
        // read directly.
        paint(dc);
        ::GdiFlush();
        // Rows of 32-bit pixels need no padding, so a line is exactly `width` values long and the
        // plain index works.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                out.Ref(x, y) = p[static_cast<size_t>(y) * width + x];
        ::SelectObject(dc, old);
        ::DeleteObject(dib);
    }
    ::DeleteDC(dc);
    return out;
}

Pixels PrintClient(HWND hwnd, uint32_t background)
{
    RECT rc = {};
    ::GetClientRect(hwnd, &rc);
    // The DC handle is valid only in this process, so `hwnd` must be one of its windows. Sending
    // makes the window paint before the pixels are copied.
    return PaintIntoDib(rc.right, rc.bottom, background, [hwnd](HDC dc) {
        ::SendMessageW(hwnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND);
    });
}

std::wstring WindowMarkup(const std::wstring& body, int width, int height)
{
    // `body` is inserted without escaping, so it must be valid markup already. A width of 400 and
    // a height of 300 give the size value 400,300.
    return L"<Window size=\"" + std::to_wstring(width) + L"," + std::to_wstring(height) + L"\">" + body +
           L"</Window>";
}

}  // namespace UiTest
