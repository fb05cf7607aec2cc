// Machine description (processor, adapters, operating system, memory, displays,
// processor id), the screen measures windows scale by, and the process starter.
// Static functions with no state but the scale reference height (and the width factor
// tests pin) and the display adapters' answer, which is asked for once per process, of
// the display adapters' program, from a thread of its own (a caller waits for it only a
// moment). Called on the UI thread, except getCpuId, which the HTTP client calls while
// it is constructed, and getGPU (any thread).
#include "utils/Utility.h"

#include <dxgi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "utils/Log.h"
#include "utils/ProcessJob.h"
#include "utils/ScreenScaleForTesting.h"
#include "utils/SystemInfo.h"
#include "utils/TextFunctions.h"

namespace {

std::atomic<int> g_scaleReference{0};

// Owns one kernel handle.
class Handle {
public:
    explicit Handle(HANDLE h = nullptr) : m_h(h) {}
    ~Handle() { reset(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return m_h; }
    HANDLE* out() { reset(); return &m_h; }
    void reset(HANDLE h = nullptr)
    {
        if (m_h && m_h != INVALID_HANDLE_VALUE)
            CloseHandle(m_h);
        m_h = h;
    }
    explicit operator bool() const { return m_h && m_h != INVALID_HANDLE_VALUE; }

private:
    HANDLE m_h;
};

std::string formatText(const char* format, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    if (n < 0)
        return std::string();
    return std::string(buffer, (std::min)(static_cast<size_t>(n), sizeof(buffer) - 1));
}

// The job of the processes whose output this process reads: they end with this
// process, however it ends. Made once; its handle is this process's until it ends
// (closing it is what ends them).
HANDLE childJob()
{
    static const HANDLE job = process_job::MakeEndingJob();
    return job;
}

// Starts a process with exactly the given handles inheritable (Windows 7 and later), in
// the job that ends it with this process from its creation on (Windows 10 and later: a
// process that ended while the system was still creating the child left that child
// suspended for ever, its start never finished); falls back to plain inheritance when
// the attribute list cannot be made.
bool createProcessWithHandles(std::vector<wchar_t>& commandLine, STARTUPINFOW& si, HANDLE* handles, DWORD count,
                              PROCESS_INFORMATION* pi)
{
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 2, 0, &size);
    std::vector<unsigned char> storage(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
    bool haveList = size > 0 && InitializeProcThreadAttributeList(list, 2, 0, &size) &&
                    UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles,
                                              count * sizeof(HANDLE), nullptr, nullptr);
    HANDLE job = childJob();
    if (haveList && job)
        UpdateProcThreadAttribute(list, 0, process_job::kJobListAttribute, &job, sizeof(job), nullptr, nullptr);
    BOOL ok;
    if (haveList) {
        STARTUPINFOEXW six = {};
        six.StartupInfo = si;
        six.StartupInfo.cb = sizeof(six);
        six.lpAttributeList = list;
        ok = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE,
                            CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr, &six.StartupInfo, pi);
        DeleteProcThreadAttributeList(list);
    } else {
        ok = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr,
                            &si, pi);
    }
    return ok != FALSE;
}

}  // namespace

