// Crash service: reports an unclean end of an earlier run. uploadLog runs at start-up:
// it keeps the crashed run's record as a waiting report beside the crash store, gives the
// crash store to this run and queues the report; the uploads, the crash-record post and
// the settling of an accepted report run on pool workers in the callbacks. A report that
// the back end has not accepted when the program ends waits for the next start. The
// service lives until the process ends (the kernel owns it).
#include "services/CrashService.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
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

bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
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

// The crashed run's dump: the newest file of the dump folder (the start's clean-up leaves
// one), when it is a whole minidump under a dump's name, written since that run started
// (an older one is an earlier crash's, and stays). A dump its writer did not finish (cut
// short, or still under its ".part" name) is no dump of the crash: it is removed, and the
// crash is reported without one. Empty when there is none.
std::string crashDump(const std::string& logPath)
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
        return CrashService::dumpMayBeOfRun(path, logPath) ? path : std::string();
    LOG_ERROR(L"an unfinished dump is not uploaded; removed: " << newest->first);
    std::remove(path.c_str());
    return std::string();
}

bool readable(const std::string& path)
{
    std::ifstream probe(path, std::ios::in | std::ios::binary);
    return probe.is_open();
}

bool exists(const std::string& path)
{
    return !path.empty() && GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The 14 digits of a "YYYYMMDDhhmmss" time that follow `from` in `text` (separators of
// `skip` between them left out); empty when there are none.
std::string stampAfter(const std::string& text, size_t from, const char* skip)
{
    std::string digits;
    for (size_t i = from; i < text.size() && digits.size() < 14; ++i) {
        if (text[i] >= '0' && text[i] <= '9')
            digits += text[i];
        else if (!std::strchr(skip, text[i]))
            break;
    }
    return digits.size() == 14 ? digits : std::string();
}

// The members of a crash record that a report carries, as the crash store names them,
// with the defaults of members the store does not hold.
enum class Kind { Text, Number, Flag };
struct Member {
    const char* key;
    Kind kind;
    const char* text;
    int number;
};
const Member kMembers[] = {
    {"name", Kind::Text, "-", 0},          {"OS", Kind::Text, "Unknow", 0},
    {"GPU", Kind::Text, "Unknow", 0},      {"CPU", Kind::Text, "Unknow", 0},
    {"screen", Kind::Text, "Unknow", 0},   {"PM", Kind::Number, "", -1},
    {"loginTime", Kind::Text, "", 0},      {"loginKeepTime", Kind::Number, "", -1},
    {"sharedStartTime", Kind::Text, "", 0}, {"sharedEndTime", Kind::Text, "", 0},
    {"sharedKeepTime", Kind::Number, "", -1}, {"sharedUser", Kind::Text, "-", 0},
    {"isme", Kind::Flag, "", 0},
};

// The record as the crash store holds it now.
nlohmann::json storeRecord()
{
    nlohmann::json record = nlohmann::json::object();
    for (const Member& m : kMembers) {
        if (m.kind == Kind::Text)
            record[m.key] = Utility::getCrash<std::string>(m.key, m.text);
        else if (m.kind == Kind::Number)
            record[m.key] = Utility::getCrash<int>(m.key, m.number);
        else
            record[m.key] = Utility::getCrash<bool>(m.key, false);
    }
    return record;
}

// A member of a kept record, or its default when it is missing or of another type.
nlohmann::json memberOf(const nlohmann::json& record, const Member& m)
{
    const auto it = record.find(m.key);
    if (m.kind == Kind::Text)
        return it != record.end() && it->is_string() ? *it : nlohmann::json(m.text);
    if (m.kind == Kind::Number)
        return it != record.end() && it->is_number_integer() ? *it : nlohmann::json(m.number);
    return it != record.end() && it->is_boolean() ? *it : nlohmann::json(false);
}

std::string textOf(const nlohmann::json& record, const char* key)
{
    const auto it = record.find(key);
    return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

CrashReport reportOf(const nlohmann::json& record)
{
    nlohmann::json r = nlohmann::json::object();
    for (const Member& m : kMembers)
        r[m.key] = memberOf(record, m);
    CrashReport report;
    report.name = r["name"];
    report.os = r["OS"];
    report.gpu = r["GPU"];
    report.cpu = r["CPU"];
    report.screen = r["screen"];
    report.pm = r["PM"];
    report.loginTime = r["loginTime"];
    report.loginKeepTime = r["loginKeepTime"];
    report.sharedStartTime = r["sharedStartTime"];
    report.sharedEndTime = r["sharedEndTime"];
    report.sharedKeepTime = r["sharedKeepTime"];
    report.sharedUser = r["sharedUser"];
    return report;
}

// A kept record's file; not an object when it cannot be read or parsed.
nlohmann::json readRecord(const std::string& path)
{
    std::ifstream in(path, std::ios::in | std::ios::binary);
    if (!in.is_open())
        return nlohmann::json();
    std::stringstream text;
    text << in.rdbuf();
    return nlohmann::json::parse(text.str(), nullptr, false);
}

// Reports kept at most: a back end that refuses every report must not fill the disk with
// dumps, start after start; the oldest beyond these go.
constexpr size_t kMostWaiting = 10;

const char kRecordPrefix[] = "CrashInfo-";
const char kRecordSuffix[] = ".json";

std::string recordFolder()
{
    return Utility::getDataDir() + "log/";
}

// The number of a waiting record's file name "CrashInfo-<n>.json"; 0 for other names.
unsigned long recordNumber(const std::string& name)
{
    const size_t prefix = sizeof(kRecordPrefix) - 1, suffix = sizeof(kRecordSuffix) - 1;
    if (name.size() <= prefix + suffix || name.compare(0, prefix, kRecordPrefix) != 0 || !endsWith(name, kRecordSuffix))
        return 0;
    const std::string digits = name.substr(prefix, name.size() - prefix - suffix);
    if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return std::stoul(digits);
}

// Where a record's dump is kept: beside it, under its name.
std::string keptDumpPath(const std::string& recordPath)
{
    return recordPath.substr(0, recordPath.size() - (sizeof(kRecordSuffix) - 1)) + ".dmp";
}

}  // namespace

// One report on its way, from its waiting record (or, when that could not be kept, from
// the crash store as it was read).
struct CrashService::Waiting {
    std::string record;    // the waiting record's file; empty when none could be kept
    std::string logPath;   // the crashed run's log
    std::string dump;      // its dump where the crash left it (the object's name comes from it)
    std::string keptDump;  // where the dump is kept beside the record; empty when not moved
    std::string logObject;
    bool current = false;  // the crash this start found: mirrored in getReport
    bool isMe = false;     // the local user was the one sharing
    CrashReport report;
};

namespace {

CrashService::WaitingPtr waitingOf(const std::string& recordPath, const nlohmann::json& record)
{
    auto report = std::make_shared<CrashService::Waiting>();
    report->record = recordPath;
    report->logPath = textOf(record, "crashPath");
    report->dump = textOf(record, "dump");
    report->keptDump = textOf(record, "keptDump");
    report->report = reportOf(record);
    const auto isMe = record.find("isme");
    report->isMe = isMe != record.end() && isMe->is_boolean() && isMe->get<bool>();
    return report;
}

// The dump to upload with a report: where it is kept, or where the crash left it when
// it was not moved; empty when it is gone or not whole.
std::string dumpToSend(const CrashService::Waiting& report)
{
    for (const std::string& path : {report.keptDump, report.dump})
        if (exists(path))
            return CrashService::isWholeDump(path) ? path : std::string();
    return std::string();
}

// The files of a report that needs sending no more.
void removeFiles(const CrashService::Waiting& report)
{
    for (const std::string& path : {report.keptDump, report.dump, report.record})
        if (exists(path))
            std::remove(path.c_str());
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

bool CrashService::dumpMayBeOfRun(const std::string& dumpPath, const std::string& logPath)
{
    // "...-YYYYMMDD-hhmmss" before the extension.
    std::string stem = dumpPath;
    if (endsWith(stem, ".dmp"))
        stem.resize(stem.size() - 4);
    const std::string dumpTime = stem.size() >= 15 ? stampAfter(stem, stem.size() - 15, "-") : std::string();
    const size_t info = logPath.rfind("info_");
    const std::string runStart = info == std::string::npos ? std::string() : stampAfter(logPath, info + 5, "");
    return dumpTime.empty() || runStart.empty() || dumpTime >= runStart;
}

std::vector<std::string> CrashService::waitingRecords()
{
    std::vector<std::pair<unsigned long, std::string>> found;
    const std::string folder = recordFolder();
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA((folder + kRecordPrefix + "*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const unsigned long number = recordNumber(entry.cFileName);
            if (number && !(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                found.emplace_back(number, folder + entry.cFileName);
        } while (FindNextFileA(find, &entry));
        FindClose(find);
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> paths;
    for (auto& f : found)
        paths.push_back(std::move(f.second));
    return paths;
}

CrashService::WaitingPtr CrashService::setAside(const std::string& logPath)
{
    // A start that was closed or ended before its report was accepted kept it already,
    // with its dump.
    const std::vector<std::string> records = waitingRecords();
    for (const std::string& path : records) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_known.count(path))
                continue;
        }
        const nlohmann::json record = readRecord(path);
        if (record.is_object() && textOf(record, "crashPath") == logPath) {
            LOG_INFO(L"the crash's report waits since an earlier start: " << AnsiToWide(path));
            return waitingOf(path, record);
        }
    }
    if (!readable(logPath))
        return nullptr;  // nothing to report

    nlohmann::json record = storeRecord();
    record["version"] = Utility::kVersion;
    record["crashPath"] = logPath;
    const std::string dump = crashDump(logPath);
    record["dump"] = dump;
    unsigned long number = 1;
    if (!records.empty())
        number = recordNumber(records.back().substr(records.back().find_last_of("/\\") + 1)) + 1;
    std::string path = recordFolder() + kRecordPrefix + std::to_string(number) + kRecordSuffix;
    while (exists(path) || exists(keptDumpPath(path)))  // a dump left by a start that ended as it kept one
        path = recordFolder() + kRecordPrefix + std::to_string(++number) + kRecordSuffix;
    const std::string kept = dump.empty() ? std::string() : keptDumpPath(path);
    record["keptDump"] = kept;
    if (!Utility::saveJsonFile(record, path)) {
        LOG_ERROR(L"the crash's record cannot be kept until it is reported: it is reported from memory");
        WaitingPtr report = waitingOf(std::string(), record);
        report->keptDump.clear();
        return report;
    }
    // Out of the dump folder, whose clean-up keeps only the newest dump: a crash of this
    // run must not take it away before it is reported. The record names both places.
    WaitingPtr report = waitingOf(path, record);
    if (!kept.empty() && !MoveFileExA(dump.c_str(), kept.c_str(), MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH)) {
        LOG_ERROR(L"the crash's dump stays in the dump folder: " << GetLastError());
        report->keptDump.clear();
    }
    LOG_INFO(L"the crash's report waits in " << AnsiToWide(path) << L" until the back end accepts it");
    const std::vector<std::string> all = waitingRecords();
    for (size_t i = 0; i + kMostWaiting < all.size(); ++i) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_known.count(all[i]))
                continue;
        }
        LOG_ERROR(L"too many crash reports wait; the oldest is dropped: " << AnsiToWide(all[i]));
        std::remove(keptDumpPath(all[i]).c_str());
        std::remove(all[i].c_str());
    }
    return report;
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
        reportWaiting();
        return;
    }

    // Its log unreadable, the crash is not reported, but its record still tells whether
    // it ended a share of the user's.
    WaitingPtr waiting = setAside(logPath);
    const WaitingPtr crash = waiting ? waiting : waitingOf(std::string(), storeRecord());
    CrashReport report = crash->report;
    std::time_t now = std::time(nullptr);
    std::tm today{};
    localtime_s(&today, &now);
    report.shareCrashed = crash->isMe && endedDuringShare(report.sharedStartTime, report.sharedEndTime,
                                                          today.tm_year + 1900, today.tm_mon + 1, today.tm_mday);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_report = report;
    }

    // The store is this run's from now on; the crashed run's record waits apart.
    std::remove(Utility::getCrashInfoPath().c_str());
    rememberCurrentLog();

    if (waiting) {
        waiting->current = true;
        queue(waiting);
    }
    reportWaiting();
}

