#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "windows/CWndShadow.h"
#include "windows/LoginUI.h"

namespace {

constexpr DWORD kLoginStyle = WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU;

// Records its end instead of leaving the test without a trace.
class RecordingLogin : public LoginUI {
public:
    explicit RecordingLogin(bool* ended) : m_ended(ended) {}

protected:
    void OnFinalMessage(HWND hwnd) override
    {
        bool* ended = m_ended;
        LoginUI::OnFinalMessage(hwnd);  // deletes this
        *ended = true;
    }

private:
    bool* m_ended;
};

// Pumps this thread's messages until WM_QUIT arrives (true, with its exit code) or time runs out.
bool PumpUntilQuit(int* exitCode, int ms = 10000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < deadline) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                *exitCode = static_cast<int>(msg.wParam);
                return true;
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return false;
}

COLORREF PixelOf(HWND hwnd, int x, int y)
{
    RECT rc;
    GetWindowRect(hwnd, &rc);
    const int w = rc.right - rc.left, h = rc.bottom - rc.top;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bmp = CreateCompatibleBitmap(screen, w, h);
    HGDIOBJ old = SelectObject(mem, bmp);
    PrintWindow(hwnd, mem, PW_CLIENTONLY);
    COLORREF c = GetPixel(mem, x, y);
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return c;
}

}  // namespace

TEST(LoginWindow, IsACentredCaptionedPopupThatEndsTheLoopWhenDestroyed)
{
    bool ended = false;
    auto* login = new RecordingLogin(&ended);
    HWND hwnd = login->CreateNativeWindow(nullptr, LoginUI::kTitle, kLoginStyle, WS_EX_WINDOWEDGE);
    ASSERT_NE(hwnd, nullptr);
    login->SetWindowIcon(123);  // this test carries the program's icon as resource 123
    login->CenterOnOwner();
    EXPECT_NE(SendMessageW(hwnd, WM_GETICON, ICON_BIG, 0), 0);
    EXPECT_NE(SendMessageW(hwnd, WM_GETICON, ICON_SMALL, 0), 0);

    wchar_t title[64] = {};
    GetWindowTextW(hwnd, title, 64);
    EXPECT_STREQ(title, L"翠岭星桥登录");
    EXPECT_TRUE(IsWindowVisible(hwnd));
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)) & kLoginStyle, kLoginStyle);

    RECT rc, work;
    GetWindowRect(hwnd, &rc);
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_GT(rc.right - rc.left, 0);
    EXPECT_GT(rc.bottom - rc.top, 0);
    EXPECT_NEAR((rc.left + rc.right) / 2, (work.left + work.right) / 2, 2);
    EXPECT_NEAR((rc.top + rc.bottom) / 2, (work.top + work.bottom) / 2, 2);

    // The band at the top carries the brand colour.
    EXPECT_EQ(PixelOf(hwnd, 5, 5), RGB(0x1F, 0x7A, 0x5C));

    PostMessageW(hwnd, WM_CLOSE, 0, 0);
    int exitCode = -1;
    ASSERT_TRUE(PumpUntilQuit(&exitCode));
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(ended);
    EXPECT_FALSE(IsWindow(hwnd));
}

namespace {

// A window whose creation fails half-way: WM_CREATE refuses.
class RefusingLogin : public LoginUI {
protected:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg == WM_CREATE)
            return -1;
        return LoginUI::HandleMessage(msg, wParam, lParam);
    }
};

}  // namespace

TEST(LoginWindow, FailedCreationLeavesTheObjectToItsCallerAndPostsNoQuit)
{
    auto* login = new RefusingLogin;
    EXPECT_EQ(login->CreateNativeWindow(nullptr, LoginUI::kTitle, kLoginStyle, WS_EX_WINDOWEDGE), nullptr);
    EXPECT_EQ(login->GetHWND(), nullptr);
    delete login;  // still ours: the failed window did not delete it
    MSG msg;
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST(LoginWindow, ShadowClassIsRegisteredOnce)
{
    HINSTANCE instance = GetModuleHandleW(nullptr);
    ASSERT_TRUE(CWndShadow::RegisterWindowClass(instance));
    // Again: nothing more to do, which the second call answers with false.
    EXPECT_FALSE(CWndShadow::RegisterWindowClass(instance));
    EXPECT_TRUE(CWndShadow::IsSupported());
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    EXPECT_TRUE(GetClassInfoExW(instance, L"SkinShadowWnd", &wc));
    EXPECT_EQ(CWndShadow::Instance(), instance);
}
