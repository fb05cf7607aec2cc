// LoginUI: the plain login window. Made with new by App::Run on the UI thread; from
// the moment its native window exists it owns itself and is deleted in
// OnFinalMessage, which also posts WM_QUIT to end the main message loop. All of it
// runs on the UI thread.
#include "windows/LoginUI.h"

#include <cassert>

namespace {

constexpr COLORREF kBackground = RGB(0xF7, 0xF9, 0xFB);
constexpr COLORREF kBand = RGB(0x1F, 0x7A, 0x5C);  // the jade of the brand
constexpr COLORREF kBandText = RGB(0xFF, 0xFF, 0xFF);
constexpr COLORREF kText = RGB(0x55, 0x5F, 0x6A);
constexpr int kDefaultWidth = 400;
constexpr int kDefaultHeight = 320;
constexpr int kBandHeight = 120;

// Restores the previously selected GDI object of a DC when it goes out of scope.
class SelectGuard {
public:
    SelectGuard(HDC dc, HGDIOBJ object) : m_dc(dc), m_old(SelectObject(dc, object)) {}
    ~SelectGuard() { SelectObject(m_dc, m_old); }
    SelectGuard(const SelectGuard&) = delete;
    SelectGuard& operator=(const SelectGuard&) = delete;

private:
    HDC m_dc;
    HGDIOBJ m_old;
};

void FillSolid(HDC dc, const RECT& rc, COLORREF color)
{
    COLORREF old = SetBkColor(dc, color);
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &rc, nullptr, 0, nullptr);
    SetBkColor(dc, old);
}

}  // namespace

LoginUI::LoginUI() = default;

LoginUI::~LoginUI()
{
    if (m_titleFont)
        DeleteObject(m_titleFont);
    if (m_textFont)
        DeleteObject(m_textFont);
    if (m_bigIcon)
        DestroyIcon(m_bigIcon);
    if (m_smallIcon)
        DestroyIcon(m_smallIcon);
}

bool LoginUI::RegisterWindowClass()
{
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = &LoginUI::WindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kClassName;
    return RegisterClassExW(&wc) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

HWND LoginUI::CreateNativeWindow(HWND parent, const wchar_t* name, DWORD style, DWORD exStyle, int x, int y,
                                 int cx, int cy, HMENU menu)
{
    assert(!m_hwnd);
    if (!RegisterWindowClass())
        return nullptr;
    HDC screen = GetDC(nullptr);
    m_dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen)
        ReleaseDC(nullptr, screen);
    if (m_dpi <= 0)
        m_dpi = 96;
    if (cx == CW_USEDEFAULT || cy == CW_USEDEFAULT) {
        cx = Scale(kDefaultWidth);
        cy = Scale(kDefaultHeight);
    }
    if ((style & WS_POPUP) && x == CW_USEDEFAULT) {
        x = 0;
        y = 0;
    }
    // A window that fails half-way is destroyed inside CreateWindowExW: the caller
    // then still owns this object, so it must not delete itself on the way.
    m_creating = true;
    HWND hwnd = CreateWindowExW(exStyle, kClassName, name, style, x, y, cx, cy, parent, menu,
                                GetModuleHandleW(nullptr), this);
    m_creating = false;
    return hwnd;
}

