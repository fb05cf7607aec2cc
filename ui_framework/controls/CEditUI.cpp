// CEditUI: the single-line text entry of the skins. A label while it has no
// focus; with the focus it opens a native pop-up (CEditWnd) over its text
// area, which owns itself and hands every change of its text back here. The
// control is owned by its parent container; when it is destroyed with the
// pop-up open, the pop-up goes first. UI thread only.
#include "ui_framework/controls/CEditUI.h"

#include <cwchar>

#include "ui_framework/controls/CButtonUI.h"
#include "ui_framework/controls/CEditWnd.h"
#include "ui_framework/controls/ControlStates.h"
#include "ui_framework/core/CAttributeValue.h"
#include "ui_framework/core/CSkinManager.h"
#include "ui_framework/core/CSkinPainter.h"

namespace SkinUI {

CEditUI::CEditUI()
{
    SetTextPadding(RECT{4, 3, 4, 3});
    SetBkColor(0xFFFFFFFF);
}

CEditUI::~CEditUI()
{
    if (m_window) {
        CEditWnd* window = m_window;
        m_window = nullptr;
        window->DetachAndDestroy();
    }
}

LPCWSTR CEditUI::GetClassTag() const { return L"Edit"; }

LPVOID CEditUI::QueryInterfaceByName(LPCWSTR name)
{
    if (name && wcscmp(name, L"Edit") == 0)
        return static_cast<CEditUI*>(this);
    return CLabelUI::QueryInterfaceByName(name);
}

UINT CEditUI::GetBehaviourFlags() const
{
    if (IsEnabled())
        return BehaviourTabStop | BehaviourSetCursor;
    return CLabelUI::GetBehaviourFlags();
}

HWND CEditUI::GetNativeHwnd() { return m_window ? m_window->GetWindowHandle() : nullptr; }

// Stored always (no comparison) and copied into an open pop-up; the label's
// size cache is left alone, the edit never sizes itself to its text.
void CEditUI::SetText(LPCWSTR text)
{
    m_text = text ? text : L"";
    if (HWND popup = GetNativeHwnd())
        ::SetWindowTextW(popup, m_text);
    Redraw();
}

RECT CEditUI::GetPopupRect()
{
    RECT rc = ControlStates::Deflate(m_itemRect, GetTextPadding());
    if (m_manager) {
        TUiFont* font = m_manager->GetFontEntry(GetFont());
        const LONG fontHeight = font ? font->tm.tmHeight : 0;
        const LONG height = rc.bottom - rc.top;
        if (fontHeight < height) {
            rc.top += (height - fontHeight) / 2;
            rc.bottom = rc.top + fontHeight;
        }
    }
    return ControlStates::ClipToAncestors(m_parent, rc);
}

void CEditUI::PlacePopup()
{
    if (HWND popup = GetNativeHwnd())
        ControlStates::PlaceNativeWindow(popup, GetPopupRect());
}

void CEditUI::SetBounds(RECT rc, bool redraw)
{
    CLabelUI::SetBounds(rc, redraw);
    PlacePopup();
}

void CEditUI::MoveBy(int dx, int dy, bool redraw)
{
    CLabelUI::MoveBy(dx, dy, redraw);
    PlacePopup();
}

// Hiding the edit (or an ancestor) takes the window's focus away from it,
// which closes the pop-up; the text typed so far is the control's already.
void CEditUI::SetVisible(bool visible)
{
    CLabelUI::SetVisible(visible);
    if (!IsVisible() && m_window && m_manager)
        m_manager->SetFocusControl(nullptr, true);
}

void CEditUI::SetParentVisible(bool visible)
{
    CLabelUI::SetParentVisible(visible);
    if (!IsVisible() && m_window && m_manager)
        m_manager->SetFocusControl(nullptr, true);
}

void CEditUI::SetEnabled(bool enabled)
{
    CLabelUI::SetEnabled(enabled);
    if (!IsEnabled()) {
        m_state = 0;
        // A disabled window loses the focus, so the pop-up closes.
        if (HWND popup = GetNativeHwnd())
            ::EnableWindow(popup, FALSE);
    }
}

void CEditUI::SetMaxChar(UINT limit)
{
    m_maxChar = limit;
    if (HWND popup = GetNativeHwnd())
        ::SendMessageW(popup, EM_LIMITTEXT, m_maxChar, 0);
}

void CEditUI::SetReadOnly(bool readOnly)
{
    if (m_readOnly == readOnly)
        return;
    m_readOnly = readOnly;
    if (HWND popup = GetNativeHwnd())
        ::SendMessageW(popup, EM_SETREADONLY, m_readOnly ? TRUE : FALSE, 0);
    Redraw();
}

void CEditUI::SetPasswordMode(bool password)
{
    if (m_password == password)
        return;
    m_password = password;
    if (HWND popup = GetNativeHwnd()) {
        ::SendMessageW(popup, EM_SETPASSWORDCHAR, m_password ? m_passwordChar : 0, 0);
        ::InvalidateRect(popup, nullptr, TRUE);
    }
    Redraw();
}

void CEditUI::SetPasswordChar(WCHAR ch)
{
    if (m_passwordChar == ch)
        return;
    m_passwordChar = ch;
    HWND popup = GetNativeHwnd();
    if (popup && m_password) {
        ::SendMessageW(popup, EM_SETPASSWORDCHAR, m_passwordChar, 0);
        ::InvalidateRect(popup, nullptr, TRUE);
    }
    Redraw();
}

void CEditUI::SetNumberOnly(bool numberOnly)
{
    if (numberOnly)
        m_nativeStyle |= ES_NUMBER;
    else
        m_nativeStyle &= ~static_cast<DWORD>(ES_NUMBER);
}

void CEditUI::SetSelection(int start, int end)
{
    if (HWND popup = GetNativeHwnd())
        ::SendMessageW(popup, EM_SETSEL, static_cast<WPARAM>(start), static_cast<LPARAM>(end));
}

void CEditUI::SetImage(TUiImageDraw& draw, LPCWSTR description)
{
    if (draw.Replace(description))
        Redraw();
}

void CEditUI::OpenPopup()
{
    if (m_window || !m_manager || !m_manager->GetHostWindow())
        return;
    m_window = new CEditWnd;  // deletes itself when its window is destroyed
    m_window->Init(this);
    Redraw();
}

void CEditUI::HandleEvent(TUiEvent& event)
{
    if (!IsMouseEnabled() && IsMouseEvent(event.Type)) {
        if (m_parent)
            m_parent->HandleEvent(event);
        else
            CLabelUI::HandleEvent(event);
        return;
    }
    switch (event.Type) {
    case TUiEventType::SetCursor:
        if (IsEnabled()) {
            ::SetCursor(::LoadCursorW(nullptr, MAKEINTRESOURCEW(32513)));  // the I-beam
            return;
        }
        break;
    case TUiEventType::WindowSize:
        if (m_window && m_manager) {
            // Take the focus again after the coming layout pass.
            m_manager->MarkFocusPending(this);
            return;
        }
        break;
    case TUiEventType::ScrollWheel:
        if (m_window)
            return;
        break;
    case TUiEventType::SetFocus:
        // Already open: only the focused flag below.
        if (IsEnabled() && !m_window)
            OpenPopup();
        break;
    case TUiEventType::KillFocus:
        if (IsEnabled())
            Redraw();
        break;
    case TUiEventType::ButtonDown:
    case TUiEventType::DoubleClick:
    case TUiEventType::RightButtonDown:
        if (!IsEnabled())
            return;
        if (m_manager)
            m_manager->ReleaseMouse();
        if (IsFocused() && !m_window) {
            OpenPopup();
        } else if (m_window && !m_autoSelAll) {
            // Put the caret where the user clicked.
            HWND popup = m_window->GetWindowHandle();
            const RECT at = m_manager->GetChildWindowRect(popup);
            ::SendMessageW(popup, EM_SETSEL, 0, 0);
            ::SendMessageW(popup, WM_LBUTTONDOWN, event.wParam,
                           MAKELPARAM(event.ptMouse.x - at.left, event.ptMouse.y - at.top));
        }
        return;
    case TUiEventType::MouseMove:
    case TUiEventType::ButtonUp:
    case TUiEventType::ContextMenu:
        return;
    case TUiEventType::MouseEnter:
        if (::PtInRect(&m_itemRect, event.ptMouse) && IsEnabled()) {
            m_state |= StateHot;
            Redraw();
        }
        return;
    case TUiEventType::MouseLeave:
        ControlStates::HandleMouseLeave(*this, event.ptMouse, m_state);
        return;
    default:
        break;
    }
    CLabelUI::HandleEvent(event);
}

void CEditUI::ApplyAttribute(LPCWSTR name, LPCWSTR value)
{
    if (!name || !value)
        return;
    if (wcscmp(name, L"readonly") == 0)
        SetReadOnly(CAttributeValue::IsTrue(value));
    else if (wcscmp(name, L"numberonly") == 0)
        SetNumberOnly(CAttributeValue::IsTrue(value));
    else if (wcscmp(name, L"password") == 0)
        SetPasswordMode(CAttributeValue::IsTrue(value));
    else if (wcscmp(name, L"autoselall") == 0)
        SetAutoSelAll(CAttributeValue::IsTrue(value));
    else if (wcscmp(name, L"maxchar") == 0)
        SetMaxChar(static_cast<UINT>(_wtoi(value)));
    else if (wcscmp(name, L"normalimage") == 0)
        SetNormalImage(value);
    else if (wcscmp(name, L"hotimage") == 0)
        SetHotImage(value);
    else if (wcscmp(name, L"focusedimage") == 0)
        SetFocusedImage(value);
    else if (wcscmp(name, L"disabledimage") == 0)
        SetDisabledImage(value);
    else if (wcscmp(name, L"nativebkcolor") == 0)
        SetNativeBkColor(CAttributeValue::ReadColorAfterBlanks(value));
    else
        CLabelUI::ApplyAttribute(name, value);
}

SIZE CEditUI::MeasureSize(SIZE available)
{
    return CButtonUI::MeasureOneLineBox(*this, GetFont(), available);
}

void CEditUI::PaintStateImage(HDC hdc)
{
    ControlStates::SyncFocusAndDisabled(*this, m_state);
    TUiImageDraw* stateImage = nullptr;
    if (m_state & StateDisabled)
        stateImage = &m_disabledImage;
    else if (m_state & StateFocused)
        stateImage = &m_focusedImage;
    else if (m_state & StateHot)
        stateImage = &m_hotImage;
    if (stateImage && DrawSkinImage(hdc, *stateImage))
        return;
    DrawSkinImage(hdc, m_normalImage);
}

// The text (one mask character per character for passwords), painted
// whether or not the pop-up is open: the pop-up covers it.
void CEditUI::PaintTextLayer(HDC hdc)
{
    if (!m_manager || m_text.IsEmpty())
        return;
    DWORD color = IsEnabled() ? GetTextColor() : GetDisabledTextColor();
    if (color == 0)
        color = IsEnabled() ? m_manager->GetBaseTextColor() : m_manager->GetDisabledTextColor();
    CUiString shown;
    if (m_password) {
        const wchar_t* p = m_text.GetData();
        for (int i = 0; p[i]; ++i) {
            // A surrogate pair is one character.
            if (p[i] >= 0xDC00 && p[i] <= 0xDFFF && i > 0 && p[i - 1] >= 0xD800 && p[i - 1] <= 0xDBFF)
                continue;
            shown += m_passwordChar;
        }
    } else {
        shown = m_text;
    }
    RECT rc = ControlStates::Deflate(m_itemRect, GetTextPadding());
    CSkinPainter::DrawPlainText(hdc, m_manager, rc, shown, color, GetFont(), GetTextStyle() | DT_SINGLELINE);
}

}  // namespace SkinUI
