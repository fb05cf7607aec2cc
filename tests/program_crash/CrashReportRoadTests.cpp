// Every crash reported, once. A run of Brisvane.exe crashes (a remote thread at an
// address where nothing is mapped); the next start reports it, and is itself closed,
// killed or crashed at each step of that report: while the log is on its way to the
// object store, while the dump is, while the back end holds the report, after the back
// end has accepted it. The start after that reports what was not accepted, each crash
// with its own log and dump, and the start after that reports nothing. A run that a
// second start ended at the user's word (OK on the single-instance question) is no
// crash. The fakes run in this process: the object store slows an upload down, the back
// end holds a report.
#include <windows.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/program/ProgramHarness.h"
#include "tests/program_crash/CrashFakes.h"
#include "tests/ui_harness/RowName.h"
#include "utils/Utility.h"

namespace {

using json = nlohmann::json;
using namespace crash_fakes;

const char kRoute[] = "api/log/saveCrashInfo";
const char kCheckDone[] = "crash check done";

// Where the start after the crash is when it ends.
enum class Step { LogUpload, DumpUpload, ReportHeld, Accepted };
// How it ends.
enum class End { Close, Kill, Crash };

const char* NameOf(Step step)
{
    switch (step) {
    case Step::LogUpload: return "during the log's upload";
    case Step::DumpUpload: return "during the dump's upload";
    case Step::ReportHeld: return "while the back end holds the report";
    case Step::Accepted: return "once the report was accepted";
    }
    return "";
}

const char* NameOf(End end)
{
    switch (end) {
    case End::Close: return "closed";
    case End::Kill: return "killed";
    case End::Crash: return "crashed";
    }
    return "";
}

// A run's log and the name of its dump (empty when it left none).
struct RunFiles {
    std::string log;
    std::string dump;
};

std::wstring CrashStore(const TempFolder& appData)
{
    return DataDir(appData) + L"\\log\\CrashInfo.json";
}

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The reports that wait beside the crash store for the back end's acceptance.
std::vector<std::wstring> WaitingReports(const TempFolder& appData)
{
    std::vector<std::wstring> waiting;
    for (const std::wstring& name : ListNames(DataDir(appData) + L"\\log"))
        if (name.rfind(L"CrashInfo-", 0) == 0 && name.size() > 5 && name.compare(name.size() - 5, 5, L".json") == 0)
            waiting.push_back(name);
    return waiting;
}

// How many starts have finished their crash check so far.
size_t ChecksDone(const TempFolder& appData)
{
    return CountOf(AllLogs(appData), kCheckDone);
}

// The name of the dump a crash of the program `pid` left in the dump folder, once its
// writer has ended; empty when it left none (a fault waits for its dump a bounded time:
// on a loaded machine a crash may leave none, and its report then carries none).
std::string CrashDumpOf(const TempFolder& appData, DWORD pid)
{
    // The writer may outlive the crash by the rest of the dump (its own end is tested with
    // the writer); whatever it has named a dump by then is the crash's.
    WaitFor([&] { return ChildProcesses(pid, L"CrashDumpWriter.exe").empty(); }, 60000);
    for (const std::wstring& name : ListNames(DataDir(appData) + L"\\CrashReporter"))
        if (EndsWith(Narrow(name), ".dmp"))
            return Narrow(name);  // the only one: an earlier crash's was set aside with its report
    return std::string();
}

// A crash that left no dump gets one laid in its place: the smallest whole minidump (its
// header, one stream, the stream's bytes), named as the writer names a dump written now.
// The report of the crash must carry it. Each time it is said on the test's output (one
// line), so that a run shows how often a crash left no dump.
void LayDumpIfNone(const TempFolder& appData, RunFiles* run)
{
    if (!run->dump.empty())
        return;
    std::string bytes(60, '\0');
    const uint32_t words[] = {0x504D444D, 0xA793, 1, 32, 0, 0, 0, 0, 3, 16, 44};  // "MDMP"; 1 stream at 32
    for (size_t i = 0; i < sizeof(words) / sizeof(words[0]); ++i)
        for (int b = 0; b < 4; ++b)
            bytes[4 * i + b] = static_cast<char>(words[i] >> (8 * b));
    const std::wstring folder = DataDir(appData) + L"\\CrashReporter";
    CreateDirectoryW(folder.c_str(), nullptr);
    run->dump = std::string(Utility::kVersion) + "-" + LocalStamp() + ".dmp";
    EXPECT_TRUE(WriteAll(folder + L"\\" + Widen(run->dump), bytes));
    const std::string log = run->log.substr(run->log.find_last_of("/\\") + 1);
    std::printf("crash report road: the crash of the run of %s left no dump once its writer had ended; "
                "a stand-in dump %s was laid in its place\n", log.c_str(), run->dump.c_str());
    std::fflush(stdout);
}

// The newest run's log (logs are named by their run's start time), once that run's crash
// check is done.
std::string OwnLog(const TempFolder& appData, size_t starts)
{
    EXPECT_TRUE(WaitFor([&] { return ChecksDone(appData) >= starts; }, 60000)) << AllLogs(appData);
    const std::wstring logDir = DataDir(appData) + L"\\log";
    std::wstring newest;
    for (const std::wstring& folder : ListNames(logDir))
        for (const std::wstring& file : ListNames(logDir + L"\\" + folder))
            if (file.rfind(L"velmora_info_", 0) == 0 && (newest.empty() || file > newest.substr(newest.rfind(L'\\') + 1)))
                newest = logDir + L"\\" + folder + L"\\" + file;
    return Narrow(newest);
}

// A start from now on opens a log of its own: not one named by the same second as the
// last run's.
void NextSecond(const std::string& log)
{
    const std::string stamp = log.substr(log.rfind("info_") + 5, 14);
    EXPECT_TRUE(WaitFor([&] { return LocalStamp("") > stamp; }, 5000));
}

// The reports among `posts` (from `from` on) of the run whose log is `log`; each must
// carry that run's own dump (none when `dump` is empty).
size_t ReportsOf(const std::vector<json>& posts, size_t from, const RunFiles& run)
{
    const std::string rest = run.log.substr(run.log.rfind("info_") + 4);  // "_<start time>.log"
    size_t count = 0;
    for (size_t i = from; i < posts.size(); ++i) {
        if (!posts[i].is_object() || !EndsWith(posts[i].value("url", std::string()), rest))
            continue;
        ++count;
        const std::string dumpPath = posts[i].value("dumpPath", std::string());
        if (run.dump.empty())
            EXPECT_EQ(dumpPath, "") << "a report of " << run.log << " with another run's dump";
        else
            EXPECT_TRUE(EndsWith(dumpPath, "/" + std::string("-") + run.dump))
                << "a report of " << run.log << " without its own dump " << run.dump << ": " << dumpPath;
    }
    return count;
}

// A data folder whose program reports to the fakes.
void Prepare(const TempFolder& appData, const Fakes& fakes)
{
    const std::wstring data = DataDir(appData);
    ASSERT_TRUE(CreateDirectoryW(data.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((data + L"\\log").c_str(), nullptr));
    ASSERT_TRUE(WriteAll(data + L"\\cfg.json", fakes.Settings().dump()));
}

// A run that crashes once its crash check is done: its log and its dump.
RunFiles CrashingRun(const TempFolder& appData, size_t* starts)
{
    Program program(appData.Path());
    ++*starts;
    RunFiles run;
    EXPECT_NE(program.WaitForLoginWindow(), nullptr)
        << "the program " << (program.Running() ? "still runs" : "ended") << " (code 0x" << std::hex
        << program.WaitForExit(0) << std::dec << ")\n" << AllLogs(appData);
    run.log = OwnLog(appData, *starts);
    EXPECT_TRUE(CrashWithItsWriter(program));
    EXPECT_EQ(program.WaitForExit(60000), static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));
    run.dump = CrashDumpOf(appData, program.Pid());
    LayDumpIfNone(appData, &run);
    return run;
}

// The back end's answer to the first report: held (its status and headers sent, then a
// blank now and then, so the client waits), and a refusal once let go.
fake_backend::Scenario HeldRefusal()
{
    fake_backend::Scenario held = fake_backend::Scenario::Envelope(1, "try again later");
    held.holdRequests = {1};
    held.holdTrickleMs = 500;
    held.times = 1;
    return held;
}

// The object store's answer to the first upload under `keyPrefix`: stored, with a reply
// that comes a byte every 1.5 s for a minute.
FakeStore::Fault SlowUpload(const std::string& keyPrefix)
{
    FakeStore::Fault slow;
    slow.kind = FakeStore::FaultKind::SlowBody;
    slow.body = std::string(40, '.');
    slow.delayMs = 1500;
    slow.chunkBytes = 1;
    slow.keyPrefix = keyPrefix;
    return slow;
}

bool UploadBegun(Fakes& fakes, const std::string& keyPrefix)
{
    for (const auto& request : fakes.Store().requests())
        if (request.key.rfind(keyPrefix, 0) == 0)
            return true;
    return false;
}

// A crashed run, the start after it ended at `step` by `end`, and two starts after
// that; with `heldStore`, the crash store is held by another program (read and write
// shared, no delete) from the crash to the third start.
void Road(Step step, End end, bool heldStore)
{
    SCOPED_TRACE(std::string("the start after the crash ") + NameOf(end) + " " + NameOf(step) +
                 (heldStore ? ", the crash store held" : ""));
    QuietCrashes();
    Fakes fakes;
    TempFolder appData(L"crash_road");
    Prepare(appData, fakes);
    if (testing::Test::HasFatalFailure())
        return;
    size_t starts = 0;

    const RunFiles crashed = CrashingRun(appData, &starts);
    if (testing::Test::HasFailure())
        return;
    std::unique_ptr<HeldFile> held;
    if (heldStore) {
        held.reset(new HeldFile(CrashStore(appData), FILE_SHARE_READ | FILE_SHARE_WRITE));
        ASSERT_TRUE(held->Held());
    }

    const std::string logs = "pelmeet/logs/20", dumps = "pelmeet/logs/dump/";
    if (step == Step::LogUpload)
        fakes.Store().pushFault(SlowUpload(logs));
    else if (step == Step::DumpUpload)
        fakes.Store().pushFault(SlowUpload(dumps));
    else if (step == Step::ReportHeld)
        fakes.Backend().SetScenario(kRoute, HeldRefusal());

    RunFiles first;  // the start after the crash
    NextSecond(crashed.log);
    {
        Program program(appData.Path());
        ++starts;
        ASSERT_NE(program.WaitForLoginWindow(), nullptr);
        first.log = OwnLog(appData, starts);
        switch (step) {
        case Step::LogUpload:
            ASSERT_TRUE(WaitFor([&] { return UploadBegun(fakes, logs); }, 60000)) << "the log's upload never began";
            break;
        case Step::DumpUpload:
            ASSERT_TRUE(WaitFor([&] { return UploadBegun(fakes, dumps); }, 60000)) << "the dump's upload never began";
            break;
        case Step::ReportHeld:
            ASSERT_TRUE(fakes.Backend().WaitForReplyHeld(kRoute, 1, 60000)) << "no report reached the back end";
            break;
        case Step::Accepted:
            ASSERT_TRUE(WaitFor([&] { return fakes.CrashRecords() == 1 && WaitingReports(appData).empty(); }, 60000))
                << "the report was not settled\n" << AllLogs(appData);
            break;
        }
        if (end == End::Close) {
            ASSERT_TRUE(program.Close());
            // A held report holds the close: it is refused once the window has gone.
            if (step == Step::ReportHeld) {
                EXPECT_TRUE(WaitFor([&] { return program.FindWindowOf(nullptr, L"翠岭星桥登录") == nullptr; }, 30000));
                fakes.Backend().ReleaseReply(kRoute);
            }
            EXPECT_EQ(program.WaitForExit(60000), 0u);
        } else if (end == End::Kill) {
            TerminateProcess(program.Process(), 9);
            EXPECT_EQ(program.WaitForExit(60000), 9u);
        } else {
            ASSERT_TRUE(CrashWithItsWriter(program));
            EXPECT_EQ(program.WaitForExit(60000), static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));
            first.dump = CrashDumpOf(appData, program.Pid());
            LayDumpIfNone(appData, &first);
        }
    }
    fakes.Store().clearFaults();
    fakes.Backend().ReleaseHolds();

