// CSkinManager, window messages and input: pre-translation for the message
// loops, and the window-message handling that turns Win32 input into TUiEvent
// records for the control under the mouse or with the focus (hover, capture,
// tooltips, reflection to native child controls). Painting is in
// CSkinManagerPaint.cpp. The manager belongs to its window object; everything
// here runs on the UI thread.
#include <windows.h>
#include <windowsx.h>

#include <cctype>
#include <cwchar>

#include "ui_framework/core/CControlUI.h"
#include "ui_framework/core/CSkinManager.h"
#include "ui_framework/core/IRichEditUI.h"
#include "ui_framework/core/TUiEvent.h"
#include "ui_framework/core/UiMessages.h"

namespace SkinUI {

namespace {

CSkinManager::ThreadMessageHook g_threadMessageHook = nullptr;

// Native controls get their own notifications back as message + this offset.
constexpr UINT kReflectOffset = 0x2000;

POINT PointFromLParam(LPARAM lParam)
{
    POINT pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    return pt;
}

TUiEvent MakeEvent(TUiEventType type, CControlUI* sender, POINT pt, WORD keyState, WPARAM wParam = 0,
                   LPARAM lParam = 0, WCHAR key = 0)
{
    TUiEvent event;
    event.Type = type;
    event.pSender = sender;
    event.dwTimestamp = ::GetTickCount();
    event.ptMouse = pt;
    event.chKey = key;
    event.wKeyState = keyState;
    event.wParam = wParam;
    event.lParam = lParam;
    return event;
}

// A rich edit says through its "RichEdit" interface whether Tab is its own key.
bool FocusWantsTab(CControlUI* focus)
{
    auto* richEdit = static_cast<IRichEditUI*>(focus->QueryInterfaceByName(L"RichEdit"));
    return richEdit && richEdit->WantsTab();
}

}  // namespace

void CSkinManager::SetThreadMessageHook(ThreadMessageHook hook)
{
    g_threadMessageHook = hook;
}

CSkinManager::ThreadMessageHook CSkinManager::GetThreadMessageHook()
{
    return g_threadMessageHook;
}

WORD CSkinManager::GetModifierKeys()
{
    WORD state = 0;
    if (::GetKeyState(VK_CONTROL) < 0)
        state |= MK_CONTROL;
    if (::GetKeyState(VK_RBUTTON) < 0)
        state |= MK_RBUTTON;
    if (::GetKeyState(VK_LBUTTON) < 0)
        state |= MK_LBUTTON;
    if (::GetKeyState(VK_SHIFT) < 0)
        state |= MK_SHIFT;
    if (::GetKeyState(VK_MENU) < 0)
        state |= 0x20;  // MK_ALT: not in every SDK header
    return state;
}

void CSkinManager::CaptureMouse()
{
    ::SetCapture(m_hwnd);
    m_mouseCaptured = true;
}

void CSkinManager::ReleaseMouse()
{
    ::ReleaseCapture();
    m_mouseCaptured = false;
}

bool CSkinManager::RunAccelerators(MSG* msg)
{
    HandlerScope scope(*this);
    for (int i = 0; i < m_accelerators.GetSize(); ++i) {
        auto* translator = static_cast<ITranslateAccelerator*>(m_accelerators[i]);
        if (translator && translator->TranslateKeyMessage(msg) == 0)
            return true;
        if (scope.ManagerDestroyed())
            return true;  // consumed: the window is gone
    }
    return false;
}

// Every message loop of the thread (the main loop, RunModal, the modal loops
// of controls) calls this before translating and dispatching.
bool CSkinManager::PreDispatchMessage(MSG* msg)
{
    if (!msg)
        return false;
    // Thread messages first: the application's hook runs the kernel's UI tasks
    // here, so a modal loop never leaves them waiting.
    if (msg->hwnd == nullptr && g_threadMessageHook && g_threadMessageHook(msg))
        return true;

    const CUiPtrArray& managers = GetManagers();
    LONG_PTR style = ::GetWindowLongPtrW(msg->hwnd, GWL_STYLE);
    if (!(style & WS_CHILD)) {
        for (int i = 0; i < managers.GetSize(); ++i) {
            auto* manager = static_cast<CSkinManager*>(managers[i]);
            if (manager->GetHostWindow() != msg->hwnd)
                continue;
            if (manager->RunAccelerators(msg))
                return true;
            LRESULT result = 0;
            return manager->FilterLoopMessage(msg->message, msg->wParam, msg->lParam, result);
        }
        return false;
    }

    // A key pressed in a child window is that window's alone: the nearest skinned
    // window (the child itself, or the one a native control lives in) translates it,
    // and what it takes goes no further. The windows around it never see it: Return
    // in the settings panel does not also join, Tab there does not also move the
    // login window's focus.
    if (msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST) {
        for (HWND window = msg->hwnd; window; window = ::GetParent(window)) {
            for (int i = managers.GetSize() - 1; i >= 0; --i) {
                auto* manager = static_cast<CSkinManager*>(managers.GetAt(i));
                if (!manager || manager->GetHostWindow() != window)
                    continue;
                HandlerScope scope(*manager);
                if (manager->RunAccelerators(msg))
                    return true;
                LRESULT result = 0;
                const bool consumed = manager->FilterLoopMessage(msg->message, msg->wParam, msg->lParam, result);
                return consumed || scope.ManagerDestroyed();
            }
            if (!(::GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD))
                break;
        }
        return false;
    }

    // Any other message of a child window: every manager of the window itself or of
    // one of its ancestors gets it once, the last registered first. A filter may
    // close its window: that ends the pre-translation (the message is consumed),
    // and nothing of that manager is touched again.
    HWND parent = ::GetParent(msg->hwnd);
    for (int i = managers.GetSize() - 1; i >= 0; --i) {
        auto* manager = static_cast<CSkinManager*>(managers.GetAt(i));
        if (!manager)
            continue;  // a handler of a later manager destroyed others
        HWND own = manager->GetHostWindow();
        bool related = own == msg->hwnd;
        for (HWND ancestor = parent; ancestor && !related; ancestor = ::GetParent(ancestor))
            related = own == ancestor;
        if (!related)
            continue;
        HandlerScope scope(*manager);
        if (manager->RunAccelerators(msg))
            return true;
        LRESULT result = 0;
        manager->FilterLoopMessage(msg->message, msg->wParam, msg->lParam, result);
        if (scope.ManagerDestroyed())
            return true;
    }
    return false;
}

bool CSkinManager::FilterLoopMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    HandlerScope scope(*this);
    for (int i = 0; i < m_loopFilters.GetSize(); ++i) {
        auto* filter = static_cast<IMessageFilterUI*>(m_loopFilters[i]);
        BOOL handled = FALSE;
        LRESULT r = filter->FilterMessage(message, wParam, lParam, handled);
        if (scope.ManagerDestroyed())
            return true;
        if (handled) {
            result = r;
            return true;
        }
    }
    switch (message) {
    case WM_KEYDOWN: {
        if (wParam != VK_TAB)
            return false;
        if (m_focus && m_focus->IsVisible() && m_focus->IsEnabled() && FocusWantsTab(m_focus))
            return false;
        MoveFocusToNextTabStop(::GetKeyState(VK_SHIFT) >= 0);
        return true;
    }
    case WM_SYSKEYDOWN: {
        if (m_focus) {
            TUiEvent event = MakeEvent(TUiEventType::SysKey, m_focus, m_lastMouse, GetModifierKeys(), wParam,
                                       lParam, static_cast<WCHAR>(wParam));
            m_focus->DispatchEvent(event);
        }
        return false;
    }
    case WM_SYSCHAR: {
        if (!m_root)
            return false;
        ShortcutSearch search;
        search.ch = static_cast<WCHAR>(std::toupper(static_cast<int>(wParam)));
        search.pickNext = false;
        // Searched in document order, so that a label's shortcut lands on the
        // control that follows it (visiting the last child first would pick the
        // control before it).
        CControlUI* control = m_root->FindControlBy(FindShortcutProc, &search, FindEnabled | FindSelfFirst);
        if (control) {
            control->TakeFocus();
            if (!scope.ManagerDestroyed())
                control->Trigger();
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}

bool CSkinManager::HandleWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    if (!m_hwnd)
        return false;
    // The flush is no handler of its own: it must see whether one is running.
    if (message == WM_SKIN_ASYNC_FLUSH)
        return HandleWindowMessageNow(message, wParam, lParam, result, nullptr);
    HandlerScope scope(*this);
    return HandleWindowMessageNow(message, wParam, lParam, result, &scope);
}

// `scope` (null for the flush) tells whether a handler destroyed the manager:
// after that nothing here may touch a member.
bool CSkinManager::HandleWindowMessageNow(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result,
                                         const HandlerScope* scope)
{
    auto managerGone = [scope] { return scope && scope->ManagerDestroyed(); };

    for (int i = 0; i < m_windowFilters.GetSize(); ++i) {
        auto* filter = static_cast<IMessageFilterUI*>(m_windowFilters[i]);
        BOOL handled = FALSE;
        LRESULT r = filter->FilterMessage(message, wParam, lParam, handled);
        if (!handled)
            continue;
        switch (message) {
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK:
            m_lastMouse = PointFromLParam(lParam);
            break;
        case WM_MOUSEWHEEL:
        case WM_CONTEXTMENU: {
            POINT pt = PointFromLParam(lParam);
            ::ScreenToClient(m_hwnd, &pt);
            m_lastMouse = pt;
            break;
        }
        default:
            break;
        }
        result = r;
        return true;
    }

    if (m_layered) {
        switch (message) {
        case WM_NCCALCSIZE:
        case WM_NCPAINT:
            result = 0;
            return true;
        case WM_NCACTIVATE:
            if (!::IsIconic(m_hwnd)) {
                result = (wParam == 0) ? TRUE : FALSE;
                return true;
            }
            break;
        default:
            break;
        }
    }

    switch (message) {
    case WM_SKIN_ASYNC_FLUSH:
        FlushAsyncNotifications();
        return false;

    case WM_SIZE: {
        if (m_focus) {
            TUiEvent event = MakeEvent(TUiEventType::WindowSize, m_focus, m_lastMouse, GetModifierKeys(),
                                       wParam, lParam);
            m_focus->DispatchEvent(event);
            if (managerGone())
                return true;
        }
        if (m_root)
            m_root->MarkLayoutDirty();
        if (m_layered)
            MarkAllDirty();
        return true;
    }

    case WM_KILLFOCUS: {
        if (wParam) {
            HWND focused = ::GetFocus();
            while (focused && ::GetParent(focused) != m_hwnd)
                focused = ::GetParent(focused);
            if (focused) {
                int index = m_childWindows.Find(focused);
                if (index >= 0) {
                    auto* control = static_cast<CControlUI*>(m_childWindowControls[index]);
                    if (control && control != m_focus)
                        SetFocusControl(control, false);
                }
            }
        }
        return false;
    }

    case WM_SETFOCUS: {
        // The keyboard back from another window (a box this window owned, another
        // program): the focus control takes it again. Not at once but from the
        // flush, once what is queued now has run: a box's loop still gives the focus
        // to this window itself after the box has gone, which would close an edit's
        // native window opened before that. A child window of its own giving it up
        // is no return; an edit's native window that closed as the focus came here
        // is gone already, and what moved the focus (a click, Tab) has set the focus
        // control anew before the flush, which then leaves it alone.
        const HWND previous = reinterpret_cast<HWND>(wParam);
        if (m_focus && !m_noActivate && previous != m_hwnd && !(previous && ::IsChild(m_hwnd, previous))) {
            m_keyboardBackTo = m_focus;
            PostAsyncFlush();
        }
        return false;
    }

    case WM_PAINT:
        RunPaintPass();
        return true;

    case WM_CLOSE: {
        if (m_hover) {
            TUiEvent event = MakeEvent(TUiEventType::MouseLeave, m_hover, m_lastMouse, GetModifierKeys());
            m_hover->DispatchEvent(event);
            if (managerGone())
                return true;
        }
        if (m_click) {
            TUiEvent event = MakeEvent(TUiEventType::ButtonUp, m_click, m_lastMouse, GetModifierKeys());
            m_click->DispatchEvent(event);
            if (managerGone())
                return true;
        }
        // The window takes the focus from its control only while it is active: a window
        // closed behind another program's (by the program itself) must not activate
        // itself on its way out, which would take the front from that program.
        SetFocusControl(nullptr, ::GetActiveWindow() == ::GetAncestor(m_hwnd, GA_ROOT));
        if (managerGone())
            return true;
        if (::GetActiveWindow() == m_hwnd) {
            HWND next = (::GetWindowLongPtrW(m_hwnd, GWL_STYLE) & WS_CHILD) ? ::GetParent(m_hwnd)
                                                                          : ::GetWindow(m_hwnd, GW_OWNER);
            if (next)
                ::SetFocus(next);
        }
        if (m_hwndTooltip) {
            ::DestroyWindow(m_hwndTooltip);
            m_hwndTooltip = nullptr;
            m_tooltipControl = nullptr;
            m_tooltipMaxWidth = -1;
        }
        return false;
    }

    case WM_ERASEBKGND:
        result = 1;
        return true;

    case WM_SETCURSOR: {
        if (!m_root)
            return false;
        if (LOWORD(lParam) != HTCLIENT)
            return false;
        if (m_mouseCaptured)
            return true;
        POINT pt = {};
        ::GetCursorPos(&pt);
        ::ScreenToClient(m_hwnd, &pt);
        CControlUI* control = FindControlAt(pt);
        if (!control || control->GetManager() != this)
            return false;
        if (!(control->GetBehaviourFlags() & BehaviourSetCursor))
            return false;
        TUiEvent event = MakeEvent(TUiEventType::SetCursor, control, pt, GetModifierKeys(), wParam, lParam);
        control->DispatchEvent(event);
        return true;
    }

    case WM_MOUSEACTIVATE:
        if (m_noActivate) {
            result = MA_NOACTIVATE;
            return true;
        }
        return false;

    case WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        if (!info)
            return false;
        if (m_minTrack.cx > 0)
            info->ptMinTrackSize.x = m_minTrack.cx;
        if (m_minTrack.cy > 0)
            info->ptMinTrackSize.y = m_minTrack.cy;
        if (m_maxTrack.cx > 0)
            info->ptMaxTrackSize.x = m_maxTrack.cx;
        if (m_maxTrack.cy > 0)
            info->ptMaxTrackSize.y = m_maxTrack.cy;
        return false;
    }

    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (!header)
            return true;
        result = ::SendMessageW(header->hwndFrom, message + kReflectOffset, wParam, lParam);
        return true;
    }

    case WM_COMMAND:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC: {
        if (lParam == 0)
            return false;
        result = ::SendMessageW(reinterpret_cast<HWND>(lParam), message + kReflectOffset, wParam, lParam);
        return true;
    }

    case WM_CONTEXTMENU: {
        if (!m_root || m_mouseCaptured)
            return false;
        POINT pt = PointFromLParam(lParam);
        ::ScreenToClient(m_hwnd, &pt);
        m_lastMouse = pt;
        if (m_click) {
            CControlUI* click = m_click;
            TUiEvent event = MakeEvent(TUiEventType::ContextMenu, click, pt, LOWORD(wParam), 0,
                                       reinterpret_cast<LPARAM>(click));
            click->DispatchEvent(event);
            if (managerGone())
                return true;
            m_click = nullptr;
        }
        return false;
    }

    case WM_KEYDOWN: {
        if (!m_root || !m_focus)
            return false;
        CControlUI* focus = m_focus;
        TUiEvent event = MakeEvent(TUiEventType::KeyDown, focus, m_lastMouse, GetModifierKeys(), wParam, lParam,
                                   static_cast<WCHAR>(LOWORD(wParam)));
        focus->DispatchEvent(event);
        if (managerGone())
            return true;
        m_keyPress = focus;
        return false;
    }

    case WM_KEYUP: {
        if (!m_root || !m_keyPress)
            return false;
        CControlUI* pressed = m_keyPress;
        TUiEvent event = MakeEvent(TUiEventType::KeyUp, pressed, m_lastMouse, GetModifierKeys(), wParam, lParam,
                                   static_cast<WCHAR>(LOWORD(wParam)));
        pressed->DispatchEvent(event);
        if (managerGone())
            return true;
        m_keyPress = nullptr;
        return false;
    }

    case WM_CHAR: {
        if (!m_root || !m_focus)
            return false;
        TUiEvent event = MakeEvent(TUiEventType::Char, m_focus, m_lastMouse, GetModifierKeys(), wParam, lParam,
                                   static_cast<WCHAR>(LOWORD(wParam)));
        m_focus->DispatchEvent(event);
        return false;
    }

    case WM_TIMER: {
        if (wParam == kLayeredTimerId && m_layered) {
            if (!::IsRectEmpty(&m_layeredDirty) && !::IsIconic(m_hwnd))
                RunPaintPass();
            return false;
        }
        RouteTimer(wParam, lParam);
        return false;
    }

    case WM_MOUSEMOVE:
        TrackMouseMove(wParam, lParam);
        return false;

    case WM_LBUTTONDOWN: {
        if (!m_noActivate)
            ::SetFocus(m_hwnd);
        if (!m_root)
            return false;
        POINT pt = PointFromLParam(lParam);
        m_lastMouse = pt;
        CControlUI* control = FindControlAt(pt);
        if (!control || control->GetManager() != this)
            return false;
        m_click = control;
        control->TakeFocus();
        CaptureMouse();
        TUiEvent event = MakeEvent(TUiEventType::ButtonDown, control, pt, LOWORD(wParam), wParam, lParam);
        control->DispatchEvent(event);
        return false;
    }

    case WM_LBUTTONDBLCLK: {
        if (!m_noActivate)
            ::SetFocus(m_hwnd);
        POINT pt = PointFromLParam(lParam);
        m_lastMouse = pt;
        if (!m_root)
            return false;
        CControlUI* control = FindControlAt(pt);
        if (!control || control->GetManager() != this)
            return false;
        CaptureMouse();
        TUiEvent event = MakeEvent(TUiEventType::DoubleClick, control, pt, LOWORD(wParam), wParam, lParam);
        control->DispatchEvent(event);
        if (managerGone())
            return true;
        m_click = control;
        return false;
    }

    case WM_LBUTTONUP: {
        POINT pt = PointFromLParam(lParam);
        m_lastMouse = pt;
        if (!m_click)
            return false;
        ReleaseMouse();
        CControlUI* click = m_click;
        m_click = nullptr;
        TUiEvent event = MakeEvent(TUiEventType::ButtonUp, click, pt, LOWORD(wParam), wParam, lParam);
        click->DispatchEvent(event);
        return false;
    }

    case WM_RBUTTONDOWN: {
        if (!m_noActivate)
            ::SetFocus(m_hwnd);
        POINT pt = PointFromLParam(lParam);
        m_lastMouse = pt;
        if (!m_root)
            return false;
        CControlUI* control = FindControlAt(pt);
        if (!control || control->GetManager() != this)
            return false;
        control->TakeFocus();
        TUiEvent event = MakeEvent(TUiEventType::RightButtonDown, control, pt, LOWORD(wParam), wParam, lParam);
        control->DispatchEvent(event);
        if (managerGone())
            return true;
        m_click = control;
        return false;
    }

    case WM_MOUSEWHEEL: {
        if (!m_root)
            return false;
        POINT pt = PointFromLParam(lParam);
        ::ScreenToClient(m_hwnd, &pt);
        m_lastMouse = pt;
        CControlUI* control = FindControlAt(pt);
        if (!control || control->GetManager() != this)
            return false;
        short delta = static_cast<short>(HIWORD(wParam));
        TUiEvent event = MakeEvent(TUiEventType::ScrollWheel, control, pt, GetModifierKeys(),
                                   delta < 0 ? 1 : 0, lParam);
        control->DispatchEvent(event);
        if (managerGone())
            return true;
        // The control under the cursor may have scrolled away: let hover follow.
        ::SendMessageW(m_hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(m_lastMouse.x, m_lastMouse.y));
        return false;
    }

    case WM_MOUSEHOVER:
        return ShowToolTipAt(wParam, lParam);

    case WM_MOUSELEAVE: {
        if (!m_root)
            return false;
        if (m_hwndTooltip)
            ::SendMessageW(m_hwndTooltip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&m_toolInfo));
        if (m_mouseTracking) {
            POINT cursor = {};
            ::GetCursorPos(&cursor);
            RECT window = {};
            ::GetWindowRect(m_hwnd, &window);
            bool stillOverClient =
                !::IsIconic(m_hwnd) && ::GetActiveWindow() == m_hwnd && ::PtInRect(&window, cursor) &&
                ::SendMessageW(m_hwnd, WM_NCHITTEST, 0, MAKELPARAM(cursor.x, cursor.y)) == HTCLIENT;
            if (stillOverClient) {
                ::ScreenToClient(m_hwnd, &cursor);
                ::SendMessageW(m_hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(cursor.x, cursor.y));
            } else {
                ::SendMessageW(m_hwnd, WM_MOUSEMOVE, 0, static_cast<LPARAM>(-1));
            }
        }
        m_mouseTracking = false;
        return false;
    }

