// Brisvane.exe started on a settings file that does not parse (cut short by a power
// loss, or garbage): the program starts, keeps the broken file beside the new one, and
// what it stores from then on is saved, the next sign-in's history too. A file holding
// "{}" (a hand-made reset) is an empty store: kept where it is, and written to.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "ProgramHarness.h"
#include "fake_servers/backend/FakeBackend.h"
#include "tests/ui_harness/RowName.h"
#include "utils/Utility.h"

namespace {

const char kNumber[] = "861234567";

nlohmann::json ReadJson(const std::wstring& path)
{
    return nlohmann::json::parse(ReadAll(path), nullptr, false);
}

std::vector<std::wstring> KeptCopies(const std::wstring& folder)
{
    std::vector<std::wstring> kept;
    for (const std::wstring& name : ListNames(folder))
        if (name.rfind(L"cfg.json.broken-", 0) == 0)
            kept.push_back(name);
    return kept;
}

// The settings file the program finds: cut short (as by a power loss), garbage, or an
// empty object. One row each, each a program's two runs of its own.
enum class StoreBytes { CutShort, Garbage, EmptyObject };
struct StoreFile {
    const char* row;  // the row's name
    const char* name;
    StoreBytes bytes;
    bool broken;
};

void PrintTo(const StoreFile& file, std::ostream* out)
{
    *out << file.name;
}

// The file's bytes; a cut one begins with the settings of `backend`.
std::string BytesOf(const StoreFile& file, const fake_backend::FakeBackend& backend)
{
    switch (file.bytes) {
    case StoreBytes::CutShort:
        return "{\"BackendTestHost\":\"" + backend.HostSetting() + "\",\"debug\":1,\"history\":[[\"86";
    case StoreBytes::Garbage:
        return std::string("\0\0\0\0\x13 garbage \xff\xfe", 15);
    case StoreBytes::EmptyObject:
        break;
    }
    return "{}";
}

class ABrokenSettingsFile : public testing::TestWithParam<StoreFile> {};

}  // namespace

TEST_P(ABrokenSettingsFile, IsKeptAsideAndTheNextSignInIsSaved)
{
    const StoreFile& c = GetParam();
    QuietCrashes();
    fake_backend::FakeBackend backend;
    ASSERT_TRUE(backend.Start());
    const nlohmann::json noUpdate = {{"code", 0},
                                     {"msg", "success"},
                                     {"data", {{"app", {{"version", Utility::kVersion}, {"updatetype", 0}}}}}};
    backend.SetScenario("appupdate", fake_backend::Scenario::Json(noUpdate));
    const std::string bytes = BytesOf(c, backend);
    TempFolder appData(L"broken_store");
    const std::wstring data = DataDir(appData);
    const std::wstring config = data + L"\\cfg.json";
    ASSERT_TRUE(CreateDirectoryW(data.c_str(), nullptr));
    ASSERT_TRUE(WriteAll(config, bytes));
    // A crash store holding "{}" too: the run's start-up check records its log there.
    const std::wstring crashStore = data + L"\\log\\CrashInfo.json";
    if (!c.broken) {
        ASSERT_TRUE(CreateDirectoryW((data + L"\\log").c_str(), nullptr));
        ASSERT_TRUE(WriteAll(crashStore, "{}"));
    }
    {
        Program program(appData.Path());
        ASSERT_NE(program.WaitForLoginWindow(), nullptr);
        const std::wstring logFile = FindLogFile(appData);
        ASSERT_FALSE(logFile.empty());
        const std::vector<std::wstring> kept = KeptCopies(data);
        ASSERT_EQ(kept.size(), c.broken ? 1u : 0u);
        if (c.broken) {
            EXPECT_EQ(ReadAll(data + L"\\" + kept[0]), bytes) << "kept byte for byte";
        }
        const std::string log = ReadAll(logFile);
        EXPECT_EQ(CountOf(log, "is not a store"), c.broken ? 1u : 0u) << log;
        // The start-up's first write went into the (new) store.
        EXPECT_EQ(NormalPath(ReadJson(config).value("LogPath", std::string())), NormalPath(Narrow(logFile)));
        if (!c.broken) {
            EXPECT_TRUE(WaitFor([&] {
                const nlohmann::json crash = ReadJson(crashStore);
                return crash.is_object() &&
                       NormalPath(crash.value("crashPath", std::string())) == NormalPath(Narrow(logFile));
            })) << ReadAll(crashStore);
        }
        EXPECT_EQ(program.CloseAndWait(), 0u);
    }
    EXPECT_EQ(KeptCopies(data).size(), c.broken ? 1u : 0u);

    // The next start signs in to the fake by a join link.
    nlohmann::json settings = ReadJson(config);
    ASSERT_TRUE(settings.is_object()) << ReadAll(config);
    EXPECT_EQ(settings.value("LogPath", std::string("<missing>")), "") << "cleared by the clean exit";
    settings["debug"] = 1;
    settings["BackendTestHost"] = backend.HostSetting();
    settings["WebHost"] = backend.HostSetting();
    settings["UpdateTestHost"] = backend.HostSetting();
    ASSERT_TRUE(WriteAll(config, settings.dump()));
    Program program(appData.Path(), {L"BRISVANE_SDK_SCENARIO=join=ok"}, std::wstring(),
                    L"velmora://num=" + Widen(kNumber) + L"&name=Ada&psw=pw-7Q/");
    EXPECT_TRUE(WaitFor([&] {
        const nlohmann::json now = ReadJson(config);
        return now.is_object() && now.contains("history") && now["history"].dump().find(kNumber) != std::string::npos;
    })) << ReadAll(config) << "\n" << ReadAll(FindLogFile(appData));
    EXPECT_EQ(KeptCopies(data).size(), c.broken ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(ProgramStores, ABrokenSettingsFile,
                         testing::Values(StoreFile{"CutShort", "cut short", StoreBytes::CutShort, true},
                                         StoreFile{"Garbage", "garbage", StoreBytes::Garbage, true},
                                         StoreFile{"AnEmptyObject", "empty object", StoreBytes::EmptyObject, false}),
                         UiTest::RowName());
