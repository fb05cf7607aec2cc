// The update service against the fake update server: the check, its reply forms, and
// installer downloads that finish, fail, get cut off or are cancelled.
#include <windows.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <functional>
#include <mutex>

#include "services/BackendHosts.h"
#include "services/VersionService.h"
#include "tests/services/ServiceTestEnv.h"
#include "ui_framework/core/CDelegate.h"
#include "utils/Utility.h"

using fake_backend::Scenario;
using nlohmann::json;
using namespace service_tests;

namespace {

// Subscriber of the update service's events. Only the results of checks are locked, because a
// failed check reports on a worker. The download handlers write without a lock and rely on being
// called on the UI thread, which progressOnUi and doneOnUi verify.
struct VersionListener {
    DWORD uiThread = 0;
    // Needed by OnProgress for its cancel, so SetUp must fill it in before a download starts.
    VersionService* service = nullptr;
    std::mutex mutex;
    // A null result still adds a default VersionInfo to infos, which keeps the lists in step; this
    // flag tells such an entry from a real one that happens to be empty.
    std::vector<bool> infoIsNull;
    std::vector<VersionInfo> infos;
    std::vector<bool> infoOnUi;
    std::vector<float> progress;
    bool progressOnUi = true;
    std::vector<std::string> finished;
    int failed = 0;
    bool doneOnUi = true;
    bool cancelOnFirstProgress = false;
    // Called at each progress, after the cancel (e.g. lets a held download go on).
    std::function<void()> onProgress;

    bool OnNewVersion(void* p)
    {
        std::lock_guard<std::mutex> lock(mutex);
        infoIsNull.push_back(p == nullptr);
        infos.push_back(p ? *static_cast<VersionInfo*>(p) : VersionInfo());
        infoOnUi.push_back(GetCurrentThreadId() == uiThread);
        return true;
    }
    bool OnProgress(void* p)
    {
        progress.push_back(*static_cast<float*>(p));
        progressOnUi = progressOnUi && GetCurrentThreadId() == uiThread;
        // Cancels from inside the event, so the service is called again while it is still
        // reporting. The cancel must come before onProgress: that call lets the server go on, and
        // in the other order the download could end first.
        if (cancelOnFirstProgress)
            service->cancelDownload();
        if (onProgress)
            onProgress();
        return true;
    }
    bool OnFinished(void* p)
    {
        finished.push_back(*static_cast<std::string*>(p));
        doneOnUi = doneOnUi && GetCurrentThreadId() == uiThread;
        return true;
    }
    bool OnFailed(void* p)
    {
        // A failed download carries no details; the service passes null.
        EXPECT_EQ(nullptr, p);
        ++failed;
        doneOnUi = doneOnUi && GetCurrentThreadId() == uiThread;
        return true;
    }
    size_t Infos()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return infos.size();
    }
};

