// Start-up benchmark: from CreateProcessW to the first paint of the program's first
// window (visible, and its update region validated by WM_PAINT), for Brisvane.exe and
// for a minimal Win32 program built by the same toolchain, alternating, ten runs each.
// For Brisvane it also measures process start to the first click handled: a click on the
// login window's minimise button (a window button, usable while the form waits for the
// back end), posted as soon as the first paint is seen, is handled once the window is
// minimised. Prints the medians and the ratios. Given the paths of other Brisvane.exe
// files (older builds, say) as its arguments, it measures those too, in the same
// alternation, each with a data folder of its own, and prints the median of the rounds'
// differences between this build and each. With "--writer" it measures what the crash
// dump writer costs: two copies of the program's folder, one with CrashDumpWriter.exe
// and one without (a start that finds no writer goes on without it), in the same
// alternation, and prints the ratio of their medians.
#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

std::wstring Widen(const char* text)
{
    std::wstring out;
    for (const char* p = text; *p; ++p)
        out += static_cast<wchar_t>(static_cast<unsigned char>(*p));
    return out;
}

std::wstring WindowsPath(const char* buildPath)
{
    std::wstring path = Widen(buildPath);
    if (!path.empty() && path[0] == L'/')
        path = L"Z:" + path;
    std::replace(path.begin(), path.end(), L'/', L'\\');
    return path;
}

struct Find {
    DWORD pid;
    const wchar_t* title;
    HWND found;
};

