#pragma once
#include <windows.h>

namespace SkinUI {

// Object wrapper around one Win32 window. Every framework window derives from
// it: native pop-ups of controls directly, skinned windows through
// WindowImplBase. UI thread only.
class CWindowWnd {
public:
    CWindowWnd();

    // Overridable behaviour, in this order.
    virtual LPCWSTR GetWndClassName() const = 0;
    virtual LPCWSTR GetSuperclassName() const;
    virtual UINT GetWndClassStyle() const;
    virtual LRESULT ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // Called after WM_NCDESTROY, when the window handle has been cleared. An
    // object that owns itself deletes itself here.
    virtual void OnFinalMessage(HWND hwnd);

    virtual ~CWindowWnd();

    HWND GetWindowHandle() const { return m_hWnd; }

    bool RegisterWindowClass();
    bool RegisterSuperclass();

    // Null when no window came to exist: the object is then still its maker's (not given
    // OnFinalMessage), also when the system destroyed the window during its creation.
    HWND CreateNativeWindow(HWND parent, LPCWSTR windowName, DWORD style, DWORD exStyle,
                            int x = CW_USEDEFAULT, int y = CW_USEDEFAULT,
                            int cx = CW_USEDEFAULT, int cy = CW_USEDEFAULT, HMENU menu = nullptr);
    HWND CreateNativeWindowInRect(HWND parent, LPCWSTR windowName, DWORD style, DWORD exStyle,
                                  const RECT& rc, HMENU menu = nullptr);

    // Takes over an existing window of another part of the program (an SDK's) by
    // subclassing it without touching its own data: GWLP_USERDATA stays the owner's,
    // several objects may take over one window (the later one sees messages first),
    // and a subclass someone adds after ours stays when ours goes. Null when the
    // window cannot be taken over, or this object has a window already.
    HWND AttachToHwnd(HWND hwnd);
    void DetachFromHwnd();

    bool ShowNative(bool show = true, bool takeFocus = true);
    // Runs a modal loop until the window is gone; returns the code of the
    // WM_CLOSE that closed it (RequestClose), 0 otherwise.
    UINT RunModal();
    void RequestClose(UINT code = 0);
    void CenterOnOwner();
    void ResizeClientArea(int cx, int cy);
    void SetWindowIcon(UINT resourceId);

    LRESULT PostToWindow(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    LRESULT SendToWindow(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK SubclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    // The subclass procedure of windows taken over by AttachToHwnd (SetWindowSubclass).
    static LRESULT CALLBACK TakenOverProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                          UINT_PTR id, DWORD_PTR object);

    CWindowWnd(const CWindowWnd&) = delete;
    CWindowWnd& operator=(const CWindowWnd&) = delete;

protected:
    // Cuts the link from a still existing window to this object (destructors).
    void UnbindFromWindow();

    HWND m_hWnd = nullptr;
    WNDPROC m_oldWndProc;
    bool m_subclassed = false;

private:
    static LRESULT Route(CWindowWnd* wnd, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    // Frees the icons SetWindowIcon loaded (the window is going away).
    void ReleaseIcons();

    // Icons loaded by SetWindowIcon; owned here, freed when the window is
    // destroyed or the icons are replaced.
    HICON m_bigIcon = nullptr;
    HICON m_smallIcon = nullptr;
};

}  // namespace SkinUI
