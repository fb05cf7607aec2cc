// FakeBackend.exe as the run script and program tests use it: started as a process,
// driven through its control paths, ended by its quit path.
#include <windows.h>

#include <gtest/gtest.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "tests/services/ServiceTestEnv.h"

using nlohmann::json;
using namespace service_tests;

namespace {

// The build puts the program's Unix path here; Wine reaches it through drive Z:.
std::wstring ProgramPath()
{
    std::string unix = FAKE_BACKEND_EXE;
    std::wstring path = L"Z:";
    for (char c : unix)
        path.push_back(c == '/' ? L'\\' : static_cast<wchar_t>(c));
    return path;
}

}  // namespace

TEST(FakeBackendProgram, ServesRecordsTakesScenariosAndQuits)
{
    std::string dir = MakeTempDir();
    std::string portFile = dir + "\\port.txt";
    std::wstring command = L"\"" + ProgramPath() + L"\" --port 0 --agenda-date 2024-11-16 --port-file \"" +
                           std::wstring(portFile.begin(), portFile.end()) + L"\"";
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    ASSERT_TRUE(CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si,
                               &pi));
    ASSERT_TRUE(PumpUntil([&] { return !ReadFile(portFile).empty(); }));
    int port = std::atoi(ReadFile(portFile).c_str());
    ASSERT_GT(port, 0);

    httplib::Client http("127.0.0.1", port);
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
    EXPECT_EQ("2024-11-16 08:00:00", json::parse(agenda->body)["data"]["date"]);

    auto recorded = http.Get("/__fake/requests");
    ASSERT_TRUE(recorded);
    json all = json::parse(recorded->body);
    ASSERT_EQ(4u, all.size());
    EXPECT_EQ("/velmora/api/program/getZoomKey?", all[0]["target"]);

    ASSERT_TRUE(http.Post("/__fake/quit", "", "application/json"));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(pi.hProcess, 30000));
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    RemoveTree(dir);
}
