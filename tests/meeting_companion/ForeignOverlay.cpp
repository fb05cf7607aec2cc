// Another program's countdown overlay, as far as Brisvane can see it: a hidden window of
// the overlay's class and the overlay's pipe, served by this process (not Tallowick.exe
// beside the program under test). Every client is taken and dropped unread; after each
// one, the number of clients so far is written to the file named on the command line.
// Ends when its window is closed, or after ten minutes.
#include <windows.h>

#include <string>
#include <thread>

#include "utils/CountdownPipe.h"

namespace {

void WriteCount(const std::wstring& file, unsigned count)
{
    const std::string text = std::to_string(count);
    const std::wstring temp = file + L".tmp";
    HANDLE h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(h);
    MoveFileExW(temp.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING);
}

// One instance, kept for the process's life: between two clients the name never goes.
void Serve(HANDLE pipe, std::wstring countFile)
{
    unsigned count = 0;
    WriteCount(countFile, count);
    for (;;) {
        if (!ConnectNamedPipe(pipe, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED)
            return;
        char buffer[256];
        DWORD read = 0;
        while (ReadFile(pipe, buffer, sizeof(buffer), &read, nullptr) && read > 0) {
        }
        DisconnectNamedPipe(pipe);
        WriteCount(countFile, ++count);
    }
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY)
        PostQuitMessage(0);
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR arguments, int)
{
    std::wstring countFile = arguments;
    if (countFile.size() >= 2 && countFile.front() == L'"')
        countFile = countFile.substr(1, countFile.size() - 2);
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.lpszClassName = L"VelmoraCountdown";
    if (!RegisterClassExW(&wc))
        return 1;
    if (!CreateWindowExW(WS_EX_TOOLWINDOW, wc.lpszClassName, L"", WS_POPUP, 0, 0, 100, 40, nullptr, nullptr, instance,
                         nullptr))
        return 1;
    HANDLE pipe = CreateNamedPipeW(kCountdownPipeName, PIPE_ACCESS_INBOUND | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                   PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, 0, kCountdownPipeBufferBytes,
                                   0, nullptr);
    if (pipe == INVALID_HANDLE_VALUE)
        return 2;
    std::thread(Serve, pipe, countFile).detach();
    SetTimer(nullptr, 0, 10 * 60 * 1000, nullptr);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_TIMER && msg.hwnd == nullptr)
            break;
        DispatchMessageW(&msg);
    }
    return 0;
}
