#pragma once
#include "ui_framework/core/CDelegateBase.h"
#include "ui_framework/core/CUiPtrArray.h"

// An event source: an ordered list of delegates it owns (clones of what was added).
//
// Threads: the firer decides the thread, and Add, Remove and Fire may be called from
// different threads at the same time. A delegate may add to or remove from the chain
// that is firing it (itself included): a delegate added during a firing is first
// called by the next firing, one removed during a firing is not called any more.
// When Remove returns, the removed delegate is not running on any other thread and
// will not be called again, so its target may be destroyed at once. (The one wait
// this implies: Remove on thread A waits while thread B is inside that delegate; A
// takes the messages sent to it meanwhile, so B may send to A's windows.)
//
// A window that subscribes to an event fired on a pool worker should not take the
// call there: kernel/UiDelegate.h hands the event over to the UI thread.
class CDelegateChain {
public:
    CDelegateChain();
    ~CDelegateChain();
    CDelegateChain(const CDelegateChain&) = delete;
    CDelegateChain& operator=(const CDelegateChain&) = delete;

    void Add(const CDelegateBase& delegate);
    void Remove(const CDelegateBase& delegate);
    // Calls the delegates in order; stops and returns false at the first false.
    bool Fire(void* argument);
    bool HasDelegates() const { return GetCount() > 0; }
    int GetCount() const;

    void operator+=(const CDelegateBase& delegate) { Add(delegate); }
    void operator-=(const CDelegateBase& delegate) { Remove(delegate); }
    bool operator()(void* argument) { return Fire(argument); }

    struct Slot;

private:
    void Lock() const;
    void Unlock() const;
    // Drops one reference to the slot (lock held); true when the caller must free it.
    static bool Release(Slot* slot);
    void EndCall(Slot* slot);
    void ReleaseSnapshot(Slot** snapshot, int from, int count);

    CUiPtrArray m_slots;    // Slot*, in firing order; removed slots leave the array
    mutable void* m_lock;   // an SRW lock (pointer-sized, needs no clean-up)
    mutable void* m_done;   // a condition variable: a call of some delegate has ended
};
