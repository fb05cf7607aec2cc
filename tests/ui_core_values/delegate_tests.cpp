// Delegates and event sources: equality, ordering and early stop.
#include <gtest/gtest.h>

#include <vector>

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
