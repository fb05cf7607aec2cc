#include "tests/companion/CompanionFixture.h"

#include "tests/ui_harness/UiHarness.h"
#include "tests/ui_harness/WindowCapture.h"
#include "windows/WindowRef.h"

namespace CompanionTest {

namespace {

std::vector<std::pair<UINT, WPARAM>>& Log()
{
    static std::vector<std::pair<UINT, WPARAM>> log;
    return log;
}

LRESULT CALLBACK OwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message >= WM_APP && message < 0xC000)
        Log().emplace_back(message, wParam);
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(hwnd, &ps);
        ::FillRect(dc, &ps.rcPaint, static_cast<HBRUSH>(::GetStockObject(DKGRAY_BRUSH)));
        ::EndPaint(hwnd, &ps);
        return 0;
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

OwnerWindow::OwnerWindow(int x, int y, int width, int height)
{
    static bool registered = false;
    if (!registered) {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = OwnerProc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"CompanionTestOwner";
        wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        ::RegisterClassW(&wc);
        registered = true;
    }
    Log().clear();
    m_hwnd = ::CreateWindowExW(0, L"CompanionTestOwner", L"meeting", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, x, y,
                               width, height, nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
}

OwnerWindow::~OwnerWindow()
{
    if (::IsWindow(m_hwnd))
        ::DestroyWindow(m_hwnd);
}

const std::vector<std::pair<UINT, WPARAM>>& OwnerWindow::Received() const
{
    return Log();
}

void OwnerWindow::Clear()
{
    Log().clear();
}

void CompanionWindows::SetUp()
{
    ASSERT_TRUE(WindowsBaseTest::LoadLanguage(1));
    WindowsBaseTest::EnsureShadowClass();
    ASSERT_EQ(WindowLifetime::LiveCount(), 0);
}

void CompanionWindows::TearDown()
{
    EXPECT_TRUE(WaitAllFreed()) << WindowLifetime::LiveCount() << " small windows left";
}

bool WaitPainted(SkinUI::WindowImplBase* window)
{
    return UiTest::PumpUntil(
        [&] { return window->GetManager().GetOffscreenBitmap() != nullptr && !window->GetManager().IsInPaint(); },
        10000);
}

bool WaitAllFreed()
{
    return UiTest::PumpUntil([] { return WindowLifetime::LiveCount() == 0; }, 10000);
}

RECT WindowRect(HWND hwnd)
{
    return WindowsBaseTest::WindowRect(hwnd);
}

void SavePicture(const std::wstring& name, HWND hwnd, bool alone)
{
    UiTest::PumpPending();
    const UiTest::Pixels shot =
        alone ? UiTest::CaptureWindow(hwnd) : UiTest::CaptureWindowTree(hwnd, UiTest::CaptureMethod::Screen);
    shot.SavePng(WindowsBaseTest::PictureFolder() + name + L".png");
}

}  // namespace CompanionTest
