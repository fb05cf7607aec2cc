#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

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
    // Reports the unclean end of the run whose log file is `logPath`: its record is taken
    // out of the crash store (which then names this run) and kept as a waiting report
    // until the back end has accepted it; then every waiting report is sent. Called once
    // at start-up, before this run writes its own record.
    virtual void uploadLog(const std::string& logPath) = 0;
    virtual void uploadCrashInfo(const std::string& text) = 0;
    // Sends the reports that earlier starts left waiting (closed or ended before the back
    // end accepted them), one after the other, each with its own log and dump.
    virtual void reportWaiting() = 0;
    virtual void reserved2() = 0;
    virtual void setReportOption(const std::string& name, const std::string& value, int64_t option) = 0;
    // The record in place. `shareCrashed` is set by uploadLog on the UI thread and read
    // (and cleared) there; `url` and `dumpPath` are written by pool workers.
    virtual CrashReport& getReport() = 0;
};

// Uploads a crashed run's log and its dump (when whole) to the object store and posts the
// crash record ("api/log/saveCrashInfo"). A crashed run's record is kept beside the crash
// store as a waiting report ("log/CrashInfo-<n>.json", with its dump moved beside it as
// "log/CrashInfo-<n>.dmp") from the start that finds it until the back end accepts it, so
// that a start closed, ended or crashed before then leaves it for the next start.
// Registered as "CrashService"; lives until the process ends. uploadLog runs at start-up
// off the pool, every callback on a pool worker; the reports are sent one after the
// other and the uploads of one are chained, so they never run at the same time.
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
    void reportWaiting() override;
    void reserved2() override {}
    void setReportOption(const std::string&, const std::string&, int64_t) override {}
    CrashReport& getReport() override { return m_report; }

    struct Waiting;  // one report on its way: its record, its files, what is known so far
    using WaitingPtr = std::shared_ptr<Waiting>;

    // Upload and post results of one report. Run on the pool worker that did the work.
    void onCrashLogUploaded(const WaitingPtr& report, const std::string& code, const std::string& text);
    void onDumpUploaded(const WaitingPtr& report, const std::string& code, const std::string& text);
    // The back end accepted the report: it is settled (its waiting record and dump go).
    void onSaveCrashInfoSuccess(const WaitingPtr& report, const nlohmann::json& reply);
    // Not accepted: the report stays waiting for the next start.
    void onSaveCrashInfoFailure(const WaitingPtr& report, std::uint32_t code, const std::string& message);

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
    // Whether the dump `dumpPath` ("<version>-YYYYMMDD-hhmmss.dmp") may be the crash of the
    // run whose log is `logPath` ("..._YYYYMMDDhhmmss.log", named by its start): it was
    // not written before that run started. Names without those times may be.
    static bool dumpMayBeOfRun(const std::string& dumpPath, const std::string& logPath);
    // The waiting reports' records in the data folder, oldest first (full paths).
    static std::vector<std::string> waitingRecords();

private:
    IClient* client() const;
    // Keeps the crash store's record of the run whose log is `logPath` as a waiting report
    // (or finds the one an earlier start kept), with the run's dump. Null when its log
    // cannot be read (nothing to report).
    WaitingPtr setAside(const std::string& logPath);
    // Queues a report once per process; false when it is queued or under way already.
    bool queue(const WaitingPtr& report);
    void sendNext();
    void send(const WaitingPtr& report);
    void post(const WaitingPtr& report);
    // The report is done in this run (accepted, refused, or not to be sent): the next one goes.
    void finish(const WaitingPtr& report);

    CrashReport m_report;
    std::mutex m_mutex;  // the record, the queue and the report under way
    IClient* m_client = nullptr;
    std::deque<WaitingPtr> m_queue;
    WaitingPtr m_sending;
    std::set<std::string> m_known;  // records queued or sent in this run
};
