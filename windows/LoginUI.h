#pragma once
#include <windows.h>

// The login window: the first and main window of the process. For now a plain Win32
// window (title, version) standing in until the skinned login window takes over; it
// has the same life cycle: made with new, owns itself once its native window exists,
// and on destruction deletes itself and ends the message loop.
class LoginUI {
public:
    LoginUI();
    // Only for an object whose native window was never created; afterwards the
    // window deletes itself.
    virtual ~LoginUI();
    LoginUI(const LoginUI&) = delete;
    LoginUI& operator=(const LoginUI&) = delete;

    // Creates the native window (a CreateWindowExW with this object as its owner).
    // Popup windows get no size from CW_USEDEFAULT: the window then takes its own
    // default size. Returns the window, or null on failure (the object is not
    // deleted then: the caller still owns it).
    HWND CreateNativeWindow(HWND parent, const wchar_t* name, DWORD style, DWORD exStyle,
                            int x = CW_USEDEFAULT, int y = CW_USEDEFAULT,
                            int cx = CW_USEDEFAULT, int cy = CW_USEDEFAULT, HMENU menu = nullptr);
    // Sets the big and small window icons from the executable's icon resource.
    void SetWindowIcon(UINT resourceId);
    // Centres the window on its owner, or on the work area of its monitor without one.
    void CenterOnOwner();

    HWND GetHWND() const { return m_hwnd; }

    static constexpr const wchar_t* kClassName = L"Velmora";
    static constexpr const wchar_t* kTitle = L"翠岭星桥登录";

protected:
    // Called after WM_NCDESTROY: deletes the object and posts the quit message.
    virtual void OnFinalMessage(HWND hwnd);
    virtual LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);

private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    static bool RegisterWindowClass();
    void OnPaint();
    void Paint(HDC dc);
    int Scale(int value) const;

    HWND m_hwnd = nullptr;
    HFONT m_titleFont = nullptr;
    HFONT m_textFont = nullptr;
    HICON m_bigIcon = nullptr;
    HICON m_smallIcon = nullptr;
    int m_dpi = 96;
    bool m_creating = false;
};
