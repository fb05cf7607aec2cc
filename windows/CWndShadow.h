#pragma once
#include <windows.h>

#include <cstdint>
#include <vector>

// The soft drop shadow around a top-level window: a layered, click-through pop-up
// ("SkinShadowWnd") owned by the window, placed behind and around it and painted
// with a per-pixel-alpha bitmap computed from the window's outline. Attaching
// subclasses the window so that the shadow follows its moves, size changes,
// showing, hiding and destruction. Every skinned window of the program holds one.
class CWndShadow {
public:
    // One row of an outline: [left, right); empty when left >= right.
    struct Span {
        int left;
        int right;
    };
    // What the bitmap is made from.
    struct Look {
        int size = 0;            // extent beyond the window on every side (negative shrinks)
        unsigned sharpness = 5;  // width of the soft edge, at most 20
        BYTE darkness = 150;     // alpha of the solid shadow
        int xOffset = 5;         // -20..20
        int yOffset = 5;         // -20..20
        COLORREF color = 0;      // 0x00BBGGRR
    };

    CWndShadow();
    virtual ~CWndShadow();
    CWndShadow(const CWndShadow&) = delete;
    CWndShadow& operator=(const CWndShadow&) = delete;

    // Registers the window class "SkinShadowWnd" for `instance` and keeps the instance.
    // False when already done, or when the system lacks layered windows (no shadow is
    // ever shown then).
    static bool RegisterWindowClass(HINSTANCE instance);

    // Creates the shadow window for `parent` and starts following it.
    void Attach(HWND parent);

    bool SetShadowColor(COLORREF color);
    bool SetShadowOffset(int x, int y);     // each within -20..20, else false
    bool SetShadowSharpness(unsigned sharpness);  // at most 20, else false
    bool SetShadowSize(signed char size);

    // Renders the shadow of `parent` again and places it.
    void Refresh(HWND parent);

    // 0xAARRGGBB of `color` premultiplied by `alpha`.
    static uint32_t PremultiplyColor(COLORREF color, BYTE alpha);

    // Draws the shadow of a window of w x h whose rows cover `outline` (one span per
    // row) into `bits`: a bottom-up 32-bit buffer of (w + 2 size) x (h + 2 size)
    // pixels, cleared to 0 beforehand. A pure function of its inputs.
    static void RenderShadow(uint32_t* bits, const std::vector<Span>& outline, int w, int h, const Look& look);
    // The row spans of a window's region (its whole rectangle without one).
    static std::vector<Span> WindowOutline(HWND parent, int w, int h);

    HWND GetShadowWindow() const { return shadowWindow; }
    BYTE GetStatus() const { return status; }
    const Look& GetLook() const { return look; }
    // The last bitmap handed to the shadow window (bottom-up rows, as rendered) and
    // its size: layered pixels are checked here, since a screen capture shows no alpha.
    const std::vector<uint32_t>& LastBitmap() const { return lastBitmap; }
    SIZE LastBitmapSize() const { return lastBitmapSize; }

    static constexpr const wchar_t* kClassName = L"SkinShadowWnd";
    static HINSTANCE Instance() { return s_instance; }
    static bool IsSupported() { return s_updateLayeredWindow != nullptr; }

    enum : BYTE {
        StatusEnabled = 0x1,
        StatusVisible = 0x2,
        StatusParentVisible = 0x4,
    };

private:
    typedef BOOL(WINAPI* UpdateLayeredWindowFn)(HWND, HDC, POINT*, SIZE*, HDC, POINT*, COLORREF,
                                                BLENDFUNCTION*, DWORD);

    static LRESULT CALLBACK ShadowWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK ParentWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void HandleParentMessage(HWND parent, UINT message, WPARAM wParam, LPARAM lParam);
    void Detach();
    void RefreshIfVisible();
    void ShowShadowWindow();

    HWND shadowWindow = nullptr;
    HWND parentWindow = nullptr;
    WNDPROC parentProc = nullptr;
    BYTE status = 0;
    Look look;
    DWORD lastParentSize = 0;
    bool pendingUpdate = false;
    std::vector<uint32_t> lastBitmap;
    SIZE lastBitmapSize = {};

    static HINSTANCE s_instance;
    static UpdateLayeredWindowFn s_updateLayeredWindow;
};
