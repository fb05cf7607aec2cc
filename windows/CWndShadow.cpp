// CWndShadow: registration of the shadow window class. Called once on the UI thread by
// App::init; the class and the kept instance live until the process ends.
#include "windows/CWndShadow.h"

HINSTANCE CWndShadow::s_instance = nullptr;
bool CWndShadow::s_supported = false;

bool CWndShadow::RegisterWindowClass(HINSTANCE instance)
{
    // Shadows are layered windows: without UpdateLayeredWindow there is nothing to draw with.
    HMODULE user32 = GetModuleHandleW(L"User32.dll");
    if (!user32 || !GetProcAddress(user32, "UpdateLayeredWindow"))
        return false;

    s_instance = instance;
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kClassName;
    if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return false;
    s_supported = true;
    return true;
}
