// CComboWnd: the combo box's pop-up window. It borrows the combo's items while
// it is open (they are attached to its own manager and laid out in its body)
// and hands them back on every way out: closing, destruction of the pop-up
// (its host window going away destroys it first) and the combo's own end.
#include "ui_framework/controls/CComboWnd.h"

#include <cwchar>
#include <optional>

#include "ui_framework/controls/CComboBodyUI.h"
#include "ui_framework/controls/CComboUI.h"
#include "ui_framework/controls/CScrollBarUI.h"
#include "ui_framework/core/CSkinManager.h"

namespace SkinUI {

namespace {

CControlUI* CALLBACK ForgetProc(CControlUI* control, LPVOID data)
{
    static_cast<CSkinManager*>(data)->ForgetControl(control);
    return nullptr;
}

}  // namespace

CComboWnd::CComboWnd() : m_manager(new CSkinManager()) {}

CComboWnd::~CComboWnd() = default;

LPCWSTR CComboWnd::GetWndClassName() const { return L"ComboWnd"; }

RECT CComboWnd::PlacePopup(const RECT& combo, SIZE dropBox, int height, const RECT& workArea)
{
    RECT rc = combo;
    if (dropBox.cx > 0)
        rc.right = rc.left + dropBox.cx;
    rc.top = combo.bottom;
    rc.bottom = rc.top + height;
    if (rc.bottom > workArea.bottom) {
        rc.bottom = combo.top;
        rc.top = rc.bottom - height;
    }
    return rc;
}

bool CComboWnd::OpenFor(CComboUI* owner)
{
    m_owner = owner;
    m_body = nullptr;
    m_scrollBarPressed = false;
    m_openedItem = owner->GetChildAt(owner->GetSelectedIndex());

    RECT combo = owner->GetBounds();
    const SIZE drop = owner->GetPopupSize();
    const SIZE avail = {drop.cx > 0 ? drop.cx : combo.right - combo.left, drop.cy};
    int height = 0;
    for (int i = 0; i < owner->GetChildCount(); ++i) {
        CControlUI* child = owner->GetChildAt(i);
        if (child->IsVisible())
            height += child->MeasureSize(avail).cy;
    }
    height += 4;
    if (height > drop.cy)
        height = drop.cy;

    // The work area of the monitor the host window is on: a combo on a second
    // monitor is measured against that monitor's bottom, not the primary's.
    HWND host = owner->GetManager()->GetHostWindow();
    ::MapWindowPoints(host, HWND_DESKTOP, reinterpret_cast<POINT*>(&combo), 2);
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof(monitor);
    ::GetMonitorInfoW(::MonitorFromWindow(host, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT rc = PlacePopup(combo, drop, height, monitor.rcWork);
    if (!CreateNativeWindowInRect(host, nullptr, WS_POPUP, WS_EX_TOOLWINDOW, rc)) {
        // A window that never came to be left its items with the combo.
        ReturnItems();
        delete this;
        return false;
    }
    ::ShowWindow(m_hWnd, SW_SHOW);
    return true;
}

void CComboWnd::ReturnItems()
{
    if (!m_owner || !m_itemsInside)
        return;
    m_itemsInside = false;
    for (int i = 0; i < m_owner->GetChildCount(); ++i)
        m_owner->GetChildAt(i)->FindControlBy(ForgetProc, m_manager.get(), 0);
    if (m_body)
        m_body->RemoveAllChildren();  // the body never owns them
    m_owner->AttachManager(m_owner->GetManager(), m_owner->GetParent(), false);
}

void CComboWnd::ItemLeaving(CControlUI* item)
{
    if (item && item == m_openedItem)
        m_openedItem = nullptr;
    if (!m_owner || !m_itemsInside || !m_body || !item)
        return;
    item->FindControlBy(ForgetProc, m_manager.get(), 0);
    m_body->RemoveChild(item, true);  // the body never owns them
    item->AttachManager(m_owner->GetManager(), m_owner, false);
}

void CComboWnd::AllItemsLeaving()
{
    m_openedItem = nullptr;
    if (!m_owner || !m_itemsInside || !m_body)
        return;
    for (int i = 0; i < m_owner->GetChildCount(); ++i)
        m_owner->GetChildAt(i)->FindControlBy(ForgetProc, m_manager.get(), 0);
    m_body->RemoveAllChildren();
    m_owner->AttachManager(m_owner->GetManager(), m_owner->GetParent(), false);
}

void CComboWnd::ItemArrived(CControlUI* item, int index)
{
    if (!m_owner || !m_itemsInside || !m_body || !item)
        return;
    m_body->InsertChild(item, index);
}

void CComboWnd::ItemsMoved(CControlUI* firstItem, int count, int newIndex)
{
    if (!m_owner || !m_itemsInside || !m_body)
        return;
    if (count == 1)
        m_body->MoveChildTo(firstItem, newIndex);
    else
        m_body->MoveChildrenTo(firstItem, count, newIndex);
}

void CComboWnd::DetachAndDestroy()
{
    ReturnItems();
    m_owner = nullptr;
    if (m_hWnd)
        ::DestroyWindow(m_hWnd);  // OnFinalMessage deletes this object
}

void CComboWnd::ScrollListBy(int dx, int dy)
{
    if (!m_body || (dx == 0 && dy == 0))
        return;
    SIZE offset = m_body->GetScrollOffset();
    m_body->SetScrollOffset(SIZE{offset.cx + dx, offset.cy + dy});
}

void CComboWnd::ScrollItemIntoView(int index)
{
    if (!m_owner || !m_body || m_owner->GetSelectedIndex() < 0)
        return;
    CControlUI* item = m_owner->GetChildAt(index);
    if (!item)
        return;
    const RECT rcItem = item->GetBounds();
    RECT rcList = m_body->GetBounds();
    CScrollBarUI* hbar = m_body->GetHorizontalScrollBar();
    if (hbar && hbar->IsVisible())
        rcList.bottom -= hbar->GetFixedHeight();
    if (rcItem.top >= rcList.top && rcItem.bottom < rcList.bottom)
        return;
    int dy = 0;
    if (rcItem.top < rcList.top)
        dy = rcItem.top - rcList.top;
    if (rcItem.bottom > rcList.bottom)
        dy = rcItem.bottom - rcList.bottom;
    ScrollListBy(0, dy);
}

void CComboWnd::RestoreOpenedSelection()
{
    const int index = m_openedItem ? m_owner->IndexOfChild(m_openedItem) : -1;
    m_owner->SelectItemAt(index, true, true);
    if (m_owner)
        ScrollItemIntoView(index);
}

// The pop-up's handling calls into the combo, whose handlers belong to the host
// window: they run inside a handler scope of the host's manager, so that a
// handler that destroys the host (and this pop-up with it) leaves the combo and
// its items alive until the calls into them have returned. This object itself
// outlives its window until its own outermost message has been handled.
LRESULT CComboWnd::ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    ++m_handling;
    LRESULT result = 0;
    {
        std::optional<CSkinManager::HandlerScope> hostScope;
        if (m_owner && m_owner->GetManager())
            hostScope.emplace(*m_owner->GetManager());
        result = HandleMessage(message, wParam, lParam);
    }
    if (--m_handling == 0 && m_finalSeen)
        delete this;
    return result;
}

LRESULT CComboWnd::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: {
        if (!m_owner)
            break;
        m_manager->ShareAllResources(true);
        m_manager->BindWindow(m_hWnd, L"ComboWnd");
        m_body = new CComboBodyUI(m_owner);
        m_body->AttachManager(m_manager.get(), nullptr, false);
        if (CSkinManager* ownerManager = m_owner->GetManager()) {
            if (LPCWSTR defaults = ownerManager->GetClassDefaults(L"VerticalLayout"))
                m_body->ApplyAttributeList(defaults);
        }
        m_body->SetInset(RECT{1, 1, 1, 1});
        m_body->SetBkColor(0xFFFFFFFF);
        m_body->SetBorderColor(0xFFC6C7D2);
        m_body->SetBorderSize(1);
        m_body->SetOwnsChildren(false);
        m_body->ConfigureScrollBars(true, false);
        m_body->ApplyAttributeList(m_owner->GetPopupListAttributes());
        for (int i = 0; i < m_owner->GetChildCount(); ++i)
            m_body->AddChild(m_owner->GetChildAt(i));
        m_itemsInside = true;
        m_manager->AttachRoot(m_body);
        return 0;
    }
    case WM_KILLFOCUS:
        if (reinterpret_cast<HWND>(wParam) != m_hWnd) {
            HWND focus = ::GetFocus();
            bool inside = false;
            for (HWND up = focus ? ::GetParent(focus) : nullptr; up; up = ::GetParent(up)) {
                if (up == m_hWnd) {
                    inside = true;
                    break;
                }
            }
            if (!inside) {
                PostToWindow(WM_CLOSE);
                return 0;
            }
        }
        break;
    case WM_CLOSE:
        if (m_owner) {
            CComboUI* owner = m_owner;
            ReturnItems();
            owner->SetBounds(owner->IsFloat() ? owner->GetRelativeBounds() : owner->GetBounds(), false);
            owner->TakeFocus();
        }
        break;
    case WM_DESTROY:
        // The host window can take the pop-up down with it: the items go home
        // while their combo and its manager still live.
        ReturnItems();
        break;
    case WM_KEYDOWN:
        if (!m_owner)
            break;
        if (wParam == VK_RETURN) {
            PostToWindow(WM_KILLFOCUS);
            break;
        }
        if (wParam == VK_ESCAPE) {
            RestoreOpenedSelection();
            if (!m_hWnd)
                return 0;  // a handler of the selection took the window down
            PostToWindow(WM_KILLFOCUS);
            break;
        }
        {
            TUiEvent event;
            event.Type = TUiEventType::KeyDown;
            event.chKey = static_cast<WCHAR>(wParam);
            event.dwTimestamp = ::GetTickCount();
            m_owner->HandleEvent(event);
            if (m_owner)
                ScrollItemIntoView(m_owner->GetSelectedIndex());
        }
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        POINT pt = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        CControlUI* control = m_manager->FindControlAt(pt);
        if (control && std::wcscmp(control->GetClassTag(), L"ScrollBar") == 0)
            m_scrollBarPressed = true;
        break;
    }
    case WM_LBUTTONUP:
        if (m_scrollBarPressed) {
            m_scrollBarPressed = false;
        } else {
            POINT pt = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            CControlUI* control = m_manager->FindControlAt(pt);
            if (control && std::wcscmp(control->GetClassTag(), L"ScrollBar") != 0)
                PostToWindow(WM_KILLFOCUS);
        }
        break;
    case WM_MOUSEWHEEL:
        if (m_owner) {
            TUiEvent event;
            event.Type = TUiEventType::ScrollWheel;
            event.wParam = static_cast<short>(HIWORD(wParam)) < 0 ? 1 : 0;
            event.lParam = lParam;
            event.dwTimestamp = ::GetTickCount();
            m_owner->HandleEvent(event);
            if (m_owner)
                ScrollItemIntoView(m_owner->GetSelectedIndex());
        }
        return 0;
    default:
        break;
    }
    LRESULT result = 0;
    if (m_manager->HandleWindowMessage(message, wParam, lParam, result))
        return result;
    if (!m_hWnd)
        return result;  // gone while its manager handled the message
    return CWindowWnd::ProcessMessage(message, wParam, lParam);
}

void CComboWnd::OnFinalMessage(HWND)
{
    ReturnItems();
    if (m_owner) {
        CComboUI* owner = m_owner;
        m_owner = nullptr;
        owner->PopupClosed();
    }
    if (m_handling > 0) {
        m_finalSeen = true;  // ProcessMessage deletes this once its handling has returned
        return;
    }
    delete this;
}

}  // namespace SkinUI
