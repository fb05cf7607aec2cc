// FakeBackend.exe as the run script and program tests use it: started as a process,
// driven through its control paths, ended by its quit path.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "tests/services/ServiceTestEnv.h"
#include "tests/support/StartProcess.h"

using nlohmann::json;
using namespace service_tests;

namespace {

// The build puts the program's Unix path here; Wine reaches it through drive Z:.
std::wstring ProgramPath()
{
    // A path such as /build/FakeBackend.exe comes out as Z:\build\FakeBackend.exe. Characters are
    // widened one by one, so the path has to be plain ASCII.
    std::string unix = FAKE_BACKEND_EXE;
    std::wstring path = L"Z:";
    for (char c : unix)
        path.push_back(c == '/' ? L'\\' : static_cast<wchar_t>(c));
    return path;
}

// FakeBackend.exe started on a free port, ended by its quit path.
class FakeBackendProcess {
public:
    // Port 0 leaves the choice to the program, which reports it through the port file. If the
    // start fails or the file stays empty for a minute, port remains 0, so a test has to check it
    // before connecting.
    FakeBackendProcess() : dir(MakeTempDir())
    {
        const std::string portFile = dir + "\\port.txt";
        std::wstring command = L"\"" + ProgramPath() + L"\" --port 0 --agenda-date 2024-11-16 --port-file \"" +
                               std::wstring(portFile.begin(), portFile.end()) + L"\"";
        STARTUPINFOW si = {};
        si.cb = sizeof(si);
        if (!StartTestProcess(nullptr, command, FALSE, CREATE_NO_WINDOW, nullptr, &si, &pi))
            return;
        // Waiting for content, not just for the file, avoids reading it between its creation and
        // the write.
        if (PumpUntil([&] { return !ReadFile(portFile).empty(); }, 60000))
            port = std::atoi(ReadFile(portFile).c_str());
    }
    ~FakeBackendProcess()
    {
        if (pi.hProcess) {
            if (port > 0 && WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT)  // not quit already
                httplib::Client("127.0.0.1", port).Post("/__fake/quit", "", "application/json");
            // The kill is the fallback for a program that does not quit in time or whose port is
            // unknown. The handles must stay open until after it.
            if (WaitForSingleObject(pi.hProcess, 60000) != WAIT_OBJECT_0)
                TerminateProcess(pi.hProcess, 1);
            CloseHandle(pi.hThread);
            CloseHandle(pi.hProcess);
        }
        // Comes last because the program's port file lies in this directory.
        RemoveTree(dir);
    }
    std::string dir;
    PROCESS_INFORMATION pi = {};
    int port = 0;
};

}  // namespace

TEST(FakeBackendProgram, ServesRecordsTakesScenariosAndQuits)
{
    FakeBackendProcess fake;
    ASSERT_GT(fake.port, 0) << "FakeBackend.exe did not start";

    httplib::Client http("127.0.0.1", fake.port);
    auto key = http.Get("/velmora/api/program/getZoomKey?");
    ASSERT_TRUE(key);
    EXPECT_EQ(0, json::parse(key->body)["code"].get<int>());

    json scenario = {{"route", "api/program/getZoomKey"}, {"scenario", {{"body", {{"code", 10086}}}, {"times", 1}}}};
    ASSERT_TRUE(http.Post("/__fake/scenario", scenario.dump(), "application/json"));
    auto refused = http.Get("/velmora/api/program/getZoomKey?");
    ASSERT_TRUE(refused);
    EXPECT_EQ(10086, json::parse(refused->body)["code"].get<int>());
    auto again = http.Get("/velmora/api/program/getZoomKey?");
    EXPECT_EQ(0, json::parse(again->body)["code"].get<int>());  // the scenario was for one request

    auto agenda = http.Get("/velmora/api/sysKorlavMeeting/getAgendaSelectorInfoForShare/861?displayName=x&zoomId=");
    ASSERT_TRUE(agenda);
    // The day is the one given as --agenda-date on the command line.
    EXPECT_EQ("2024-11-16 08:00:00", json::parse(agenda->body)["data"]["date"]);

    auto recorded = http.Get("/__fake/requests");
    ASSERT_TRUE(recorded);
    json all = json::parse(recorded->body);
    // Three key requests and one agenda request make four; the calls to the /__fake/ paths are not
    // in the record.
    ASSERT_EQ(4u, all.size());
    EXPECT_EQ("/velmora/api/program/getZoomKey?", all[0]["target"]);

    ASSERT_TRUE(http.Post("/__fake/quit", "", "application/json"));
    // After this the destructor's zero-length wait finds the process ended and sends no second
    // quit.
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(fake.pi.hProcess, 30000));
}

