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

#include "tests/program/ProgramHarness.h"
#include "tests/program_crash/CrashFakes.h"
#include "utils/Utility.h"

namespace {

using json = nlohmann::json;
using namespace crash_fakes;

const char kSkipped[] = "not reported again";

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
