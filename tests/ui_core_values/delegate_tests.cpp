// Delegates and event sources: equality, ordering and early stop, delegates that
// change or destroy the chain while it fires, and Remove across threads.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "tests/ui_harness/FreedMemoryCheck.h"
#include "ui_framework/core/CDelegate.h"
#include "ui_framework/core/CDelegateChain.h"

namespace {
struct Listener {
    std::vector<int>* log;
    int id;
    bool answer = true;
    bool OnEvent(void* arg)
    {
        log->push_back(id * 100 + (arg ? *static_cast<int*>(arg) : 0));
        return answer;
    }
    bool OnOther(void*) { log->push_back(-id); return true; }
};
}

TEST(DelegateChain, AddsEachObjectAndFunctionOnce)
{
    std::vector<int> log;
    Listener a{&log, 1}, b{&log, 2};
    CDelegateChain chain;
    EXPECT_FALSE(chain.HasDelegates());
    chain.Add(MakeDelegate(&a, &Listener::OnEvent));
    chain.Add(MakeDelegate(&a, &Listener::OnEvent));
    EXPECT_EQ(1, chain.GetCount());
    chain.Add(MakeDelegate(&b, &Listener::OnEvent));
    chain.Add(MakeDelegate(&a, &Listener::OnOther));
    EXPECT_EQ(3, chain.GetCount());
    int value = 7;
    EXPECT_TRUE(chain.Fire(&value));
    EXPECT_EQ((std::vector<int>{107, 207, -1}), log);
}

TEST(DelegateChain, RemoveOfAnUnknownDelegateChangesNothing)
{
    std::vector<int> log;
    Listener a{&log, 1}, b{&log, 2};
    CDelegateChain chain;
    chain.Add(MakeDelegate(&a, &Listener::OnEvent));
    chain.Remove(MakeDelegate(&b, &Listener::OnEvent));
    chain.Remove(MakeDelegate(&a, &Listener::OnOther));
    EXPECT_EQ(1, chain.GetCount());
    chain.Remove(MakeDelegate(&a, &Listener::OnEvent));
    EXPECT_FALSE(chain.HasDelegates());
    EXPECT_TRUE(chain.Fire(nullptr));
    EXPECT_TRUE(log.empty());
}

TEST(DelegateChain, StopsAtTheFirstDelegateThatReturnsFalse)
{
    std::vector<int> log;
    Listener a{&log, 1}, b{&log, 2}, c{&log, 3};
    b.answer = false;
    CDelegateChain chain;
    chain.Add(MakeDelegate(&a, &Listener::OnEvent));
    chain.Add(MakeDelegate(&b, &Listener::OnEvent));
    chain.Add(MakeDelegate(&c, &Listener::OnEvent));
    EXPECT_FALSE(chain.Fire(nullptr));
    EXPECT_EQ((std::vector<int>{100, 200}), log);
}

TEST(DelegateChain, KeepsClonesSoTheCallersDelegateCanGo)
{
    std::vector<int> log;
    Listener a{&log, 4};
    CDelegateChain chain;
    {
        CDelegate<Listener> temporary(&a, &Listener::OnEvent);
        chain.Add(temporary);
        EXPECT_TRUE(temporary.CallTarget(nullptr));
    }
    EXPECT_TRUE(chain.Fire(nullptr));
    EXPECT_EQ((std::vector<int>{400, 400}), log);
}

namespace {
// A listener that changes the chain that is firing it.
struct Editor {
    CDelegateChain* chain;
    std::vector<int>* log;
    int id;
    Editor* victim = nullptr;  // removed by OnRemoveOther
    Editor* guest = nullptr;   // added by OnAddGuest
    bool OnRemoveSelf(void*)
    {
        log->push_back(id);
        chain->Remove(MakeDelegate(this, &Editor::OnRemoveSelf));
        return true;
    }
    bool OnRemoveOther(void*)
    {
        log->push_back(id);
        chain->Remove(MakeDelegate(victim, &Editor::OnPlain));
        return true;
    }
    bool OnAddGuest(void*)
    {
        log->push_back(id);
        chain->Add(MakeDelegate(guest, &Editor::OnPlain));
        return true;
    }
    bool OnPlain(void*)
    {
        log->push_back(id);
        return true;
    }
};
}  // namespace