// A reply held through the control paths, as a test in another process holds one: the
// hold is seen under "replies" of __fake/held once the request waits, the reply comes
// when __fake/release names its route, and a reset lets every held reply go.
TEST(FakeBackendProgram, HoldsAReplyUntilItsRouteIsReleasedOrTheFakeIsReset)
{
    FakeBackendProcess fake;
    ASSERT_GT(fake.port, 0) << "FakeBackend.exe did not start";
    httplib::Client http("127.0.0.1", fake.port);
    const std::string route = "api/program/getZoomKey";
    json scenario = {{"route", route}, {"scenario", {{"holdReply", true}, {"holdTrickleMs", 200}}}};
    ASSERT_TRUE(http.Post("/__fake/scenario", scenario.dump(), "application/json"));
    // Reads one counter of the route: 0 while the route has no entry, -1 if the request fails or
    // the entry lacks that counter.
    auto heldCount = [&](const char* what) {
        auto held = http.Get("/__fake/held");
        if (!held)
            return -1;
        const json counts = json::parse(held->body, nullptr, false);
        const json replies = counts.is_object() ? counts.value("replies", json::object()) : json::object();
        return replies.contains(route) ? replies[route].value(what, -1) : 0;
    };
    for (const char* letGo : {"release", "reset"}) {
        SCOPED_TRACE(letGo);
        // The waits below are relative to this count, so an earlier round may leave it above zero:
        // from 0 they look for 1, from 1 they look for 2.
        const int before = heldCount("reached");
        std::atomic<bool> replied{false};
        int code = -1;
        // The request blocks until its reply is let go, so it gets its own thread and client,
        // leaving http free for the control calls.
        std::thread asking([&] {
            httplib::Client asker("127.0.0.1", fake.port);
            asker.set_read_timeout(60, 0);
            auto reply = asker.Get("/velmora/api/program/getZoomKey?");
            if (reply)
                code = json::parse(reply->body, nullptr, false).value("code", -2);
            replied = true;
        });
        // From here to the join the checks are EXPECT, not ASSERT: an early return would destroy a
        // joinable std::thread, which terminates the whole test program.
        const bool held = PumpUntil([&] { return heldCount("reached") == before + 1; }, 60000);
        EXPECT_TRUE(held) << "the reply was never held";
        EXPECT_FALSE(replied.load()) << "the held reply came before it was let go";
        if (std::string(letGo) == "release") {
            EXPECT_TRUE(http.Post("/__fake/release", json{{"route", route}}.dump(), "application/json"));
            EXPECT_TRUE(PumpUntil([&] { return heldCount("released") == before + 1; }, 60000));
        } else {
            EXPECT_TRUE(http.Post("/__fake/reset", "", "application/json"));
        }
        EXPECT_TRUE(PumpUntil([&] { return replied.load(); }, 60000)) << "the let-go reply never came";
        // Once joined, the plain int code can be read here. It is still -1 if the request failed
        // and -2 if the reply had no code.
        asking.join();
        EXPECT_EQ(0, code) << "the reply, whole, after the blanks that kept it alive";
        // Puts the hold in place for the next round, whatever the release or reset did to the
        // scenario.
        ASSERT_TRUE(http.Post("/__fake/scenario", scenario.dump(), "application/json"));
    }
}
