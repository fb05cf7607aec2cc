#pragma once
// Logging macros used by the whole program. Every entry goes to the "infolog" logger
// (set up once by Utility::initLog) with the calling function's signature, source file
// and line. Messages are wide text; convert UTF-8 with Utf8ToWide before streaming it.
//
//   LOG_INFO(L"");                          // entry that shows only the function name
//   LOG_INFO(L"loaded " << count << L" items");
//   LOG_ERROR(L"CreateFileW failed: " << GetLastError());
//
// Never stream a secret (token, password, key) into a log entry.
#include <sstream>
#include <string>

namespace velmora_log {

constexpr int kDebug = 10000;  // detail
constexpr int kInfo = 20000;   // progress
constexpr int kError = 40000;  // failures

// True when an entry of this level would be written. Safe on any thread.
bool isEnabled(int level);

// Writes one entry through the logger's forced-log path. Never throws.
void write(int level, const std::wstring& message, const char* file, int line, const char* function);

}  // namespace velmora_log

#define VELMORA_LOG_AT(level, expr)                                                              \
    do {                                                                                         \
        if (::velmora_log::isEnabled(level)) {                                                   \
            std::wostringstream velmora_log_stream_;                                             \
            velmora_log_stream_ << expr;                                                         \
            ::velmora_log::write(level, velmora_log_stream_.str(), __FILE__, __LINE__,           \
                                 __PRETTY_FUNCTION__);                                           \
        }                                                                                        \
    } while (0)

#define LOG_DEBUG(expr) VELMORA_LOG_AT(::velmora_log::kDebug, expr)
#define LOG_INFO(expr) VELMORA_LOG_AT(::velmora_log::kInfo, expr)
#define LOG_ERROR(expr) VELMORA_LOG_AT(::velmora_log::kError, expr)