    // The second start reports what was not accepted: the crash unless it was, and the
    // start after it unless that one closed (or its record never reached the held store).
    const size_t crashReports = step == Step::Accepted ? 0 : 1;
    const size_t firstReports = end == End::Close || heldStore ? 0 : 1;
    const size_t before = fakes.CrashRecords();
    NextSecond(first.log);
    {
        Program program(appData.Path());
        ++starts;
        ASSERT_NE(program.WaitForLoginWindow(), nullptr);
        EXPECT_TRUE(WaitFor([&] {
            return ChecksDone(appData) >= starts && WaitingReports(appData).empty() &&
                   fakes.CrashRecords() >= before + crashReports + firstReports;
        }, 90000)) << "the second start's reports were not all accepted\n" << AllLogs(appData);
        EXPECT_EQ(program.CloseAndWait(), 0u);
    }
    const std::vector<json> posts = fakes.CrashRecordPosts();
    EXPECT_EQ(posts.size(), before + crashReports + firstReports);
    EXPECT_EQ(ReportsOf(posts, before, crashed), crashReports) << "reports of the crash";
    EXPECT_EQ(ReportsOf(posts, before, first), firstReports) << "reports of the start after it";
    held.reset();

    // The third start has nothing left to report.
    {
        Program program(appData.Path());
        ++starts;
        ASSERT_NE(program.WaitForLoginWindow(), nullptr);
        EXPECT_TRUE(WaitFor([&] { return ChecksDone(appData) >= starts; }, 60000));
        EXPECT_EQ(program.CloseAndWait(), 0u);
    }
    EXPECT_EQ(fakes.CrashRecords(), posts.size()) << AllLogs(appData);
    EXPECT_TRUE(WaitingReports(appData).empty());
}

}  // namespace

