#pragma once
#include <cstdint>
#include <mutex>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "kernel/IInterface.h"

class IClient;

const char* CrashServiceName();

// What the previous, uncleanly ended run left in the crash-information store, plus the
// addresses of its uploaded log and dump.
struct CrashReport {
    std::string name;
    std::string os;
    std::string gpu;
    std::string cpu;
    std::string screen;
    int pm = -1;
    std::string loginTime;
    int loginKeepTime = -1;
    std::string sharedStartTime;
    std::string sharedEndTime;
    int sharedKeepTime = -1;
    std::string sharedUser;
    std::string url;       // log upload: object address, or the store's error message
    std::string dumpPath;  // dump upload: object address, or the store's error message
    bool shareCrashed = false;  // the run ended during the local user's own share today

    void clear() { *this = CrashReport(); }
};

class ICrashService : public IInterface {
public:
    static const char* ServiceName() { return CrashServiceName(); }

    virtual void uploadCrashLog(const std::string& logPath, const std::string& objectName) = 0;
    virtual void uploadDump(const std::string& dumpPath, const std::string& objectName) = 0;
    // Reports the unclean end of the run whose log file is `logPath`. UI thread.
    virtual void uploadLog(const std::string& logPath) = 0;
    virtual void uploadCrashInfo(const std::string& text) = 0;
    virtual void reserved1() = 0;
    virtual void reserved2() = 0;
    virtual void setReportOption(const std::string& name, const std::string& value, int64_t option) = 0;
    // The record in place. `shareCrashed` is set by uploadLog on the UI thread and read
    // (and cleared) there; `url` and `dumpPath` are written by pool workers.
    virtual CrashReport& getReport() = 0;
};

// Uploads the previous run's log and newest dump (when whole) to the object store and posts the
// crash record ("api/log/saveCrashInfo"). Registered as "CrashService"; lives until the
// process ends. uploadLog runs on the UI thread, every callback on a pool worker; the
// uploads of one crash are chained, so they never run at the same time.
class CrashService : public ICrashService {
public:
    CrashService();
    ~CrashService() override;

    void Start() override {}
    void Stop() override {}
    bool OnBroadcast(std::uintptr_t) override { return true; }
    void Reset() override {}

    void uploadCrashLog(const std::string& logPath, const std::string& objectName) override;
    void uploadDump(const std::string& dumpPath, const std::string& objectName) override;
    void uploadLog(const std::string& logPath) override;
    void uploadCrashInfo(const std::string& text) override;
    void reserved1() override {}
    void reserved2() override {}
    void setReportOption(const std::string&, const std::string&, int64_t) override {}
    CrashReport& getReport() override { return m_report; }

    // Upload and post results. Run on the pool worker that did the work.
    void onCrashLogUploaded(const std::string& objectName, const std::string& code, const std::string& text);
    void onDumpUploaded(const std::string& dumpPath, const std::string& code, const std::string& text);
    void onSaveCrashInfoSuccess(const nlohmann::json& reply);
    void onSaveCrashInfoFailure(std::uint32_t code, const std::string& message);

    // The back-end client to use instead of the kernel's "Client" (tests).
    void setClient(IClient* client) { m_client = client; }

    // "YYYY/MM/" + name + "_YYYYMMDDhhmmss.log" from a log path ".../Velmora/log/.../
    // velmora_info_YYYYMMDDhhmmss.log"; short or odd paths give short parts, never a throw.
    static std::string logObjectName(const std::string& logPath, const std::string& name);
    // "dump/YYYY/MM/" + name + the dump's file name behind "CrashReporter/"; empty when
    // the path holds no "CrashReporter".
    static std::string dumpObjectName(const std::string& logObjectName, const std::string& name,
                                      const std::string& dumpPath);
    // The user's name as one key segment: "/", "\", ".." and control characters
    // become "_", so the name cannot change the key's path.
    static std::string keySegment(const std::string& name);
    // Whether the file is a whole minidump: the "MDMP" header with at least one stream,
    // and its stream directory and every stream it lists inside the file (a dump cut off
    // while it was written is not).
    static bool isWholeDump(const std::string& path);
    // Whether a share started today (year, month, day of `today`) and not ended after it.
    static bool endedDuringShare(const std::string& start, const std::string& end, int todayYear, int todayMonth,
                                 int todayDay);

private:
    IClient* client() const;

    CrashReport m_report;
    std::mutex m_mutex;  // url and dumpPath against the record post
    IClient* m_client = nullptr;
};
