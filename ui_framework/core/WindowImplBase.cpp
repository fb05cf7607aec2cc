// WindowImplBase: the skinned top-level window every own window derives from.
// It owns its CSkinManager (and through it the control tree); the window object
// itself is owned by whoever made it, or deletes itself after OnFinalMessage in
// derived classes that say so. UI thread only.
#include "ui_framework/core/WindowImplBase.h"

#include <cstring>
#include <cwchar>
#include <cstdlib>
#include <optional>

#include "ui_framework/core/CControlUI.h"
#include "ui_framework/core/UiMessages.h"

namespace SkinUI {

namespace {

// The "ZIPRES" archive copied out of the resource by the first window that
// uses one. Windows opened later reuse it, and the skin manager reads from it
// until the process ends, so it is never freed.
const BYTE* g_zipResourceCopy = nullptr;
DWORD g_zipResourceSize = 0;

RECT WorkAreaFromMonitorOrigin(HWND hwnd)
{
    MONITORINFO mi = {};
    mi.cbSize = sizeof(MONITORINFO);
    ::GetMonitorInfoW(::MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &mi);
    RECT work = mi.rcWork;
    ::OffsetRect(&work, -mi.rcMonitor.left, -mi.rcMonitor.top);
    return work;
}

}  // namespace

SKINUI_BEGIN_NOTIFY_MAP(WindowImplBase, CNotifyPump)
    SKINUI_NOTIFY_ON(L"click", L"", &WindowImplBase::HandleClick)
SKINUI_END_NOTIFY_MAP()

WindowImplBase::WindowImplBase() = default;

// Unbound before the manager goes, so that a window outliving its object never
// reaches a half-destroyed one.
WindowImplBase::~WindowImplBase()
{
    UnbindFromWindow();
}

LPCWSTR WindowImplBase::GetSuperclassName() const
{
    return nullptr;
}

UINT WindowImplBase::GetWndClassStyle() const
{
    return CS_DBLCLKS;
}

void WindowImplBase::InitWindow() {}

void WindowImplBase::Notify(tagTNotifyUI& msg)
{
    RouteNotify(msg);
}

CControlUI* WindowImplBase::CreateCustomControl(LPCWSTR)
{
    return nullptr;
}

SkinSourceKind WindowImplBase::GetSkinSourceKind()
{
    return SkinSourceKind::Folder;
}

CUiString WindowImplBase::GetSkinZipName()
{
    return CUiString();
}

CUiResId WindowImplBase::GetSkinResourceId()
{
    return CUiResId(L"");
}

LONG_PTR WindowImplBase::GetStyleWithoutCaption()
{
    return ::GetWindowLongPtrW(m_hWnd, GWL_STYLE) & ~static_cast<LONG_PTR>(WS_CAPTION);
}

void WindowImplBase::OnFinalMessage(HWND)
{
    m_manager.RemoveLoopFilter(this);
    m_manager.RemoveNotifyReceiver(this);
    // The tree stays the manager's root: it is destroyed with the manager
    // (forgetting the root here would leave the whole tree to leak).
}

void WindowImplBase::HandleClick(tagTNotifyUI& msg)
{
    if (!msg.pSender)
        return;
    CUiString name = msg.pSender->GetName();
    if (name == L"closebtn")
        RequestClose(1);
    else if (name == L"minbtn")
        SendToWindow(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    else if (name == L"maxbtn")
        SendToWindow(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    else if (name == L"restorebtn")
        SendToWindow(WM_SYSCOMMAND, SC_RESTORE, 0);
}

// A key does one thing, once. Return on a button, option or check box that holds the
// keyboard is that control's own (the window passes it on to the control); anywhere
// else it is the window's. A key the window takes goes no further, and neither do its
// repeats while it is held; a key that was already down when this window got the
// keyboard (its first message here is a repeat) is not the window's to act on.
LRESULT WindowImplBase::FilterMessage(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled)
{
    if (message == WM_KEYUP && wParam == m_heldDefaultKey) {
        m_heldDefaultKey = 0;
        return 0;
    }
    if (message != WM_KEYDOWN || (wParam != VK_RETURN && wParam != VK_ESCAPE))
        return 0;
    if (wParam == VK_RETURN && FocusTakesReturn())
        return 0;
    if (IsKeyRepeat(lParam)) {
        if (wParam == m_heldDefaultKey)
            handled = TRUE;
        return 0;
    }
    m_heldDefaultKey = 0;
    // The key may close the window: nothing of it is touched after that.
    CSkinManager::HandlerScope scope(m_manager);
    const LRESULT result = HandleDefaultKey(wParam);
    if (result != 0) {
        handled = TRUE;
        if (!scope.ManagerDestroyed())
            m_heldDefaultKey = static_cast<UINT>(wParam);
    }
    return result;
}

bool WindowImplBase::FocusTakesReturn()
{
    CControlUI* focus = m_manager.GetFocusControl();
    return focus && focus->IsVisible() && focus->IsEnabled() && focus->IsKeyboardEnabled() &&
           focus->QueryInterfaceByName(L"Button") != nullptr;
}

LRESULT WindowImplBase::HandleDefaultKey(WPARAM key)
{
    if (key == VK_ESCAPE) {
        RequestClose(1);
        return 1;
    }
    return 0;
}

#define SKINUI_UNHANDLED_BODY \
    handled = FALSE;          \
    return 0;

LRESULT WindowImplBase::OnWmClose(UINT, WPARAM, LPARAM, BOOL& handled) { SKINUI_UNHANDLED_BODY }
LRESULT WindowImplBase::OnWmDestroy(UINT, WPARAM, LPARAM, BOOL& handled) { SKINUI_UNHANDLED_BODY }
LRESULT WindowImplBase::OnWmMouseWheel(UINT, WPARAM, LPARAM, BOOL& handled) { SKINUI_UNHANDLED_BODY }
LRESULT WindowImplBase::OnWmMouseHover(UINT, WPARAM, LPARAM, BOOL& handled) { SKINUI_UNHANDLED_BODY }
LRESULT WindowImplBase::OnWmChar(UINT, WPARAM, LPARAM, BOOL& handled) { SKINUI_UNHANDLED_BODY }
LRESULT WindowImplBase::OnWmKeyDown(UINT, WPARAM, LPARAM, BOOL& handled) { SKINUI_UNHANDLED_BODY }
LRESULT WindowImplBase::OnWmKillFocus(UINT, WPARAM, LPARAM, BOOL& handled) { SKINUI_UNHANDLED_BODY }
LRESULT WindowImplBase::OnWmSetFocus(UINT, WPARAM, LPARAM, BOOL& handled) { SKINUI_UNHANDLED_BODY }
LRESULT WindowImplBase::OnWmLButtonDown(UINT, WPARAM, LPARAM, BOOL& handled) { SKINUI_UNHANDLED_BODY }
LRESULT WindowImplBase::OnWmLButtonUp(UINT, WPARAM, LPARAM, BOOL& handled) { SKINUI_UNHANDLED_BODY }
LRESULT WindowImplBase::OnWmMouseMove(UINT, WPARAM, LPARAM, BOOL& handled) { SKINUI_UNHANDLED_BODY }
LRESULT WindowImplBase::HandleOtherMessage(UINT, WPARAM, LPARAM, BOOL& handled) { SKINUI_UNHANDLED_BODY }

#undef SKINUI_UNHANDLED_BODY

LRESULT WindowImplBase::OnWmNcActivate(UINT, WPARAM wParam, LPARAM, BOOL& handled)
{
    if (::IsIconic(m_hWnd))
        handled = FALSE;
    return (wParam == 0) ? TRUE : FALSE;
}

LRESULT WindowImplBase::OnWmNcCalcSize(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    // With wParam TRUE the first rectangle of NCCALCSIZE_PARAMS sits at lParam too.
    (void)wParam;
    RECT* rc = reinterpret_cast<RECT*>(lParam);
    if (!::IsZoomed(m_hWnd))
        return 0;
    RECT work = WorkAreaFromMonitorOrigin(m_hWnd);
    rc->right = rc->left + (work.right - work.left);
    rc->bottom = rc->top + (work.bottom - work.top);
    return WVR_REDRAW;
}

LRESULT WindowImplBase::OnWmNcPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    return 0;
}

LRESULT WindowImplBase::OnWmNcHitTest(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    POINT pt = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    ::ScreenToClient(m_hWnd, &pt);
    RECT rc = {};
    ::GetClientRect(m_hWnd, &rc);

    if (!::IsZoomed(m_hWnd)) {
        const RECT& sb = m_manager.GetSizeBorder();
        if (pt.y < rc.top + sb.top) {
            if (pt.x < rc.left + sb.left)
                return HTTOPLEFT;
            if (pt.x > rc.right - sb.right)
                return HTTOPRIGHT;
            return HTTOP;
        }
        if (pt.y > rc.bottom - sb.bottom) {
            if (pt.x < rc.left + sb.left)
                return HTBOTTOMLEFT;
            if (pt.x > rc.right - sb.right)
                return HTBOTTOMRIGHT;
            return HTBOTTOM;
        }
        if (pt.x < rc.left + sb.left)
            return HTLEFT;
        if (pt.x > rc.right - sb.right)
            return HTRIGHT;
    }

    const RECT& cap = m_manager.GetCaptionArea();
    if (pt.x >= rc.left + cap.left && pt.x < rc.right - cap.right && pt.y >= cap.top &&
        pt.y < cap.bottom) {
        CControlUI* control = m_manager.FindControlAt(pt);
        if (!control)
            return HTCLIENT;
        CUiString tag = control->GetClassTag();
        if (tag.CompareNoCase(L"Button") == 0 || tag.CompareNoCase(L"Option") == 0 ||
            tag.CompareNoCase(L"Text") == 0)
            return HTCLIENT;
        return HTCAPTION;
    }
    return HTCLIENT;
}

LRESULT WindowImplBase::OnWmGetMinMaxInfo(UINT, WPARAM, LPARAM lParam, BOOL& handled)
{
    auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
    RECT work = WorkAreaFromMonitorOrigin(m_hWnd);
    info->ptMaxPosition.x = work.left;
    info->ptMaxPosition.y = work.top;
    info->ptMaxTrackSize.x = work.right - work.left;
    info->ptMaxTrackSize.y = work.bottom - work.top;
    SIZE minTrack = m_manager.GetMinTrackSize();
    info->ptMinTrackSize.x = minTrack.cx;
    info->ptMinTrackSize.y = minTrack.cy;
    handled = FALSE;
    return 0;
}

LRESULT WindowImplBase::OnWmSize(UINT, WPARAM, LPARAM, BOOL& handled)
{
    SIZE corner = m_manager.GetCornerSize();
    if (!::IsIconic(m_hWnd) && (corner.cx != 0 || corner.cy != 0)) {
        RECT rc = {};
        ::GetWindowRect(m_hWnd, &rc);
        ::OffsetRect(&rc, -rc.left, -rc.top);
        rc.right += 1;
        rc.bottom += 1;
        HRGN region = ::CreateRoundRectRgn(rc.left, rc.top, rc.right, rc.bottom, corner.cx, corner.cy);
        // The window owns the region from here on (and deletes the previous one).
        ::SetWindowRgn(m_hWnd, region, TRUE);
    }
    handled = FALSE;
    return 0;
}

LRESULT WindowImplBase::OnWmSysCommand(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled)
{
    // The low four bits of the command are the system's own.
    if ((wParam & 0xFFF0) == SC_CLOSE) {
        handled = TRUE;
        SendToWindow(WM_CLOSE, 0, 0);
        return 0;
    }
    bool wasZoomed = ::IsZoomed(m_hWnd) != FALSE;
    LRESULT result = CWindowWnd::ProcessMessage(message, wParam, lParam);
    bool zoomed = ::IsZoomed(m_hWnd) != FALSE;
    if (zoomed != wasZoomed) {
        CControlUI* maxButton = m_manager.FindControlByName(L"maxbtn");
        CControlUI* restoreButton = m_manager.FindControlByName(L"restorebtn");
        if (maxButton && restoreButton) {
            maxButton->SetVisible(wasZoomed);
            restoreButton->SetVisible(!wasZoomed);
        }
    }
    return result;
}

LRESULT WindowImplBase::OnWmCreate(UINT, WPARAM, LPARAM, BOOL&)
{
    LONG_PTR style = ::GetWindowLongPtrW(m_hWnd, GWL_STYLE);
    style &= ~static_cast<LONG_PTR>(WS_CAPTION);
    ::SetWindowLongPtrW(m_hWnd, GWL_STYLE, style | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
    RECT rcClient = {};
    ::GetClientRect(m_hWnd, &rcClient);
    // The window keeps the place its creator gave it: only its frame and size
    // are recomputed here. Without activation: a window being created (shown or not)
    // does not take the foreground from the window the user works in.
    ::SetWindowPos(m_hWnd, nullptr, rcClient.left, rcClient.top, rcClient.right - rcClient.left,
                   rcClient.bottom - rcClient.top, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOACTIVATE);

    m_manager.BindWindow(m_hWnd);
    m_manager.AddLoopFilter(this);

    CUiString folder = CSkinManager::GetSkinFolder();
    if (folder.IsEmpty()) {
        folder = CSkinManager::GetModuleFolder();
        folder += GetSkinDirectory();
    }
    CSkinManager::SetSkinFolder(folder);

    SkinSourceKind kind = GetSkinSourceKind();
    if (kind == SkinSourceKind::ZipFile) {
        CUiString zipName = GetSkinZipName();
        CSkinManager::UseSkinZipFile(zipName, true);
    } else if (kind == SkinSourceKind::ZipResource) {
        HINSTANCE module = CSkinManager::GetResourceModule();
        HRSRC res = ::FindResourceW(module, GetSkinResourceId(), L"ZIPRES");
        if (!res)
            return 0;
        HGLOBAL global = ::LoadResource(module, res);
        if (!global)
            return 0;
        DWORD size = ::SizeofResource(module, res);
        const void* bytes = ::LockResource(global);
        if (size == 0 || !bytes)
            return 0;
        if (!g_zipResourceCopy) {
            BYTE* copy = new BYTE[size];
            std::memcpy(copy, bytes, size);
            g_zipResourceCopy = copy;
            g_zipResourceSize = size;
        }
        CSkinManager::UseSkinZipInMemory(g_zipResourceCopy, g_zipResourceSize);
    }

    CSkinBuilder builder;
    CControlUI* root = nullptr;
    if (kind == SkinSourceKind::XmlResource) {
        CUiString layout = GetLayoutFileName();
        root = builder.Build(MAKEINTRESOURCEW(_wtoi(layout.GetData())), L"xml", this, &m_manager, nullptr);
    } else {
        CUiString layout = GetLayoutFileName();
        root = builder.Build(layout.GetData(), nullptr, this, &m_manager, nullptr);
    }
    if (!root) {
        ::MessageBoxW(nullptr, L"加载资源文件失败", L"SkinUI", MB_ICONHAND);
        ::ExitProcess(1);
    }
    m_manager.AttachRoot(root);
    m_manager.AddNotifyReceiver(this);
    InitWindow();
    return 0;
}

LRESULT WindowImplBase::ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Every message but the flush is a handler of the window's manager; a
    // handler may close the window and delete this object, after which nothing
    // here touches a member.
    std::optional<CSkinManager::HandlerScope> scope;
    if (message != WM_SKIN_ASYNC_FLUSH)
        scope.emplace(m_manager);
    // The focus mark shows only while the window holds the keyboard: it follows the
    // keyboard into and out of the window, and the window into and out of the front.
    if (message == WM_SETFOCUS || message == WM_KILLFOCUS || message == WM_ACTIVATE || message == WM_NCACTIVATE ||
        message == WM_ACTIVATEAPP)
        m_manager.RedrawFocusMark();
    BOOL handled = TRUE;
    LRESULT result = 0;
    switch (message) {
    case WM_CREATE: result = OnWmCreate(message, wParam, lParam, handled); break;
    case WM_CLOSE: result = OnWmClose(message, wParam, lParam, handled); break;
    case WM_DESTROY: result = OnWmDestroy(message, wParam, lParam, handled); break;
    case WM_NCACTIVATE: result = OnWmNcActivate(message, wParam, lParam, handled); break;
    case WM_NCCALCSIZE: result = OnWmNcCalcSize(message, wParam, lParam, handled); break;
    case WM_NCPAINT: result = OnWmNcPaint(message, wParam, lParam, handled); break;
    case WM_NCHITTEST: result = OnWmNcHitTest(message, wParam, lParam, handled); break;
    case WM_GETMINMAXINFO: result = OnWmGetMinMaxInfo(message, wParam, lParam, handled); break;
    case WM_MOUSEWHEEL: result = OnWmMouseWheel(message, wParam, lParam, handled); break;
    case WM_SIZE: result = OnWmSize(message, wParam, lParam, handled); break;
    case WM_CHAR: result = OnWmChar(message, wParam, lParam, handled); break;
    case WM_SYSCOMMAND: result = OnWmSysCommand(message, wParam, lParam, handled); break;
    case WM_KEYDOWN: result = OnWmKeyDown(message, wParam, lParam, handled); break;
    case WM_KILLFOCUS: result = OnWmKillFocus(message, wParam, lParam, handled); break;
    case WM_SETFOCUS: result = OnWmSetFocus(message, wParam, lParam, handled); break;
    case WM_LBUTTONUP: result = OnWmLButtonUp(message, wParam, lParam, handled); break;
    case WM_LBUTTONDOWN: result = OnWmLButtonDown(message, wParam, lParam, handled); break;
    case WM_MOUSEMOVE: result = OnWmMouseMove(message, wParam, lParam, handled); break;
    case WM_MOUSEHOVER: result = OnWmMouseHover(message, wParam, lParam, handled); break;
    default: handled = FALSE; break;
    }
    if (handled || (scope && scope->ManagerDestroyed()))
        return result;
    handled = TRUE;
    result = HandleOtherMessage(message, wParam, lParam, handled);
    if (handled || (scope && scope->ManagerDestroyed()))
        return result;
    if (m_manager.HandleWindowMessage(message, wParam, lParam, result) || (scope && scope->ManagerDestroyed()))
        return result;
    return CWindowWnd::ProcessMessage(message, wParam, lParam);
}

}  // namespace SkinUI