namespace system_info {

std::string formatAdapterList(const std::vector<std::string>& descriptions)
{
    if (descriptions.empty())
        return "Unknow";
    std::string text;
    for (size_t i = 0; i + 1 < descriptions.size(); ++i)
        text += "[" + std::to_string(i) + "] " + descriptions[i] + " ";
    return text;
}

std::vector<std::string> collectAdapterDescriptions(
    const std::function<HRESULT(UINT index, std::string* description)>& describe)
{
    std::vector<std::string> descriptions;
    for (UINT i = 0; i < kMaxAdapters; ++i) {
        std::string text;
        const HRESULT hr = describe(i, &text);
        if (hr == DXGI_ERROR_NOT_FOUND)
            break;
        if (SUCCEEDED(hr))
            descriptions.push_back(text);
    }
    return descriptions;
}

int bytesToGigabytes(unsigned long long bytes)
{
    return static_cast<int>(static_cast<double>(bytes) / 1024.0 / 1024.0 / 1024.0 + 0.5);
}

bool isListedDisplayDevice(const std::wstring& deviceName, DWORD stateFlags)
{
    return !deviceName.empty() && stateFlags >= 1 && stateFlags <= 16;
}

std::string writeAdapterReport(const std::vector<std::string>& descriptions)
{
    std::string report;
    for (std::string line : descriptions) {
        std::replace(line.begin(), line.end(), '\r', ' ');
        std::replace(line.begin(), line.end(), '\n', ' ');
        report += line + "\n";
    }
    return report + "end\n";
}

bool readAdapterReport(const std::string& report, std::vector<std::string>* descriptions)
{
    descriptions->clear();
    if (!IsValidUtf8(report))
        return false;  // it goes into JSON (the sign-in, the crash store) as it is
    // No static std::string: this runs on the query's thread, which the process's exit
    // may be waiting for (a static's first use would wait for the exit in turn).
    const std::string kEnd = "end\n";
    if (report.size() < kEnd.size() || report.compare(report.size() - kEnd.size(), kEnd.size(), kEnd) != 0)
        return false;
    if (report.size() > kEnd.size() && report[report.size() - kEnd.size() - 1] != '\n')
        return false;  // "...end" without a line of its own
    size_t at = 0;
    const size_t stop = report.size() - kEnd.size();
    while (at < stop) {
        const size_t eol = report.find('\n', at);
        descriptions->push_back(report.substr(at, eol - at));
        at = eol + 1;
    }
    return true;
}

std::string decodeProcessOutput(const std::string& bytes)
{
    bool bom = bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
               static_cast<unsigned char>(bytes[1]) == 0xFE;
    size_t oddZeros = 0;
    for (size_t i = 1; i < bytes.size(); i += 2) {
        if (bytes[i] == '\0')
            ++oddZeros;
    }
    bool looksWide = bytes.size() >= 4 && oddZeros * 2 >= bytes.size() / 2;
    if (!bom && !looksWide)
        return bytes;
    std::wstring wide;
    for (size_t i = bom ? 2 : 0; i + 1 < bytes.size(); i += 2) {
        wchar_t c = static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]) |
                                         (static_cast<unsigned char>(bytes[i + 1]) << 8));
        wide.push_back(c);
    }
    return WideToUtf8(wide);
}

bool parseProcessorId(const std::string& text, std::string& out)
{
    size_t pos = text.find("ProcessorId");
    if (pos == std::string::npos)
        return false;
    std::string id;
    for (size_t i = pos + strlen("ProcessorId"); i < text.size() && id.size() < 511; ++i) {
        char c = text[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0')
            continue;
        id.push_back(c);
    }
    out = id;
    return true;
}

bool captureProcessOutput(const std::wstring& commandLine, DWORD timeLimitMs, std::string* output,
                          DWORD* startError, HANDLE cancel)
{
    output->clear();
    if (startError)
        *startError = 0;
    SECURITY_ATTRIBUTES sa = {sizeof(sa), nullptr, TRUE};
    Handle readEnd, writeEnd;
    if (!CreatePipe(readEnd.out(), writeEnd.out(), &sa, 0)) {
        LOG_ERROR(L"CreatePipe failed: " << GetLastError());
        return false;
    }
    // Only the child's ends may be inherited.
    SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0);
    Handle nulInput(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0,
                                nullptr));

    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
    si.wShowWindow = SW_HIDE;
    si.hStdInput = nulInput ? nulInput.get() : nullptr;
    si.hStdOutput = writeEnd.get();
    si.hStdError = writeEnd.get();
    HANDLE inherited[2] = {writeEnd.get(), nulInput.get()};
    DWORD inheritedCount = nulInput ? 2 : 1;

    std::vector<wchar_t> buffer(commandLine.begin(), commandLine.end());
    buffer.push_back(L'\0');
    PROCESS_INFORMATION pi = {};
    if (!createProcessWithHandles(buffer, si, inherited, inheritedCount, &pi)) {
        const DWORD error = GetLastError();
        LOG_ERROR(L"CreateProcessW failed: " << error);
        if (startError)
            *startError = error ? error : ERROR_INVALID_FUNCTION;
        return false;
    }
    Handle process(pi.hProcess), thread(pi.hThread);
    // Without closing our copy of the write end the pipe never reports its end.
    writeEnd.reset();
    nulInput.reset();

    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeLimitMs);
    bool finished = false;
    for (;;) {
        DWORD available = 0;
        if (!PeekNamedPipe(readEnd.get(), nullptr, 0, nullptr, &available, nullptr)) {
            finished = true;  // broken pipe: every writer has gone and all is read
            break;
        }
        if (available > 0) {
            std::string chunk(available, '\0');
            DWORD got = 0;
            if (!ReadFile(readEnd.get(), &chunk[0], available, &got, nullptr)) {
                finished = true;
                break;
            }
            if (output->size() < 1024 * 1024)
                output->append(chunk.data(), got);
            continue;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        if (cancel) {
            if (WaitForSingleObject(cancel, 5) == WAIT_OBJECT_0)
                break;
        } else {
            Sleep(5);
        }
    }
    if (!finished || WaitForSingleObject(process.get(), 0) != WAIT_OBJECT_0) {
        if (WaitForSingleObject(process.get(), 0) != WAIT_OBJECT_0) {
            TerminateProcess(process.get(), 1);
            finished = false;
        }
    }
    return finished;
}