void LoginUI::SetWindowIcon(UINT resourceId)
{
    if (!m_hwnd)
        return;
    HINSTANCE instance = GetModuleHandleW(nullptr);
    HICON big = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(resourceId), IMAGE_ICON,
                                              GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
    HICON small = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(resourceId), IMAGE_ICON,
                                                GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    if (big) {
        SendMessageW(m_hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
        if (m_bigIcon)
            DestroyIcon(m_bigIcon);
        m_bigIcon = big;  // the window only borrows it: freed with this object
    }
    if (small) {
        SendMessageW(m_hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
        if (m_smallIcon)
            DestroyIcon(m_smallIcon);
        m_smallIcon = small;
    }
}

void LoginUI::CenterOnOwner()
{
    if (!m_hwnd)
        return;
    RECT window;
    GetWindowRect(m_hwnd, &window);
    RECT area;
    HWND owner = GetWindow(m_hwnd, GW_OWNER);
    if (owner && IsWindowVisible(owner) && !IsIconic(owner)) {
        GetWindowRect(owner, &area);
    } else {
        MONITORINFO mi = {};
        mi.cbSize = sizeof(mi);
        GetMonitorInfoW(MonitorFromWindow(m_hwnd, MONITOR_DEFAULTTOPRIMARY), &mi);
        area = mi.rcWork;
    }
    const int width = window.right - window.left;
    const int height = window.bottom - window.top;
    int x = area.left + (area.right - area.left - width) / 2;
    int y = area.top + (area.bottom - area.top - height) / 2;
    // Keep the caption on screen even when the owner is smaller than the window.
    MONITORINFO mi = {};
    mi.cbSize = sizeof(mi);
    GetMonitorInfoW(MonitorFromWindow(m_hwnd, MONITOR_DEFAULTTONEAREST), &mi);
    if (x < mi.rcWork.left)
        x = mi.rcWork.left;
    if (y < mi.rcWork.top)
        y = mi.rcWork.top;
    SetWindowPos(m_hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int LoginUI::Scale(int value) const
{
    return MulDiv(value, m_dpi, 96);
}

void LoginUI::OnFinalMessage(HWND)
{
    delete this;
    PostQuitMessage(0);
}

void LoginUI::OnPaint()
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hwnd, &ps);
    if (!dc)
        return;
    Paint(dc);
    EndPaint(m_hwnd, &ps);
}

void LoginUI::Paint(HDC dc)
{
    RECT client;
    GetClientRect(m_hwnd, &client);
    FillSolid(dc, client, kBackground);
    RECT band = client;
    band.bottom = band.top + Scale(kBandHeight);
    FillSolid(dc, band, kBand);

    SetBkMode(dc, TRANSPARENT);
    {
        SelectGuard font(dc, m_titleFont ? static_cast<HGDIOBJ>(m_titleFont) : GetStockObject(DEFAULT_GUI_FONT));
        SetTextColor(dc, kBandText);
        RECT title = band;
        DrawTextW(dc, L"翠岭星桥", -1, &title, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    {
        SelectGuard font(dc, m_textFont ? static_cast<HGDIOBJ>(m_textFont) : GetStockObject(DEFAULT_GUI_FONT));
        SetTextColor(dc, kText);
        RECT version = client;
        version.top = client.bottom - Scale(40);
        DrawTextW(dc, L"1.22.11071", -1, &version, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
}

LRESULT LoginUI::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CREATE:
        m_titleFont = CreateFontW(-Scale(28), 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                  OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH,
                                  L"Microsoft YaHei");
        m_textFont = CreateFontW(-Scale(13), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                 OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH,
                                 L"Microsoft YaHei");
        return 0;
    case WM_ERASEBKGND:
        return 1;  // WM_PAINT fills everything
    case WM_PAINT:
        OnPaint();
        return 0;
    case WM_PRINTCLIENT:
        Paint(reinterpret_cast<HDC>(wParam));
        return 0;
    default:
        return DefWindowProcW(m_hwnd, msg, wParam, lParam);
    }
}

LRESULT CALLBACK LoginUI::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    LoginUI* self = nullptr;
    if (msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
        self = static_cast<LoginUI*>(cs->lpCreateParams);
        self->m_hwnd = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    } else {
        self = reinterpret_cast<LoginUI*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    }
    if (!self)
        return DefWindowProcW(hwnd, msg, wParam, lParam);

    try {
        if (msg == WM_NCDESTROY) {
            LRESULT result = DefWindowProcW(hwnd, msg, wParam, lParam);
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
            self->m_hwnd = nullptr;
            if (!self->m_creating)
                self->OnFinalMessage(hwnd);  // deletes self
            return result;
        }
        return self->HandleMessage(msg, wParam, lParam);
    } catch (...) {
        // Nothing may unwind through the system's window procedure dispatch.
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}
