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
//
// The list, the lock and the condition live in a State that the chain and every
// running firing hold a reference to: a delegate that destroys the chain's owner
// while the chain fires leaves the firing a State whose slots are all removed, and
// the last of them to let go frees it.
#include "ui_framework/core/CDelegateChain.h"

#include <windows.h>

#include <cstdio>
#include <vector>

struct CDelegateChain::Slot {
    CDelegateBase* delegate = nullptr;
    int references = 1;  // the list's, plus one per firing snapshot that holds it
    int calls = 0;       // calls of the delegate running now, on any thread
    bool removed = false;
};

struct CDelegateChain::State {
    SRWLOCK lock = SRWLOCK_INIT;
    CONDITION_VARIABLE done = CONDITION_VARIABLE_INIT;  // a call of some delegate has ended
    std::vector<Slot*> slots;  // in firing order; removed slots leave the list
    int references = 1;        // the chain's, plus one per firing running now
};

namespace {

using Slot = CDelegateChain::Slot;
using State = CDelegateChain::State;

// A wait in Remove longer than this is reported (once per wait); the wait goes on.
constexpr DWORD kLongRemoveWaitMs = 5000;
// Remove looks for sent messages at least this often while it waits.
constexpr DWORD kRemoveTurnMs = 10;

// The slots this thread is inside of, innermost last: a delegate that removes itself
// must not wait for its own call to end.
thread_local std::vector<const Slot*> t_callingSlots;

int OwnCalls(const Slot* slot)
{
    int n = 0;
    for (const Slot* s : t_callingSlots) {
        if (s == slot)
            ++n;
    }
    return n;
}

void Lock(State* state)
{
    AcquireSRWLockExclusive(&state->lock);
}

void Unlock(State* state)
{
    ReleaseSRWLockExclusive(&state->lock);
}

// Drops one reference to the slot (lock held); true when the caller must free it.
bool Release(Slot* slot)
{
    return --slot->references == 0;
}

void Free(Slot* slot)
{
    delete slot->delegate;
    delete slot;
}

// Drops one reference to the state; frees it when it was the last.
void ReleaseState(State* state)
{
    Lock(state);
    const bool last = --state->references == 0;
    Unlock(state);
    if (last)
        delete state;
}

// Ends one call of the slot's delegate and lets a waiting Remove go on.
void EndCall(State* state, Slot* slot)
{
    t_callingSlots.pop_back();
    Lock(state);
    --slot->calls;
    Unlock(state);
    WakeAllConditionVariable(&state->done);
}

// Drops the references of snapshot[from..count) and frees the slots nothing holds.
void ReleaseSnapshot(State* state, Slot** snapshot, int from, int count)
{
    Slot* toFree[8];
    std::vector<Slot*> moreToFree;
    int n = 0;
    Lock(state);
    for (int i = from; i < count; ++i) {
        if (!Release(snapshot[i]))
            continue;
        if (n < 8)
            toFree[n++] = snapshot[i];
        else
            moreToFree.push_back(snapshot[i]);
    }
    Unlock(state);
    for (int i = 0; i < n; ++i)
        Free(toFree[i]);
    for (Slot* slot : moreToFree)
        Free(slot);
}

void ReportLongWait(DWORD waitedMs)
{
    char line[160];
    std::snprintf(line, sizeof line,
                  "CDelegateChain: Remove has waited %lu ms for a delegate running on another thread\n",
                  static_cast<unsigned long>(waitedMs));
    OutputDebugStringA(line);
    std::fputs(line, stderr);
}

}  // namespace

CDelegateChain::CDelegateChain() : m_state(nullptr) {}

// Every slot counts as removed from here on: a firing that runs (the delegate that
// destroys the owner is inside one) calls nothing more and frees what it holds.
CDelegateChain::~CDelegateChain()
{
    State* state = m_state;
    if (!state)
        return;
    std::vector<Slot*> toFree;
    Lock(state);
    for (Slot* slot : state->slots) {
        slot->removed = true;
        if (Release(slot))
            toFree.push_back(slot);
    }
    state->slots.clear();
    Unlock(state);
    for (Slot* slot : toFree)
        Free(slot);
    ReleaseState(state);
}

