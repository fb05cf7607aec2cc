#include <windows.h>

#include <gtest/gtest.h>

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