    case WM_PRINTCLIENT:
        PrintClientInto(reinterpret_cast<HDC>(wParam), lParam);
        return false;

    default:
        return false;
    }
}

// Hover follows the mouse unless the mouse is captured; moves go to the
// pressed control while a button is held.
void CSkinManager::TrackMouseMove(WPARAM wParam, LPARAM lParam)
{
    if (!m_root)
        return;
    if (!m_mouseTracking) {
        TRACKMOUSEEVENT tme = {};
        tme.cbSize = sizeof(TRACKMOUSEEVENT);
        tme.dwFlags = TME_HOVER | TME_LEAVE;
        tme.hwndTrack = m_hwnd;
        tme.dwHoverTime = m_hwndTooltip
                              ? static_cast<DWORD>(::SendMessageW(m_hwndTooltip, TTM_GETDELAYTIME, TTDT_INITIAL, 0))
                              : m_hoverTime;
        ::TrackMouseEvent(&tme);
        m_mouseTracking = true;
    }
    POINT pt = PointFromLParam(lParam);
    m_lastMouse = pt;
    CControlUI* control = FindControlAt(pt);
    if (control && control->GetManager() != this)
        return;
    TUiEvent event = MakeEvent(TUiEventType::MouseMove, control, pt, GetModifierKeys(), wParam, lParam);
    if (!m_mouseCaptured) {
        if (control != m_hover && m_hover) {
            event.Type = TUiEventType::MouseLeave;
            event.pSender = m_hover;
            // Watchers may unregister (or be deleted) while they are told.
            CUiPtrArray watchers(m_mouseLeaveWatchers);
            for (int i = 0; i < watchers.GetSize(); ++i) {
                auto* watcher = static_cast<CControlUI*>(watchers[i]);
                if (watcher && m_mouseLeaveWatchers.Find(watcher) >= 0)
                    watcher->DispatchEvent(event);
            }
            if (m_hover)
                m_hover->DispatchEvent(event);
            m_hover = nullptr;
            if (m_hwndTooltip)
                ::SendMessageW(m_hwndTooltip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&m_toolInfo));
        }
        if (control && control != m_hover) {
            event.Type = TUiEventType::MouseEnter;
            event.pSender = control;
            control->DispatchEvent(event);
            m_hover = control;
        }
    }
    CControlUI* target = m_click ? m_click : control;
    if (target) {
        event.Type = TUiEventType::MouseMove;
        event.pSender = target;
        target->DispatchEvent(event);
    }
}

