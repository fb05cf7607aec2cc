// CEditWnd: the native pop-up of an edit control. It superclasses the
// system "Edit" class, sits over its owner's text area while the owner has
// the focus, copies every change of its text back into the owner (which
// announces it), and closes itself when it loses the Win32 focus. Its host
// window's manager reflects the edit's notifications and colour requests back
// to it (message number + 0x2000). The object is made by CEditUI::OpenPopup
// and deletes itself in OnFinalMessage. UI thread only.
#include "ui_framework/controls/CEditWnd.h"

#include <vector>

#include "ui_framework/controls/CEditUI.h"
#include "ui_framework/core/CSkinManager.h"
#include "ui_framework/core/CSkinPainter.h"

namespace SkinUI {

namespace {

// The host window's manager sends a child's own notifications back to it
// with this offset added to the message number.
constexpr UINT kReflected = 0x2000;

COLORREF ToColorRef(DWORD argb)
{
    return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

}  // namespace

LPCWSTR CEditWnd::GetWndClassName() const { return L"EditWnd"; }

LPCWSTR CEditWnd::GetSuperclassName() const { return L"Edit"; }

bool CEditWnd::IsLayeredHost() const { return m_manager && m_manager->IsLayered(); }

// A layered host shows the pop-up only as printed into its own buffer: each
// time the pop-up paints, its area there must be painted again.
void CEditWnd::MarkHostAreaDirty()
{
    m_manager->AddChildWindow(m_owner, m_hWnd);
    m_manager->MarkDirty(m_manager->GetChildWindowRect(m_hWnd));
}

bool CEditWnd::Init(CEditUI* owner)
{
    m_owner = owner;
    m_manager = owner->GetManager();
    const RECT rc = owner->GetPopupRect();
    DWORD style = owner->m_nativeStyle | WS_CHILD | ES_AUTOHSCROLL;
    const UINT textStyle = owner->GetTextStyle();
    if (textStyle & DT_CENTER)
        style |= ES_CENTER;
    else if (textStyle & DT_RIGHT)
        style |= ES_RIGHT;
    if (owner->m_password)
        style |= ES_PASSWORD;
    if (!CreateNativeWindowInRect(m_manager->GetHostWindow(), nullptr, style, 0, rc)) {
        // A window that was made and destroyed again has deleted this object
        // already (OnFinalMessage); one that never came to be has not.
        if (owner->m_window == this) {
            owner->m_window = nullptr;
            delete this;
        }
        return false;
    }

    HFONT font = m_manager->GetFontHandle(owner->GetFont());
    if (!font)
        font = m_manager->GetDefaultFontEntry()->hFont;
    SendToWindow(WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    SendToWindow(EM_LIMITTEXT, owner->m_maxChar);
    if (owner->m_password)
        SendToWindow(EM_SETPASSWORDCHAR, owner->m_passwordChar);
    ::SetWindowTextW(m_hWnd, owner->GetText());
    SendToWindow(EM_SETMODIFY, FALSE);
    SendToWindow(EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(0, 0));
    ::EnableWindow(m_hWnd, owner->IsEnabled() ? TRUE : FALSE);
    SendToWindow(EM_SETREADONLY, owner->m_readOnly ? TRUE : FALSE);
    ::ShowWindow(m_hWnd, SW_SHOWNOACTIVATE);
    ::SetFocus(m_hWnd);
    if (owner->m_window != this)
        return false;  // losing the focus at once closed it again
    const int length = ::GetWindowTextLengthW(m_hWnd);
    if (owner->m_autoSelAll)
        SendToWindow(EM_SETSEL, 0, length == 0 ? 1 : length);
    else
        SendToWindow(EM_SETSEL, length, length);
    m_initialised = true;
    return true;
}

void CEditWnd::DetachAndDestroy()
{
    m_owner = nullptr;
    m_closing = true;
    if (m_hWnd)
        ::DestroyWindow(m_hWnd);  // OnFinalMessage deletes this object
}

// The colour of the pop-up's background: left to the system, a solid brush
// (made once), or for a translucent colour a picture of what lies under the
// pop-up with the colour blended over it (made anew each time, since what lies
// under it changes).
HBRUSH CEditWnd::ColorMessage(HDC hdc)
{
    if (IsLayeredHost() && !m_manager->IsInPaint())
        MarkHostAreaDirty();
    const DWORD color = m_owner->m_nativeBkColor;
    if (color == CEditUI::NativeColorsUntouched)
        return nullptr;
    ::SetBkMode(hdc, TRANSPARENT);
    DWORD text = m_owner->GetTextColor();
    if (text == 0)
        text = m_manager->GetBaseTextColor();
    ::SetTextColor(hdc, ToColorRef(text));
    if (color < 0xFF000000) {
        const RECT rc = m_manager->GetChildWindowRect(m_hWnd);
        // The picture is kept as long as the brush made from it.
        m_brush.Reset();
        m_brushPicture.Reset(CSkinPainter::RenderToBitmap(m_manager, rc, m_owner, color));
        if (m_brushPicture)
            m_brush.Reset(::CreatePatternBrush(m_brushPicture.Get()));
        return m_brush.Get();
    }
    if (!m_brush)
        m_brush.Reset(::CreateSolidBrush(ToColorRef(color)));
    return m_brush.Get();
}

void CEditWnd::DrawLayeredCaret(HDC hdc)
{
    if (!m_owner || !m_owner->IsEnabled() || !m_caretShown)
        return;
    POINT caret = {};
    ::GetCaretPos(&caret);
    RECT client = {};
    ::GetClientRect(m_hWnd, &client);
    const RECT line = {caret.x, caret.y, caret.x, caret.y + client.bottom - client.top};
    CSkinPainter::StrokeLine(hdc, line, 1, 0xFF000000);
}

LRESULT CEditWnd::ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        if (m_owner && m_manager) {
            m_manager->AddChildWindow(m_owner, m_hWnd);
            if (IsLayeredHost())
                ::SetTimer(m_hWnd, CaretTimerId, ::GetCaretBlinkTime(), nullptr);
        }
        break;

    case WM_KILLFOCUS: {
        const LRESULT result = ::DefWindowProcW(m_hWnd, message, wParam, lParam);
        if (m_closing || !m_owner)
            return result;
        HWND self = m_hWnd;
        HWND host = m_manager->GetHostWindow();
        // Focus moving elsewhere than the host: let the framework see it leave.
        // Its handlers may destroy the owner, and with it this window.
        if (reinterpret_cast<HWND>(wParam) != host)
            ::SendMessageW(host, WM_KILLFOCUS, wParam, lParam);
        if (::IsWindow(self) && !m_closing) {
            m_closing = true;
            ::SendMessageW(m_hWnd, WM_CLOSE, 0, 0);  // this object is gone after it
        }
        return result;
    }

    case WM_DESTROY:
        m_closing = true;
        break;

    case WM_COMMAND + kReflected:
        if (!m_owner)
            return 0;
        if (HIWORD(wParam) == EN_CHANGE) {
            if (!m_initialised)
                return 0;
            const int length = ::GetWindowTextLengthW(m_hWnd) + 1;
            std::vector<wchar_t> text(static_cast<size_t>(length), L'\0');
            ::GetWindowTextW(m_hWnd, text.data(), length);
            CEditUI* owner = m_owner;
            // A key refused at the character limit still reports a change, and
            // so does the owner's own SetText: neither changes the text.
            if (owner->m_text == text.data())
                return 0;
            owner->m_text = text.data();  // the owner's text directly: the pop-up covers it
            HWND self = m_hWnd;
            m_manager->SendNotification(owner, L"textchanged");
            // A handler may have destroyed the owner, and with it this window.
            if (::IsWindow(self) && m_owner && IsLayeredHost())
                owner->Redraw();
        } else if (HIWORD(wParam) == EN_UPDATE) {
            ::InvalidateRect(m_hWnd, nullptr, FALSE);
        }
        return 0;

    case WM_KEYDOWN:
        if (wParam == VK_RETURN) {
            if (m_owner)
                m_manager->SendNotification(m_owner, L"return");
            return 0;
        }
        break;

    case WM_CTLCOLOREDIT + kReflected:
    case WM_CTLCOLORSTATIC + kReflected:
        if (!m_owner)
            return 0;
        return reinterpret_cast<LRESULT>(ColorMessage(reinterpret_cast<HDC>(wParam)));

    case WM_PAINT:
        if (IsLayeredHost() && m_owner)
            MarkHostAreaDirty();
        break;

    case WM_PRINT: {
        if (!IsLayeredHost())
            break;
        const LRESULT result = CWindowWnd::ProcessMessage(message, wParam, lParam);
        DrawLayeredCaret(reinterpret_cast<HDC>(wParam));
        return result;
    }

    case WM_TIMER:
        if (wParam == CaretTimerId) {
            m_caretShown = !m_caretShown;
            ::InvalidateRect(m_hWnd, nullptr, FALSE);
            return 0;
        }
        break;

    default:
        break;
    }
    return CWindowWnd::ProcessMessage(message, wParam, lParam);
}

void CEditWnd::OnFinalMessage(HWND hwnd)
{
    if (m_owner) {
        m_owner->Redraw();
        m_owner->m_window = nullptr;
    }
    m_brush.Reset();
    m_brushPicture.Reset();
    if (m_manager)
        m_manager->RemoveChildWindow(hwnd);
    delete this;
}

}  // namespace SkinUI
