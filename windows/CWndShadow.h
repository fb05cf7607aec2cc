#pragma once
#include <windows.h>

// The drop-shadow window drawn around skinned windows. Start-up only registers its
// window class; the shadow itself is made by the window base.
class CWndShadow {
public:
    // Registers the window class "SkinShadowWnd" for `instance` and keeps the instance.
    // False when the system lacks layered windows (shadows are then not shown).
    static bool RegisterWindowClass(HINSTANCE instance);

    static constexpr const wchar_t* kClassName = L"SkinShadowWnd";
    static HINSTANCE Instance() { return s_instance; }
    static bool IsSupported() { return s_supported; }

private:
    static HINSTANCE s_instance;
    static bool s_supported;
};
