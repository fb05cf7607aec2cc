#pragma once
// Weak handles on windows that free themselves. A window that deletes its own object
// when its native window is gone keeps a WindowLifetime; whoever opened it keeps a
// WindowRef, which reads null from the moment the window starts going, so no holder
// ever reaches a freed object. LiveCount tells how many such windows exist (tests use
// it to see that a run of meetings leaves nothing behind). UI thread only.
#include <windows.h>

#include <memory>

#include "ui_framework/core/CWindowWnd.h"

struct WindowSlot {
    SkinUI::CWindowWnd* window = nullptr;
};

// A member of a self-deleting window: counts the window as alive from construction to
// destruction and owns the slot its handles read.
class WindowLifetime {
public:
    explicit WindowLifetime(SkinUI::CWindowWnd* self);
    ~WindowLifetime();
    WindowLifetime(const WindowLifetime&) = delete;
    WindowLifetime& operator=(const WindowLifetime&) = delete;

    // Handles read null from now on (the window calls it first in OnFinalMessage).
    void Forget();
    const std::shared_ptr<WindowSlot>& Slot() const { return m_slot; }

    // Objects of self-deleting windows that exist now.
    static int LiveCount();

private:
    std::shared_ptr<WindowSlot> m_slot;
};

// A non-owning handle. `T` derives from SkinUI::CWindowWnd and has a member function
// `Lifetime()` giving its WindowLifetime.
template <class T>
class WindowRef {
public:
    WindowRef() = default;
    explicit WindowRef(T* window) : m_slot(window ? window->Lifetime().Slot() : nullptr) {}

    T* Get() const { return m_slot && m_slot->window ? static_cast<T*>(m_slot->window) : nullptr; }
    T* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    HWND GetWindowHandle() const { return Get() ? Get()->GetWindowHandle() : nullptr; }
    // Asks a live window to close (WM_CLOSE with `code`, posted) and forgets it.
    void Close(UINT code = 1)
    {
        if (T* window = Get())
            window->RequestClose(code);
        m_slot.reset();
    }
    void Reset() { m_slot.reset(); }

private:
    std::shared_ptr<WindowSlot> m_slot;
};
