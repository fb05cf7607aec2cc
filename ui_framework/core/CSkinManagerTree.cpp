// CSkinManager's bookkeeping of the control tree: root, names, deferred
// deletes, queued notifications and control timers. UI thread only.
//
// Only the parts that the manager's own construction and destruction need are
// here so far; attaching a root, focus, lookup and notification delivery come
// with the control base (until then a manager never holds a root or deferred
// controls, which the asserts below check).
#include "ui_framework/core/CSkinManager.h"

namespace SkinUI {

// One control timer: (control, own id) on a window, under a Win32 timer id.
// Records are owned by the manager's timer list.
struct TUiTimer {
    CControlUI* control;
    UINT ownId;
    HWND hwnd;
    UINT_PTR win32Id;
    bool killed;
};

void CSkinManager::ReleaseControlTree() {
    assert(m_root == nullptr && m_deferredDeletes.IsEmpty());
    for (int i = 0; i < m_asyncNotifications.GetSize(); ++i)
        delete static_cast<tagTNotifyUI*>(m_asyncNotifications[i]);
    m_asyncNotifications.Empty();
    m_controlNames.RemoveAll();
}

void CSkinManager::MarkRootLayoutDirty() { assert(m_root == nullptr); }

void CSkinManager::KillAllTimers() {
    for (int i = 0; i < m_timers.GetSize(); ++i) {
        TUiTimer* timer = static_cast<TUiTimer*>(m_timers[i]);
        if (timer->hwnd == m_hwnd) {
            if (!timer->killed && IsWindow(m_hwnd)) KillTimer(timer->hwnd, timer->win32Id);
            delete timer;
        }
    }
    m_timers.Empty();
}

}  // namespace SkinUI
