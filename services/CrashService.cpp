// Crash service: reports an unclean end of the previous run. uploadLog runs on the UI
// thread at start-up and queues the log upload; the dump upload, the crash-record post
// and the crash-store write of "crashPath" run on pool workers in the upload callbacks.
// The service lives until the process ends (the kernel owns it).
#include "services/CrashService.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "kernel/IKernel.h"
#include "services/Client.h"
#include "utils/Log.h"
#include "utils/TextFunctions.h"
#include "utils/Utility.h"

const char* CrashServiceName()
{
    return "CrashService";
}

namespace {

// substr that answers "" or a shorter text instead of throwing for short inputs.
std::string slice(const std::string& text, size_t pos, size_t count = std::string::npos)
{
    if (pos >= text.size())
        return std::string();
    return text.substr(pos, count);
}

struct DateTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

DateTime parseDateTime(const std::string& text)
{
    DateTime t;
    std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &t.year, &t.month, &t.day, &t.hour, &t.minute, &t.second);
    return t;
}

bool earlier(const DateTime& a, const DateTime& b)
{
    const int x[] = {a.year, a.month, a.day, a.hour, a.minute, a.second};
    const int y[] = {b.year, b.month, b.day, b.hour, b.minute, b.second};
    for (int i = 0; i < 6; ++i)
        if (x[i] != y[i])
            return x[i] < y[i];
    return false;
}

// This run's log back in the crash store, which the report removed. The path the start
// opened, not read back from the settings store: a store another program held during
// the start would give an empty or the crashed run's path. A host that opened no log of
// its own goes by the settings store's.
void rememberCurrentLog()
{
    std::string logPath = Utility::getCurrentLogPath();
    if (logPath.empty())
        logPath = Utility::getValue<std::string>("LogPath", "");
    Utility::setCrash<std::string>("crashPath", logPath);
}

bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The crashed run's dump: the newest file of the dump folder (the start's clean-up leaves
// one), when it is a whole minidump under a dump's name. A dump its writer did not finish
// (cut short, or still under its ".part" name) is no dump of the crash: it is removed,
// and the crash is reported without one. Empty when there is none.
std::string crashDump()
{
    std::vector<std::pair<std::wstring, __int64>> files;
    Utility::GetAllFile(Utility::getCrashReporterDir(), files);
    if (files.empty())
        return std::string();
    const auto newest = std::max_element(files.begin(), files.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second < b.second : a.first < b.first;
    });
    const std::string path = WideToAnsi(newest->first);
    if (endsWith(path, ".dmp") && CrashService::isWholeDump(path))
        return path;
    LOG_ERROR(L"an unfinished dump is not uploaded; removed: " << newest->first);
    std::remove(path.c_str());
    return std::string();
}

}  // namespace

CrashService::CrashService() = default;
CrashService::~CrashService() = default;

IClient* CrashService::client() const
{
    return m_client ? m_client : GetClientService(m_kernel);
}

std::string CrashService::keySegment(const std::string& name)
{
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (c == '.' && i + 1 < name.size() && name[i + 1] == '.') {
            out += '_';
            ++i;
        } else if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F) {
            out += '_';
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string CrashService::logObjectName(const std::string& logPath, const std::string& name)
{
    // The file name's "info_": a folder above it (a user profile named "info_x", say)
    // must not be taken for it.
    size_t pos = logPath.rfind("info_");
    std::string rest = pos == std::string::npos ? std::string() : slice(logPath, pos + 4);
    std::string year = slice(rest, 1, 4);
    std::string month = slice(rest, 5, 2);
    return year + "/" + month + "/" + keySegment(name) + rest;
}

std::string CrashService::dumpObjectName(const std::string& logObjectName, const std::string& name,
                                         const std::string& dumpPath)
{
    size_t pos = dumpPath.rfind("CrashReporter");
    if (pos == std::string::npos)
        return std::string();
    return "dump/" + slice(logObjectName, 0, 4) + "/" + slice(logObjectName, 5, 2) + "/" + keySegment(name) +
           slice(dumpPath, pos + 14);
}

bool CrashService::isWholeDump(const std::string& path)
{
    std::ifstream file(path, std::ios::in | std::ios::binary);
    if (!file.is_open())
        return false;
    file.seekg(0, std::ios::end);
    const std::streamoff end = file.tellg();
    if (end < 0)
        return false;
    const unsigned long long size = static_cast<unsigned long long>(end);
    // Little-endian 32-bit words: the header's signature, version, stream count and
    // directory place; each directory entry's type, size and place.
    auto words = [&](unsigned long long at, uint32_t* out, int count) {
        if (at + 4ull * count > size)
            return false;
        unsigned char bytes[16];
        file.seekg(static_cast<std::streamoff>(at));
        if (!file.read(reinterpret_cast<char*>(bytes), 4 * count))
            return false;
        for (int i = 0; i < count; ++i)
            out[i] = bytes[4 * i] | bytes[4 * i + 1] << 8 | bytes[4 * i + 2] << 16 |
                     static_cast<uint32_t>(bytes[4 * i + 3]) << 24;
        return true;
    };
    constexpr unsigned long long kHeaderSize = 32;
    constexpr uint32_t kSignature = 0x504D444D;  // "MDMP"
    uint32_t header[4] = {};
    if (size < kHeaderSize || !words(0, header, 4) || header[0] != kSignature || header[2] == 0)
        return false;
    for (uint32_t i = 0; i < header[2]; ++i) {
        uint32_t entry[3] = {};
        if (!words(header[3] + 12ull * i, entry, 3) || static_cast<unsigned long long>(entry[2]) + entry[1] > size)
            return false;
    }
    return true;
}

bool CrashService::endedDuringShare(const std::string& start, const std::string& end, int todayYear,
                                    int todayMonth, int todayDay)
{
    if (start.empty())
        return false;
    DateTime s = parseDateTime(start);
    if (s.year != todayYear || s.month != todayMonth || s.day != todayDay)
        return false;
    return end.empty() || earlier(parseDateTime(end), s);
}

void CrashService::uploadLog(const std::string& logPath)
{
    if (!Utility::getValue<bool>("NeedUploadCrash", true)) {
        LOG_ERROR(L"Debug Not Upload!");
        rememberCurrentLog();
        return;
    }
    Utility::setValue<bool>("NeedUploadCrash", true);

    if (logPath.find("Velmora/log/") == std::string::npos || logPath.find("info_") == std::string::npos) {
        LOG_ERROR(L"Upload Error!");
        rememberCurrentLog();
        return;
    }

    CrashReport report;
    report.name = Utility::getCrash<std::string>("name", "-");
    report.os = Utility::getCrash<std::string>("OS", "Unknow");
    report.gpu = Utility::getCrash<std::string>("GPU", "Unknow");
    report.cpu = Utility::getCrash<std::string>("CPU", "Unknow");
    report.screen = Utility::getCrash<std::string>("screen", "Unknow");
    report.pm = Utility::getCrash<int>("PM", -1);
    report.loginTime = Utility::getCrash<std::string>("loginTime", "");
    report.loginKeepTime = Utility::getCrash<int>("loginKeepTime", -1);
    report.sharedStartTime = Utility::getCrash<std::string>("sharedStartTime", "");
    report.sharedEndTime = Utility::getCrash<std::string>("sharedEndTime", "");
    report.sharedKeepTime = Utility::getCrash<int>("sharedKeepTime", -1);
    report.sharedUser = Utility::getCrash<std::string>("sharedUser", "-");
    bool isMe = Utility::getCrash<bool>("isme", false);

    std::time_t now = std::time(nullptr);
    std::tm today{};
    localtime_s(&today, &now);
    report.shareCrashed = isMe && endedDuringShare(report.sharedStartTime, report.sharedEndTime,
                                                   today.tm_year + 1900, today.tm_mon + 1, today.tm_mday);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_report = report;
    }

    std::remove(Utility::getCrashInfoPath().c_str());

    uploadCrashLog(logPath, logObjectName(logPath, report.name));
}

