// The storage client's trace facility: a process-wide level and sink, both unset at
// start, so nothing is ever formatted unless a host installs a sink. Any thread.
#include "object_storage/StorageLog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <chrono>

#include <windows.h>

namespace CloudStore {
namespace {

// Holds a LogLevel as an int; 0 is Off. Level and sink are separate atomics with relaxed order, so
// a thread may briefly see a new level with the old sink.
std::atomic<int> g_level{0};
std::atomic<LogSink> g_sink{nullptr};

const char* levelTag(LogLevel level)
{
    static const char* const tags[] = {"[OFF]",   "[FATAL]", "[ERROR]", "[WARN]",
                                        "[INFO]",  "[DEBUG]", "[TRACE]", "[ALL]"};
    int i = static_cast<int>(level);
    // A value outside 0 to 7 gets the last tag instead of reading past the table.
    return (i >= 0 && i < 8) ? tags[i] : "[ALL]";
}

}  // namespace

LogLevel logLevel() { return static_cast<LogLevel>(g_level.load(std::memory_order_relaxed)); }
LogSink logSink() { return g_sink.load(std::memory_order_relaxed); }
void setLogLevel(LogLevel level) { g_level.store(static_cast<int>(level), std::memory_order_relaxed); }
void setLogSink(LogSink sink) { g_sink.store(sink, std::memory_order_relaxed); }

// Does not test the level itself; CLOUDSTORE_LOG does that before calling.
void logFormatted(LogLevel level, const char* tag, const char* format, ...)
{
    constexpr size_t kMaxMessage = 2048;
    auto now = std::chrono::system_clock::now();
    std::time_t secs = std::chrono::system_clock::to_time_t(now);
    int millis = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm local{};
    localtime_s(&local, &secs);
    char stamp[40];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S.", &local);

    char prefix[160];
    std::snprintf(prefix, sizeof prefix, "[%s%03d]%s[%s][%lu]", stamp, millis, levelTag(level),
                  tag ? tag : "", static_cast<unsigned long>(GetCurrentThreadId()));

    char message[kMaxMessage + 1];
    va_list args;
    va_start(args, format);
    // Returns the length the whole text would need, not what was stored, so 3000 characters give
    // 3000 and are recognised as cut below.
    int written = std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    std::string text;
    if (written < 0) {
        text.clear();
    } else if (static_cast<size_t>(written) > kMaxMessage) {
        text.assign(message, kMaxMessage);  // cut: keeps any line feeds it has
    } else {
        text.assign(message, static_cast<size_t>(written));
        // Trailing line feeds go because one is added below: "done\n\n" ends up as "done\n".
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
    }

    std::string line = prefix;
    line += text;
    line += '\n';
    // Reads the sink once, so the null test and the call use the same pointer even if another
    // thread resets it in between.
    if (LogSink sink = logSink())
        sink(level, line);
}

}  // namespace CloudStore
