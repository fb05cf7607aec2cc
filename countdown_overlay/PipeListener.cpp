// The overlay's pipe listener: a detached thread that keeps one pipe instance for the
// program's life, reconnects it for each client and hands every message to the
// window's inbox, so that only the UI thread touches the countdown. Each client has
// the instance for at most kPipeConnectionDeadlineMs: one that connects and stays
// silent is dropped, and the next one gets its turn.
#include "countdown_overlay/PipeListener.h"

#include <sddl.h>

#include <memory>
#include <string>
#include <thread>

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

// Waits (without limit) for the next client on the overlapped instance. ERROR_SUCCESS,
// or the error of the wait.
DWORD WaitForClient(HANDLE pipe, HANDLE event)
{
    OVERLAPPED ov = {};
    ov.hEvent = event;
    ::ResetEvent(event);
    if (::ConnectNamedPipe(pipe, &ov))
        return ERROR_SUCCESS;
    DWORD error = ::GetLastError();
    if (error == ERROR_IO_PENDING) {
        DWORD ignored = 0;
        error = ::GetOverlappedResult(pipe, &ov, &ignored, TRUE) ? ERROR_SUCCESS : ::GetLastError();
    }
    return error;
}

// One read of what the client has written. False on the client's end (or any failure)
// and when the deadline passes first; `timedOut` tells which.
bool ReadSome(HANDLE pipe, HANDLE event, ULONGLONG deadline, char* buffer, DWORD size, DWORD* read,
              bool* timedOut)
{
    *read = 0;
    *timedOut = false;
    OVERLAPPED ov = {};
    ov.hEvent = event;
    ::ResetEvent(event);
    if (::ReadFile(pipe, buffer, size, read, &ov))
        return true;
    const DWORD error = ::GetLastError();
    if (error == ERROR_MORE_DATA)
        return true;
    if (error != ERROR_IO_PENDING)
        return false;
    const ULONGLONG now = ::GetTickCount64();
    const DWORD left = deadline > now ? static_cast<DWORD>(deadline - now) : 0;
    if (::WaitForSingleObject(event, left) != WAIT_OBJECT_0) {
        // The read is called off; it has ended once its result is in.
        ::CancelIo(pipe);
        ::GetOverlappedResult(pipe, &ov, read, TRUE);
        *read = 0;
        *timedOut = true;
        return false;
    }
    return ::GetOverlappedResult(pipe, &ov, read, FALSE) || ::GetLastError() == ERROR_MORE_DATA;
}

// Reads what one client writes until it closes its end, within the connection's
// deadline: a client still connected then is dropped with whatever it wrote. A
// message of the limit or more is no message: the rest is read and dropped until the
// client closes, never taken as the next command. False when there is nothing to hand on.
bool ReadClientMessage(HANDLE pipe, HANDLE event, std::string& text)
{
    text.clear();
    const ULONGLONG deadline = ::GetTickCount64() + kPipeConnectionDeadlineMs;
    bool oversized = false;
    char buffer[kCountdownMessageLimit];
    for (;;) {
        if (::GetTickCount64() >= deadline)
            return false;
        DWORD read = 0;
        bool timedOut = false;
        const bool more = ReadSome(pipe, event, deadline, buffer, sizeof(buffer), &read, &timedOut);
        if (timedOut)
            return false;
        if (read > 0 && !oversized) {
            if (text.size() + read > kCountdownMessageLimit - 1) {
                oversized = true;
                text.clear();
            } else {
                text.append(buffer, read);
            }
        }
        if (!more)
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

void ListenerLoop(std::shared_ptr<PipeInbox> inbox, std::wstring pipeName)
{
    UniqueHandle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event) {
        inbox->AddEnd(::GetLastError());
        return;
    }
    UniqueHandle pipe(CreateCountdownPipe(pipeName));
    if (pipe.get() == INVALID_HANDLE_VALUE) {
        inbox->AddEnd(::GetLastError());
        return;
    }
    int failedConnects = 0;
    for (;;) {
        const DWORD error = WaitForClient(pipe.get(), event.get());
        // A client that opened the pipe before the wait (and perhaps already closed
        // it) is connected all the same: its bytes are still to be read.
        if (error == ERROR_SUCCESS || error == ERROR_PIPE_CONNECTED || error == ERROR_NO_DATA) {
            failedConnects = 0;
            std::string text;
            if (ReadClientMessage(pipe.get(), event.get(), text) && !inbox->Add(std::move(text)))
                return;  // the window is gone
            ::DisconnectNamedPipe(pipe.get());
            continue;
        }
        // This instance cannot take clients any more: make a new one, keeping the
        // name claimed for ourselves (losing it to another process ends the overlay).
        pipe.reset();
        pipe.reset(CreateCountdownPipe(pipeName));
        if (pipe.get() == INVALID_HANDLE_VALUE) {
            inbox->AddEnd(::GetLastError());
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
    const DWORD openMode = PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE | FILE_FLAG_OVERLAPPED;
    // The buffers hold a whole message: a client's write completes without waiting for
    // this program to read, even while its threads are stopped.
    return ::CreateNamedPipeW(pipeName.c_str(), openMode,
                              PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
                              kCountdownPipeBufferBytes, kCountdownPipeBufferBytes, 10000, &sa);
}

void StartPipeListener(const std::shared_ptr<PipeInbox>& inbox, const std::wstring& pipeName)
{
    std::thread listener(ListenerLoop, inbox, pipeName);
    listener.detach();  // ends with the process
}
