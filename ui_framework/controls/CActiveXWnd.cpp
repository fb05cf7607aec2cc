// CActiveXWnd: the native child window a windowed hosted control lives in.
// Its site (CActiveXCtrl) creates it, destroys the window and deletes the
// object exactly once; the window registers with the paint manager as a
// child window while it exists. UI thread only.
#include "ui_framework/controls/CActiveXWnd.h"

#include "ui_framework/controls/CActiveXCtrl.h"
#include "ui_framework/controls/CActiveXUI.h"
#include "ui_framework/core/CSkinManager.h"
#include "ui_framework/core/CSkinPainter.h"

namespace SkinUI {

namespace {

constexpr UINT_PTR kCaretTimer = 20;
LONG g_liveWindows = 0;

}  // namespace

CActiveXWnd::CActiveXWnd(CActiveXCtrl* site) : m_site(site) { ++g_liveWindows; }

CActiveXWnd::~CActiveXWnd()
{
    --g_liveWindows;
    // A window still alive no longer reaches this object (the base unbinds
    // it); it must not stay listed with the manager either.
    if (m_manager && m_hWnd)
        m_manager->RemoveChildWindow(m_hWnd);
}

LONG CActiveXWnd::GetLiveCount() { return g_liveWindows; }

LPCWSTR CActiveXWnd::GetWndClassName() const { return L"ActiveXWnd"; }

HWND CActiveXWnd::Init(HWND parent)
{
    return CreateNativeWindow(parent, L"UIActiveX", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0,
                              0, 0, 0, 0, nullptr);
}

// The window can go before its site lets go of it (its parent was
// destroyed): the owner must not keep handing out the dead handle.
void CActiveXWnd::OnFinalMessage(HWND hwnd)
{
    if (m_manager)
        m_manager->RemoveChildWindow(hwnd);
    m_manager = nullptr;
    CActiveXUI* owner = m_site ? m_site->m_owner : nullptr;
    if (owner && owner->m_hostWindow == hwnd)
        owner->m_hostWindow = nullptr;
}

void CActiveXWnd::ActivateControl(LONG verb)
{
    CActiveXUI* owner = m_site ? m_site->m_owner : nullptr;
    if (!owner)
        return;
    IOleObject* control = nullptr;
    IOleClientSite* clientSite = nullptr;
    owner->QueryControl(IID_IOleObject, reinterpret_cast<void**>(&control));
    m_site->QueryInterface(IID_IOleClientSite, reinterpret_cast<void**>(&clientSite));
    if (control && clientSite) {
        RECT rc = owner->GetBounds();
        control->DoVerb(verb, nullptr, clientSite, 0, m_hWnd, &rc);
    }
    if (clientSite)
        clientSite->Release();
    if (control)
        control->Release();
}

void CActiveXWnd::PrintInto(HDC hdc)
{
    RECT client = {};
    ::GetClientRect(m_hWnd, &client);
    m_site->DrawViewInto(hdc, client);
    CActiveXUI* owner = m_site->m_owner;
    if (!m_caretShown || !owner || !m_manager)
        return;
    GUITHREADINFO info = {};
    info.cbSize = sizeof(info);
    if (!::GetGUIThreadInfo(0, &info) || !info.hwndCaret)
        return;
    RECT caret = info.rcCaret;
    ::MapWindowPoints(info.hwndCaret, m_manager->GetHostWindow(), reinterpret_cast<POINT*>(&caret), 2);
    const RECT& bounds = owner->GetBounds();
    POINT at = {caret.left, caret.top};
    if (!::PtInRect(&bounds, at))
        return;
    // The caret is drawn in window coordinates of this window.
    ::OffsetRect(&caret, -bounds.left, -bounds.top);
    RECT line = {caret.left, caret.top, caret.left, caret.bottom};
    CSkinPainter::StrokeLine(hdc, line, 1, 0);
}

LRESULT CActiveXWnd::ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    CActiveXUI* owner = m_site ? m_site->m_owner : nullptr;
    switch (message) {
    case WM_CREATE:
        m_manager = owner ? owner->GetManager() : nullptr;
        if (m_manager) {
            m_manager->AddChildWindow(owner, m_hWnd);
            if (m_manager->IsLayered())
                ::SetTimer(m_hWnd, kCaretTimer, 50, nullptr);
        }
        return 0;
    case WM_TIMER:
        if (wParam == kCaretTimer && m_manager && m_manager->IsLayered() && owner) {
            m_manager->RemoveChildWindow(m_hWnd);
            m_manager->AddChildWindow(owner, m_hWnd);
            if (++m_caretTicks >= 10) {
                m_caretTicks = 0;
                m_caretShown = !m_caretShown;
            }
            return 0;
        }
        break;
    case WM_SETFOCUS:
        if (m_site) {
            m_site->m_focused = true;
            if (!m_site->IsUIActive())
                ActivateControl(OLEIVERB_UIACTIVATE);
        }
        break;
    case WM_KILLFOCUS:
        if (m_site)
            m_site->m_focused = false;
        break;
    case WM_MOUSEACTIVATE: {
        if (!owner)
            break;
        DWORD misc = 0;
        if (owner->m_control)
            owner->m_control->GetMiscStatus(DVASPECT_CONTENT, &misc);
        if (misc & OLEMISC_NOUIACTIVATE)
            return 0;
        if (!m_site->IsInPlaceActive())
            ActivateControl(OLEIVERB_INPLACEACTIVATE);
        break;
    }
    case WM_ERASEBKGND:
        if (m_site && m_site->GetViewObject())
            return 1;
        break;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        ::BeginPaint(m_hWnd, &ps);
        ::EndPaint(m_hWnd, &ps);
        return 1;
    }
    case WM_PRINT:
        if (m_site)
            PrintInto(reinterpret_cast<HDC>(wParam));
        return 1;
    case WM_MOUSEWHEEL:
        return 0;
    default:
        break;
    }
    return CWindowWnd::ProcessMessage(message, wParam, lParam);
}

}  // namespace SkinUI
