#pragma once
#include "ui_framework/core/CDelegateBase.h"
#include "ui_framework/core/CUiPtrArray.h"

// An event source: an ordered list of delegates it owns (clones of what was added).
// It takes no lock: the firer decides the thread, and delegates must not add to or
// remove from the chain that is firing them.
class CDelegateChain {
public:
    CDelegateChain() = default;
    ~CDelegateChain();
    CDelegateChain(const CDelegateChain&) = delete;
    CDelegateChain& operator=(const CDelegateChain&) = delete;

    void Add(const CDelegateBase& delegate);
    void Remove(const CDelegateBase& delegate);
    // Calls the delegates in order; stops and returns false at the first false.
    bool Fire(void* argument);
    bool HasDelegates() const { return m_delegates.GetSize() > 0; }
    int GetCount() const { return m_delegates.GetSize(); }

    void operator+=(const CDelegateBase& delegate) { Add(delegate); }
    void operator-=(const CDelegateBase& delegate) { Remove(delegate); }
    bool operator()(void* argument) { return Fire(argument); }

private:
    CUiPtrArray m_delegates;
};