float computeScreenScale(int heightPixels, int heightMillimetres)
{
    float mm = heightMillimetres > 0 ? static_cast<float>(heightMillimetres) : 194.0f;
    float scale = (static_cast<float>(heightPixels) / 1080.0f) / (mm / 194.0f);
    return (std::max)(scale, 0.75f);
}

}  // namespace system_info

// Reads a REG_SZ or REG_EXPAND_SZ value of any length under HKEY_LOCAL_MACHINE;
// empty when the key or value cannot be read or has another type.
std::string Utility::readRegistryString(std::wstring subKey, std::wstring valueName)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, subKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::string();
    std::string result;
    DWORD type = 0, bytes = 0;
    LONG rc = RegQueryValueExW(key, valueName.c_str(), nullptr, &type, nullptr, &bytes);
    if (rc == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ)) {
        // Room for a terminator the stored value may lack; retry once if it grew.
        for (int attempt = 0; attempt < 2; ++attempt) {
            std::vector<wchar_t> buffer(bytes / sizeof(wchar_t) + 2, L'\0');
            DWORD size = static_cast<DWORD>((buffer.size() - 1) * sizeof(wchar_t));
            rc = RegQueryValueExW(key, valueName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()),
                                  &size);
            if (rc == ERROR_MORE_DATA) {
                bytes = size;
                continue;
            }
            if (rc == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ)) {
                size_t chars = size / sizeof(wchar_t);
                buffer[chars] = L'\0';
                result = WideToAnsi(std::wstring(buffer.data()));
            }
            break;
        }
    }
    RegCloseKey(key);
    return result;
}

std::string Utility::getCPU()
{
    LOG_INFO(L"");
    std::string name;
    try {
        name = readRegistryString(L"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0", L"ProcessorNameString");
    } catch (const std::exception&) {
        name.clear();
    }
    LOG_INFO(AnsiToWide(name));
    setCrash<std::string>("CPU", name);
    return name;
}

std::string Utility::getOperatingSystem()
{
    const wchar_t* key = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
    std::string text = readRegistryString(key, L"ProductName") + " Bulid " + readRegistryString(key, L"CurrentBuild");
    LOG_INFO(AnsiToWide(text));
    setCrash<std::string>("OS", text);
    return text;
}