// The table: each way to end the start after the crash, at each step of its report.
struct RoadCase {
    Step step;
    End end;
    bool heldStore;
};

// Printed by its name, not its bytes.
void PrintTo(const RoadCase& road, std::ostream* out)
{
    *out << "the start after the crash " << NameOf(road.end) << " " << NameOf(road.step)
         << (road.heldStore ? ", the crash store held" : "");
}

class CrashReportRoad : public testing::TestWithParam<RoadCase> {};

std::string RoadName(const testing::TestParamInfo<RoadCase>& info)
{
    static const char* const steps[] = {"DuringTheLogUpload", "DuringTheDumpUpload", "WhileTheReportIsHeld",
                                        "AfterAcceptance"};
    static const char* const ends[] = {"Closed", "Killed", "Crashed"};
    return std::string(ends[static_cast<int>(info.param.end)]) + steps[static_cast<int>(info.param.step)] +
           (info.param.heldStore ? "WithTheCrashStoreHeld" : "");
}

TEST_P(CrashReportRoad, EveryCrashIsReportedOnceWithItsOwnDump)
{
    Road(GetParam().step, GetParam().end, GetParam().heldStore);
}

INSTANTIATE_TEST_SUITE_P(
    Roads, CrashReportRoad,
    testing::Values(RoadCase{Step::LogUpload, End::Close, false}, RoadCase{Step::LogUpload, End::Kill, false},
                    RoadCase{Step::LogUpload, End::Crash, false}, RoadCase{Step::DumpUpload, End::Close, false},
                    RoadCase{Step::DumpUpload, End::Kill, false}, RoadCase{Step::DumpUpload, End::Crash, false},
                    RoadCase{Step::ReportHeld, End::Close, false}, RoadCase{Step::ReportHeld, End::Kill, false},
                    RoadCase{Step::ReportHeld, End::Crash, false}, RoadCase{Step::Accepted, End::Close, false},
                    RoadCase{Step::Accepted, End::Kill, false}, RoadCase{Step::Accepted, End::Crash, false},
                    RoadCase{Step::ReportHeld, End::Close, true}, RoadCase{Step::ReportHeld, End::Kill, true}),
    RoadName);