TEST(DelegateChain, DelegatesMayRemoveThemselvesOrOthersAndAddWhileFiring)
{
    std::vector<int> log;
    CDelegateChain chain;
    Editor self{&chain, &log, 1}, remover{&chain, &log, 2}, victim{&chain, &log, 3}, adder{&chain, &log, 4},
        last{&chain, &log, 5}, guest{&chain, &log, 6};
    remover.victim = &victim;
    adder.guest = &guest;
    chain.Add(MakeDelegate(&self, &Editor::OnRemoveSelf));
    chain.Add(MakeDelegate(&remover, &Editor::OnRemoveOther));
    chain.Add(MakeDelegate(&victim, &Editor::OnPlain));
    chain.Add(MakeDelegate(&adder, &Editor::OnAddGuest));
    chain.Add(MakeDelegate(&last, &Editor::OnPlain));

    // The one that removed itself does not make the next one be skipped; the removed
    // one is not called; the added one waits for the next firing.
    EXPECT_TRUE(chain.Fire(nullptr));
    EXPECT_EQ((std::vector<int>{1, 2, 4, 5}), log);
    EXPECT_EQ(4, chain.GetCount());

    log.clear();
    EXPECT_TRUE(chain.Fire(nullptr));
    EXPECT_EQ((std::vector<int>{2, 4, 5, 6}), log);
}

namespace {
// A subscriber whose calls after its removal would be calls into a destroyed object.
struct Subscriber {
    std::atomic<bool> gone{false};
    std::atomic<int> callsAfterGone{0};
    std::atomic<int> calls{0};
    bool OnEvent(void*)
    {
        if (gone.load())
            ++callsAfterGone;
        ++calls;
        return true;
    }
};
}  // namespace

TEST(DelegateChain, AddRemoveAndFireFromDifferentThreadsAreSafeAndRemoveIsFinal)
{
    CDelegateChain chain;
    Subscriber steady;
    chain.Add(MakeDelegate(&steady, &Subscriber::OnEvent));
    std::atomic<bool> stop{false};
    std::vector<std::thread> firers;
    for (int t = 0; t < 4; ++t) {
        firers.emplace_back([&] {
            while (!stop.load())
                chain.Fire(nullptr);
        });
    }
    // The UI thread's part: subscribers come and go while workers fire. Each is removed
    // once a worker has called it (or after a safety bound, with no verdict on it), so
    // that the removal meets firings in progress. The subscribers outlive the workers:
    // a call after its removal is counted whenever it comes, and no wait of the test's
    // own decides whether a late call is seen. No turn waits by giving the processor
    // away, which on a loaded machine costs a whole round of the scheduler each time.
    std::vector<std::unique_ptr<Subscriber>> removed;
    for (int round = 0; round < 1000; ++round) {
        removed.push_back(std::make_unique<Subscriber>());
        Subscriber* s = removed.back().get();
        chain.Add(MakeDelegate(s, &Subscriber::OnEvent));
        const DWORD start = GetTickCount();
        while (s->calls.load() == 0 && GetTickCount() - start < 1000) {
        }
        chain.Remove(MakeDelegate(s, &Subscriber::OnEvent));
        s->gone = true;
    }
    stop = true;
    for (std::thread& t : firers)
        t.join();
    int lateCalls = 0;
    int calledBeforeRemoval = 0;
    for (const auto& s : removed) {
        lateCalls += s->callsAfterGone.load();
        calledBeforeRemoval += s->calls.load() > s->callsAfterGone.load() ? 1 : 0;
    }
    EXPECT_EQ(0, lateCalls) << "a removed delegate was still called";
    EXPECT_GT(calledBeforeRemoval, 0) << "no removal met the workers' firings";
    EXPECT_EQ(1, chain.GetCount());
    EXPECT_GT(steady.calls.load(), 0);
}