namespace {

// The display adapters' program: beside this one. The query runs there and not in this
// process: DXGI starts the graphics driver, and under Wine that driver shares this
// process's X connection with the windows, where its start on another thread can
// deadlock the UI thread (both wait inside Xlib for a reply the other has taken).
constexpr wchar_t kAdapterProgram[] = L"DisplayAdapters.exe";
constexpr DWORD kAdapterProgramTimeLimitMs = 15000;

// `cancel`: set at the program's end, which ends a program that has not answered yet.
std::string QueryAdaptersApart(HANDLE cancel)
{
    wchar_t path[MAX_PATH * 2] = {0};
    const DWORD length = GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
    std::wstring program(path, length < std::size(path) ? length : 0);
    const size_t slash = program.find_last_of(L"\\/");
    program = (slash == std::wstring::npos ? std::wstring() : program.substr(0, slash + 1)) + kAdapterProgram;
    std::string report;
    std::vector<std::string> descriptions;
    DWORD startError = 0;
    const bool finished = system_info::captureProcessOutput(L"\"" + program + L"\"", kAdapterProgramTimeLimitMs,
                                                            &report, &startError, cancel);
    if (WaitForSingleObject(cancel, 0) == WAIT_OBJECT_0)
        return system_info::formatAdapterList({});  // the program ends: nobody reads it, nothing is logged
    if (!finished || !system_info::readAdapterReport(report, &descriptions)) {
        const wchar_t* why = finished ? L" gave no report (or one that is not UTF-8)"
                             : startError == ERROR_FILE_NOT_FOUND || startError == ERROR_PATH_NOT_FOUND
                                 ? L" is missing"
                             : startError ? L" could not be started"
                                          : L" did not finish";
        LOG_ERROR(L"the display adapters could not be asked: " << program << why
                                                               << (startError ? L" (" + std::to_wstring(startError) + L")"
                                                                              : std::wstring()));
        descriptions.clear();
    }
    return system_info::formatAdapterList(descriptions);
}

// How long a caller waits for the adapters' answer. The callers are the UI thread's (a
// sign-in, a meeting's start): a helper that hangs, or one that has not answered yet
// (its start alone takes hundreds of milliseconds), must not hold the window. Without
// the answer the caller goes on with "Unknow". One wait that runs out is enough: the
// callers after it take the answer if it has come meanwhile and do not wait again.
constexpr auto kAnswerWait = std::chrono::milliseconds(100);

// The one query of the process: its thread, its answer and who waits for it. At the
// program's end (End, or the destruction) a query that has not answered is cancelled:
// its program is ended, not waited for, and nothing more of it runs.
class AdapterQuery {
public:
    AdapterQuery() : m_cancel(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~AdapterQuery()
    {
        End();
        if (m_cancel)
            CloseHandle(m_cancel);
    }

    void Start(std::function<void()> ready)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        if (m_ended)
            return;  // the program ends: nothing is started or called any more
        if (m_done) {
            lock.unlock();
            if (ready)
                ready();
            return;
        }
        if (ready)
            m_ready.push_back(std::move(ready));
        if (!m_started) {
            m_started = true;
            m_thread = std::thread([this] { Run(); });
        }
    }

    // The answer, waiting for it a moment (kAnswerWait) unless an earlier wait ran out;
    // false when it is not in by then, and the query then records it in the crash store
    // itself when it comes.
    bool Await(std::string* text)
    {
        Start(nullptr);
        std::unique_lock<std::mutex> lock(m_lock);
        bool answered = m_done;
        if (!answered && !m_waitRanOut && !m_ended) {
            const auto begin = std::chrono::steady_clock::now();
            answered = m_answered.wait_for(lock, kAnswerWait, [this] { return m_done; });
            m_longestWait = (std::max)(m_longestWait, std::chrono::steady_clock::now() - begin);
            if (!answered) {
                m_waitRanOut = true;
                ++m_waitsRunOut;
            }
        }
        if (!answered) {
            m_recordWhenAnswered = true;
            return false;
        }
        if (m_unloadable) {
            lock.unlock();
            Utility::describeAdaptersHere();  // does not return: its first call fails as the loader would
            *text = system_info::formatAdapterList({});
            return true;
        }
        *text = m_text;
        return true;
    }