// OK on the single-instance question ends the running instance: its run ended as the
// user asked, and is no crash, at that start or the next. A report of an earlier crash
// that the ended instance still had waiting is sent, once. One row with such a report
// waiting, one without, each a program's runs of its own.
namespace {

struct EndedRun {
    const char* row;  // the row's name
    const char* what;
    bool waiting;  // a report of an earlier crash waits in the ended run
};

void PrintTo(const EndedRun& run, std::ostream* out)
{
    *out << run.what;
}

class ARunEndedAtTheSecondStartsQuestion : public testing::TestWithParam<EndedRun> {};

}  // namespace

TEST_P(ARunEndedAtTheSecondStartsQuestion, IsNoCrash)
{
    const bool waiting = GetParam().waiting;
    SCOPED_TRACE(GetParam().what);
    QuietCrashes();
    Fakes fakes;
    TempFolder appData(L"crash_ended");
    Prepare(appData, fakes);
    ASSERT_FALSE(HasFatalFailure());
    size_t starts = 0;
    RunFiles crashed;
    if (waiting) {
        crashed = CrashingRun(appData, &starts);
        ASSERT_FALSE(HasFailure());
        fakes.Backend().SetScenario(kRoute, HeldRefusal());
        NextSecond(crashed.log);
    }

    Program running(appData.Path());
    ++starts;
    ASSERT_NE(running.WaitForLoginWindow(), nullptr);
    const RunFiles ended = {OwnLog(appData, starts), std::string()};
    if (waiting) {
        ASSERT_TRUE(fakes.Backend().WaitForReplyHeld(kRoute, 1, 60000)) << "no report reached the back end";
    }
    const size_t before = fakes.CrashRecords();
    NextSecond(ended.log);

    {
        Program second(appData.Path());
        const HWND box = WaitForSingleInstanceQuestion(second);
        ASSERT_NE(box, nullptr) << "the second start showed no question";
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
        EXPECT_EQ(running.WaitForExit(30000), 1u) << "the running instance was not ended";
        fakes.Backend().ReleaseHolds();
        ++starts;
        ASSERT_NE(second.WaitForLoginWindow(), nullptr);
        EXPECT_TRUE(WaitFor([&] {
            return ChecksDone(appData) >= starts && WaitingReports(appData).empty() &&
                   fakes.CrashRecords() >= before + (waiting ? 1 : 0);
        }, 90000)) << AllLogs(appData);
        EXPECT_EQ(second.CloseAndWait(), 0u);
    }
    {
        Program third(appData.Path());
        ++starts;
        ASSERT_NE(third.WaitForLoginWindow(), nullptr);
        EXPECT_TRUE(WaitFor([&] { return ChecksDone(appData) >= starts; }, 60000));
        EXPECT_EQ(third.CloseAndWait(), 0u);
    }
    const std::vector<json> posts = fakes.CrashRecordPosts();
    EXPECT_EQ(ReportsOf(posts, 0, ended), 0u) << "the ended run was reported as a crash\n" << AllLogs(appData);
    EXPECT_EQ(ReportsOf(posts, before, crashed.log.empty() ? ended : crashed), waiting ? 1u : 0u);
    EXPECT_EQ(posts.size(), before + (waiting ? 1 : 0)) << AllLogs(appData);
    EXPECT_TRUE(WaitingReports(appData).empty());
}

INSTANTIATE_TEST_SUITE_P(
    CrashReportRoads, ARunEndedAtTheSecondStartsQuestion,
    testing::Values(EndedRun{"WithoutACrashBeforeIt", "a run without a crash before it", false},
                    EndedRun{"WithACrashsReportWaiting", "the ended run had a crash's report waiting", true}),
    UiTest::RowName());
