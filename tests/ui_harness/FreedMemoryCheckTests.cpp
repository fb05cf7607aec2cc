// Tests of the deleted-memory check itself: touches of deleted blocks fault at
// once, the counts tell what is alive, and blocks find their own heap back
// whichever side of a check they were made or deleted on.
#include <windows.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/StartProcess.h"
#include "tests/ui_harness/FreedMemoryCheck.h"

// These tests touch deleted objects on purpose.
#pragma GCC diagnostic ignored "-Wuse-after-free"

namespace {

// The virtual members put a table pointer in each object, so even a virtual call has to read the
// object's own memory.
struct Widget {
    int value = 7;
    char name[40] = "widget";
    virtual ~Widget() = default;
    virtual int Value() const { return value; }
};

// Alignment beyond the default for new sends this type through the align_val_t forms of operator
// new and delete.
struct alignas(64) Wide {
    double lanes[8] = {};
};

// Each case runs on a thread of its own inside Touches: OnFault redirects a faulting thread to
// ProbeLanding, so the test goes on to the next case.
TEST(FreedMemoryCheck, TouchesOfADeletedObjectFaultAtOnceAndOfALiveOneDoNot)
{
    UiTest::FreedMemoryCheck check;
    Widget* live = new Widget;
    Widget* gone = new Widget;
    delete gone;
    int* array = new int[100];
    delete[] array;
    Wide* wide = new Wide;
    delete wide;

    struct Case {
        const char* what;
        std::function<void()> touch;
        bool faults;
    };
    // Volatile keeps the compiler from dropping reads whose results go unused.
    volatile int sink = 0;
    // The array asks for 400 bytes, and its last element at offset 396 lies in the same
    // decommitted page as the rest. The second delete faults inside Release, which reads the
    // header just before the block ahead of taking the lock, so the ended thread leaves g_lock
    // free.
    const std::vector<Case> cases = {
        {"read of a live object", [&] { sink = live->value; }, false},
        {"virtual call on a live object", [&] { sink = live->Value(); }, false},
        {"read of a deleted object", [&] { sink = gone->value; }, true},
        {"write to a deleted object", [&] { gone->name[3] = 'x'; }, true},
        {"virtual call on a deleted object", [&] { sink = gone->Value(); }, true},
        {"read of a deleted array's last element", [&] { sink = array[99]; }, true},
        {"read of a deleted over-aligned object", [&] { sink = static_cast<int>(wide->lanes[0]); }, true},
        {"second delete of an object", [&] { ::operator delete(gone); }, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UiTest::FreedMemoryCheck::Touches(c.touch), c.faults) << c.what;
    delete live;
}

TEST(FreedMemoryCheck, CountsTellWhatIsAliveAndWhatWasDeletedOnce)
{
    UiTest::FreedMemoryCheck check;
    auto* a = new Widget;
    auto* b = new Widget;
    EXPECT_EQ(check.LiveBlocksOf<Widget>(), 2u);
    EXPECT_TRUE(UiTest::FreedMemoryCheck::IsLive(a));
    // RecordAt searches by page range, so an address need not be a block's start.
    EXPECT_TRUE(UiTest::FreedMemoryCheck::IsLive(&b->name[10])) << "an address inside a block";
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % alignof(std::max_align_t), 0u);

    delete a;
    EXPECT_EQ(check.LiveBlocksOf<Widget>(), 1u);
    EXPECT_EQ(check.DeletedBlocks(sizeof(Widget)), 1u);
    EXPECT_FALSE(UiTest::FreedMemoryCheck::IsLive(a));
    EXPECT_TRUE(UiTest::FreedMemoryCheck::WasDeleted(a));

    // A deleted address is never handed out again while checks run.
    auto* c = new Widget;
    EXPECT_NE(c, a);
    delete b;
    delete c;
    EXPECT_EQ(check.LiveBlocks(sizeof(Widget)), 0u);
    EXPECT_EQ(check.DeletedBlocks(sizeof(Widget)), 3u);
    EXPECT_EQ(check.UncheckedBlocks(), 0u);

    // Blocks of the ordinary heap are not the check's.
    int local = 0;
    // A stack address lies in no chunk, so RecordAt finds no record and both answers are false.
    EXPECT_FALSE(UiTest::FreedMemoryCheck::IsLive(&local));
    EXPECT_FALSE(UiTest::FreedMemoryCheck::WasDeleted(&local));
}

TEST(FreedMemoryCheck, BlocksGoBackToTheHeapTheyCameFromAcrossTheCheck)
{
    auto before = std::make_unique<std::string>(100, 'b');
    std::unique_ptr<Widget> made;
    std::unique_ptr<Wide> wide;
    {
        UiTest::FreedMemoryCheck check;
        EXPECT_TRUE(UiTest::FreedMemoryCheck::IsOn());
        {
            UiTest::FreedMemoryCheck nested;
            // Counts begin at the record number current when the check was made, and nothing is
            // allocated in between.
            EXPECT_EQ(nested.MadeBlocks(), 0u);
        }
        EXPECT_TRUE(UiTest::FreedMemoryCheck::IsOn()) << "the outer check stays on";
        // A string of 100 characters has a buffer of its own, so two ordinary blocks go back here;
        // Release finds neither in a chunk and leaves them to free.
        before.reset();  // made before the check
        made = std::make_unique<Widget>();
        wide = std::make_unique<Wide>();
        EXPECT_TRUE(UiTest::FreedMemoryCheck::IsLive(made.get()));
        // The 64 bytes sit at the end of a 4096-byte page, at offset 4032, which is 63 times 64.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(wide.get()) % 64, 0u);
    }
    EXPECT_FALSE(UiTest::FreedMemoryCheck::IsOn());
    EXPECT_EQ(made->Value(), 7) << "a block made under the check stays usable after it";
    Widget* address = made.get();
    // Deleting works with no check on because Release goes by the address and not by g_depth.
    made.reset();
    wide.reset();
    EXPECT_TRUE(UiTest::FreedMemoryCheck::WasDeleted(address));
    auto after = std::make_unique<std::string>(100, 'a');
    EXPECT_FALSE(UiTest::FreedMemoryCheck::IsLive(after->data())) << "no check, no page heap";
}

// Run by the next test in a child process: an unguarded touch must end the
// process with a message naming the deleted block.
TEST(FreedMemoryCheck, DISABLED_ChildTouchesADeletedObject)
{
    UiTest::FreedMemoryCheck check;
    Widget* gone = new Widget;
    delete gone;
    // No probe thread is set here, so OnFault reports the block and terminates the process.
    volatile int sink = gone->value;
    (void)sink;
    std::printf("still running\n");
}

TEST(FreedMemoryCheck, AnUnguardedTouchEndsTheTestProcessWithAMessage)
{
    wchar_t self[MAX_PATH] = {};
    ASSERT_GT(::GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
    std::wstring command = L"\"" + std::wstring(self) +
                           L"\" --gtest_also_run_disabled_tests "
                           L"--gtest_filter=FreedMemoryCheck.DISABLED_ChildTouchesADeletedObject";
    SECURITY_ATTRIBUTES sa{sizeof(sa), nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    ASSERT_TRUE(::CreatePipe(&readEnd, &writeEnd, &sa, 0));
    ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = writeEnd;
    si.hStdError = writeEnd;
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(StartTestProcess(nullptr, command, TRUE, 0, nullptr, &si, &pi));
    ::CloseHandle(writeEnd);
    std::string output;
    char buffer[4096];
    DWORD got = 0;
    // Reading to the end before waiting keeps the child from blocking on a full pipe. The loop can
    // end only because the parent has closed its own write end; while that stayed open, ReadFile
    // would wait on.
    while (::ReadFile(readEnd, buffer, sizeof(buffer), &got, nullptr) && got > 0)
        output.append(buffer, got);
    ::CloseHandle(readEnd);
    ASSERT_EQ(::WaitForSingleObject(pi.hProcess, 60000), WAIT_OBJECT_0);
    DWORD code = 0;
    ::GetExitCodeProcess(pi.hProcess, &code);
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);

    // OnFault passes this code to TerminateProcess.
    EXPECT_EQ(code, static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION)) << output;
    EXPECT_NE(output.find("FreedMemoryCheck: read of 0x"), std::string::npos) << output;
    // The message gives the size asked for in lower-case hexadecimal without leading zeros, which
    // %zx matches; a Widget of 56 bytes would read 0x38.
    EXPECT_NE(output.find("in a DELETED block of 0x" + [] {
                  char hex[32];
                  std::snprintf(hex, sizeof(hex), "%zx", sizeof(Widget));
                  return std::string(hex);
              }()),
              std::string::npos)
        << output;
    EXPECT_EQ(output.find("still running"), std::string::npos) << output;
}

}  // namespace