    std::chrono::steady_clock::duration LongestWait()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_longestWait;
    }

    int WaitsRunOut()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_waitsRunOut;
    }

    void Replace(std::function<std::string()> query)
    {
        Join();
        std::lock_guard<std::mutex> lock(m_lock);
        m_query = std::move(query);
        m_started = m_done = m_unloadable = m_recordWhenAnswered = m_waitRanOut = m_ended = false;
        m_longestWait = std::chrono::steady_clock::duration::zero();
        m_waitsRunOut = 0;
        m_text.clear();
        m_ready.clear();
        if (m_cancel)
            ResetEvent(m_cancel);
    }

    // The program ends: a program still asked is ended and not waited for; the query's
    // thread then stops at once (what it would have done with the answer, it does not).
    void End()
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_ended = true;
            m_ready.clear();
        }
        if (m_cancel)
            SetEvent(m_cancel);
        Join();
    }

private:
    void Run()
    {
        std::function<std::string()> query;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            query = m_query;
        }
        std::string text;
        // A library that cannot be loaded ends the program with the loader's box (the
        // delay-load failure hook), which is shown from the thread that waits for the
        // answer: shown from this one while that thread runs on, the box never came up.
        const bool loadable = query || LoadLibraryW(L"dxgi.dll") != nullptr;
        try {
            if (loadable)
                text = query ? query() : QueryAdaptersApart(m_cancel);
        } catch (...) {
            text = system_info::formatAdapterList({});
        }
        // The answer goes into JSON (the sign-in, the crash store), which takes UTF-8 only.
        if (!IsValidUtf8(text))
            text = system_info::formatAdapterList({});
        std::vector<std::function<void()>> ready;
        bool record = false;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_text = text;
            m_unloadable = !loadable;
            m_done = true;
            record = m_recordWhenAnswered && loadable && !m_ended;
            ready.swap(m_ready);
        }
        m_answered.notify_all();
        // A caller went on without the answer ("Unknow", not known yet): the crash store
        // gets it now.
        if (record) {
            LOG_INFO(L"the display adapters answered late: " << Utf8ToWide(text));
            Utility::setCrash<std::string>("GPU", text);
        }
        for (auto& call : ready)
            call();
    }

    void Join()
    {
        if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
            m_thread.join();
    }

    std::mutex m_lock;
    std::condition_variable m_answered;
    HANDLE m_cancel;  // set by End
    std::function<std::string()> m_query;  // null: the system's adapters
    bool m_started = false;
    bool m_done = false;
    bool m_ended = false;  // the program ends: no answer is taken any more
    bool m_unloadable = false;  // the library could not be loaded
    bool m_recordWhenAnswered = false;  // a caller went on without the answer
    bool m_waitRanOut = false;  // a caller waited its while in vain: no caller waits again
    int m_waitsRunOut = 0;
    std::chrono::steady_clock::duration m_longestWait = std::chrono::steady_clock::duration::zero();
    std::string m_text;
    std::vector<std::function<void()>> m_ready;
    std::thread m_thread;
};

AdapterQuery& TheAdapterQuery()
{
    static AdapterQuery query;
    return query;
}

}  // namespace

void Utility::queryAdaptersInBackground(std::function<void()> ready)
{
    TheAdapterQuery().Start(std::move(ready));
}

void Utility::setAdapterQueryForTesting(std::function<std::string()> query)
{
    TheAdapterQuery().Replace(std::move(query));
}

double Utility::longestAdapterWaitMsForTesting()
{
    return std::chrono::duration<double, std::milli>(TheAdapterQuery().LongestWait()).count();
}

int Utility::adapterWaitsRunOutForTesting()
{
    return TheAdapterQuery().WaitsRunOut();
}

void Utility::endAdapterQuery()
{
    TheAdapterQuery().End();
}

