// Brisvane.exe with its stores held by another program (a scanner, a backup tool, an
// editor) that lets them be read and written but not replaced or deleted. A crash is
// reported once: the crash store that cannot be removed still names the reported log
// (or the log of a run that ended cleanly) at the next start, and is not reported
// again. A settings store that cannot be written during a start still leaves this run's
// log in the crash store. Reports are counted at the fake object store and the fake
// back end, in this process.
#include <windows.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "fake_servers/backend/FakeBackend.h"
#include "fake_servers/object_store/FakeObjectStore.h"
#include "tests/program/ProgramHarness.h"
#include "utils/Utility.h"

namespace {

using json = nlohmann::json;

const char kSkipped[] = "not reported again";

json ReadJson(const std::wstring& path)
{
    return json::parse(ReadAll(path), nullptr, false);
}

// Every log of every run in the data folder, one after the other.
std::string AllLogs(const TempFolder& appData)
{
    const std::wstring logDir = DataDir(appData) + L"\\log";
    std::string text;
    for (const std::wstring& folder : ListNames(logDir))
        for (const std::wstring& file : ListNames(logDir + L"\\" + folder))
            if (file.size() > 4 && file.compare(file.size() - 4, 4, L".log") == 0)
                text += ReadAll(logDir + L"\\" + folder + L"\\" + file);
    return text;
}

// The file opened as another program holds it: reads and writes of others go on, a
// replace or a delete does not. `share` adds to that (nothing: writes fail too).
class HeldFile {
public:
    HeldFile(const std::wstring& path, DWORD share)
        : m_handle(CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr))
    {
    }
    ~HeldFile() { Release(); }
    bool Held() const { return m_handle != INVALID_HANDLE_VALUE; }
    void Release()
    {
        if (m_handle != INVALID_HANDLE_VALUE)
            CloseHandle(m_handle);
        m_handle = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE m_handle;
};

// The fakes, and the settings that point the program at them.
class Fakes {
public:
    Fakes()
    {
        EXPECT_TRUE(m_backend.Start());
        EXPECT_TRUE(m_store.start());
        const json noUpdate = {{"code", 0},
                               {"msg", "success"},
                               {"data", {{"app", {{"version", Utility::kVersion}, {"updatetype", 0}}}}}};
        m_backend.SetScenario("appupdate", fake_backend::Scenario::Json(noUpdate));
    }
    ~Fakes()
    {
        m_backend.Stop();
        m_store.stop();
    }
    json Settings() const
    {
        return {{"version", Utility::kVersion},
                {"StoreEndpoint", m_store.endpoint()},
                {"BackendTestHost", m_backend.HostSetting()},
                {"UpdateTestHost", m_backend.HostSetting()},
                {"WebHost", m_backend.HostSetting()},
                {"debug", 1},
                {"test", 1},
                {"LogPath", ""}};
    }
    size_t CrashRecords() const { return m_backend.RequestsTo("api/log/saveCrashInfo").size(); }
    // Objects stored under a key that ends with `rest` (a log's "_<start time>.log").
    size_t ObjectsEndingWith(const std::string& rest) const
    {
        size_t count = 0;
        for (const auto& object : m_store.objects())
            if (object.key.size() >= rest.size() && object.key.compare(object.key.size() - rest.size(), rest.size(), rest) == 0)
                ++count;
        return count;
    }

private:
    fake_backend::FakeBackend m_backend;
    FakeStore::FakeObjectStore m_store;
};

}  // namespace

