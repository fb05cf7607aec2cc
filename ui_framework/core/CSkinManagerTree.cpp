// CSkinManager's bookkeeping of the control tree: the root and its name map,
// forgetting and deferred deletion of controls, notifications (synchronous
// and queued until the WM_APP+1 flush), keyboard focus and Tab order, control
// timers, the registration lists of filters, watchers and native child
// windows, and the searches that find controls by name, point, class or
// shortcut. Queued notifications, timer records and deferred controls are
// owned by their lists here. UI thread only.
#include <cwchar>
#include <cwctype>

#include "ui_framework/core/CContainerUI.h"
#include "ui_framework/core/CControlUI.h"
#include "ui_framework/core/CSkinManager.h"
#include "ui_framework/core/UiMessages.h"

namespace SkinUI {

// One control timer: (control, own id) on a window, under a Win32 timer id.
// Records are owned by the manager's timer list; a killed record is kept so
// that restarting the same timer reuses its Win32 id.
struct TUiTimer {
    CControlUI* control;
    UINT ownId;
    HWND hwnd;
    UINT_PTR win32Id;
    bool killed;
};

namespace {

const UINT kSearchTabStops = FindVisible | FindEnabled | FindSelfFirst;  // 0x80000003
// Tab and Shift+Tab also walk disabled controls, so that a focus control that has
// just been disabled (a button that disables itself when pressed) is found and the
// move goes on from its place; FindTabStopProc passes over them as stops.
const UINT kSearchTabOrder = FindVisible | FindSelfFirst;

// A control and every container around it are enabled.
bool EnabledInTree(CControlUI* control)
{
    for (; control; control = control->GetParent())
        if (!control->IsEnabled())
            return false;
    return true;
}

TUiEvent MakeFocusEvent(TUiEventType type, CControlUI* sender)
{
    TUiEvent event;
    event.Type = type;
    event.pSender = sender;
    event.dwTimestamp = ::GetTickCount();
    return event;
}

bool RemoveFromList(CUiPtrArray& list, void* item)
{
    const int at = list.Find(item);
    if (at < 0)
        return false;
    list.Remove(at);
    return true;
}

}  // namespace

// ---- Tree ---------------------------------------------------------------------

bool CSkinManager::AttachRoot(CControlUI* control)
{
    SKINUI_ASSERT_UI_THREAD();
    SetFocusControl(nullptr, true);
    m_hover = nullptr;
    m_click = nullptr;
    m_keyPress = nullptr;
    m_tooltipControl = nullptr;
    if (m_root) {
        while (!m_deferredDeletes.IsEmpty()) {
            CControlUI* dead = static_cast<CControlUI*>(m_deferredDeletes[0]);
            m_deferredDeletes.Remove(0);
            dead->Destroy();
        }
        for (int i = 0; i < m_asyncNotifications.GetSize(); ++i)
            delete static_cast<tagTNotifyUI*>(m_asyncNotifications[i]);
        m_asyncNotifications.Empty();
        m_controlNames.RemoveAll();
        m_afterPaintControls.Empty();
        m_childWindows.Empty();
        m_childWindowControls.Empty();
        // The old tree may be running one of its own handlers right now.
        DeferDelete(m_root);
    }
    m_root = control;
    m_firstLayoutPending = true;
    m_layoutDue = true;
    m_focusPending = true;
    return AdoptControls(control, control ? control->GetParent() : nullptr);
}

bool CSkinManager::AdoptControls(CControlUI* control, CControlUI* parent, bool init)
{
    if (!control)
        return false;
    control->AttachManager(this, parent ? parent : control->GetParent(), init);
    control->FindControlBy(RegisterControlNameProc, this, 0);
    return true;
}

CControlUI* CALLBACK CSkinManager::RegisterControlNameProc(CControlUI* control, LPVOID data)
{
    CSkinManager* manager = static_cast<CSkinManager*>(data);
    CUiString name = control->GetName();
    if (!name.IsEmpty())
        manager->m_controlNames.Set(name, control);
    return nullptr;
}

void CSkinManager::ForgetControl(CControlUI* control)
{
    if (!control)
        return;
    if (m_keyPress == control)
        m_keyPress = nullptr;
    if (m_hover == control)
        m_hover = nullptr;
    if (m_focus == control)
        m_focus = nullptr;
    if (m_keyboardBackTo == control)
        m_keyboardBackTo = nullptr;
    if (m_tooltipControl == control)
        m_tooltipControl = nullptr;
    KillControlTimers(control);
    CUiString name = control->GetName();
    if (!name.IsEmpty() && m_controlNames.Find(name, false) == control)
        m_controlNames.Remove(name);
    for (int i = 0; i < m_asyncNotifications.GetSize(); ++i) {
        tagTNotifyUI* queued = static_cast<tagTNotifyUI*>(m_asyncNotifications[i]);
        if (queued->pSender == control)
            queued->pSender = nullptr;
    }
    // The pressed control keeps the mouse captured until the button goes up;
    // a control that dies meanwhile must not leave the capture behind.
    if (m_click == control) {
        m_click = nullptr;
        if (m_mouseCaptured)
            ReleaseMouse();
    }
    // Native windows the control hosted: the layered paint and the focus
    // tracking must never reach the dead control through them.
    for (int i = m_childWindowControls.GetSize() - 1; i >= 0; --i) {
        if (m_childWindowControls[i] == control) {
            m_childWindowControls.Remove(i);
            m_childWindows.Remove(i);
        }
    }
    // A control deleted without Destroy must not stay in the lists that the
    // paint pass and the mouse tracking walk later.
    RemoveFromList(m_mouseLeaveWatchers, control);
    RemoveFromList(m_afterPaintControls, control);
    RemoveFromList(m_deferredDeletes, control);
    if (m_root == control)
        m_root = nullptr;
}

void CSkinManager::DeferDelete(CControlUI* control)
{
    if (!control)
        return;
    control->AttachManager(this, nullptr, false);
    if (m_deferredDeletes.Find(control) < 0)
        m_deferredDeletes.Add(control);
    PostAsyncFlush();
}

void CSkinManager::PostAsyncFlush()
{
    // Without a window there is no queue to post to: what waits is handled by
    // the next AttachRoot or by the manager's destruction.
    if (m_flushPosted || !m_hwnd)
        return;
    m_flushPosted = ::PostMessageW(m_hwnd, WM_SKIN_ASYNC_FLUSH, 0, 0) != FALSE;
}

void CSkinManager::FlushAsyncNotifications()
{
    m_flushPosted = false;
    if (m_handlerDepth > 0) {
        // A nested message loop inside one of this manager's handlers: the
        // handler may still use what waits here. The last scope to close posts
        // the flush again.
        m_flushWanted = true;
        return;
    }
    m_flushWanted = false;
    HandlerScope scope(*this);
    while (!m_asyncNotifications.IsEmpty()) {
        tagTNotifyUI* msg = static_cast<tagTNotifyUI*>(m_asyncNotifications[0]);
        m_asyncNotifications.Remove(0);
        const bool alive = NotifyReceivers(*msg);
        delete msg;
        if (!alive)
            return;
    }
    while (!m_deferredDeletes.IsEmpty()) {
        CControlUI* dead = static_cast<CControlUI*>(m_deferredDeletes[0]);
        m_deferredDeletes.Remove(0);
        dead->Destroy();
        if (scope.ManagerDestroyed())
            return;
    }
    if (m_keyboardBackTo)
        GiveKeyboardBackToFocus();
}

// ---- Handler scopes -----------------------------------------------------------------

CSkinManager::HandlerScope::HandlerScope(CSkinManager& manager)
    : m_manager(&manager), m_outer(manager.m_innerScope)
{
    manager.m_innerScope = this;
    ++manager.m_handlerDepth;
}

CSkinManager::HandlerScope::~HandlerScope()
{
    if (m_dead) {
        // The manager died while this handler ran; the outermost scope holds
        // what was left of its tree, and its handlers have all returned now.
        for (int i = 0; i < m_orphans.GetSize(); ++i)
            static_cast<CControlUI*>(m_orphans[i])->Destroy();
        return;
    }
    CSkinManager& manager = *m_manager;
    manager.m_innerScope = m_outer;
    if (--manager.m_handlerDepth == 0 && manager.m_flushWanted) {
        manager.m_flushWanted = false;
        manager.PostAsyncFlush();
    }
}

void CSkinManager::OrphanControlTree()
{
    HandlerScope* outermost = m_innerScope;
    for (HandlerScope* scope = m_innerScope; scope; scope = scope->m_outer) {
        scope->m_dead = true;
        outermost = scope;
    }
    m_innerScope = nullptr;
    m_handlerDepth = 0;
    m_focus = m_hover = m_click = m_keyPress = m_tooltipControl = nullptr;
    for (int i = 0; i < m_asyncNotifications.GetSize(); ++i)
        delete static_cast<tagTNotifyUI*>(m_asyncNotifications[i]);
    m_asyncNotifications.Empty();
    m_controlNames.RemoveAll();
    // Detached first: the controls die after this manager, and must not call it.
    CUiPtrArray& orphans = outermost->m_orphans;
    for (int i = 0; i < m_deferredDeletes.GetSize(); ++i) {
        auto* control = static_cast<CControlUI*>(m_deferredDeletes[i]);
        control->AttachManager(nullptr, nullptr, false);
        orphans.Add(control);
    }
    m_deferredDeletes.Empty();
    if (m_root) {
        m_root->AttachManager(nullptr, nullptr, false);
        orphans.Add(m_root);
        m_root = nullptr;
    }
}

bool CSkinManager::RenameControl(CControlUI* control, LPCWSTR newName)
{
    if (!control || control->GetManager() != this || !newName || !*newName)
        return false;
    CUiString oldName = control->GetName();
    if (oldName == newName)
        return true;
    if (m_controlNames.Find(newName) != nullptr)
        return false;
    // Only the control's own entry goes: with duplicate names the entry may
    // belong to another control.
    if (!oldName.IsEmpty() && m_controlNames.Find(oldName, false) == control)
        m_controlNames.Remove(oldName);
    const bool inserted = m_controlNames.Insert(newName, control);
    if (inserted)
        control->SetName(newName);
    return inserted;
}

void CSkinManager::DropControlName(CControlUI* control, LPCWSTR name)
{
    if (!control || !name || !*name)
        return;
    if (m_controlNames.Find(name, false) == control)
        m_controlNames.Remove(name);
}

void CSkinManager::ReleaseControlTree()
{
    if (m_innerScope) {
        OrphanControlTree();
        return;
    }
    while (!m_deferredDeletes.IsEmpty()) {
        CControlUI* dead = static_cast<CControlUI*>(m_deferredDeletes[0]);
        m_deferredDeletes.Remove(0);
        dead->Destroy();
    }
    for (int i = 0; i < m_asyncNotifications.GetSize(); ++i)
        delete static_cast<tagTNotifyUI*>(m_asyncNotifications[i]);
    m_asyncNotifications.Empty();
    m_controlNames.RemoveAll();
    if (m_root) {
        CControlUI* root = m_root;
        m_root = nullptr;
        root->Destroy();
    }
}

void CSkinManager::MarkRootLayoutDirty()
{
    if (m_root)
        m_root->MarkLayoutDirty();
}

// ---- Notifications ----------------------------------------------------------

void CSkinManager::SendNotification(CControlUI* sender, LPCWSTR type, WPARAM wParam, LPARAM lParam, bool async,
                                    bool allowRepeats)
{
    tagTNotifyUI msg;
    msg.pSender = sender;
    msg.sType = type;
    msg.wParam = wParam;
    msg.lParam = lParam;
    DeliverNotification(msg, async, allowRepeats);
}

void CSkinManager::DeliverNotification(tagTNotifyUI& msg, bool async, bool allowRepeats)
{
    msg.ptMouse = m_lastMouse;
    msg.dwTimestamp = ::GetTickCount();
    if (m_virtualWindows)
        msg.sVirtualWnd = msg.pSender ? msg.pSender->GetVirtualWnd() : CUiString();

    if (!async) {
        NotifyReceivers(msg);
        return;
    }
    if (!allowRepeats) {
        for (int i = 0; i < m_asyncNotifications.GetSize(); ++i) {
            tagTNotifyUI* queued = static_cast<tagTNotifyUI*>(m_asyncNotifications[i]);
            if (queued->pSender == msg.pSender && queued->sType == msg.sType) {
                if (m_virtualWindows)
                    queued->sVirtualWnd = msg.sVirtualWnd;
                queued->wParam = msg.wParam;
                queued->lParam = msg.lParam;
                queued->ptMouse = msg.ptMouse;
                queued->dwTimestamp = msg.dwTimestamp;
                return;
            }
        }
    }
    m_asyncNotifications.Add(new tagTNotifyUI(msg));
    PostAsyncFlush();
}

bool CSkinManager::NotifyReceivers(tagTNotifyUI& msg)
{
    // A handler may close the window, and so destroy this manager, while it
    // runs: nothing of the manager is touched after that.
    HandlerScope scope(*this);
    if (msg.pSender && msg.pSender->NotifyDelegates.HasDelegates()) {
        msg.pSender->NotifyDelegates.Fire(&msg);
        if (scope.ManagerDestroyed())
            return false;
    }
    // Receivers come and go while they run (a window unregisters itself when
    // it closes, a card registers when it is built): every registration not yet
    // served is served once, in registration order, so that one that
    // unregisters never makes the next one miss the record.
    auto count = [](const CUiPtrArray& list, int end, void* item) {
        int n = 0;
        for (int i = 0; i < end; ++i)
            n += list[i] == item ? 1 : 0;
        return n;
    };
    CUiPtrArray served;
    for (;;) {
        INotifyUI* next = nullptr;
        for (int i = 0; i < m_notifyReceivers.GetSize() && !next; ++i) {
            void* receiver = m_notifyReceivers[i];
            if (count(m_notifyReceivers, i + 1, receiver) > count(served, served.GetSize(), receiver))
                next = static_cast<INotifyUI*>(receiver);
        }
        if (!next)
            break;
        served.Add(next);
        next->Notify(msg);
        if (scope.ManagerDestroyed())
            return false;
    }
    return true;
}

bool CSkinManager::AddNotifyReceiver(INotifyUI* receiver)
{
    if (!receiver)
        return false;
    return m_notifyReceivers.Add(receiver);
}

bool CSkinManager::RemoveNotifyReceiver(INotifyUI* receiver) { return RemoveFromList(m_notifyReceivers, receiver); }

// ---- Focus ----------------------------------------------------------------------

void CSkinManager::SetFocusControl(CControlUI* control, bool focusWindow)
{
    // A focus given now (a click, Tab, a handler) is the one wanted: a move still
    // waiting for a layout would take it away from there.
    m_focusPending = false;
    if (focusWindow && m_hwnd && ::GetFocus() != m_hwnd && control != m_focus && !m_noActivate)
        ::SetFocus(m_hwnd);
    if (control == m_focus)
        return;
    HandlerScope scope(*this);
    if (m_focus) {
        CControlUI* old = m_focus;
        TUiEvent event = MakeFocusEvent(TUiEventType::KillFocus, control);
        old->DispatchEvent(event);
        if (scope.ManagerDestroyed())
            return;
        SendNotification(old, L"killfocus");
        if (scope.ManagerDestroyed())
            return;
        m_focus = nullptr;
    }
    if (control && control->GetManager() == this && control->IsVisible() && control->IsEnabled()) {
        m_focus = control;
        TUiEvent event = MakeFocusEvent(TUiEventType::SetFocus, control);
        control->DispatchEvent(event);
        SendNotification(control, L"setfocus");
    }
}

// As a dialog gives the focus back to the control that had it: the control takes
// the keyboard anew ("setfocus"; an edit opens its native window with its caret),
// when it is still the focus control and the keyboard is still with the window
// itself (not moved on to another window or into a child window meanwhile).
void CSkinManager::GiveKeyboardBackToFocus()
{
    CControlUI* control = m_keyboardBackTo;
    m_keyboardBackTo = nullptr;
    if (!control || control != m_focus || !m_hwnd || ::GetFocus() != m_hwnd || !::IsWindowVisible(m_hwnd) ||
        !control->IsVisible() || !control->IsEnabled())
        return;
    // A control moved out of its containers' sight (its date picker closed as it went)
    // does not take the keyboard there again.
    RECT seen = control->GetBounds();
    for (const CControlUI* parent = control->GetParent(); parent; parent = parent->GetParent()) {
        const RECT bounds = parent->GetBounds();
        if (!::IntersectRect(&seen, &seen, &bounds))
            return;
    }
    // It never lost the focus control's place, so no "killfocus" goes first.
    m_focus = nullptr;
    SetFocusControl(control, false);
}

void CSkinManager::MarkFocusPending(CControlUI* control)
{
    if (!m_noActivate && m_hwnd)
        ::SetFocus(m_hwnd);
    if (!control)
        return;
    if (m_focus) {
        CControlUI* old = m_focus;
        TUiEvent event = MakeFocusEvent(TUiEventType::KillFocus, control);
        old->DispatchEvent(event);
        SendNotification(old, L"killfocus");
        m_focus = nullptr;
    }
    // The tab stop before the control takes the focus quietly, so that the
    // next forward move lands on the control itself.
    TabStopSearch search = {control, nullptr, false, false};
    m_focus = m_root ? m_root->FindControlBy(FindTabStopProc, &search, kSearchTabStops) : nullptr;
    m_focusPending = true;
    if (m_root)
        m_root->MarkLayoutDirty();
}

bool CSkinManager::MoveFocusToNextTabStop(bool forward)
{
    if (m_layoutDue && forward) {
        m_focusPending = true;
        MarkAllDirty();  // the paint pass lays out and finishes the move
        return true;
    }
    TabStopSearch search = {m_focus, nullptr, forward, false};
    CControlUI* found = m_root ? m_root->FindControlBy(FindTabStopProc, &search, kSearchTabOrder) : nullptr;
    if (!found) {
        if (forward) {
            TabStopSearch first = {nullptr, nullptr, true, false};
            found = m_root ? m_root->FindControlBy(FindTabStopProc, &first, kSearchTabOrder) : nullptr;
        } else {
            found = search.last;
        }
    }
    // Done before the handlers run: a move one of them asks for stands.
    m_focusPending = false;
    if (found) {
        // A "setfocus" handler may close the window.
        HandlerScope scope(*this);
        SetFocusControl(found, true);
        if (scope.ManagerDestroyed())
            return true;
        // The control that took the keyboard is seen: the containers around it
        // scroll to it (unless a handler moved the focus on).
        if (m_focus == found)
            ScrollIntoView(found);
    }
    return true;
}

bool CSkinManager::HoldsKeyboard() const
{
    if (!m_hwnd)
        return false;
    // Keys go to the foreground window only: a window that holds its thread's focus
    // while another window is in front (another program's: focus given to it in the
    // background) does not hold the keyboard. With no window in front (none, or the
    // desktop: the X focus went to no window of Wine's) the thread's focus decides.
    const HWND front = ::GetForegroundWindow();
    if (front && front != ::GetDesktopWindow() && ::GetAncestor(m_hwnd, GA_ROOT) != front)
        return false;
    // The nearest window that a manager hosts, from the focus window outwards; native
    // windows of controls (an edit's) host none and count as their window's.
    const CUiPtrArray& managers = GetManagers();
    for (HWND window = ::GetFocus(); window; window = ::GetParent(window)) {
        if (window == m_hwnd)
            return true;
        for (int i = 0; i < managers.GetSize(); ++i) {
            auto* manager = static_cast<const CSkinManager*>(managers[i]);
            if (manager && manager != this && manager->m_hwnd == window)
                return false;
        }
        if (!(::GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD))
            break;
    }
    return false;
}

bool CSkinManager::ShowsFocusMark(const CControlUI* control) const
{
    if (!control || !control->IsFocused())
        return false;
    for (const CControlUI* c = control; c; c = c->GetParent())
        if (!c->IsEnabled())
            return false;
    return HoldsKeyboard();
}

void CSkinManager::RedrawFocusMark()
{
    if (m_focus)
        m_focus->Redraw();
}

// The control's rectangle is brought into the visible part of each scrolling
// container around it, the innermost first: scrolling one moves the control, and the
// next one out then sees where it lies now. A control larger than the visible part
// shows its top (left) edge.
void CSkinManager::ScrollIntoView(CControlUI* control)
{
    if (!control || control->GetManager() != this)
        return;
    CControlUI* child = control;
    for (CControlUI* parent = control->GetParent(); parent; child = parent, parent = parent->GetParent()) {
        // A float child stays where it is when its container scrolls.
        auto* container = static_cast<CContainerUI*>(parent->QueryInterfaceByName(L"Container"));
        if (container && !child->IsFloat())
            container->ScrollRectIntoView(control->GetBounds());
    }
}

bool CSkinManager::FinishPendingFocusMove()
{
    if (!m_focusPending || m_layoutDue)
        return true;
    HandlerScope scope(*this);
    MoveFocusToNextTabStop(true);
    return !scope.ManagerDestroyed();
}

CControlUI* CALLBACK CSkinManager::FindTabStopProc(CControlUI* control, LPVOID data)
{
    TabStopSearch* search = static_cast<TabStopSearch*>(data);
    if (control == search->focus) {
        if (search->forward) {
            search->nextIsIt = true;
            return nullptr;
        }
        return search->last;
    }
    if ((control->GetBehaviourFlags() & BehaviourTabStop) == 0 || !EnabledInTree(control))
        return nullptr;
    search->last = control;
    if (search->nextIsIt || !search->focus)
        return control;
    return nullptr;
}

CControlUI* CALLBACK CSkinManager::FindShortcutProc(CControlUI* control, LPVOID data)
{
    ShortcutSearch* search = static_cast<ShortcutSearch*>(data);
    if (!control->IsVisible())
        return nullptr;
    if (control->GetShortcut() != 0 && search->ch == static_cast<WCHAR>(towupper(control->GetShortcut())))
        search->pickNext = true;
    // A label's shortcut selects the control that follows it.
    if (wcsstr(control->GetClassTag(), L"Label") != nullptr)
        return nullptr;
    return search->pickNext ? control : nullptr;
}

// ---- Timers ---------------------------------------------------------------------

bool CSkinManager::SetControlTimer(CControlUI* control, UINT ownId, UINT elapse)
{
    if (!control || !m_hwnd)
        return false;
    for (int i = 0; i < m_timers.GetSize(); ++i) {
        TUiTimer* timer = static_cast<TUiTimer*>(m_timers[i]);
        if (timer->control == control && timer->hwnd == m_hwnd && timer->ownId == ownId) {
            if (!timer->killed)
                return false;
            if (!::SetTimer(m_hwnd, timer->win32Id, elapse, nullptr))
                return false;
            timer->killed = false;
            return true;
        }
    }
    // Ids from kControlTimerBase up, in turn, skipping any id a live record
    // holds (killed records keep theirs for a restart): a control timer never
    // takes the id of a window's own timer, nor of another control timer.
    UINT_PTR id = 0;
    for (;;) {
        UINT_PTR next = static_cast<UINT_PTR>(m_timerCounter) + 1;
        if (next < kControlTimerBase || next > kControlTimerLast)
            next = kControlTimerBase;
        m_timerCounter = static_cast<UINT>(next);
        bool taken = false;
        for (int i = 0; i < m_timers.GetSize() && !taken; ++i)
            taken = static_cast<TUiTimer*>(m_timers[i])->win32Id == next;
        if (!taken) {
            id = next;
            break;
        }
    }
    if (!::SetTimer(m_hwnd, id, elapse, nullptr))
        return false;
    m_timers.Add(new TUiTimer{control, ownId, m_hwnd, id, false});
    return true;
}

bool CSkinManager::KillControlTimer(CControlUI* control, UINT ownId)
{
    for (int i = 0; i < m_timers.GetSize(); ++i) {
        TUiTimer* timer = static_cast<TUiTimer*>(m_timers[i]);
        if (timer->control == control && timer->hwnd == m_hwnd && timer->ownId == ownId && !timer->killed) {
            if (::IsWindow(m_hwnd))
                ::KillTimer(timer->hwnd, timer->win32Id);
            timer->killed = true;
            return true;
        }
    }
    return false;
}

void CSkinManager::KillControlTimers(CControlUI* control)
{
    for (int i = m_timers.GetSize() - 1; i >= 0; --i) {
        TUiTimer* timer = static_cast<TUiTimer*>(m_timers[i]);
        if (timer->control == control && timer->hwnd == m_hwnd) {
            if (!timer->killed && ::IsWindow(m_hwnd))
                ::KillTimer(timer->hwnd, timer->win32Id);
            delete timer;
            m_timers.Remove(i);
        }
    }
}

void CSkinManager::KillAllTimers()
{
    for (int i = 0; i < m_timers.GetSize(); ++i) {
        TUiTimer* timer = static_cast<TUiTimer*>(m_timers[i]);
        if (timer->hwnd == m_hwnd && !timer->killed && ::IsWindow(m_hwnd))
            ::KillTimer(timer->hwnd, timer->win32Id);
        delete timer;
    }
    m_timers.Empty();
}

bool CSkinManager::RouteTimer(UINT_PTR win32Id, LPARAM lParam)
{
    for (int i = 0; i < m_timers.GetSize(); ++i) {
        TUiTimer* timer = static_cast<TUiTimer*>(m_timers[i]);
        if (timer->hwnd == m_hwnd && timer->win32Id == win32Id && !timer->killed) {
            TUiEvent event;
            event.Type = TUiEventType::Timer;
            event.pSender = timer->control;
            event.dwTimestamp = ::GetTickCount();
            event.ptMouse = m_lastMouse;
            event.wKeyState = GetModifierKeys();
            event.wParam = timer->ownId;
            event.lParam = lParam;
            timer->control->DispatchEvent(event);
            return true;
        }
    }
    return false;
}

bool CSkinManager::FindControlTimer(CControlUI* control, UINT ownId, UINT_PTR& win32Id) const
{
    for (int i = 0; i < m_timers.GetSize(); ++i) {
        const TUiTimer* timer = static_cast<const TUiTimer*>(m_timers[i]);
        if (timer->control == control && timer->ownId == ownId && timer->hwnd == m_hwnd && !timer->killed) {
            win32Id = timer->win32Id;
            return true;
        }
    }
    return false;
}

// ---- Lookup ---------------------------------------------------------------------

CControlUI* CSkinManager::FindControlByName(LPCWSTR name) const
{
    if (!name || !*name)
        return nullptr;
    return static_cast<CControlUI*>(m_controlNames.Find(name));
}

CControlUI* CSkinManager::FindControlAt(POINT pt) const
{
    if (!m_root)
        return nullptr;
    return m_root->FindControlBy(FindControlAtPointProc, &pt, FindVisible | FindHitTest | FindTopFirst);
}

CControlUI* CSkinManager::FindNamedControlBelow(CControlUI* parent, LPCWSTR name) const
{
    CControlUI* top = parent ? parent : m_root;
    if (!top || !name)
        return nullptr;
    return top->FindControlBy(FindControlByNameProc, const_cast<LPWSTR>(name), 0);
}

CUiPtrArray* CSkinManager::CollectControlsOfClass(CControlUI* parent, LPCWSTR classWord)
{
    m_foundControls.Empty();
    CControlUI* top = parent ? parent : m_root;
    if (top && classWord)
        top->FindControlBy(FindControlsByClassProc, const_cast<LPWSTR>(classWord), 0);
    return &m_foundControls;
}

CControlUI* CALLBACK CSkinManager::FindControlAtPointProc(CControlUI* control, LPVOID data)
{
    return ::PtInRect(&control->GetBounds(), *static_cast<POINT*>(data)) ? control : nullptr;
}

CControlUI* CALLBACK CSkinManager::FindControlByNameProc(CControlUI* control, LPVOID data)
{
    CUiString name = control->GetName();
    if (name.IsEmpty())
        return nullptr;
    return name.CompareNoCase(static_cast<LPCWSTR>(data)) == 0 ? control : nullptr;
}

CControlUI* CALLBACK CSkinManager::FindControlsByClassProc(CControlUI* control, LPVOID data)
{
    LPCWSTR word = static_cast<LPCWSTR>(data);
    CSkinManager* manager = control->GetManager();
    if (manager && (wcscmp(word, L"*") == 0 || wcscmp(word, control->GetClassTag()) == 0))
        manager->m_foundControls.Add(control);
    return nullptr;
}

CControlUI* CALLBACK CSkinManager::CollectUpdateNeededProc(CControlUI* control, LPVOID /*data*/)
{
    if (!control->IsLayoutDirty())
        return nullptr;
    if (CSkinManager* manager = control->GetManager())
        manager->m_foundControls.Add(control);
    return control;
}

// ---- Registration lists ---------------------------------------------------------

bool CSkinManager::AddWindowFilter(IMessageFilterUI* filter) { return filter && m_windowFilters.Add(filter); }
bool CSkinManager::RemoveWindowFilter(IMessageFilterUI* filter) { return RemoveFromList(m_windowFilters, filter); }
bool CSkinManager::AddLoopFilter(IMessageFilterUI* filter) { return filter && m_loopFilters.Add(filter); }
bool CSkinManager::RemoveLoopFilter(IMessageFilterUI* filter) { return RemoveFromList(m_loopFilters, filter); }
bool CSkinManager::AddAccelerator(ITranslateAccelerator* translator) { return m_accelerators.Add(translator); }

bool CSkinManager::RemoveAccelerator(ITranslateAccelerator* translator)
{
    return RemoveFromList(m_accelerators, translator);
}

bool CSkinManager::AddAfterPaintControl(CControlUI* control)
{
    return control && m_afterPaintControls.Add(control);
}

bool CSkinManager::RemoveAfterPaintControl(CControlUI* control)
{
    return RemoveFromList(m_afterPaintControls, control);
}

void CSkinManager::AddMouseLeaveWatcher(CControlUI* control)
{
    if (control && m_mouseLeaveWatchers.Find(control) < 0)
        m_mouseLeaveWatchers.Add(control);
}

bool CSkinManager::RemoveMouseLeaveWatcher(CControlUI* control)
{
    if (!control)
        return false;
    return RemoveFromList(m_mouseLeaveWatchers, control);
}

bool CSkinManager::AddChildWindow(CControlUI* control, HWND child)
{
    if (!control || !child || m_childWindows.Find(child) >= 0)
        return false;
    MarkDirty(GetChildWindowRect(child));
    m_childWindows.Add(child);
    m_childWindowControls.Add(control);
    return true;
}

bool CSkinManager::RemoveChildWindow(HWND child)
{
    const int at = m_childWindows.Find(child);
    if (at < 0)
        return false;
    m_childWindows.Remove(at);
    m_childWindowControls.Remove(at);
    return true;
}

RECT CSkinManager::GetChildWindowRect(HWND child) const
{
    RECT rc = {};
    if (!child || !::GetWindowRect(child, &rc))
        return RECT{};
    ::MapWindowPoints(HWND_DESKTOP, m_hwnd, reinterpret_cast<POINT*>(&rc), 2);
    return rc;
}

}  // namespace SkinUI