std::vector<std::string> Utility::describeAdaptersHere()
{
    std::vector<std::string> descriptions;
    IDXGIFactory* factory = nullptr;
    if (SUCCEEDED(CreateDXGIFactory(__uuidof(IDXGIFactory), reinterpret_cast<void**>(&factory))) && factory) {
        descriptions = system_info::collectAdapterDescriptions([factory](UINT i, std::string* text) {
            IDXGIAdapter* adapter = nullptr;
            HRESULT hr = factory->EnumAdapters(i, &adapter);
            if (hr == DXGI_ERROR_NOT_FOUND)
                return hr;
            if (FAILED(hr) || !adapter)
                return FAILED(hr) ? hr : E_POINTER;
            DXGI_ADAPTER_DESC desc = {};
            if (SUCCEEDED(adapter->GetDesc(&desc)))
                *text = WideToUtf8(desc.Description);  // UTF-8 whatever the system's code page
            adapter->Release();
            return S_OK;
        });
        factory->Release();
    }
    return descriptions;
}

std::string Utility::getGPU()
{
    LOG_INFO(L"");
    std::string text;
    if (!TheAdapterQuery().Await(&text)) {
        LOG_INFO(L"not answered yet: Unknow (the crash store gets the answer when it comes)");
        return system_info::formatAdapterList({});
    }
    LOG_INFO(Utf8ToWide(text));
    setCrash<std::string>("GPU", text);
    return text;
}

int Utility::getPhysicalMemory()
{
    MEMORYSTATUSEX status = {};
    status.dwLength = sizeof(status);
    int gigabytes = 0;
    if (GlobalMemoryStatusEx(&status))
        gigabytes = system_info::bytesToGigabytes(status.ullTotalPhys);
    LOG_INFO(gigabytes << L" GB");
    setCrash<int>("PM", gigabytes);
    return gigabytes;
}

namespace {

// Calls visit(index, device) for every listed display device 0 to 10.
template <typename Visit>
void forEachDisplayDevice(Visit visit)
{
    for (DWORD i = 0; i <= 10; ++i) {
        DISPLAY_DEVICEW device = {};
        device.cb = sizeof(device);
        if (!EnumDisplayDevicesW(nullptr, i, &device, 0))
            continue;
        if (system_info::isListedDisplayDevice(device.DeviceName, device.StateFlags))
            visit(i, device);
    }
}

bool currentMode(const DISPLAY_DEVICEW& device, DEVMODEW* mode)
{
    memset(mode, 0, sizeof(*mode));
    mode->dmSize = sizeof(*mode);
    mode->dmDriverExtra = 0;
    return EnumDisplaySettingsExW(device.DeviceName, ENUM_CURRENT_SETTINGS, mode, 0) != FALSE;
}

}  // namespace

std::vector<POINT> Utility::getScreenPixel()
{
    std::vector<POINT> points;
    forEachDisplayDevice([&](DWORD, const DISPLAY_DEVICEW& device) {
        DEVMODEW mode;
        if (currentMode(device, &mode))
            points.push_back(POINT{static_cast<LONG>(mode.dmPelsWidth), static_cast<LONG>(mode.dmPelsHeight)});
    });
    return points;
}

std::string Utility::getScreenPixelToString()
{
    std::string text;
    forEachDisplayDevice([&](DWORD i, const DISPLAY_DEVICEW& device) {
        DEVMODEW mode;
        if (currentMode(device, &mode)) {
            text += formatText("[%d] %d x %d (%d,%d) ", static_cast<int>(i), static_cast<int>(mode.dmPelsWidth),
                               static_cast<int>(mode.dmPelsHeight), static_cast<int>(mode.dmPosition.x),
                               static_cast<int>(mode.dmPosition.y));
        }
    });
    LOG_INFO(AnsiToWide(text));
    setCrash<std::string>("screen", text);
    return text;
}

std::vector<std::wstring> Utility::getMonitorId()
{
    std::vector<std::wstring> names;
    forEachDisplayDevice([&](DWORD, const DISPLAY_DEVICEW& device) { names.push_back(device.DeviceName); });
    return names;
}

