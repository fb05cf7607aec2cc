// Start-up benchmark: from CreateProcessW to the first paint of the program's first
// window (visible, and its update region validated by WM_PAINT), for Brisvane.exe and
// for a minimal Win32 program built by the same toolchain, alternating, ten runs each.
// Prints both medians and their ratio.
#include <windows.h>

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

// Milliseconds from process creation to the first paint; negative on failure.
double MeasureOnce(const std::wstring& exe, const wchar_t* title, wchar_t* environment)
{
    std::wstring command = L"\"" + exe + L"\"";
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    const auto start = std::chrono::steady_clock::now();
    if (!CreateProcessW(exe.c_str(), &command[0], nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT, environment,
                        nullptr, &si, &pi))
        return -1;
    const auto deadline = start + std::chrono::seconds(60);
    double elapsed = -1;
    Find f = {pi.dwProcessId, title, nullptr};
    while (std::chrono::steady_clock::now() < deadline) {
        if (!f.found)
            EnumWindows(FindProc, reinterpret_cast<LPARAM>(&f));
        if (f.found && IsWindowVisible(f.found) && !GetUpdateRect(f.found, nullptr, FALSE)) {
            elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            break;
        }
        if (WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0)
            break;
        std::this_thread::yield();
    }
    if (f.found)
        PostMessageW(f.found, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(pi.hProcess, 30000) != WAIT_OBJECT_0)
        TerminateProcess(pi.hProcess, 1);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return elapsed;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main()
{
    // Brisvane gets a data folder of its own, kept across the runs like a user's.
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring appData = std::wstring(temp) + L"brisvane_startup_bench_" + std::to_wstring(GetCurrentProcessId());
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

    const std::wstring brisvane = WindowsPath(BRISVANE_EXE);
    const std::wstring minimal = WindowsPath(MINIMAL_WINDOW_EXE);
    const int runs = 10;
    // One warm-up of each: the first Wine start of an executable pays for loading it.
    MeasureOnce(minimal, L"BenchMinimalWindow", &environment[0]);
    MeasureOnce(brisvane, L"翠岭星桥登录", &environment[0]);
    std::vector<double> brisvaneMs, minimalMs;
    for (int i = 0; i < runs; ++i) {
        const double m = MeasureOnce(minimal, L"BenchMinimalWindow", &environment[0]);
        const double b = MeasureOnce(brisvane, L"翠岭星桥登录", &environment[0]);
        if (m < 0 || b < 0) {
            std::fprintf(stderr, "run %d failed (minimal %.1f ms, Brisvane %.1f ms)\n", i, m, b);
            return 1;
        }
        minimalMs.push_back(m);
        brisvaneMs.push_back(b);
        std::printf("run %2d: minimal window %7.1f ms, Brisvane %7.1f ms\n", i + 1, m, b);
    }
    const double mb = Median(brisvaneMs), mm = Median(minimalMs);
    std::printf("start-up to first paint, median of %d: Brisvane %.1f ms, minimal Win32 window %.1f ms, ratio %.2f\n",
                runs, mb, mm, mb / mm);
    return 0;
}