bool CSkinManager::ShowToolTipAt(WPARAM wParam, LPARAM lParam)
{
    if (!m_root)
        return false;
    m_mouseTracking = false;
    POINT pt = PointFromLParam(lParam);
    CControlUI* control = FindControlAt(pt);
    if (!control || control->GetManager() != this)
        return false;
    if (m_hover) {
        TUiEvent event = MakeEvent(TUiEventType::MouseHover, m_hover, pt, GetModifierKeys(), wParam, lParam);
        m_hover->DispatchEvent(event);
    }
    m_toolTipText = control->GetToolTip();
    if (m_toolTipText.IsEmpty())
        return true;
    ExpandLanguageTokens(m_toolTipText);

    // The version-2 record size is what every comctl32 accepts, with or
    // without a version-6 manifest.
    m_toolInfo = TOOLINFOW{};
    m_toolInfo.cbSize = TTTOOLINFOW_V2_SIZE;
    m_toolInfo.uFlags = TTF_IDISHWND;
    m_toolInfo.hwnd = m_hwnd;
    m_toolInfo.uId = reinterpret_cast<UINT_PTR>(m_hwnd);
    m_toolInfo.hinst = GetModuleInstance();
    m_toolInfo.lpszText = const_cast<LPWSTR>(m_toolTipText.GetData());
    m_toolInfo.rect = control->GetBounds();

    int maxWidth = control->GetToolTipMaxWidth();
    auto tipInfo = reinterpret_cast<LPARAM>(&m_toolInfo);
    if (!m_hwndTooltip) {
        // The common controls (the tooltip's class) are set up at their first use: a
        // program that delay-loads them does not load them at its start.
        InitCommonControls();
        m_hwndTooltip = ::CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                                          CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, m_hwnd,
                                          nullptr, GetModuleInstance(), nullptr);
        if (!m_hwndTooltip)
            return true;
        ::SendMessageW(m_hwndTooltip, TTM_ADDTOOLW, 0, tipInfo);
        ::SendMessageW(m_hwndTooltip, TTM_SETMAXTIPWIDTH, 0, maxWidth);
        m_tooltipMaxWidth = maxWidth;
        ::SendMessageW(m_hwndTooltip, TTM_SETTOOLINFOW, 0, tipInfo);
        ::SendMessageW(m_hwndTooltip, TTM_TRACKACTIVATE, TRUE, tipInfo);
    }
    if (m_tooltipControl) {
        if (m_tooltipControl == control) {
            if (m_tooltipMaxWidth != maxWidth) {
                ::SendMessageW(m_hwndTooltip, TTM_SETMAXTIPWIDTH, 0, maxWidth);
                m_tooltipMaxWidth = maxWidth;
            }
        } else {
            ::SendMessageW(m_hwndTooltip, TTM_SETMAXTIPWIDTH, 0, maxWidth);
            m_tooltipMaxWidth = maxWidth;
            m_tooltipControl = control;
        }
        ::SendMessageW(m_hwndTooltip, TTM_SETTOOLINFOW, 0, tipInfo);
        ::SendMessageW(m_hwndTooltip, TTM_TRACKACTIVATE, TRUE, tipInfo);
    } else {
        m_tooltipControl = control;
    }
    // The tracking position is in screen coordinates.
    POINT screen = pt;
    ::ClientToScreen(m_hwnd, &screen);
    ::SendMessageW(m_hwndTooltip, TTM_TRACKPOSITION, 0, MAKELPARAM(screen.x, screen.y));
    return true;
}

}  // namespace SkinUI
