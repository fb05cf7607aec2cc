// The overlay's pipe listener: a detached thread that keeps one pipe instance for the
// program's life, reconnects it for each client and hands every message to the
// window as a posted copy, so that only the UI thread touches the countdown.
#include "countdown_overlay/PipeListener.h"

#include <sddl.h>

#include <memory>
#include <string>
#include <thread>

#include "countdown_overlay/CountdownMessages.h"
#include "countdown_overlay/CountdownPipeProtocol.h"

namespace {

struct LocalFreeDeleter {
    void operator()(void* p) const { ::LocalFree(p); }
};

struct HandleCloser {
    void operator()(HANDLE h) const
    {
        if (h && h != INVALID_HANDLE_VALUE)
            ::CloseHandle(h);
    }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

// "D:P(A;;GA;;;SY)(A;;GA;;;<user>)": the current user and SYSTEM, nobody else.
std::wstring PipeSecurityText()
{
    HANDLE rawToken = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &rawToken))
        return std::wstring();
    UniqueHandle token(rawToken);
    DWORD size = 0;
    ::GetTokenInformation(rawToken, TokenUser, nullptr, 0, &size);
    if (size == 0)
        return std::wstring();
    std::unique_ptr<BYTE[]> buffer(new BYTE[size]);
    if (!::GetTokenInformation(rawToken, TokenUser, buffer.get(), size, &size))
        return std::wstring();
    LPWSTR sidText = nullptr;
    if (!::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.get())->User.Sid, &sidText))
        return std::wstring();
    std::unique_ptr<wchar_t, LocalFreeDeleter> sid(sidText);
    return std::wstring(L"D:P(A;;GA;;;SY)(A;;GA;;;") + sid.get() + L")";
}

// Posts one message to the window; a full queue is retried briefly. False when the
// window is gone.
bool PostToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    for (int attempt = 0; attempt < 1000; ++attempt) {
        if (::PostMessageW(window, message, wParam, lParam))
            return true;
        if (!::IsWindow(window))
            return false;
        ::Sleep(1);
    }
    return false;
}

// Reads what one client writes until it closes its end. A message of the limit or
// more is no message: the rest is read and dropped until the client closes, never
// taken as the next command. Empty when there is nothing to hand on.
bool ReadClientMessage(HANDLE pipe, std::string& text)
{
    text.clear();
    bool oversized = false;
    char buffer[kCountdownMessageLimit];
    for (;;) {
        DWORD read = 0;
        const BOOL ok = ::ReadFile(pipe, buffer, sizeof(buffer), &read, nullptr);
        if (read > 0 && !oversized) {
            if (text.size() + read > kCountdownMessageLimit - 1) {
                oversized = true;
                text.clear();
            } else {
                text.append(buffer, read);
            }
        }
        if (!ok && ::GetLastError() != ERROR_MORE_DATA)
            break;  // the client closed its end (or vanished)
    }
    if (oversized || text.empty())
        return false;
    // Narrow text: a zero byte ends it.
    const size_t zero = text.find('\0');
    if (zero != std::string::npos)
        text.resize(zero);
    return true;
}

void ListenerLoop(HWND window, std::wstring pipeName)
{
    UniqueHandle pipe(CreateCountdownPipe(pipeName));
    if (pipe.get() == INVALID_HANDLE_VALUE) {
        PostToWindow(window, WM_COUNTDOWN_PIPE_FAILED, ::GetLastError(), 0);
        return;
    }
    int failedConnects = 0;
    for (;;) {
        const BOOL connected = ::ConnectNamedPipe(pipe.get(), nullptr);
        const DWORD error = connected ? ERROR_SUCCESS : ::GetLastError();
        // A client that opened the pipe before the wait (and perhaps already closed
        // it) is connected all the same: its bytes are still to be read.
        if (connected || error == ERROR_PIPE_CONNECTED || error == ERROR_NO_DATA) {
            failedConnects = 0;
            std::string text;
            if (ReadClientMessage(pipe.get(), text)) {
                auto* copy = new std::string(std::move(text));
                if (!PostToWindow(window, WM_COUNTDOWN_PIPE_MESSAGE, 0, reinterpret_cast<LPARAM>(copy))) {
                    delete copy;
                    return;  // the window is gone
                }
            }
            ::DisconnectNamedPipe(pipe.get());
            continue;
        }
        // This instance cannot take clients any more: make a new one, keeping the
        // name claimed for ourselves (losing it to another process ends the overlay).
        if (!::IsWindow(window))
            return;
        pipe.reset();
        pipe.reset(CreateCountdownPipe(pipeName));
        if (pipe.get() == INVALID_HANDLE_VALUE) {
            PostToWindow(window, WM_COUNTDOWN_PIPE_FAILED, ::GetLastError(), 0);
            return;
        }
        if (++failedConnects > 3)
            ::Sleep(50);  // a persistent fault: do not spin
    }
}

}  // namespace

HANDLE CreateCountdownPipe(const std::wstring& pipeName)
{
    const std::wstring sddl = PipeSecurityText();
    PSECURITY_DESCRIPTOR raw = nullptr;
    if (sddl.empty() ||
        !::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &raw, nullptr)) {
        if (::GetLastError() == ERROR_SUCCESS)
            ::SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    std::unique_ptr<void, LocalFreeDeleter> descriptor(raw);
    SECURITY_ATTRIBUTES sa = {};
    sa.nLength = sizeof(sa);
    sa.lpSecurityDescriptor = raw;
    sa.bInheritHandle = FALSE;
    return ::CreateNamedPipeW(pipeName.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE,
                              PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0, 0,
                              10000, &sa);
}

void StartPipeListener(HWND window, const std::wstring& pipeName)
{
    std::thread listener(ListenerLoop, window, pipeName);
    listener.detach();  // ends with the process
}