void CrashService::uploadCrashLog(const std::string& logPath, const std::string& objectName)
{
    {
        std::ifstream probe(logPath, std::ios::in | std::ios::binary);
        if (!probe.is_open())
            return;
    }
    IClient* backend = client();
    if (!backend)
        return;
    backend->UploadLog(logPath, objectName, nullptr, [this, objectName](std::string code, std::string text) {
        onCrashLogUploaded(objectName, code, text);
    });
}

void CrashService::uploadDump(const std::string& dumpPath, const std::string& objectName)
{
    {
        std::ifstream probe(dumpPath, std::ios::in | std::ios::binary);
        if (!probe.is_open())
            return;
    }
    IClient* backend = client();
    if (!backend)
        return;
    backend->UploadLog(dumpPath, objectName, nullptr, [this, dumpPath](std::string code, std::string text) {
        onDumpUploaded(dumpPath, code, text);
    });
}

void CrashService::onCrashLogUploaded(const std::string& objectName, const std::string& code, const std::string& text)
{
    (void)code;
    std::string name;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_report.url = text;
        name = m_report.name;
    }
    const std::string dumpPath = crashDump();
    if (dumpPath.empty()) {
        uploadCrashInfo(text);
    } else {
        std::string dumpName = dumpObjectName(objectName, name, dumpPath);
        if (dumpName.empty()) {
            uploadCrashInfo(text);
            return;
        }
        uploadDump(dumpPath, dumpName);
    }
    rememberCurrentLog();
}

void CrashService::onDumpUploaded(const std::string& dumpPath, const std::string& code, const std::string& text)
{
    (void)code;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_report.dumpPath = text;
    }
    std::remove(dumpPath.c_str());
    uploadCrashInfo(text);
}

void CrashService::uploadCrashInfo(const std::string& text)
{
    (void)text;
    LOG_INFO(L"");
    CrashReport r;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        r = m_report;
    }
    nlohmann::json body = {
        {"name", r.name},
        {"os", r.os},
        {"gpu", r.gpu},
        {"cpu", r.cpu},
        {"screen", r.screen},
        {"pm", r.pm},
        {"loginKeepTime", r.loginKeepTime},
        {"sharedUser", r.sharedUser},
        {"sharedKeepTime", r.sharedKeepTime},
        {"url", r.url},
        {"dumpPath", r.dumpPath},
    };
    if (!r.loginTime.empty())
        body["loginTime"] = r.loginTime;
    if (!r.sharedStartTime.empty())
        body["sharedStartTime"] = r.sharedStartTime;
    if (!r.sharedEndTime.empty())
        body["sharedEndTime"] = r.sharedEndTime;
    IClient* backend = client();
    if (!backend)
        return;
    backend->PostJson(
        "api/log/saveCrashInfo", body, [this](nlohmann::json reply) { onSaveCrashInfoSuccess(reply); },
        [this](std::uint32_t code, std::string message) { onSaveCrashInfoFailure(code, message); });
}

void CrashService::onSaveCrashInfoSuccess(const nlohmann::json& reply)
{
    (void)reply;
    LOG_ERROR(L"saveCrashInfo Success!");
}

void CrashService::onSaveCrashInfoFailure(std::uint32_t code, const std::string& message)
{
    (void)code;
    (void)message;
    LOG_ERROR(L"saveCrashInfo Failed!");
}