// Registers one VersionService and connects its four events to the listener. The helpers below
// pump messages until an answer arrives, as most of the events are delivered on the UI thread.
class VersionServiceTest : public ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        StartServices();
        version = new VersionService();
        kernel->RegisterService(version);
        listener.uiThread = uiThread;
        listener.service = version;
        version->newVersionEvent.Add(MakeDelegate(&listener, &VersionListener::OnNewVersion));
        version->downloadProgressEvent.Add(MakeDelegate(&listener, &VersionListener::OnProgress));
        version->downloadFinishedEvent.Add(MakeDelegate(&listener, &VersionListener::OnFinished));
        version->downloadFailedEvent.Add(MakeDelegate(&listener, &VersionListener::OnFailed));
    }

    // Counts from the number of results before the call, so checks can follow each other without
    // clearing the lists. On a time-out the ASSERT leaves only this helper, not the test.
    void Check(bool manual)
    {
        size_t before = listener.Infos();
        version->checkUpdate(manual);
        ASSERT_TRUE(PumpUntil([&] { return listener.Infos() > before; }));
    }

    // Every offer has the same version, whatever the file. Since the installer is named after its
    // version, two different offers are stored under one name, which the test with two downloads
    // depends on.
    VersionInfo Offer(const std::string& file)
    {
        VersionInfo info;
        info.version = fake_backend::kOfferedVersion;
        info.url = info.downloadUrl = fake.Root() + "downloads/" + file;
        return info;
    }

    // Runs one download to its end, good or bad. The listener must hold no finished or failed
    // download beforehand, otherwise the wait ends at once and the checks look at an old result.
    void Download(const VersionInfo& info)
    {
        version->downloadPackage(info);
        // Checked before any message is pumped: the call itself sets the state, not the first
        // bytes.
        ASSERT_TRUE(version->isDownloading());
        ASSERT_TRUE(PumpUntil([&] { return !listener.finished.empty() || listener.failed > 0; }));
        // Leaves time for a late progress or a second end, so that the checks here and in the
        // callers would notice it.
        PumpFor(30);
        EXPECT_FALSE(version->isDownloading());
        EXPECT_TRUE(listener.doneOnUi);
        EXPECT_TRUE(listener.progressOnUi);
        for (float f : listener.progress) {
            // Dividing by a total of 0 would give infinity or NaN.
            EXPECT_TRUE(std::isfinite(f));
            EXPECT_GE(f, 0.0f);
            EXPECT_LE(f, 1.0f);
        }
    }

    std::string Installer() { return Utility::getPackagesDir() + "updater_" + fake_backend::kOfferedVersion + ".exe"; }

    VersionService* version = nullptr;
    VersionListener listener;
};

}  // namespace

TEST_F(VersionServiceTest, CheckAsksTheUpdateServerAndReportsOnTheUiThread)
{
    Check(true);
    ASSERT_FALSE(listener.infoIsNull[0]);
    EXPECT_TRUE(listener.infoOnUi[0]);
    const VersionInfo& v = listener.infos[0];
    EXPECT_TRUE(v.manual);
    EXPECT_EQ(fake_backend::kOfferedVersion, v.version);
    EXPECT_EQ(v.url, v.downloadUrl);
    EXPECT_EQ(fake.Root() + "downloads/Brisvane_1.23.12001_setup.exe", v.url);
    EXPECT_EQ(1, v.updatetype);
    EXPECT_FALSE(v.autoupdate);
    EXPECT_EQ("windows", v.platform);
    // The service also keeps the answer, not just the event's receiver.
    EXPECT_EQ(v.version, version->getVersionInfo().version);
    auto r = fake.RequestsTo("appupdate");
    ASSERT_EQ(1u, r.size());
    // Compares the whole target, so the order of the parameters counts too.
    EXPECT_EQ(std::string("/appupdate?WINDOWS=1&version=") + kBrisvaneVersion + "&json=1", r[0].target);

    // From here on no request is sent; only the address built from the settings is compared.
    Utility::setValue<int>("test", 0);
    Utility::setValue<std::string>(backend_hosts::kWebHostKey, "update.example.cn");
    EXPECT_EQ(std::string("https://update.example.cn/appupdate?WINDOWS=1&version=") + kBrisvaneVersion + "&json=1",
              VersionService::UpdateCheckAddress());
    // The stored value is more than a host name, as it has a slash and a question mark. It is
    // passed over for the built-in host, so a setting cannot change the path or the query.
    Utility::setValue<std::string>(backend_hosts::kWebHostKey, "evil.example.cn/x?");
    EXPECT_EQ(std::string("https://www.velmora.cn/appupdate?WINDOWS=1&version=") + kBrisvaneVersion + "&json=1",
              VersionService::UpdateCheckAddress());
}

