#pragma once
#include "ui_framework/core/CDelegateBase.h"

// An event source: an ordered list of delegates it owns (clones of what was added).
//
// Threads: the firer decides the thread, and Add, Remove and Fire may be called from
// different threads at the same time. A delegate may add to or remove from the chain
// that is firing it (itself included): a delegate added during a firing is first
// called by the next firing, one removed during a firing is not called any more.
// When Remove returns, the removed delegate is not running on any other thread and
// will not be called again, so its target may be destroyed at once.
//
// That promise has a price: Remove on thread A waits, for as long as it takes, while
// thread B is inside the delegate it removes. A takes the messages sent to it
// meanwhile, so B may still send to A's windows; but a delegate that runs on a worker
// must never wait for the UI thread in any other way (an event the UI thread sets, a
// reply it posts back, a lock it holds): the UI thread may be waiting in Remove for
// that very delegate, and neither would ever go on. A wait in Remove that passes a
// few seconds is reported once on the debugger output and on the standard error.
//
// A delegate may also destroy the chain's owner, and with it the chain, while the
// chain fires: the firing then calls no further delegate and touches nothing of the
// destroyed chain. The destructor does not wait for delegates running on other
// threads; an owner destroys its chain from another thread only when nothing fires
// it any more.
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
    struct State;

private:
    // The list, its lock and the condition Remove waits on. Made by the first Add (most
    // chains of controls stay empty) and shared with the firings that run, so that a
    // chain destroyed under a firing leaves that firing what it still holds.
    State* TakeState();

    State* volatile m_state;
};
