// Service events taken on the UI thread through a UI delegate: the hop, the copy of the
// payload, the subscriber's lifetime, and removal with a plain delegate.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "kernel/CKernel.h"
#include "kernel/UiDelegate.h"
#include "services/PhoneLoginResult.h"
#include "ui_framework/core/CDelegate.h"
#include "ui_framework/core/CDelegateChain.h"
#include "tests/kernel/KernelTestSupport.h"

namespace {

std::atomic<int> g_textCalls{0};

// A window-like subscriber: records what it got and on which thread.
struct Window {
    std::vector<std::string> texts;
    std::vector<DWORD> threads;
    int nulls = 0;
    bool answer = true;
    UiLifetime lifetime;

    bool OnText(void* argument)
    {
        ++g_textCalls;
        threads.push_back(GetCurrentThreadId());
        if (argument)
            texts.push_back(*static_cast<std::string*>(argument));
        else
            ++nulls;
        return answer;
    }
    PhoneResult phone;
    bool OnPhone(void* argument)
    {
        threads.push_back(GetCurrentThreadId());
        phone = *static_cast<PhoneResult*>(argument);
        return true;
    }
};

// Fires the chain on a new thread (a stand-in for a pool worker) with a payload that
// dies as soon as the firing returns.
void FireOnWorker(CDelegateChain& chain, const std::string& text)
{
    std::thread worker([&] {
        std::string payload = text;
        chain.Fire(&payload);
        payload.assign("overwritten after the firing");
    });
    worker.join();
}

class UiDelegateTest : public ::testing::Test {
protected:
    void SetUp() override { CKernel::instance(); }
    void TearDown() override { CKernel::destroy(); }
};

}  // namespace

TEST_F(UiDelegateTest, AnEventFiredOnAWorkerReachesTheSubscriberOnTheUiThreadWithACopy)
{
    Window window;
    CDelegateChain chain;
    chain += MakeUiDelegate<std::string>(&window, &Window::OnText, window.lifetime);
    FireOnWorker(chain, "first");
    FireOnWorker(chain, "second");
    EXPECT_TRUE(window.texts.empty()) << "the subscriber ran on the worker";
    ASSERT_TRUE(PumpUntil([&] { return window.texts.size() == 2; }));
    EXPECT_EQ((std::vector<std::string>{"first", "second"}), window.texts);
    for (DWORD thread : window.threads)
        EXPECT_EQ(GetCurrentThreadId(), thread);

    // A null argument arrives as null.
    std::thread([&] { chain.Fire(nullptr); }).join();
    ASSERT_TRUE(PumpUntil([&] { return window.nulls == 1; }));
}

TEST_F(UiDelegateTest, OnTheUiThreadTheSubscriberIsCalledAtOnceAndItsAnswerCounts)
{
    Window window;
    window.answer = false;
    CDelegateChain chain;
    chain += MakeUiDelegate<std::string>(&window, &Window::OnText, window.lifetime);
    std::string payload = "now";
    EXPECT_FALSE(chain.Fire(&payload));
    EXPECT_EQ((std::vector<std::string>{"now"}), window.texts);
}

TEST_F(UiDelegateTest, DeliveriesQueuedForASubscriberThatIsGoneAreDropped)
{
    CDelegateChain chain;
    auto* window = new Window;
    chain += MakeUiDelegate<std::string>(window, &Window::OnText, window->lifetime);
    FireOnWorker(chain, "late");
    // The window goes before the UI thread gets to the delivery: it removes its
    // delegate and is destroyed (its lifetime ends with it).
    chain -= MakeDelegate(window, &Window::OnText);
    EXPECT_FALSE(chain.HasDelegates()) << "a plain delegate of the same function removes the UI delegate";
    delete window;
    // Runs the queued delivery; it must not touch the destroyed window.
    const int callsBefore = g_textCalls.load();
    std::atomic<bool> after{false};
    CKernel::instance()->Invoke([&] { after = true; }, true);
    ASSERT_TRUE(PumpUntil([&] { return after.load(); }));
    EXPECT_EQ(callsBefore, g_textCalls.load()) << "a delivery reached a destroyed subscriber";
}

TEST_F(UiDelegateTest, PhoneResultsArriveAsACopyOfTheMap)
{
    Window window;
    CDelegateChain chain;
    chain += MakeUiDelegate<PhoneResult, PhoneResultMap>(&window, &Window::OnPhone, window.lifetime);
    std::thread([&] {
        int code = 7;
        std::string error = "wrong code";
        PhoneResultMap map;
        map["code"] = &code;
        map["error"] = &error;
        chain.Fire(&map);
    }).join();
    ASSERT_TRUE(PumpUntil([&] { return !window.threads.empty(); }));
    EXPECT_TRUE(window.phone.hasCode);
    EXPECT_EQ(7, window.phone.code);
    EXPECT_TRUE(window.phone.hasError);
    EXPECT_EQ("wrong code", window.phone.error);
    EXPECT_EQ(GetCurrentThreadId(), window.threads[0]);
}
