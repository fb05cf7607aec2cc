#pragma once
#include <string>

namespace CloudStore {

// Trace levels of the storage client's own log, separate from the program's file log.
enum class LogLevel : int {
    Off = 0,
    Fatal = 1,
    Error = 2,
    Warn = 3,
    Info = 4,
    Debug = 5,
    Trace = 6,
    All = 7,
};

// Receives one finished line (prefix, message, line feed). Runs on whichever thread logs.
using LogSink = void (*)(LogLevel level, const std::string& line);

LogLevel logLevel();
LogSink logSink();
void setLogLevel(LogLevel level);
void setLogSink(LogSink sink);

// Whether a line of this level would reach a sink; call sites test it before formatting.
inline bool logEnabled(LogLevel level)
{
    return logSink() != nullptr && static_cast<int>(logLevel()) >= static_cast<int>(level);
}

void logFormatted(LogLevel level, const char* tag, const char* format, ...)
    __attribute__((format(gnu_printf, 3, 4)));

}  // namespace CloudStore

// Formats nothing unless a sink is installed and the level passes.
#define CLOUDSTORE_LOG(level, tag, ...)                                 \
    do {                                                                \
        if (::CloudStore::logEnabled(level))                            \
            ::CloudStore::logFormatted(level, tag, __VA_ARGS__);        \
    } while (0)
