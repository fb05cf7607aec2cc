#pragma once
// The fake back end and the fake object store in the test's process, the settings that
// point the program at them, and what a crash report test reads: the crash records
// posted, the objects stored, the logs of every run, a store file held by "another
// program".
#include <windows.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "fake_servers/backend/FakeBackend.h"
#include "fake_servers/object_store/FakeObjectStore.h"
#include "tests/program/ProgramHarness.h"
#include "utils/Utility.h"

namespace crash_fakes {

using json = nlohmann::json;

inline json ReadJson(const std::wstring& path)
{
    return json::parse(ReadAll(path), nullptr, false);
}

// Every log of every run in the data folder, one after the other.
inline std::string AllLogs(const TempFolder& appData)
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
    // The crash records the back end received, in their order.
    std::vector<json> CrashRecordPosts() const
    {
        std::vector<json> posts;
        for (const auto& request : m_backend.RequestsTo("api/log/saveCrashInfo"))
            posts.push_back(json::parse(request.body, nullptr, false));
        return posts;
    }
    fake_backend::FakeBackend& Backend() { return m_backend; }
    FakeStore::FakeObjectStore& Store() { return m_store; }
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

}  // namespace crash_fakes