void CrashService::reportWaiting()
{
    if (!Utility::getValue<bool>("NeedUploadCrash", true))
        return;
    for (const std::string& path : waitingRecords()) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_known.count(path))
                continue;
        }
        const nlohmann::json record = readRecord(path);
        if (!record.is_object() || textOf(record, "crashPath").empty()) {
            LOG_ERROR(L"a waiting crash report that cannot be read is removed: " << AnsiToWide(path));
            std::remove(path.c_str());
            continue;
        }
        queue(waitingOf(path, record));
    }
    sendNext();
}

bool CrashService::queue(const WaitingPtr& report)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!report->record.empty() && !m_known.insert(report->record).second)
        return false;
    m_queue.push_back(report);
    return true;
}

void CrashService::sendNext()
{
    WaitingPtr next;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_sending || m_queue.empty())
            return;
        next = m_queue.front();
        m_queue.pop_front();
        m_sending = next;
    }
    send(next);
}

void CrashService::finish(const WaitingPtr& report)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_sending == report)
            m_sending.reset();
        // One still waiting may be sent again by a later call (a new report of it).
        m_known.erase(report->record);
    }
    sendNext();
}

void CrashService::send(const WaitingPtr& report)
{
    if (!readable(report->logPath)) {
        // Its log is gone (the clean-up keeps a week of them): nothing is left to report.
        LOG_ERROR(L"the log of a crash is gone; its report is dropped: " << AnsiToWide(report->logPath));
        removeFiles(*report);
        finish(report);
        return;
    }
    IClient* backend = client();
    if (!backend) {
        finish(report);
        return;
    }
    report->logObject = logObjectName(report->logPath, report->report.name);
    backend->UploadLog(report->logPath, report->logObject, nullptr, [this, report](std::string code, std::string text) {
        onCrashLogUploaded(report, code, text);
    });
}