CDelegateChain::State* CDelegateChain::TakeState()
{
    State* state = m_state;
    if (state)
        return state;
    // Two threads adding to a fresh chain at once: one state wins, the other goes.
    State* made = new State;
    State* before = static_cast<State*>(
        InterlockedCompareExchangePointer(reinterpret_cast<PVOID volatile*>(&m_state), made, nullptr));
    if (before) {
        delete made;
        return before;
    }
    return made;
}

int CDelegateChain::GetCount() const
{
    State* state = m_state;
    if (!state)
        return 0;
    Lock(state);
    const int n = static_cast<int>(state->slots.size());
    Unlock(state);
    return n;
}

void CDelegateChain::Add(const CDelegateBase& delegate)
{
    State* state = TakeState();
    Slot* slot = new Slot;
    slot->delegate = delegate.Clone();  // outside the lock: it allocates
    Lock(state);
    for (Slot* existing : state->slots) {
        if (existing->delegate->Equals(delegate)) {
            Unlock(state);
            Free(slot);
            return;
        }
    }
    bool added = true;
    try {
        state->slots.push_back(slot);
    } catch (...) {
        added = false;
    }
    Unlock(state);
    if (!added)
        Free(slot);
}

void CDelegateChain::Remove(const CDelegateBase& delegate)
{
    State* state = m_state;
    if (!state)
        return;
    Lock(state);
    Slot* slot = nullptr;
    for (size_t i = 0; i < state->slots.size(); ++i) {
        if (state->slots[i]->delegate->Equals(delegate)) {
            slot = state->slots[i];
            state->slots.erase(state->slots.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    if (!slot) {
        Unlock(state);
        return;
    }
    slot->removed = true;
    // Calls on other threads end before the target may go; this thread's own call (a
    // delegate removing itself) goes on.
    const int own = OwnCalls(slot);
    const DWORD start = GetTickCount();
    bool reported = false;
    while (slot->calls > own) {
        // The delegate running elsewhere may be sending this thread a message (a window
        // it owns, say): sent messages are taken on every turn, also when the turns
        // come quickly because other delegates of the chain keep ending.
        Unlock(state);
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        const DWORD waited = GetTickCount() - start;
        if (!reported && waited >= kLongRemoveWaitMs) {
            reported = true;
            ReportLongWait(waited);
        }
        Lock(state);
        if (slot->calls <= own)
            break;
        SleepConditionVariableSRW(&state->done, &state->lock, kRemoveTurnMs, 0);
    }
    const bool free = Release(slot);
    Unlock(state);
    if (free)
        Free(slot);
}

bool CDelegateChain::Fire(void* argument)
{
    State* state = m_state;
    if (!state)
        return true;
    // Most chains of controls are empty or short: no allocation for those.
    Slot* local[8];
    std::vector<Slot*> heap;
    Slot** snapshot = local;
    Lock(state);
    const int count = static_cast<int>(state->slots.size());
    if (count > 8) {
        try {
            heap.resize(static_cast<size_t>(count));
        } catch (...) {
            Unlock(state);
            throw;
        }
        snapshot = heap.data();
    }
    for (int i = 0; i < count; ++i) {
        snapshot[i] = state->slots[static_cast<size_t>(i)];
        ++snapshot[i]->references;
    }
    ++state->references;
    Unlock(state);

    // From here on `this` may die under a delegate: only `state` is used.
    bool result = true;
    int next = 0;  // the snapshot's references from here on are still held
    try {
        while (next < count && result) {
            Slot* slot = snapshot[next];
            Lock(state);
            const bool live = !slot->removed;
            if (live)
                ++slot->calls;
            Unlock(state);
            if (live) {
                t_callingSlots.push_back(slot);
                try {
                    result = slot->delegate->Call(argument);
                } catch (...) {
                    EndCall(state, slot);
                    throw;
                }
                EndCall(state, slot);
            }
            ReleaseSnapshot(state, snapshot, next, next + 1);
            ++next;
        }
    } catch (...) {
        ReleaseSnapshot(state, snapshot, next, count);
        ReleaseState(state);
        throw;
    }
    ReleaseSnapshot(state, snapshot, next, count);
    ReleaseState(state);
    return result;
}
