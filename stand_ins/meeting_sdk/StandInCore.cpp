// The stand-in's core: configuration and scenarios, the call log and the faults, the
// keeping of the SDK objects, and the hidden host window on the InitSDK thread through
// which every callback is delivered. The log, the faults and the task queue are guarded
// by one lock; the rest belongs to the InitSDK thread.
#include "stand_ins/meeting_sdk/StandInCore.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <deque>
#include <vector>

namespace standin {

namespace {

const wchar_t kHostClass[] = L"BrisvaneSdkStandInHost";
// Carries no data of its own: one message is posted for one queued task, and the task itself waits
// in g_tasks.
const UINT kRunTask = WM_APP + 1;

// The lock of the call log and the task queue (posts may come from any thread).
class Lock {
public:
    Lock() { InitializeCriticalSection(&section_); }
    ~Lock() { DeleteCriticalSection(&section_); }
    void lock() { EnterCriticalSection(&section_); }
    void unlock() { LeaveCriticalSection(&section_); }

private:
    CRITICAL_SECTION section_;
};

class Guard {
public:
    explicit Guard(Lock& lock) : lock_(lock) { lock_.lock(); }
    ~Guard() { lock_.unlock(); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

private:
    Lock& lock_;
};

Lock g_lock;
std::vector<std::string> g_log;
std::vector<std::string> g_faults;
// Because the memory stays valid, a call through a stale pointer still reaches live(), which
// records a fault instead of crashing.
std::vector<Mortal*> g_kept;  // every object handed out, never freed
std::deque<std::function<void()>> g_tasks;
std::map<UINT_PTR, std::function<void()>> g_timers;  // host thread only
// Ids count up from 1 and are not reused, so a tick still waiting for a timer already removed
// finds no entry in g_timers.
UINT_PTR g_nextTimer = 1;
HWND g_host = nullptr;
bool g_initialised = false;
// While this is set, live() refuses calls even on objects that have not been killed yet.
bool g_cleaningUp = false;
// Holds only the values that were set; config() falls back to g_defaults for the rest.
std::map<std::string, int> g_config;

// Also the list of keys a scenario may name: parsePair refuses a key that is missing here, so a
// new configuration key needs an entry.
const std::map<std::string, int> g_defaults = {
        {"InitSDK", 0},          {"SDKAuth", 0},         {"AuthResult", 0},
        {"Join", 0},             {"JoinOutcome", 0},     {"StartMonitorShare", 0},
        {"AddBGImage", -1},      {"UseBGImage", 0},      {"createRenderer", 0},
        {"AudioHelper", 1},      {"AuthService", 1},     {"MeetingService", 1},
        {"SettingService", 1},   {"NetworkHelper", 1},   {"EndAfterMs", -1},
        {"EndReason", 2},        {"ShareAfterMs", -1},   {"ShareBySelf", 1},
        {"ShowNoVideoUser", 0},  {"GeneralOption", 0},   {"CompatibleMode", 0},
        {"UIController", 1},     {"KeepMeetingWindow", 0}, {"NoContentPanel", 0},
        {"RefuseRemovals", 0},   {"RawFramesOnWorker", 0}, {"SyncCallbacks", 0},
        {"CleanUpMs", 0},        {"EndOnEvent", 0},
};

const std::map<std::string, int>& defaults()
{
    return g_defaults;
}

// Runs the oldest queued task. The task is moved out under the lock but called after its release,
// so a slow task does not hold up other threads that log or post.
void runOneTask()
{
    std::function<void()> task;
    {
        Guard guard(g_lock);
        // dropPendingTasks empties the queue but leaves the posted messages, so a message may
        // arrive with no task left for it.
        if (g_tasks.empty())
            return;
        task = std::move(g_tasks.front());
        g_tasks.pop_front();
    }
    task();
}

LRESULT CALLBACK HostProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == kRunTask) {
        runOneTask();
        return 0;
    }
    if (msg == WM_TIMER) {
        // A window timer repeats until it is killed. Killing it before the task runs makes it fire
        // once, even if the task runs a message loop of its own.
        KillTimer(hwnd, wParam);
        auto found = g_timers.find(wParam);
        if (found != g_timers.end()) {
            // Moved out and erased first because the task may add timers or call destroyHost,
            // which clears the map; a function still stored there would be destroyed while it
            // runs.
            std::function<void()> task = std::move(found->second);
            g_timers.erase(found);
            task();
        }
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// A whole decimal number that fits an int.
bool parseInt(const std::string& text, int* value)
{
    // strtoll would turn an empty text into 0 with nothing left over, and "key=" would then pass
    // as zero.
    if (text.empty())
        return false;
    char* end = nullptr;
    // strtoll sets errno only on failure, so an old ERANGE would otherwise reject a good number.
    errno = 0;
    const long long parsed = std::strtoll(text.c_str(), &end, 10);
    // The whole text must be used up, so "12x" fails. ERANGE catches what does not fit a long
    // long, the two comparisons what does not fit an int.
    if (*end != 0 || errno == ERANGE || parsed < INT_MIN || parsed > INT_MAX)
        return false;
    *value = static_cast<int>(parsed);
    return true;
}

// Seconds of a short form as milliseconds: not negative, and not past an int.
bool parseSeconds(const std::string& text, int* milliseconds)
{
    int seconds = 0;
    // The limit keeps the multiplication within an int: 2147483 seconds give 2147483000 ms, while
    // 2147484 is refused.
    if (!parseInt(text, &seconds) || seconds < 0 || seconds > INT_MAX / 1000)
        return false;
    *milliseconds = seconds * 1000;
    return true;
}

std::string trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

using Settings = std::vector<std::pair<std::string, int>>;

// The configuration one "key=value" pair of a scenario stands for; empty, with what is
// wrong in `problem`, when the pair does not parse. Nothing is set here, so that a bad
// pair is never half applied.
Settings parsePair(const std::string& key, const std::string& value, std::string* problem)
{
    int number = 0;
    if (key == "join") {
        if (value == "ok")
            return {{"JoinOutcome", 0}};
        if (!parseInt(value, &number)) {
            *problem = "join takes ok or a result code";
            return {};
        }
        return {{"JoinOutcome", number}};
    }
    if (key == "end") {  // reason[@seconds]
        const size_t at = value.find('@');
        // The delay used when no "@" is given: "end=2" yields EndReason 2 and EndAfterMs 3000,
        // "end=2@6" yields 6000.
        int ms = 3000;
        // Without an "@", at is npos and substr takes the whole value as the reason.
        if (!parseInt(value.substr(0, at), &number) ||
            (at != std::string::npos && !parseSeconds(value.substr(at + 1), &ms))) {
            *problem = "end takes <reason>[@<seconds>]";
            return {};
        }
        return {{"EndReason", number}, {"EndAfterMs", ms}};
    }
    if (key == "share") {  // seconds[@self|@other]
        const size_t at = value.find('@');
        int ms = 0;
        const std::string who = at == std::string::npos ? std::string() : value.substr(at + 1);
        // An "@" with nothing after it is refused too: who is empty then, but at was found.
        if (!parseSeconds(value.substr(0, at), &ms) || (at != std::string::npos && who != "self" && who != "other")) {
            *problem = "share takes <seconds>[@self|@other]";
            return {};
        }
        Settings settings = {{"ShareAfterMs", ms}};
        // Without a suffix ShareBySelf is left out of the result, so an earlier setting of it
        // stands. "share=4@other" yields ShareAfterMs 4000 and ShareBySelf 0.
        if (!who.empty())
            settings.emplace_back("ShareBySelf", who == "self" ? 1 : 0);
        return settings;
    }
    if (defaults().count(key) == 0) {
        *problem = "no such key";
        return {};
    }
    if (!parseInt(value, &number)) {
        *problem = key + " takes a whole number";
        return {};
    }
    if (key == "EndOnEvent" && number != 0 && number != 1) {
        *problem = "EndOnEvent takes 0 or 1";
        return {};
    }
    return {{key, number}};
}

// Writes one line to the standard error (of a console, or whatever the starter gave).
void printError(const std::string& text)
{
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    // A process without a console may have no error handle; the text then reaches only the fault
    // list, through reportScenario.
    if (error == nullptr || error == INVALID_HANDLE_VALUE)
        return;
    const std::string line = text + "\r\n";
    DWORD written = 0;
    WriteFile(error, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

// A scenario the program's run was given that the stand-in cannot follow: the run is
// not the one its starter meant, so it is a fault of the run (see fault()), and said on
// the standard error at once.
void reportScenario(const std::string& origin, const std::string& problems)
{
    size_t start = 0;
    // Records one fault per line of problems. The last line may lack its line break, as the
    // message about a file that cannot be opened does.
    while (start < problems.size()) {
        size_t end = problems.find('\n', start);
        if (end == std::string::npos)
            end = problems.size();
        const std::string text = "sdk.dll stand-in: " + origin + ": " + problems.substr(start, end - start);
        printError(text);
        fault(text);
        start = end + 1;
    }
}

}  // namespace

static Sinks g_sinks;

Sinks& sinks()
{
    return g_sinks;
}

// Clears the sinks registered through this owner, so that callbacks are no longer delivered to
// them once it is dead. The sinks are listed by hand: one added to Sinks has to be added here as
// well, or it outlives its owner.
void forgetSinksOf(const Mortal* owner)
{
    auto forget = [owner](auto& sink) {
        if (sink.owner == owner)
            sink.set(nullptr, nullptr);
    };
    forget(g_sinks.auth);
    forget(g_sinks.meeting);
    forget(g_sinks.chat);
    forget(g_sinks.video);
    forget(g_sinks.share);
    forget(g_sinks.participants);
    forget(g_sinks.network);
    forget(g_sinks.virtualBg);
    forget(g_sinks.recording);
    forget(g_sinks.ui);
}

// Reports to three places: the list read by faultText, the debugger and, when the variable names
// one, a file. clearFaults empties only the list; lines already in the file stay.
void fault(const std::string& text)
{
    {
        // The lock covers only the list, so the slower debugger and file output does not block
        // other threads.
        Guard guard(g_lock);
        g_faults.push_back(text);
    }
    OutputDebugStringA(("sdk.dll stand-in fault: " + text + "\n").c_str());
    const wchar_t* path = _wgetenv(L"BRISVANE_SDK_FAULT_FILE");
    if (!path || !*path)
        return;
    // Append access puts each write at the end of the file, and the sharing flags let another
    // process that opens it the same way write to it meanwhile.
    HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    const std::string line = text + "\r\n";
    DWORD written = 0;
    WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(file);
}

std::string faultText()
{
    Guard guard(g_lock);
    std::string text;
    for (const std::string& line : g_faults)
        text += line + "\n";
    return text;
}

void clearFaults()
{
    Guard guard(g_lock);
    g_faults.clear();
}

Mortal::Mortal(std::string kind) : kind_(std::move(kind)) {}

Mortal::~Mortal() = default;

// The check to make before an SDK object does any work: false means the fault is already recorded
// and the caller only has to answer with an error. A dead object is reported as destroyed even
// during CleanUPSDK.
bool Mortal::live(const char* operation) const
{
    if (!dead_ && !g_cleaningUp)
        return true;
    fault(std::string(operation) + (dead_ ? " on a destroyed " + kind_ : " during CleanUPSDK"));
    return false;
}

// Ends the object's life without freeing it; from here on live() answers false.
void Mortal::kill()
{
    dead_ = true;
    forgetSinksOf(this);
}

// An object not registered here is missed by killAll and would stay live after the others died.
// The list has no lock, so calls belong on the InitSDK thread.
void keepMortal(Mortal* object)
{
    g_kept.push_back(object);
}

// Dead objects stay in the list and are skipped. Nothing may call keepMortal during the loop,
// since a growing vector invalidates its iterators.
void killAll()
{
    for (Mortal* object : g_kept)
        if (!object->dead())
            object->kill();
}

// A set value wins over the default, and a key found in neither map reads as 0.
int config(const char* key)
{
    auto found = g_config.find(key);
    if (found != g_config.end())
        return found->second;
    auto fallback = defaults().find(key);
    return fallback == defaults().end() ? 0 : fallback->second;
}

// Takes the key unchecked; only parsePair tests it against the defaults.
void setConfig(const std::string& key, int value)
{
    g_config[key] = value;
}

void resetConfig()
{
    g_config.clear();
}

// Applies the pairs in order, so a later one overrides an earlier one, and a bad one does not stop
// those after it. "share=2;end=2@6" sets ShareAfterMs 2000, EndReason 2 and EndAfterMs 6000.
bool applyScenario(const std::string& text, std::string* problems)
{
    bool ok = true;
    size_t start = 0;
    // At start == size the last pass sees an empty line and moves start past the end, so an empty
    // text is a valid scenario that sets nothing.
    while (start <= text.size()) {
        size_t end = text.find_first_of(";\n", start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = trim(text.substr(start, end - start));
        start = end + 1;
        // A "#" comments out only its own piece: in "# note;join=3" the join still applies, as ";"
        // splits first.
        if (line.empty() || line[0] == '#')
            continue;
        const size_t eq = line.find('=');
        std::string problem = "not key=value";
        const Settings settings =
            eq == std::string::npos ? Settings() : parsePair(trim(line.substr(0, eq)), trim(line.substr(eq + 1)), &problem);
        // A pair that parses gives at least one setting, so an empty result can only mean failure.
        if (settings.empty()) {
            ok = false;
            if (problems)
                *problems += "bad scenario pair \"" + line + "\" (" + problem + "); left out\n";
            continue;
        }
        for (const auto& setting : settings)
            setConfig(setting.first, setting.second);
    }
    return ok;
}

// The variable's text is applied before the file, so the file wins where both set the same key.
void applyScenarioFromEnvironment()
{
    std::string problems;
    if (const char* text = std::getenv("BRISVANE_SDK_SCENARIO")) {
        if (!applyScenario(text, &problems))
            reportScenario("BRISVANE_SDK_SCENARIO", problems);
    }
    const wchar_t* path = _wgetenv(L"BRISVANE_SDK_SCENARIO_FILE");
    if (!path || !*path)
        return;
    const std::string origin = "BRISVANE_SDK_SCENARIO_FILE " + toUtf8(path);
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        reportScenario(origin, "cannot be opened (error " + std::to_string(GetLastError()) + ")");
        return;
    }
    std::string content;
    char buffer[4096];
    DWORD got = 0;
    // At the end of the file ReadFile succeeds with zero bytes, so the count has to be tested as
    // well.
    while (ReadFile(file, buffer, sizeof(buffer), &got, nullptr) && got > 0)
        content.append(buffer, got);
    CloseHandle(file);
    // Otherwise the problems of the variable's text would be reported again under the file's name.
    problems.clear();
    if (!applyScenario(content, &problems))
        reportScenario(origin, problems);
}

std::string toUtf8(const std::wstring& text)
{
    // WideCharToMultiByte treats a length of 0 as an error, so the empty text is answered here.
    if (text.empty())
        return std::string();
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string out(size > 0 ? size : 0, '\0');
    if (size > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], size, nullptr,
                            nullptr);
    return out;
}

// Null is logged without quotes, which tells it from an empty text. Without this overload a wide
// literal would convert to bool rather than to std::wstring and be logged as 1.
std::string arg(const wchar_t* text)
{
    return text ? arg(std::wstring(text)) : std::string("null");
}

std::string arg(const std::wstring& text)
{
    return "\"" + toUtf8(text) + "\"";
}

std::string arg(bool value)
{
    return value ? "1" : "0";
}

std::string arg(long long value)
{
    return std::to_string(value);
}

std::string arg(unsigned long long value)
{
    return std::to_string(value);
}

std::string arg(int value)
{
    return std::to_string(value);
}

std::string arg(unsigned int value)
{
    return std::to_string(value);
}

// Handle values differ from run to run; logging only whether there is one keeps the lines
// comparable.
std::string arg(HWND window)
{
    return window ? "hwnd" : "null";
}

// Joins arguments already formatted by arg(): "meeting.4" with arg(0) becomes "meeting.4(0)". The
// line is built before the lock is taken.
void logCall(const std::string& call, std::initializer_list<std::string> arguments)
{
    std::string line = call + "(";
    bool first = true;
    for (const std::string& argument : arguments) {
        if (!first)
            line += ", ";
        line += argument;
        first = false;
    }
    line += ")";
    Guard guard(g_lock);
    g_log.push_back(line);
}

std::string logText()
{
    Guard guard(g_lock);
    std::string text;
    for (const std::string& line : g_log)
        text += line + "\n";
    return text;
}

void clearLog()
{
    Guard guard(g_lock);
    g_log.clear();
}

// Has to run on the thread that is to receive the callbacks: a window's messages go to the thread
// that created it, which must run a message loop.
bool createHost()
{
    if (g_host)
        return true;
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = HostProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kHostClass;
    RegisterClassExW(&wc);  // a second registration fails harmlessly
    // A message-only window is never shown, and broadcast messages do not reach it.
    g_host = CreateWindowExW(0, kHostClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    return g_host != nullptr;
}

// Call it on the thread that made the host, as DestroyWindow fails on another one.
void destroyHost()
{
    if (!g_host)
        return;
    for (auto& timer : g_timers)
        KillTimer(g_host, timer.first);
    g_timers.clear();
    DestroyWindow(g_host);
    g_host = nullptr;
    // The run messages vanish with the window but the tasks do not; left in the queue, they would
    // run on the next host.
    dropPendingTasks();
}

bool hostExists()
{
    return g_host != nullptr;
}

// Callable from any thread while a host exists. The task is queued before the message is posted,
// so that the message finds it.
void post(std::function<void()> task)
{
    if (!g_host)
        return;  // no InitSDK thread: nobody to call back
    {
        Guard guard(g_lock);
        g_tasks.push_back(std::move(task));
    }
    PostMessageW(g_host, kRunTask, 0, 0);
}

// For the host thread only: g_timers has no lock, and SetTimer cannot set a timer for another
// thread's window. A delay of zero or less still goes through the queue, so the task does not run
// inside this call.
void postDelayed(int delayMs, std::function<void()> task)
{
    if (!g_host)
        return;
    if (delayMs <= 0) {
        post(std::move(task));
        return;
    }
    const UINT_PTR id = g_nextTimer++;
    g_timers[id] = std::move(task);
    SetTimer(g_host, id, static_cast<UINT>(delayMs), nullptr);
}

// With SyncCallbacks the task runs before this returns, so the caller must have its state complete
// by then. Without a host the task is dropped in either mode.
void postCaused(std::function<void()> task)
{
    if (config("SyncCallbacks") != 0 && g_host)
        task();
    else
        post(std::move(task));
}

// Delayed tasks are not counted: they wait in g_timers and run straight from their timer message.
int pendingTasks()
{
    Guard guard(g_lock);
    return static_cast<int>(g_tasks.size());
}

void dropPendingTasks()
{
    Guard guard(g_lock);
    g_tasks.clear();
}

bool initialised()
{
    return g_initialised;
}

void setInitialised(bool value)
{
    g_initialised = value;
}

bool cleaningUp()
{
    return g_cleaningUp;
}

// Must be set back to false after the cleanup, or live() goes on refusing calls on new objects as
// well.
void setCleaningUp(bool value)
{
    g_cleaningUp = value;
}

}  // namespace standin