void CrashService::uploadCrashLog(const std::string& logPath, const std::string& objectName)
{
    if (!readable(logPath))
        return;
    IClient* backend = client();
    if (!backend)
        return;
    backend->UploadLog(logPath, objectName, nullptr, nullptr);
}

// A dump goes up as a log does.
void CrashService::uploadDump(const std::string& dumpPath, const std::string& objectName)
{
    uploadCrashLog(dumpPath, objectName);
}

void CrashService::onCrashLogUploaded(const WaitingPtr& report, const std::string& code, const std::string& text)
{
    (void)code;
    report->report.url = text;
    if (report->current) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_report.url = text;
    }
    const std::string dumpPath = dumpToSend(*report);
    const std::string dumpName =
        dumpPath.empty() ? std::string() : dumpObjectName(report->logObject, report->report.name, report->dump);
    IClient* backend = client();
    if (dumpName.empty() || !readable(dumpPath) || !backend) {
        post(report);
        return;
    }
    backend->UploadLog(dumpPath, dumpName, nullptr, [this, report](std::string code, std::string text) {
        onDumpUploaded(report, code, text);
    });
}

void CrashService::onDumpUploaded(const WaitingPtr& report, const std::string& code, const std::string& text)
{
    (void)code;
    report->report.dumpPath = text;
    if (report->current) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_report.dumpPath = text;
    }
    if (report->record.empty()) {
        // A report that could not be kept is not sent again: its dump goes now.
        std::remove(report->dump.c_str());
    }
    post(report);
}