TEST_F(VersionServiceTest, ReplyFormsAndUnusableAnswers)
{
    // The last three fields are compared only for answers that are not null; in the other rows
    // they have no effect.
    struct Case {
        const char* name;
        Scenario scenario;
        bool isNull;
        std::string version;
        int updatetype;
        bool autoupdate;
    };
    auto app = [](json a) { return Scenario::Json({{"code", 0}, {"data", {{"app", a}}}}); };
    // "empty texts" shows the defaults for missing switches: updatetype 3 and autoupdate true. An
    // empty version is accepted, but letters or a path make the whole answer null, because the
    // version becomes part of the installer's file name.
    Case cases[] = {
        {"empty texts", app({{"version", ""}, {"url", ""}}), false, "", 3, true},
        {"switches", app({{"version", "2.0.1"}, {"url", "http://x/y"}, {"autoupdate", 0}, {"updatetype", 1}}), false,
         "2.0.1", 1, false},
        {"data null", Scenario::Json({{"code", 0}, {"data", nullptr}}), true, "", 0, false},
        {"no app", Scenario::Json({{"code", 0}, {"data", json::object()}}), true, "", 0, false},
        {"version as number", app({{"version", 2}}), true, "", 0, false},
        {"version with a path", app({{"version", "1.0\\..\\..\\evil"}}), true, "", 0, false},
        {"version with letters", app({{"version", "1.2.3b"}}), true, "", 0, false},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.SetScenario("appupdate", c.scenario);
        // The three lists share their indexes and are cleared together.
        listener.infos.clear();
        listener.infoIsNull.clear();
        listener.infoOnUi.clear();
        Check(false);
        PumpFor(30);
        ASSERT_EQ(1u, listener.infos.size());
        EXPECT_TRUE(listener.infoOnUi[0]);
        EXPECT_EQ(c.isNull, listener.infoIsNull[0]);
        if (!c.isNull) {
            EXPECT_EQ(c.version, listener.infos[0].version);
            EXPECT_EQ(c.updatetype, listener.infos[0].updatetype);
            EXPECT_EQ(c.autoupdate, listener.infos[0].autoupdate);
        }
    }

    // A failed request answers at once on the worker: the user's check with null (a
    // failed check, not "nothing newer"), the start-up check with an empty version.
    fake.SetScenario("appupdate", Scenario::Raw("gateway timeout", 504));
    listener.infos.clear();
    listener.infoOnUi.clear();
    listener.infoIsNull.clear();
    Check(true);
    EXPECT_TRUE(listener.infoIsNull[0]);
    EXPECT_FALSE(listener.infoOnUi[0]);
    Check(false);
    // The lists were not cleared after the first check, so the start-up check is entry 1.
    EXPECT_FALSE(listener.infoIsNull[1]);
    EXPECT_EQ("", listener.infos[1].version);
}

TEST_F(VersionServiceTest, AFinishedDownloadIsStoredUnderItsVersionWithProgress)
{
    std::string bytes = fake_backend::FakeBackend::GeneratedBytes("setup.exe", 600 * 1024);
    fake.AddFile("setup.exe", bytes);
    Download(Offer("setup.exe"));
    ASSERT_EQ(1u, listener.finished.size());
    EXPECT_EQ(Installer(), listener.finished[0]);
    // Compared inside EXPECT_TRUE, so a mismatch does not print 600 KB of bytes.
    EXPECT_TRUE(ReadFile(Installer()) == bytes);
    ASSERT_FALSE(listener.progress.empty());
    EXPECT_FLOAT_EQ(1.0f, listener.progress.back());
    // The installer must be the only file, which also shows that no temporary file was left.
    EXPECT_EQ((std::vector<std::string>{"updater_1.23.12001.exe"}), ListFiles(Utility::getPackagesDir()));
}