namespace {
// A worker-side subscriber that sends a message to a window of the thread that removes it
// (its first call only; later calls return at once).
struct Sender {
    HWND window = nullptr;
    std::atomic<bool> called{false};
    std::atomic<bool> delivered{false};
    bool OnEvent(void*)
    {
        if (called.exchange(true))
            return true;
        DWORD_PTR result = 0;
        delivered = SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 2000, &result) != 0;
        return true;
    }
};
struct Counter {
    std::atomic<int> calls{0};
    bool OnEvent(void*)
    {
        ++calls;
        return true;
    }
};

// Polls `done` for up to `limitMs`.
template <class Done>
bool WaitFor(Done done, DWORD limitMs = 10000)
{
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > limitMs)
            return false;
        Sleep(1);
    }
    return true;
}
}  // namespace

TEST(DelegateChain, RemovingADelegateThatIsSendingToTheRemovingThreadEndsBothWaits)
{
    struct Case {
        const char* what;
        int firers;  // threads that fire the chain all the time meanwhile
    };
    const Case cases[] = {
        {"nothing else fires", 0},
        {"other threads keep firing the chain", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sender sender;
        Counter counter;
        sender.window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_NE(sender.window, nullptr);
        CDelegateChain chain;
        chain.Add(MakeDelegate(&sender, &Sender::OnEvent));
        chain.Add(MakeDelegate(&counter, &Counter::OnEvent));
        std::thread worker([&] { chain.Fire(nullptr); });
        // The worker is inside the delegate, waiting for this thread to take its message.
        ASSERT_TRUE(WaitFor([] { return (HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE) != 0; }));
        // Each firing that ends wakes the remover: it must still take the message.
        std::atomic<bool> stop{false};
        std::vector<std::thread> firers;
        for (int i = 0; i < c.firers; ++i) {
            firers.emplace_back([&] {
                while (!stop.load())
                    chain.Fire(nullptr);
            });
        }
        if (c.firers) {
            ASSERT_TRUE(WaitFor([&] { return counter.calls.load() > 100; }));
        }
        chain.Remove(MakeDelegate(&sender, &Sender::OnEvent));
        stop = true;
        for (std::thread& t : firers)
            t.join();
        worker.join();
        EXPECT_TRUE(sender.delivered.load()) << "the remover did not take the message the delegate sent it";
        DestroyWindow(sender.window);
    }
}

namespace {
// An object with an event whose first subscriber destroys it (a window that closes
// itself on the event it is told).
struct Owner {
    CDelegateChain closed;
};
struct Closer {
    Owner* owner = nullptr;
    bool OnEvent(void*)
    {
        delete owner;
        owner = nullptr;
        return true;
    }
};
}  // namespace

TEST(DelegateChain, ADelegateMayDestroyTheChainsOwnerWhileTheChainFires)
{
    // This thread's first firing keeps a little bookkeeping for good: not counted below.
    {
        CDelegateChain warm;
        Counter counter;
        warm.Add(MakeDelegate(&counter, &Counter::OnEvent));
        warm.Fire(nullptr);
    }
    UiTest::FreedMemoryCheck check;
    Closer closer;
    Counter later;
    closer.owner = new Owner;
    closer.owner->closed.Add(MakeDelegate(&closer, &Closer::OnEvent));
    closer.owner->closed.Add(MakeDelegate(&later, &Counter::OnEvent));

    // A touch of the deleted chain ends the test here.
    EXPECT_TRUE(closer.owner->closed.Fire(nullptr));
    EXPECT_EQ(nullptr, closer.owner);
    EXPECT_EQ(0, later.calls.load()) << "a delegate of the destroyed chain was called";
    EXPECT_EQ(0u, check.LiveBlocks()) << "the chain left something behind";
}
