// CDateTimeUI: the date control of the skins. Its text is the date as
// "YYYY-MM-DD"; editing happens in the system date picker (CDateTimeWnd).
// UI thread only.
#include "ui_framework/controls/CDateTimeUI.h"

#include <cwchar>

#include "ui_framework/controls/CDateTimeWnd.h"
#include "ui_framework/controls/ControlStates.h"
#include "ui_framework/core/CSkinManager.h"

namespace SkinUI {

// Shows a date as label text and leaves editing to a native picker window that exists only while
// it is open. A focus or press event reaches HandleEvent, which calls OpenPicker; the picker takes
// m_date, and on losing the focus writes it back and calls UpdateText. m_updateState is shared by
// both sides and decides what UpdateText does, so it must be set before that call. m_picker is not
// an owning pointer: the picker deletes itself and clears it in OnFinalMessage.
CDateTimeUI::CDateTimeUI()
{
    ::GetLocalTime(&m_date);
    m_updateState = WriteDate;
    UpdateText();
    m_updateState = KeepText;
}

CDateTimeUI::~CDateTimeUI()
{
    // An open picker is closed first; it no longer knows this control while
    // its window goes, so its kill-focus and final message leave it alone.
    if (CDateTimeWnd* picker = m_picker) {
        m_picker = nullptr;
        picker->ForgetOwner();
        HWND hwnd = picker->GetWindowHandle();
        if (hwnd && ::IsWindow(hwnd))
            ::DestroyWindow(hwnd);
    }
}

LPCWSTR CDateTimeUI::GetClassTag() const { return L"DateTime"; }

LPVOID CDateTimeUI::QueryInterfaceByName(LPCWSTR name)
{
    if (name && wcscmp(name, L"DateTime") == 0)
        return static_cast<CDateTimeUI*>(this);
    return CLabelUI::QueryInterfaceByName(name);
}

UINT CDateTimeUI::GetBehaviourFlags() const { return BehaviourTabStop; }

HWND CDateTimeUI::GetNativeHwnd() { return m_picker ? m_picker->GetWindowHandle() : nullptr; }

void CDateTimeUI::SetDate(const SYSTEMTIME& date)
{
    m_date = date;
    m_updateState = WriteDate;
    UpdateText();
    m_updateState = KeepText;
}

void CDateTimeUI::UpdateText()
{
    if (m_updateState == WriteDate) {
        CUiString text;
        // Month and day are zero-padded, the year is padded with blanks: 7 March 2024 gives
        // "2024-03-07".
        text.FormatShort(L"%4d-%02d-%02d", m_date.wYear, m_date.wMonth, m_date.wDay);
        SetText(text);
    } else if (m_updateState == ClearText) {
        SetText(L"");
    }
}

RECT CDateTimeUI::GetPickerRect() const
{
    return ControlStates::ClipToAncestors(m_parent, m_itemRect);
}

void CDateTimeUI::PlacePicker()
{
    if (HWND hwnd = GetNativeHwnd())
        ControlStates::PlaceNativeWindow(hwnd, GetPickerRect());
}

void CDateTimeUI::SetBounds(RECT rc, bool redraw)
{
    // The label goes first because GetPickerRect reads m_itemRect, which must already hold the new
    // bounds.
    CLabelUI::SetBounds(rc, redraw);
    PlacePicker();
}

void CDateTimeUI::MoveBy(int dx, int dy, bool redraw)
{
    CLabelUI::MoveBy(dx, dy, redraw);
    PlacePicker();
}

void CDateTimeUI::OpenPicker()
{
    // Only a picker made by this call may be discarded below; one that was already open keeps its
    // window and deletes itself later.
    const bool fresh = m_picker == nullptr;
    if (fresh)
        m_picker = new CDateTimeWnd;
    CDateTimeWnd* picker = m_picker;
    if (!picker->Init(this)) {
        // No window came of it: the object has no final message to delete it.
        if (fresh && m_picker == picker) {
            m_picker = nullptr;
            // With no owner and a null window handle, OnFinalMessage does nothing but delete the
            // picker.
            picker->ForgetOwner();
            picker->OnFinalMessage(nullptr);
        }
        return;
    }
    picker->ShowNative(true, true);
}

void CDateTimeUI::HandleEvent(TUiEvent& event)
{
    if (PassOnMouseEventWhenMouseOff(event))
        return;
    switch (event.Type) {
    case TUiEventType::WindowSize:
        if (m_picker && m_manager)
            m_manager->MarkFocusPending(this);
        break;
    case TUiEventType::ScrollWheel:
        // The wheel is swallowed while the picker is open, so the label never gets it.
        if (m_picker)
            return;
        break;
    case TUiEventType::SetFocus:
        if (IsEnabled()) {
            if (m_picker)
                return;
            OpenPicker();
        }
        break;
    case TUiEventType::KillFocus:
        if (IsEnabled())
            Redraw();
        break;
    case TUiEventType::ButtonDown:
    case TUiEventType::DoubleClick:
    case TUiEventType::RightButtonDown:
        if (IsEnabled()) {
            if (m_manager)
                m_manager->ReleaseMouse();
            // A press on an unfocused control opens nothing here; the SetFocus event does. With a
            // picker already open, OpenPicker runs Init again, which resets m_updateState to
            // KeepText and reloads the date.
            if (m_picker || IsFocused())
                OpenPicker();
        }
        return;
    case TUiEventType::MouseMove:
    case TUiEventType::ButtonUp:
    case TUiEventType::ContextMenu:
        return;
    default:
        break;
    }
    CLabelUI::HandleEvent(event);
}

}  // namespace SkinUI