// A download the server holds shows the share that has come and stays there until the
// server goes on; a hold longer than the client's read time-out that trickles a byte
// now and then does not end it.
TEST_F(VersionServiceTest, AHeldDownloadShowsWhatHasComeUntilItGoesOn)
{
    const std::string bytes = fake_backend::FakeBackend::GeneratedBytes("setup.exe", 600 * 1024);
    fake.AddFile("setup.exe", bytes);
    Scenario held;
    // 200 of 600 KB is one third, the share the progress has to stop at.
    held.holdAt = {200 * 1024};
    fake.SetScenario("downloads/setup.exe", held);
    // Taken before the download, so that the waits below ask for the next hold and the one after
    // it, whatever the count was.
    const size_t holds = fake.DownloadHoldsReached();
    version->downloadPackage(Offer("setup.exe"));
    ASSERT_TRUE(fake.WaitForDownloadHeld(holds + 1, 10000));
    ASSERT_TRUE(PumpUntil([&] { return !listener.progress.empty() && listener.progress.back() >= 1.0f / 3; }));
    // If the server sent more in spite of the hold, the progress would move past one third during
    // this time.
    PumpFor(300);
    EXPECT_FLOAT_EQ(1.0f / 3, listener.progress.back()) << "more than the held share arrived";
    EXPECT_TRUE(version->isDownloading());
    fake.ReleaseDownload();
    ASSERT_TRUE(PumpUntil([&] { return !listener.finished.empty() || listener.failed > 0; }));
    EXPECT_EQ(0, listener.failed);
    EXPECT_TRUE(ReadFile(Installer()) == bytes);

    // Held longer than the read time-out (2 s), a byte every 100 ms meanwhile (a loaded
    // machine broke a margin of five: the trickle gets twenty).
    client->SetTimeouts(Client::kConnectTimeoutSeconds, 2, 2);
    held.holdTrickleMs = 100;
    fake.SetScenario("downloads/setup.exe", held);
    // Without this the wait below would end at once on the first download's entry.
    listener.finished.clear();
    listener.progress.clear();
    version->downloadPackage(Offer("setup.exe"));
    ASSERT_TRUE(fake.WaitForDownloadHeld(holds + 2, 10000));
    // Three seconds, longer than the read time-out of two set above, so only the trickle can keep
    // the download alive.
    PumpFor(3000);
    fake.ReleaseDownload();
    ASSERT_TRUE(PumpUntil([&] { return !listener.finished.empty() || listener.failed > 0; }));
    client->SetTimeouts(Client::kConnectTimeoutSeconds, 5, 5);
    EXPECT_EQ(0, listener.failed) << "the hold ended the download";
    EXPECT_TRUE(ReadFile(Installer()) == bytes);
}

TEST_F(VersionServiceTest, UnknownSizeGivesProgressWithinRange)
{
    Scenario chunked;
    // A chunked reply names no length, so there is no total to divide by. Download checks that
    // each progress value still lies between 0 and 1.
    chunked.chunked = true;
    fake.SetScenario("downloads/setup.exe", chunked);
    Download(Offer("setup.exe"));
    ASSERT_EQ(1u, listener.finished.size());
    // The test adds no file of its own, so this is the size of what the server sends for the name
    // by default.
    EXPECT_EQ(256u * 1024, ReadFile(Installer()).size());
}

TEST_F(VersionServiceTest, CutOffFailedAndCancelledDownloadsLeaveNoFile)
{
    struct Case {
        const char* name;
        Scenario scenario;
        bool cancel;
    };
    Scenario cut;
    // The transfer ends before all bytes have come; what has arrived must not pass for a finished
    // installer.
    cut.truncateAt = 100 * 1024;
    // Held after its first piece until the cancel has been made: it cannot end first.
    Scenario held;
    held.holdAt = {16 * 1024};
    Case cases[] = {
        {"cut off", cut, false},
        {"not found", Scenario::Json({{"code", 404}}, 404), false},
        {"cancelled", held, true},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.SetScenario("downloads/setup.exe", c.scenario);
        listener.failed = 0;
        listener.progress.clear();
        listener.cancelOnFirstProgress = c.cancel;
        // Lets the server go on only after the cancel in OnProgress. The other cases get nullptr,
        // which removes the function of an earlier one.
        listener.onProgress = c.cancel ? std::function<void()>([this] { fake.ReleaseDownload(); }) : nullptr;
        Download(Offer("setup.exe"));
        EXPECT_EQ(1, listener.failed);
        EXPECT_TRUE(listener.finished.empty());
        // Holds for all three cases: neither the installer nor a partial file remains.
        EXPECT_TRUE(ListFiles(Utility::getPackagesDir()).empty());
    }
}

