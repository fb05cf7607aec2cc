// Linked into every test executable (brisvane_add_test): the mark by which the test
// runner (cmake/gtest-verdict.sh) tells a test program whose own code ran from a start
// that never got that far. Under Wine both can end with the same code and no output: a
// start that Wine refuses on a loaded machine ends with code 1 before anything of the
// program ran, and so does the program's own ExitProcess(1). The runner names a file in
// BRISVANE_START_MARK; the program makes it as its first static object is constructed,
// after the loader has loaded and initialised every DLL the program imports. A program
// that makes no mark never reached its own code.
//
// The variable is removed once the mark is made: a program this one starts (the same
// test program, for a test of its own) is no start of the one the runner watches.
#include <windows.h>

namespace {

struct StartMark {
    StartMark()
    {
        wchar_t path[MAX_PATH * 2];
        const DWORD length = GetEnvironmentVariableW(L"BRISVANE_START_MARK", path, ARRAYSIZE(path));
        if (length == 0 || length >= ARRAYSIZE(path))
            return;
        // The runner reads only that the file is there: a mark it cannot make is no start
        // it can tell, and the program's end then says what happened.
        HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
        SetEnvironmentVariableW(L"BRISVANE_START_MARK", nullptr);
    }
};

// Constructed before every ordinary static object (priority 101, the first a program
// may use), so that a fault in any of their constructors comes after the mark.
StartMark startMark __attribute__((init_priority(101)));

}  // namespace
