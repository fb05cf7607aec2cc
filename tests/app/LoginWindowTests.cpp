#include <windows.h>

#include <gtest/gtest.h>

#include "app/App.h"
#include "tests/ui_harness/FreedMemoryCheck.h"
#include "windows/CWndShadow.h"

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

namespace {

// A login window that cannot be created: the CBT hook either refuses it before it meets
// its object, or (as with no usable display) replaces the new window's procedure with
// one that refuses WM_CREATE and passes everything else on.
bool g_refuseAtHook = false;
WNDPROC g_loginProc = nullptr;
void* g_loginObject = nullptr;

LRESULT CALLBACK RefuseCreate(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CREATE)
        return -1;
    return CallWindowProcW(g_loginProc, hwnd, message, wParam, lParam);
}

LRESULT CALLBACK FailLoginCreation(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_CREATEWND) {
        const CREATESTRUCTW* cs = reinterpret_cast<CBT_CREATEWNDW*>(lParam)->lpcs;
        if (!IS_INTRESOURCE(cs->lpszName) && cs->lpszName && wcscmp(cs->lpszName, L"翠岭星桥登录") == 0) {
            g_loginObject = cs->lpCreateParams;
            if (g_refuseAtHook)
                return 1;
            g_loginProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
                reinterpret_cast<HWND>(wParam), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RefuseCreate)));
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

TEST(LoginWindow, ALoginWindowThatCannotBeCreatedEndsTheRunAndIsDeletedOnce)
{
    struct {
        const char* when;
        bool refuseAtHook;
    } cases[] = {
        {"after it met its object (it deletes itself)", false},
        {"before it met its object (its maker deletes it)", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        UiTest::FreedMemoryCheck check;  // a second delete, or a touch after the first, faults here
        g_refuseAtHook = c.refuseAtHook;
        g_loginObject = nullptr;
        const HHOOK hook = SetWindowsHookExW(WH_CBT, &FailLoginCreation, nullptr, GetCurrentThreadId());
        ASSERT_NE(hook, nullptr);
        const bool ran = App::instance()->Run();
        UnhookWindowsHookEx(hook);

        EXPECT_FALSE(ran);
        ASSERT_NE(g_loginObject, nullptr) << "no login window was made";
        EXPECT_TRUE(UiTest::FreedMemoryCheck::WasDeleted(g_loginObject));
        // A window's end asks a loop that never ran to quit: not the next loop of this thread.
        MSG msg;
        PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    }
}
