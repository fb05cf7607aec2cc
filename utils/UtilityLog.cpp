// This run's log: the "infolog" logger with one file appender in today's log folder, and
// the entry point of the LOG_INFO/LOG_ERROR macros. Set up once on the UI thread at
// start-up; entries are written from any thread (log4cplus serialises its appenders).
// The logging library itself is started here, once per process, and never ended before
// the process ends (see startLibraryOnce).
#include "utils/Utility.h"

#include <log4cplus/fileappender.h>
#include <log4cplus/initializer.h>
#include <log4cplus/layout.h>
#include <log4cplus/logger.h>

#include <codecvt>
#include <locale>
#include <mutex>

#include "utils/Log.h"

namespace {

const wchar_t* const kLoggerName = L"infolog";
const wchar_t* const kAppenderName = L"file_info_log";
const wchar_t* const kPattern = L"%D{%m/%d/%y %H:%M:%S,%q} [%-5t] [%-5p] %M %m%n ";

std::mutex& pathLock()
{
    static std::mutex lock;
    return lock;
}

std::string& currentPath()
{
    static std::string path;
    return path;
}

log4cplus::Logger infoLogger()
{
    return log4cplus::Logger::getInstance(kLoggerName);
}

// log4cplus counts its Initializers and shuts itself down when the last one goes; it
// cannot be started again after that (a second start faults inside the library). So the
// process holds exactly one, made by the first set-up and never released: the library's
// own clean-up at the very end of the process closes the file, after every static
// destructor that may still log. Nothing else in the program makes an Initializer.
void startLibraryOnce()
{
    static log4cplus::Initializer* const library = new log4cplus::Initializer;
    (void)library;
}

// Wide text goes to the file as UTF-8; without this the stream's default conversion
// fails on the first non-ASCII character and the library throws.
std::locale utf8Locale()
{
    return std::locale(std::locale::classic(), new std::codecvt_utf8_utf16<wchar_t>);
}

}  // namespace

namespace velmora_log {

bool isEnabled(int level)
{
    try {
        return infoLogger().isEnabledFor(level);
    } catch (...) {
        return false;
    }
}

void write(int level, const std::wstring& message, const char* file, int line, const char* function)
{
    try {
        infoLogger().forcedLog(level, message, file, line, function);
    } catch (...) {
        // Logging must never take the caller down.
    }
}

}  // namespace velmora_log

std::string Utility::initLog()
{
    return initLogAt(::time(nullptr));
}

std::string Utility::initLogAt(time_t startTime)
{
    try {
        startLibraryOnce();
        struct tm local = {};
        localtime_s(&local, &startTime);
        char stamp[32] = {};
        strftime(stamp, sizeof(stamp), "%Y%m%d%H%M%S", &local);
        // The folder is made here; the appender does not create folders.
        std::string path = getLogFolderFor(startTime) + "velmora_info_" + stamp + ".log";

        log4cplus::Logger logger = infoLogger();
        if (logger.getAppender(kAppenderName)) {
            logger.removeAppender(kAppenderName);  // set up again (tests): one file at a time
        }
        // Appending: a second start within the same second (the single-instance prompt)
        // names the same file and must not wipe the first run's log.
        log4cplus::SharedAppenderPtr appender(
            new log4cplus::FileAppender(AnsiToWide(path), std::ios_base::app, true, false));
        appender->setName(kAppenderName);
        appender->setLayout(std::unique_ptr<log4cplus::Layout>(new log4cplus::PatternLayout(kPattern)));
        static_cast<log4cplus::FileAppender*>(appender.get())->imbue(utf8Locale());
        logger.addAppender(appender);
        logger.setLogLevel(0);

        std::lock_guard<std::mutex> guard(pathLock());
        currentPath() = path;
        return path;
    } catch (...) {
        return std::string();
    }
}

std::string Utility::getCurrentLogPath()
{
    std::lock_guard<std::mutex> guard(pathLock());
    return currentPath();
}