BOOL CALLBACK FindProc(HWND hwnd, LPARAM lParam)
{
    auto* f = reinterpret_cast<Find*>(lParam);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    wchar_t text[128] = {};
    if (pid == f->pid && GetWindowTextW(hwnd, text, 128) && wcscmp(text, f->title) == 0) {
        f->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

// The login window's minimise button, in client coordinates: the layout is 650 x 820
// with the button's 18 x 18 box at 587,20, and the window is scaled as a whole.
POINT MinimiseButton(HWND hwnd)
{
    RECT client = {};
    GetClientRect(hwnd, &client);
    return POINT{MulDiv(client.right, 587 + 9, 650), MulDiv(client.bottom, 20 + 9, 820)};
}

struct Times {
    double firstPaint = -1;  // ms from process creation; negative on failure
    double firstClick = -1;  // ms from process creation to the click handled; negative when not asked or failed
};

// Whether a process that `parent` started still runs.
bool ChildrenRunning(DWORD parent)
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return false;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    bool found = false;
    for (BOOL more = Process32FirstW(snapshot, &entry); more && !found; more = Process32NextW(snapshot, &entry))
        found = entry.th32ParentProcessID == parent;
    CloseHandle(snapshot);
    return found;
}

// Times from process creation to the first paint and, when `click` is set, to the
// first click handled.
Times MeasureOnce(const std::wstring& exe, const wchar_t* title, wchar_t* environment, bool click)
{
    std::wstring command = L"\"" + exe + L"\"";
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    const auto start = std::chrono::steady_clock::now();
    if (!CreateProcessW(exe.c_str(), &command[0], nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT, environment,
                        nullptr, &si, &pi))
        return Times();
    const auto deadline = start + std::chrono::seconds(60);
    const auto since = [&] {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    Times times;
    Find f = {pi.dwProcessId, title, nullptr};
    while (std::chrono::steady_clock::now() < deadline) {
        if (!f.found)
            EnumWindows(FindProc, reinterpret_cast<LPARAM>(&f));
        if (times.firstPaint < 0 && f.found && IsWindowVisible(f.found) && !GetUpdateRect(f.found, nullptr, FALSE)) {
            times.firstPaint = since();
            if (!click)
                break;
            const POINT at = MinimiseButton(f.found);
            const LPARAM where = MAKELPARAM(at.x, at.y);
            PostMessageW(f.found, WM_MOUSEMOVE, 0, where);
            PostMessageW(f.found, WM_LBUTTONDOWN, MK_LBUTTON, where);
            PostMessageW(f.found, WM_LBUTTONUP, 0, where);
        }
        if (times.firstPaint >= 0 && IsIconic(f.found)) {
            times.firstClick = since();
            break;
        }
        if (WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0)
            break;
        // Paced: a poll in a tight loop keeps the wineserver, which every process of the
        // session shares, busy with its requests and slows the program it watches.
        Sleep(1);
    }
    if (f.found)
        PostMessageW(f.found, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(pi.hProcess, 30000) != WAIT_OBJECT_0)
        TerminateProcess(pi.hProcess, 1);
    // The programs it started (the dump writer, the display adapters' program) end with
    // it, a moment later: the next start must not run beside their end.
    for (int i = 0; i < 1000 && ChildrenRunning(pi.dwProcessId); ++i)
        Sleep(10);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return times;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// This process's environment with APPDATA set to a folder of its own (kept across the
// runs, like a user's), as a block for CreateProcessW.
std::wstring EnvironmentWithDataFolder(const wchar_t* tag)
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring appData =
        std::wstring(temp) + L"brisvane_startup_bench_" + tag + L"_" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(appData.c_str(), nullptr);
    std::wstring environment;
    if (wchar_t* block = GetEnvironmentStringsW()) {
        for (const wchar_t* p = block; *p; p += wcslen(p) + 1) {
            if (_wcsnicmp(p, L"APPDATA=", 8) != 0)
                environment += std::wstring(p) + L'\0';
        }
        FreeEnvironmentStringsW(block);
    }
    environment += L"APPDATA=" + appData + L'\0';
    environment += L'\0';
    return environment;
}

std::wstring FolderOf(const std::wstring& path)
{
    return path.substr(0, path.find_last_of(L'\\'));
}

// A copy of the program's folder in a temporary folder of its own: its executables and
// libraries and the language files, all but the files named in `leaveOut`. The copied
// Brisvane.exe; empty on failure.
std::wstring CopyProgramFolder(const wchar_t* tag, const std::vector<std::wstring>& leaveOut)
{
    const std::wstring from = FolderOf(WindowsPath(BRISVANE_EXE));
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring to =
        std::wstring(temp) + L"brisvane_startup_bench_program_" + tag + L"_" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(to.c_str(), nullptr);
    CreateDirectoryW((to + L"\\lang").c_str(), nullptr);
    const auto copyMatching = [&](const std::wstring& folder, const wchar_t* pattern) {
        WIN32_FIND_DATAW fd;
        HANDLE find = FindFirstFileW((from + folder + pattern).c_str(), &fd);
        bool ok = true;
        if (find == INVALID_HANDLE_VALUE)
            return ok;
        do {
            if ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
                std::find(leaveOut.begin(), leaveOut.end(), fd.cFileName) != leaveOut.end())
                continue;
            ok = CopyFileW((from + folder + fd.cFileName).c_str(), (to + folder + fd.cFileName).c_str(), FALSE) && ok;
        } while (FindNextFileW(find, &fd));
        FindClose(find);
        return ok;
    };
    if (!copyMatching(L"\\", L"*.exe") || !copyMatching(L"\\", L"*.dll") || !copyMatching(L"\\lang\\", L"*"))
        return std::wstring();
    return to + L"\\Brisvane.exe";
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    struct Subject {
        const wchar_t* label;
        std::wstring exe;
        const wchar_t* title;
        std::wstring environment;
        bool click;
        std::vector<double> ms;       // to the first paint
        std::vector<double> clickMs;  // to the first click handled
        std::vector<double> afterPaintMs;  // first click handled after the first paint
    };
    std::vector<Subject> subjects;
    subjects.push_back({L"minimal Win32 window", WindowsPath(MINIMAL_WINDOW_EXE), L"BenchMinimalWindow",
                        EnvironmentWithDataFolder(L"minimal"), false, {}, {}, {}});
    const bool writer = argc > 1 && wcscmp(argv[1], L"--writer") == 0;
    if (writer) {
        const std::wstring with = CopyProgramFolder(L"with_writer", {});
        const std::wstring without = CopyProgramFolder(L"without_writer", {L"CrashDumpWriter.exe"});
        if (with.empty() || without.empty()) {
            std::fwprintf(stderr, L"the program's folder could not be copied\n");
            return 1;
        }
        subjects.push_back({L"Brisvane with its dump writer", with, L"翠岭星桥登录",
                            EnvironmentWithDataFolder(L"with_writer"), true, {}, {}, {}});
        subjects.push_back({L"Brisvane without a dump writer", without, L"翠岭星桥登录",
                            EnvironmentWithDataFolder(L"without_writer"), true, {}, {}, {}});
    } else {
        subjects.push_back({L"Brisvane", WindowsPath(BRISVANE_EXE), L"翠岭星桥登录",
                            EnvironmentWithDataFolder(L"brisvane"), true, {}, {}, {}});
        // Each argument another Brisvane.exe (older builds, say), named by its path.
        for (int a = 1; a < argc; ++a) {
            const std::wstring tag = L"other" + std::to_wstring(a);
            subjects.push_back(
                {argv[a], argv[a], L"翠岭星桥登录", EnvironmentWithDataFolder(tag.c_str()), true, {}, {}, {}});
        }
    }

    // The writer's cost is small beside the spread of one start: more runs for it.
    const int runs = writer ? 20 : 10;
    // One warm-up of each: the first Wine start of an executable pays for loading it.
    for (Subject& s : subjects)
        MeasureOnce(s.exe, s.title, &s.environment[0], s.click);
    for (int i = 0; i < runs; ++i) {
        std::wstring line;
        // Every other round takes the programs in the opposite order: none always
        // follows the same one.
        std::vector<Subject*> order;
        for (Subject& s : subjects)
            order.push_back(&s);
        if (i % 2)
            std::reverse(order.begin() + 1, order.end());
        for (Subject* subject : order) {
            Subject& s = *subject;
            const Times t = MeasureOnce(s.exe, s.title, &s.environment[0], s.click);
            if (t.firstPaint < 0 || (s.click && t.firstClick < 0)) {
                std::fwprintf(stderr, L"run %d of %ls failed\n", i + 1, s.label);
                return 1;
            }
            s.ms.push_back(t.firstPaint);
            wchar_t part[160];
            swprintf(part, 160, L"%ls%ls %7.1f ms", line.empty() ? L"" : L", ", s.label, t.firstPaint);
            line += part;
            if (s.click) {
                s.clickMs.push_back(t.firstClick);
                s.afterPaintMs.push_back(t.firstClick - t.firstPaint);
                swprintf(part, 160, L" (click handled %7.1f ms)", t.firstClick);
                line += part;
            }
        }
        std::wprintf(L"run %2d: %ls\n", i + 1, line.c_str());
    }
    const double minimal = Median(subjects[0].ms);
    std::wprintf(L"start-up to first paint, median of %d: minimal Win32 window %.1f ms", runs, minimal);
    for (size_t k = 1; k < subjects.size(); ++k) {
        const double median = Median(subjects[k].ms);
        std::wprintf(L", %ls %.1f ms (ratio %.2f)", subjects[k].label, median, median / minimal);
    }
    std::wprintf(L"\n");
    // Beside this build, each other one: a loaded machine moves the starts of a round
    // alike, and the rounds' differences show the builds' own difference with less of it.
    for (size_t k = 2; k < subjects.size() && !writer; ++k) {
        int slower = 0;
        std::vector<double> differences;
        for (int i = 0; i < runs; ++i) {
            slower += subjects[1].ms[i] > subjects[k].ms[i] ? 1 : 0;
            differences.push_back(subjects[1].ms[i] - subjects[k].ms[i]);
        }
        std::wprintf(L"Brisvane against %ls: median of the rounds' differences %+.1f ms; Brisvane slower in %d of "
                     L"the %d rounds\n",
                     subjects[k].label, Median(differences), slower, runs);
    }
    if (writer) {
        const double with = Median(subjects[1].ms), without = Median(subjects[2].ms);
        // A loaded machine moves both starts of a round alike: the rounds' differences
        // show the writer's own cost with less of that spread.
        int slower = 0;
        std::vector<double> differences;
        for (int i = 0; i < runs; ++i) {
            slower += subjects[1].ms[i] > subjects[2].ms[i] ? 1 : 0;
            differences.push_back(subjects[1].ms[i] - subjects[2].ms[i]);
        }
        std::wprintf(L"the dump writer's cost to the first paint: with it %.1f ms, without it %.1f ms: ratio %.3f "
                     L"(median of %d each, alternating); median of the rounds' differences %+.1f ms; with it "
                     L"slower in %d of the %d rounds\n",
                     with, without, with / without, runs, Median(differences), slower, runs);
    }
    for (size_t k = 1; k < subjects.size(); ++k) {
        std::wprintf(L"start-up to the first click handled (a click posted at the first paint), median of %d: %ls "
                     L"%.1f ms, %.1f ms after the first paint (median of the runs' differences); minimal Win32 "
                     L"window to first paint %.1f ms\n",
                     runs, subjects[k].label, Median(subjects[k].clickMs), Median(subjects[k].afterPaintMs), minimal);
    }
    return 0;
}
