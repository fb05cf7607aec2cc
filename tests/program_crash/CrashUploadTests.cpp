// End to end: Brisvane.exe crashes for real, and the next start finds the leftover
// crash information and reports it: the crashed run's log and its minidump go to the
// fake object store (FakeObjectStore.exe) and the crash record to the fake back end
// (FakeBackend.exe), in that order.
#include <gtest/gtest.h>

#include <httplib.h>

#include <chrono>
#include <thread>

#include <nlohmann/json.hpp>

#include "tests/program/ProgramHarness.h"
#include "tests/support/StartProcess.h"

namespace {

using json = nlohmann::json;

// Turns a build path into one Windows calls accept: "/build/bin/a.exe" becomes
// "Z:\build\bin\a.exe", Z: being Wine's usual drive for the Unix root. A path without a leading
// slash gets no drive and only has its slashes turned.
std::wstring WinePath(const char* buildPath)
{
    std::wstring path = Widen(buildPath);
    if (!path.empty() && path[0] == L'/')
        path = L"Z:" + path;
    for (auto& c : path)
        if (c == L'/')
            c = L'\\';
    return path;
}

// A fake server process that writes its port to a file; asked to quit when destroyed.
class FakeProcess {
public:
    // Returns once the port file holds a positive number, or after 30 seconds. Text that does not
    // start with a number reads as 0 and counts as "not yet", so Port() stays 0 on failure and the
    // test has to check it.
    FakeProcess(const std::wstring& exe, const std::wstring& arguments, const std::wstring& portFile)
    {
        std::wstring command = L"\"" + exe + L"\" " + arguments + L" --port-file \"" + portFile + L"\"";
        STARTUPINFOW si = {};
        si.cb = sizeof(si);
        if (!StartTestProcess(exe.c_str(), command, FALSE, 0, nullptr, &si, &m_pi)) {
            ADD_FAILURE() << "cannot start " << Narrow(exe) << ": " << GetLastError();
            // A null hProcess tells the destructor that there is nothing to quit, wait for or
            // close.
            m_pi = {};
            return;
        }
        WaitFor([&] {
            m_port = std::atoi(ReadAll(portFile).c_str());
            return m_port > 0;
        }, 30000);
    }
    ~FakeProcess()
    {
        if (!m_pi.hProcess)
            return;
        // Without a port there is nowhere to send the request, so such a process gets only the
        // wait below and is then terminated.
        if (m_port > 0) {
            httplib::Client client("127.0.0.1", m_port);
            client.Post("/__fake/quit", "", "text/plain");
        }
        if (WaitForSingleObject(m_pi.hProcess, 10000) != WAIT_OBJECT_0)
            TerminateProcess(m_pi.hProcess, 1);
        CloseHandle(m_pi.hThread);
        CloseHandle(m_pi.hProcess);
    }
    int Port() const { return m_port; }
    // Gives a null value when there is no answer or the status is not 200, and a discarded value
    // when the body is not JSON; neither throws. Callers test the type before walking the result.
    json Get(const std::string& path) const
    {
        httplib::Client client("127.0.0.1", m_port);
        auto reply = client.Get(path.c_str());
        if (!reply || reply->status != 200)
            return json();
        return json::parse(reply->body, nullptr, false);
    }
    // An empty string stands for a failed request as well as an empty body, so compare it only
    // with content known not to be empty.
    std::string GetRaw(const std::string& path) const
    {
        httplib::Client client("127.0.0.1", m_port);
        auto reply = client.Get(path.c_str());
        return reply && reply->status == 200 ? reply->body : std::string();
    }

private:
    PROCESS_INFORMATION m_pi = {};
    int m_port = 0;
};

// Text that does not parse gives a discarded value instead of an exception, which the is_object()
// checks then catch.
json ReadJson(const std::wstring& path)
{
    return json::parse(ReadAll(path), nullptr, false);
}

void WriteJson(const std::wstring& path, const json& document)
{
    WriteAll(path, document.dump() + "\r\n");
}

}  // namespace