void CrashService::uploadCrashInfo(const std::string& text)
{
    (void)text;
    WaitingPtr report;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        report = m_sending;
    }
    if (report)
        post(report);
}

void CrashService::post(const WaitingPtr& report)
{
    LOG_INFO(L"");
    const CrashReport& r = report->report;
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
    if (!backend) {
        finish(report);
        return;
    }
    backend->PostJson(
        "api/log/saveCrashInfo", body, [this, report](nlohmann::json reply) { onSaveCrashInfoSuccess(report, reply); },
        [this, report](std::uint32_t code, std::string message) { onSaveCrashInfoFailure(report, code, message); });
}

void CrashService::onSaveCrashInfoSuccess(const WaitingPtr& report, const nlohmann::json& reply)
{
    (void)reply;
    LOG_ERROR(L"saveCrashInfo Success!");
    // A crash store that could not be given to this run (another program holds it) still
    // names the reported log: the mark keeps the next start from reporting it again.
    if (Utility::getCrash<std::string>("crashPath", "") == report->logPath &&
        !Utility::setValue<std::string>("SettledCrashPath", report->logPath))
        LOG_ERROR(L"the reported crash cannot be marked; a later start may report it again");
    removeFiles(*report);
    finish(report);
}

void CrashService::onSaveCrashInfoFailure(const WaitingPtr& report, std::uint32_t code, const std::string& message)
{
    (void)code;
    (void)message;
    LOG_ERROR(L"saveCrashInfo Failed!");
    if (!report->record.empty())
        LOG_INFO(L"the crash's report waits for the next start: " << AnsiToWide(report->record));
    finish(report);
}
