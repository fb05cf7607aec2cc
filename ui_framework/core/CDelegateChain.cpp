// CDelegateChain: event source of controls, services and the meeting wrapper. Owns its
// delegate clones. Controls fire their chains on the UI thread; services fire theirs
// on the UI thread or on pool workers while windows add and remove delegates on the UI
// thread, so the list is guarded by a lock that is never held while a delegate runs.
//
// Each delegate lives in a slot. A firing takes a snapshot of the slots (holding a
// reference to each), then calls them one by one, skipping slots removed meanwhile.
// A slot counts the calls running in it, so that Remove can wait until no other
// thread is still inside the delegate it removes. A slot is freed with its delegate
// when neither the list nor any snapshot holds it.
#include "ui_framework/core/CDelegateChain.h"

#include <windows.h>

#include <vector>

struct CDelegateChain::Slot {
    CDelegateBase* delegate = nullptr;
    int references = 1;  // the list's, plus one per firing snapshot that holds it
    int calls = 0;       // calls of the delegate running now, on any thread
    bool removed = false;
};

namespace {

// The slots this thread is inside of, innermost last: a delegate that removes itself
// must not wait for its own call to end.
thread_local std::vector<const CDelegateChain::Slot*> t_callingSlots;

int OwnCalls(const CDelegateChain::Slot* slot)
{
    int n = 0;
    for (const CDelegateChain::Slot* s : t_callingSlots) {
        if (s == slot)
            ++n;
    }
    return n;
}

SRWLOCK* AsLock(void*& p)
{
    return reinterpret_cast<SRWLOCK*>(&p);
}

CONDITION_VARIABLE* AsCondition(void*& p)
{
    return reinterpret_cast<CONDITION_VARIABLE*>(&p);
}

}  // namespace

static_assert(sizeof(SRWLOCK) == sizeof(void*), "an SRW lock is one pointer");
static_assert(sizeof(CONDITION_VARIABLE) == sizeof(void*), "a condition variable is one pointer");

CDelegateChain::CDelegateChain() : m_lock(nullptr), m_done(nullptr)
{
    InitializeSRWLock(AsLock(m_lock));
    InitializeConditionVariable(AsCondition(m_done));
}

// The owner destroys a chain only when nothing fires it any more.
CDelegateChain::~CDelegateChain()
{
    for (int i = 0; i < m_slots.GetSize(); ++i) {
        Slot* slot = static_cast<Slot*>(m_slots[i]);
        delete slot->delegate;
        delete slot;
    }
    m_slots.Empty();
}

void CDelegateChain::Lock() const
{
    AcquireSRWLockExclusive(AsLock(m_lock));
}

void CDelegateChain::Unlock() const
{
    ReleaseSRWLockExclusive(AsLock(m_lock));
}

bool CDelegateChain::Release(Slot* slot)
{
    return --slot->references == 0;
}

int CDelegateChain::GetCount() const
{
    Lock();
    const int n = m_slots.GetSize();
    Unlock();
    return n;
}

void CDelegateChain::Add(const CDelegateBase& delegate)
{
    CDelegateBase* clone = delegate.Clone();  // outside the lock: it allocates
    Slot* slot = new Slot;
    slot->delegate = clone;
    Lock();
    for (int i = 0; i < m_slots.GetSize(); ++i) {
        if (static_cast<Slot*>(m_slots[i])->delegate->Equals(delegate)) {
            Unlock();
            delete clone;
            delete slot;
            return;
        }
    }
    const bool added = m_slots.Add(slot);
    Unlock();
    if (!added) {
        delete clone;
        delete slot;
    }
}

void CDelegateChain::Remove(const CDelegateBase& delegate)
{
    Lock();
    Slot* slot = nullptr;
    for (int i = 0; i < m_slots.GetSize(); ++i) {
        Slot* candidate = static_cast<Slot*>(m_slots[i]);
        if (candidate->delegate->Equals(delegate)) {
            slot = candidate;
            m_slots.Remove(i);
            break;
        }
    }
    if (!slot) {
        Unlock();
        return;
    }
    slot->removed = true;
    // Calls on other threads end before the target may go; this thread's own call (a
    // delegate removing itself) goes on.
    const int own = OwnCalls(slot);
    while (slot->calls > own) {
        // The delegate running elsewhere may be sending this thread a message (a window
        // it owns, say): take sent messages while waiting, or both would wait for ever.
        if (!SleepConditionVariableSRW(AsCondition(m_done), AsLock(m_lock), 10, 0)) {
            Unlock();
            MSG msg;
            PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
            Lock();
        }
    }
    const bool free = Release(slot);
    Unlock();
    if (free) {
        delete slot->delegate;
        delete slot;
    }
}

// Ends one call of the slot's delegate and lets a waiting Remove go on.
void CDelegateChain::EndCall(Slot* slot)
{
    t_callingSlots.pop_back();
    Lock();
    --slot->calls;
    Unlock();
    WakeAllConditionVariable(AsCondition(m_done));
}

// Drops the references of snapshot[from..count) and frees the slots nothing holds.
void CDelegateChain::ReleaseSnapshot(Slot** snapshot, int from, int count)
{
    Slot* toFree[8];
    std::vector<Slot*> moreToFree;
    int n = 0;
    Lock();
    for (int i = from; i < count; ++i) {
        if (!Release(snapshot[i]))
            continue;
        if (n < 8)
            toFree[n++] = snapshot[i];
        else
            moreToFree.push_back(snapshot[i]);
    }
    Unlock();
    for (int i = 0; i < n; ++i) {
        delete toFree[i]->delegate;
        delete toFree[i];
    }
    for (Slot* slot : moreToFree) {
        delete slot->delegate;
        delete slot;
    }
}

bool CDelegateChain::Fire(void* argument)
{
    // Most chains of controls are empty or short: no allocation for those.
    Slot* local[8];
    std::vector<Slot*> heap;
    Slot** snapshot = local;
    Lock();
    const int count = m_slots.GetSize();
    if (count > 8) {
        heap.resize(static_cast<size_t>(count));
        snapshot = heap.data();
    }
    for (int i = 0; i < count; ++i) {
        snapshot[i] = static_cast<Slot*>(m_slots[i]);
        ++snapshot[i]->references;
    }
    Unlock();

    bool result = true;
    int next = 0;  // the snapshot's references from here on are still held
    try {
        while (next < count && result) {
            Slot* slot = snapshot[next];
            Lock();
            const bool live = !slot->removed;
            if (live)
                ++slot->calls;
            Unlock();
            if (live) {
                t_callingSlots.push_back(slot);
                try {
                    result = slot->delegate->Call(argument);
                } catch (...) {
                    EndCall(slot);
                    throw;
                }
                EndCall(slot);
            }
            ReleaseSnapshot(snapshot, next, next + 1);
            ++next;
        }
    } catch (...) {
        ReleaseSnapshot(snapshot, next, count);
        throw;
    }
    ReleaseSnapshot(snapshot, next, count);
    return result;
}