std::wstring Utility::getDisplayDeviceName()
{
    for (DWORD i = 0; i <= 10; ++i) {
        DISPLAY_DEVICEW device = {};
        device.cb = sizeof(device);
        if (EnumDisplayDevicesW(nullptr, i, &device, 0) && device.DeviceName[0] != L'\0' && device.StateFlags != 0)
            return device.DeviceName;
    }
    return std::wstring();
}

namespace {
struct MonitorSizes {
    HDC dc;
    int number;
    std::string text;
};

BOOL CALLBACK appendMonitorSize(HMONITOR, HDC, LPRECT, LPARAM param)
{
    auto* sizes = reinterpret_cast<MonitorSizes*>(param);
    sizes->text += formatText("[%d] %d x %d ", sizes->number++, GetDeviceCaps(sizes->dc, HORZSIZE),
                              GetDeviceCaps(sizes->dc, VERTSIZE));
    return TRUE;
}
}  // namespace

// Each call describes the monitors afresh, numbered from 0.
std::string Utility::getScreenSize()
{
    MonitorSizes sizes{GetDC(nullptr), 0, std::string()};
    if (sizes.dc) {
        EnumDisplayMonitors(sizes.dc, nullptr, appendMonitorSize, reinterpret_cast<LPARAM>(&sizes));
        ReleaseDC(nullptr, sizes.dc);
    }
    return sizes.text;
}

// wmic is started by its full path in the system folder, so a wmic.exe in the working
// folder or on PATH is never run; the read has a time limit so start-up cannot hang.
bool Utility::getCpuId(std::string& out)
{
    wchar_t systemDir[MAX_PATH] = {0};
    UINT length = GetSystemDirectoryW(systemDir, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return false;
    std::wstring command = L"\"" + std::wstring(systemDir) + L"\\wbem\\wmic.exe\" cpu get processorid";
    std::string raw;
    system_info::captureProcessOutput(command, 3000, &raw);
    return system_info::parseProcessorId(system_info::decodeProcessOutput(raw), out);
}

// The command line is copied whole (no length limit of our own).
DWORD Utility::runProcess(std::wstring commandLine, WORD showCommand, bool wait, DWORD* processId)
{
    std::vector<wchar_t> buffer(commandLine.begin(), commandLine.end());
    buffer.push_back(L'\0');
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = showCommand;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        LOG_ERROR(L"CreateProcessW failed: " << GetLastError());
        // Never the exit code of a process that ran and succeeded.
        return wait ? kProcessNotStarted : 1;
    }
    if (processId)
        *processId = pi.dwProcessId;
    DWORD result = 0;
    if (wait) {
        WaitForSingleObject(pi.hProcess, INFINITE);
        DWORD code = 0;
        if (GetExitCodeProcess(pi.hProcess, &code))
            result = code;
    }
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return result;
}

float GetScreenScale()
{
    int heightPixels = GetSystemMetrics(SM_CYSCREEN);
    int heightMillimetres = 0;
    HDC dc = GetDC(nullptr);
    if (dc) {
        heightMillimetres = GetDeviceCaps(dc, VERTSIZE);
        ReleaseDC(nullptr, dc);
    }
    return system_info::computeScreenScale(heightPixels, heightMillimetres);
}

namespace {
// The width factor tests pin in place of the screen's (0 = measure).
float g_screenWidthScaleForTesting = 0.0f;
}  // namespace

float GetScreenWidthScale()
{
    if (g_screenWidthScaleForTesting > 0.0f)
        return g_screenWidthScaleForTesting;
    return static_cast<float>(GetSystemMetrics(SM_CXSCREEN)) / 1920.0f;
}

void SetScreenWidthScaleForTesting(float factor)
{
    g_screenWidthScaleForTesting = factor;
}

float SnapScaleFactor(float f)
{
    const float steps[] = {2.0f, 1.75f, 1.5f, 1.25f, 1.0f, 0.75f};
    for (float step : steps) {
        if (f >= step)
            return step;
    }
    return 0.5f;
}

void SetScaleReference(int height)
{
    g_scaleReference = height;
}

float GetScaleToReference()
{
    return static_cast<float>(g_scaleReference.load()) / 873.0f;
}