// Each offer has one flaw that stops the download before it starts: no version, no address, a
// version that would lead out of the folder, or an address that is not HTTP.
TEST_F(VersionServiceTest, EveryEarlyReturnEndsTheDownloadingState)
{
    VersionInfo noVersion = Offer("setup.exe");
    noVersion.version = "";
    VersionInfo noUrl = Offer("setup.exe");
    noUrl.downloadUrl = "";
    VersionInfo badVersion = Offer("setup.exe");
    badVersion.version = "..\\..\\Windows\\evil";
    VersionInfo notHttp = Offer("setup.exe");
    notHttp.downloadUrl = "file:///C:/Windows/notepad.exe";
    for (const VersionInfo* info : {&noVersion, &noUrl, &badVersion, &notHttp}) {
        version->downloadPackage(*info);
        // Checked right after the call, without pumping. A state left on would make the service
        // look busy although no end will ever be reported.
        EXPECT_FALSE(version->isDownloading());
    }
    PumpFor(100);
    // Refused offers send no request and, as the next two checks show, fire neither a failure nor
    // a finish.
    EXPECT_TRUE(fake.RequestsTo("downloads/*").empty());
    EXPECT_EQ(0, listener.failed);
    EXPECT_TRUE(listener.finished.empty());
}

TEST_F(VersionServiceTest, ADownloadAskedForWhileAnotherRunsStopsItAndWaitsForIt)
{
    std::string bytes = fake_backend::FakeBackend::GeneratedBytes("second.exe", 300 * 1024);
    fake.AddFile("second.exe", bytes);
    // The first one is held after its first piece until the test lets it go on.
    Scenario held;
    held.holdAt = {16 * 1024};
    fake.SetScenario("downloads/first.exe", held);
    version->downloadPackage(Offer("first.exe"));
    // The first progress proves that the first download is really running and not merely asked
    // for.
    ASSERT_TRUE(PumpUntil([&] { return !listener.progress.empty(); }));
    // The first one is still writing: the second waits for its worker to be done.
    version->downloadPackage(Offer("second.exe"));
    EXPECT_TRUE(version->isDownloading());
    fake.ReleaseDownload();
    ASSERT_TRUE(PumpUntil([&] { return !listener.finished.empty() || listener.failed > 0; }));
    PumpFor(30);
    // Only the second one's end is told, and the package is all of it.
    EXPECT_EQ(0, listener.failed);
    ASSERT_EQ(1u, listener.finished.size());
    EXPECT_EQ(Installer(), listener.finished[0]);
    // Both offers go to the same file name, so bytes from the first download would show up here if
    // the two had overlapped.
    EXPECT_TRUE(ReadFile(Installer()) == bytes);
    EXPECT_FALSE(version->isDownloading());
    EXPECT_EQ((std::vector<std::string>{"updater_1.23.12001.exe"}), ListFiles(Utility::getPackagesDir()));

    // Stopped with one waiting: neither runs on, and the stop is told once.
    listener.finished.clear();
    // Cleared so that the wait below is met by this run's progress and not by the earlier one's.
    listener.progress.clear();
    fake.SetScenario("downloads/second.exe", held);
    version->downloadPackage(Offer("first.exe"));
    ASSERT_TRUE(PumpUntil([&] { return !listener.progress.empty(); }));
    version->downloadPackage(Offer("second.exe"));
    version->cancelDownload();
    // The state ends with the cancel itself, while the server is still holding the first download.
    EXPECT_FALSE(version->isDownloading());
    fake.ReleaseDownload();
    ASSERT_TRUE(PumpUntil([&] { return listener.failed > 0; }));
    PumpFor(100);
    // One failure stands for both, the download that ran and the one that waited; the pumping
    // before it would let a second one show.
    EXPECT_EQ(1, listener.failed);
    EXPECT_TRUE(listener.finished.empty());
}
