#pragma once
// The deleted-memory check of the tests (library freed_memory_check, linked by
// ui_harness and usable on its own by tests without windows).
//
// While a FreedMemoryCheck lives, every C++ allocation of the process (operator
// new in all its forms) gets pages of its own, the object placed against their
// end, and every delete takes the pages away. Freed addresses are never handed
// out again, so a read or write of a deleted object faults at that instruction
// instead of reading whatever the heap put there since. Such a fault ends the
// process with a message that names the address and the size of the deleted
// block (the test shows as failed), unless it happens inside Touches().
//
// The check also counts the blocks it made, so a test can say "deleted exactly
// once" or "nothing left alive":
//
//     UiTest::FreedMemoryCheck check;
//     auto* combo = new CComboUI;  ...  delete combo;
//     EXPECT_EQ(check.LiveBlocksOf<CComboUI>(), 0u);
//
// Checks nest; the outermost one turns it off again. Blocks made under a check
// stay valid after it ends and are taken away when they are deleted. Each block
// costs a page and a system call or two (tens of microseconds under Wine): run
// the few objects of a lifetime case under it, not a benchmark. Should the
// address space or the system's mapping limit run out, further blocks come from
// the ordinary heap (UncheckedBlocks counts them) rather than failing.
#include <cstddef>
#include <functional>

namespace UiTest {

class FreedMemoryCheck {
public:
    FreedMemoryCheck();
    ~FreedMemoryCheck();
    FreedMemoryCheck(const FreedMemoryCheck&) = delete;
    FreedMemoryCheck& operator=(const FreedMemoryCheck&) = delete;

    // Blocks made since this check began and not deleted yet (of any size, of
    // `size` bytes, or of the size of T: a class's own objects when no other
    // block of that size is made).
    size_t LiveBlocks() const;
    size_t LiveBlocks(size_t size) const;
    template <class T>
    size_t LiveBlocksOf() const
    {
        return LiveBlocks(sizeof(T));
    }
    // Blocks made and deleted since this check began (of `size` bytes for the second).
    size_t MadeBlocks() const;
    size_t DeletedBlocks(size_t size) const;
    // Blocks that came from the ordinary heap while the check was on, or stayed
    // readable after their delete (see above); 0 in any ordinary test.
    size_t UncheckedBlocks() const;

    // True while any check is on.
    static bool IsOn();
    // `address` lies in a block made under a check: one not deleted yet, or one deleted since.
    static bool IsLive(const void* address);
    static bool WasDeleted(const void* address);

    // Runs `touch` on a thread of its own and returns true when it read or
    // wrote a deleted block (that thread ends at the touch; the process goes
    // on). For tests of the check itself and of code that must not touch
    // what it freed. Waits at most `timeoutMs` for the thread.
    static bool Touches(const std::function<void()>& touch, unsigned timeoutMs = 10000);

private:
    size_t m_firstRecord = 0;
    size_t m_uncheckedAtStart = 0;
};

}  // namespace UiTest