TEST(CrashUpload, ALeftoverCrashIsUploadedAndReportedAtTheNextStart)
{
    TempFolder appData(L"crashupload");
    const std::wstring data = appData.Path() + L"\\Velmora";

    // 1. A run that crashes leaves its dump and its crash information.
    QuietCrashes();
    {
        Program crashing(appData.Path());
        ASSERT_TRUE(crashing.Started());
        ASSERT_TRUE(crashing.Crash());
        ASSERT_EQ(crashing.WaitForExit(60000), static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));
    }
    const std::wstring crashInfoPath = data + L"\\log\\CrashInfo.json";
    json crashInfo = ReadJson(crashInfoPath);
    ASSERT_TRUE(crashInfo.is_object());
    const std::string crashedLog = crashInfo.value("crashPath", "");
    ASSERT_NE(crashedLog.find("Velmora/log/"), std::string::npos) << crashedLog;
    const std::vector<std::wstring> dumps = ListNames(data + L"\\CrashReporter");
    ASSERT_EQ(dumps.size(), 1u);
    const std::wstring dumpPath = data + L"\\CrashReporter\\" + dumps[0];
    // Read now, because the next start deletes the dump once it is uploaded.
    const std::string dumpBytes = ReadAll(dumpPath);
    ASSERT_EQ(dumpBytes.substr(0, 4), "MDMP");
    ASSERT_NE(dumpBytes.find('\n'), std::string::npos) << "a dump whose bytes a text-mode read would change";

    // The user's name that the login window would have stored.
    crashInfo["name"] = "abc";
    // The posted record must repeat this text exactly, spelling included; the check at the end
    // compares it letter for letter.
    crashInfo["OS"] = "Windows 10 Pro Bulid 19045";
    WriteJson(crashInfoPath, crashInfo);
    const std::string logBytes = ReadAll(Widen(crashedLog));
    ASSERT_FALSE(logBytes.empty());

    // 2. The fakes, and the settings that point the program at them.
    FakeProcess store(WinePath(FAKE_OBJECT_STORE_EXE), L"", appData.Path() + L"\\store.port");
    FakeProcess backend(WinePath(FAKE_BACKEND_EXE), L"", appData.Path() + L"\\backend.port");
    ASSERT_GT(store.Port(), 0);
    ASSERT_GT(backend.Port(), 0);
    const std::string storeEndpoint = "http://127.0.0.1:" + std::to_string(store.Port());
    const std::string backendHost = "127.0.0.1:" + std::to_string(backend.Port());
    // The settings present after the first run are edited, not replaced, so their other keys stay
    // as they were.
    json settings = ReadJson(data + L"\\cfg.json");
    ASSERT_TRUE(settings.is_object());
    settings["StoreEndpoint"] = storeEndpoint;
    settings["BackendTestHost"] = backendHost;
    // No update server answers: the start-up check fails quietly, and no update offer
    // stands in the way of closing the program at the end.
    settings["UpdateTestHost"] = "127.0.0.1:9";
    settings["debug"] = 1;
    settings["test"] = 1;
    WriteJson(data + L"\\cfg.json", settings);

    // 3. The next start reports the crash.
    const size_t stamp = crashedLog.find("info_") + 4;
    const std::string rest = crashedLog.substr(stamp);  // "_YYYYMMDDhhmmss.log"
    const std::string logKey = "pelmeet/logs/" + rest.substr(1, 4) + "/" + rest.substr(5, 2) + "/abc" + rest;
    // The year and month folders come from the log's stamp here too; only the last part is the
    // dump's own file name.
    const std::string dumpKey =
        "pelmeet/logs/dump/" + rest.substr(1, 4) + "/" + rest.substr(5, 2) + "/abc" + Narrow(dumps[0]);

    // The stamp in the name counts whole seconds, so waiting more than one guarantees a different
    // name.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // the new run's log gets its own name
    Program program(appData.Path());
    ASSERT_TRUE(program.Started());
    json post;
    size_t objectsWhenPosted = 0;
    ASSERT_TRUE(WaitFor([&] {
        json requests = backend.Get("/__fake/requests");
        if (!requests.is_array())
            return false;
        for (const auto& r : requests)
            if (r.value("route", "") == "api/log/saveCrashInfo") {
                // The request's body is held as a string inside the fake's JSON, so it needs a
                // parse of its own.
                post = json::parse(r.value("body", ""), nullptr, false);
                // Counted in the same poll that first sees the record, since a count taken later
                // could include uploads that came after it.
                json objects = store.Get("/__fake/objects");
                objectsWhenPosted = objects.is_array() ? objects.size() : 0;
                return true;
            }
        return false;
    }, 60000)) << "no crash record reached the back end";
    EXPECT_EQ(objectsWhenPosted, 2u) << "the record is posted after both uploads";

    json objects = store.Get("/__fake/objects");
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0]["key"], logKey);
    EXPECT_EQ(objects[1]["key"], dumpKey);
    EXPECT_EQ(objects[0]["bucket"], "velmoradev");
    json requests = store.Get("/__fake/requests");
    // Exactly one request per object: a repeated upload would fail here even if the stored objects
    // were right.
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& r : requests) {
        EXPECT_TRUE(r["signatureValid"].get<bool>());
        EXPECT_EQ(r["status"], 200);
    }

    httplib::Params params{{"bucket", "velmoradev"}, {"key", dumpKey}};
    const std::string storedDump =
        store.GetRaw(httplib::append_query_params("/__fake/object", params));
    EXPECT_EQ(storedDump.size(), dumpBytes.size());
    // Compared inside EXPECT_TRUE so that a mismatch does not print the binary content.
    EXPECT_TRUE(storedDump == dumpBytes) << "the minidump arrives byte for byte";
    params = {{"bucket", "velmoradev"}, {"key", logKey}};
    EXPECT_TRUE(store.GetRaw(httplib::append_query_params("/__fake/object", params)) == logBytes);

    ASSERT_TRUE(post.is_object());
    EXPECT_EQ(post["name"], "abc");
    EXPECT_EQ(post["os"], "Windows 10 Pro Bulid 19045");
    EXPECT_EQ(post["url"], storeEndpoint + "/velmoradev/" + logKey);
    EXPECT_EQ(post["dumpPath"], storeEndpoint + "/velmoradev/" + dumpKey);

    // The deletion may come after the record is posted, so it is awaited while the program still
    // runs.
    EXPECT_TRUE(WaitFor([&] { return !Exists(dumpPath); }, 10000)) << "the uploaded dump is deleted";
    EXPECT_EQ(program.CloseAndWait(), 0u);
}
