// CDateTimeWnd: the system date picker over a CDateTimeUI. It writes the
// picked date back when it loses the focus and closes; Delete, Backspace and
// Escape decide what happens to the text first. UI thread only.
#include "ui_framework/controls/CDateTimeWnd.h"

#include <commctrl.h>

#include "ui_framework/controls/CDateTimeUI.h"
#include "ui_framework/core/CSkinManager.h"

namespace SkinUI {

namespace {

bool RegisterDateClasses()
{
    static const bool registered = [] {
        INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_DATE_CLASSES};
        return ::InitCommonControlsEx(&icc) != FALSE;
    }();
    return registered;
}

}  // namespace

CDateTimeWnd::CDateTimeWnd() = default;

CDateTimeWnd::~CDateTimeWnd() = default;

LPCWSTR CDateTimeWnd::GetWndClassName() const { return L"DateTimeWnd"; }

LPCWSTR CDateTimeWnd::GetSuperclassName() const { return DATETIMEPICK_CLASSW; }

UINT CDateTimeWnd::GetWndClassStyle() const { return 0; }

bool CDateTimeWnd::Init(CDateTimeUI* owner)
{
    if (!owner || !owner->GetManager())
        return false;
    m_owner = owner;
    m_manager = owner->GetManager();
    owner->m_updateState = CDateTimeUI::KeepText;
    if (!m_hWnd) {
        if (!RegisterDateClasses())
            return false;
        const RECT rc = owner->GetPickerRect();
        if (!CreateNativeWindowInRect(m_manager->GetHostWindow(), nullptr, WS_CHILD, 0, rc))
            return false;
        ::SendMessageW(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(m_manager->GetFontHandle(owner->GetFont())),
                       TRUE);
    }
    if (owner->GetText().IsEmpty())
        ::GetLocalTime(&owner->m_date);
    ::SendMessageW(m_hWnd, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&owner->m_date));
    ::ShowWindow(m_hWnd, SW_SHOWNOACTIVATE);
    ::SetFocus(m_hWnd);
    m_initialised = true;
    return true;
}

LRESULT CDateTimeWnd::ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        if (m_owner && m_manager)
            m_manager->AddChildWindow(m_owner, m_hWnd);
        break;
    case WM_CLOSE:
        m_closing = true;
        break;
    case WM_KILLFOCUS: {
        LRESULT result = CWindowWnd::ProcessMessage(message, wParam, lParam);
        if (!m_owner)
            return result;  // the owner is being destroyed and destroys this window
        if (m_owner->m_updateState == CDateTimeUI::KeepText) {
            ::SendMessageW(m_hWnd, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&m_owner->m_date));
            m_owner->m_updateState = CDateTimeUI::WriteDate;
            m_owner->UpdateText();
        }
        HWND self = m_hWnd;
        HWND host = m_manager ? m_manager->GetHostWindow() : nullptr;
        HWND focus = reinterpret_cast<HWND>(wParam);
        // The host's handlers may destroy the host (a window that closes when
        // it loses the focus), and with it this window and this object.
        if (host && focus != host)
            ::SendMessageW(host, WM_KILLFOCUS, wParam, lParam);
        if (!::IsWindow(self))
            return result;
        // Closing deletes this object: nothing of it is touched afterwards.
        if (!m_closing)
            ::SendMessageW(m_hWnd, WM_CLOSE, 0, 0);
        return result;
    }
    case WM_KEYUP:
        if (wParam == VK_DELETE || wParam == VK_BACK || wParam == VK_ESCAPE) {
            LRESULT result = CWindowWnd::ProcessMessage(message, wParam, lParam);
            if (m_owner) {
                if (wParam == VK_ESCAPE) {
                    m_owner->m_updateState = CDateTimeUI::Cancelled;
                } else {
                    m_owner->m_updateState = CDateTimeUI::ClearText;
                    m_owner->UpdateText();
                }
            }
            ::PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
            return result;
        }
        break;
    case WM_PAINT:
        if (m_owner && m_manager && m_manager->IsLayered())
            m_manager->AddChildWindow(m_owner, m_hWnd);
        break;
    default:
        break;
    }
    return CWindowWnd::ProcessMessage(message, wParam, lParam);
}

void CDateTimeWnd::OnFinalMessage(HWND hwnd)
{
    if (hwnd && m_manager)
        m_manager->RemoveChildWindow(hwnd);
    if (m_owner && m_owner->m_picker == this)
        m_owner->m_picker = nullptr;
    delete this;
}

}  // namespace SkinUI