// The crash store held with read and write sharing but no delete sharing, in two ways:
// from before the first start, naming an earlier run's log (a crash: reported by the
// first start, which can then neither replace the store nor remove it); and from after
// the first start wrote its own log there (a clean run whose store its end cannot
// remove). Two starts, each closed normally: the crash is reported once, the clean run
// never.
TEST(HeldCrashStore, ACrashIsReportedOnceAndACleanEndNever)
{
    QuietCrashes();
    const struct {
        const char* name;
        bool earlierCrash;  // held from the start, naming a crashed run's log; else held after the first start
    } cases[] = {
        {"held, naming a crashed run's log", true},
        {"held once a clean run wrote its log there", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fakes fakes;
        TempFolder appData(L"held_crash_store");
        const std::wstring data = DataDir(appData);
        const std::wstring crashStore = data + L"\\log\\CrashInfo.json";
        ASSERT_TRUE(CreateDirectoryW(data.c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryW((data + L"\\log").c_str(), nullptr));
        ASSERT_TRUE(WriteAll(data + L"\\cfg.json", fakes.Settings().dump()));
        std::string crashedLog;  // the log the crash store names while it is held
        std::unique_ptr<HeldFile> held;
        if (c.earlierCrash) {
            ASSERT_TRUE(CreateDirectoryW((data + L"\\log\\earlier").c_str(), nullptr));
            crashedLog = Narrow(data) + "/log/earlier/velmora_info_20261201093012.log";
            ASSERT_TRUE(WriteAll(Widen(crashedLog), "the earlier run's log\r\n"));
            const json record = {{"version", Utility::kVersion}, {"crashPath", crashedLog}, {"name", "abc"}};
            ASSERT_TRUE(WriteAll(crashStore, record.dump()));
            held.reset(new HeldFile(crashStore, FILE_SHARE_READ | FILE_SHARE_WRITE));
            ASSERT_TRUE(held->Held());
        }

        {
            Program first(appData.Path());
            ASSERT_NE(first.WaitForLoginWindow(60000), nullptr);
            if (c.earlierCrash) {
                ASSERT_TRUE(WaitFor([&] { return fakes.CrashRecords() >= 1; }, 60000))
                    << "the earlier run's crash was not reported\n" << AllLogs(appData);
            } else {
                const std::wstring ownLog = FindLogFile(appData);
                ASSERT_FALSE(ownLog.empty());
                crashedLog = Narrow(ownLog);
                ASSERT_TRUE(WaitFor([&] {
                    const json record = ReadJson(crashStore);
                    return record.is_object() &&
                           NormalPath(record.value("crashPath", std::string())) == NormalPath(crashedLog);
                }, 60000)) << "the run's log did not reach the crash store: " << ReadAll(crashStore);
                held.reset(new HeldFile(crashStore, FILE_SHARE_READ | FILE_SHARE_WRITE));
                ASSERT_TRUE(held->Held());
            }
            EXPECT_EQ(first.CloseAndWait(), 0u);
        }
        ASSERT_TRUE(Exists(crashStore)) << "the held store was removed: the case cannot be seen";
        EXPECT_EQ(NormalPath(ReadJson(crashStore).value("crashPath", std::string())), NormalPath(crashedLog))
            << "the held store was replaced: the case cannot be seen";

        // The second start decides on the same record: it skips it (its log says so), or
        // reports it (the back end gets a record).
        const size_t reported = c.earlierCrash ? 1 : 0;
        {
            Program second(appData.Path());
            ASSERT_NE(second.WaitForLoginWindow(60000), nullptr);
            ASSERT_TRUE(WaitFor([&] {
                return CountOf(AllLogs(appData), kSkipped) >= 1 || fakes.CrashRecords() > reported;
            }, 60000)) << "the second start neither skipped nor reported the record\n" << AllLogs(appData);
            EXPECT_EQ(second.CloseAndWait(), 0u);
        }
        const std::string rest = crashedLog.substr(crashedLog.rfind("info_") + 4);  // "_<start time>.log"
        EXPECT_EQ(fakes.CrashRecords(), reported) << AllLogs(appData);
        EXPECT_EQ(fakes.ObjectsEndingWith(rest), reported);
        held.reset();
    }
}

// The settings store held during a start, so that it can be read but not written: this
// run's "LogPath" is not stored there, and the crash store still gets this run's log
// (a crash of this run is then reported at the next start).
TEST(HeldSettingsStore, TheCrashStoreGetsThisRunsLogWhileTheSettingsCannotBeWritten)
{
    QuietCrashes();
    Fakes fakes;
    TempFolder appData(L"held_settings");
    const std::wstring data = DataDir(appData);
    const std::wstring settings = data + L"\\cfg.json";
    const std::wstring crashStore = data + L"\\log\\CrashInfo.json";
    ASSERT_TRUE(CreateDirectoryW(data.c_str(), nullptr));
    ASSERT_TRUE(WriteAll(settings, fakes.Settings().dump()));
    HeldFile held(settings, FILE_SHARE_READ);
    ASSERT_TRUE(held.Held());

    Program program(appData.Path());
    ASSERT_NE(program.WaitForLoginWindow(60000), nullptr);
    const std::wstring logFile = FindLogFile(appData);
    ASSERT_FALSE(logFile.empty());
    ASSERT_TRUE(WaitFor([&] {
        const json record = ReadJson(crashStore);
        return record.is_object() && record.contains("crashPath");
    }, 60000)) << "no crash record was written: " << ReadAll(crashStore);
    EXPECT_EQ(ReadJson(settings).value("LogPath", std::string("<missing>")), "")
        << "the settings store was written: the case cannot be seen";
    EXPECT_EQ(NormalPath(ReadJson(crashStore).value("crashPath", std::string())), NormalPath(Narrow(logFile)));
    held.Release();
    EXPECT_EQ(program.CloseAndWait(), 0u);
}
