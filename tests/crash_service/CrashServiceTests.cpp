// Crash service and log upload with the real back-end client, the in-process fake back
// end and the in-process fake object store. The test thread is the UI thread.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "kernel/CKernel.h"
#include "fake_servers/backend/FakeBackend.h"
#include "fake_servers/object_store/FakeObjectStore.h"
#include "services/Client.h"
#include "services/CrashService.h"
#include "services/LogUpload.h"
#include "tests/crash_service/ThrowingTransport.h"
#include "utils/Utility.h"

namespace {

// Runs the message loop on the test thread until done returns true, and returns false once
// timeoutMs has passed. Callbacks that reach the UI thread as messages only run while a test is in
// here, so a plain sleep would stall them. done is called on this thread after the queue has been
// drained, and at least once even with a timeout of zero.
bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 15000)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        MSG msg;
        // The whole queue is emptied before done is asked. filterKernelMessage sees each message
        // first, and only those it does not claim go on to the normal window dispatch.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            if (!filterKernelMessage(&msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        if (done())
            return true;
        // The deadline is tested after done, so a condition that came true during the last wait
        // still counts as success.
        if (std::chrono::steady_clock::now() > end)
            return false;
        // Wakes at once on a new message and otherwise after 5 ms. The limit is needed because
        // some conditions, such as a request reaching a fake server, can come true without any
        // message for this thread.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
}

void pumpFor(int ms)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // The condition is the clock itself. The extra second keeps the timeout of pumpUntil behind
    // it, so the wait ends through the condition and the result can be ignored.
    pumpUntil([&] { return std::chrono::steady_clock::now() >= end; }, ms + 1000);
}

// The process id separates test programs running at the same time, and the counter separates the
// tests within one process, so each fixture gets a data folder of its own. GetTempPathA ends its
// path with a backslash, so none is added.
std::string tempFolder()
{
    char base[MAX_PATH];
    GetTempPathA(MAX_PATH, base);
    static int counter = 0;
    std::string dir = std::string(base) + "brisvane-crash-" + std::to_string(GetCurrentProcessId()) + "-" +
                      std::to_string(++counter);
    CreateDirectoryA(dir.c_str(), nullptr);
    return dir;
}

void writeFile(const std::string& path, const std::string& bytes)
{
    // Binary mode keeps CR LF and ^Z as given, and trunc replaces a file of the same name. The
    // stream closes when the function returns, so the caller can hand the path on at once.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// True for a folder as well as for a file, since only the presence of attributes is tested.
bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Writes value in little-endian order, the order of a minidump's fields: 32 becomes the bytes 20
// 00 00 00. The string must already reach at least to at + 4, as nothing is appended.
void putWord(std::string& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// A whole minidump of `size` bytes (at least 56): the header, a directory of two streams
// and their data, which fills the rest. Bytes a text-mode read would change: CR LF
// pairs, lone CRs, ^Z, NULs, high bytes.
std::string dumpBytes(size_t size)
{
    std::string bytes(size, '\0');
    // A fixed start value makes the bytes the same on every run for a given size, so a failed
    // comparison can be repeated.
    uint32_t x = 88172645u;
    for (size_t i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes[i] = static_cast<char>(x);
    }
    // The length 8 is passed explicitly because the literal contains a NUL, at which a plain C
    // string would end.
    bytes.replace(0, 8, "MDMP\r\n\x1A\0", 8);  // the signature, and a version
    // The header takes 32 bytes and each of the two directory entries 12, so the stream data
    // begins at 56. A smaller size would make the subtraction below wrap around.
    const uint32_t data = 32 + 2 * 12;
    const uint32_t half = static_cast<uint32_t>(size - data) / 2;
    putWord(bytes, 8, 2);    // streams
    putWord(bytes, 12, 32);  // the directory's place
    // Each entry holds the stream's type, length and offset. The second stream takes whatever the
    // first leaves, so the data ends exactly at size even when it is odd: for 3000 bytes both get
    // 1472, the first at 56 and the second at 1528, which ends at 3000.
    const uint32_t directory[2][3] = {{3, half, data}, {0x10000, static_cast<uint32_t>(size - data - half), data + half}};
    for (int i = 0; i < 2; ++i)
        for (int k = 0; k < 3; ++k)
            putWord(bytes, 32 + 12 * i + 4 * k, directory[i][k]);
    return bytes;
}

// Forwards to the real client and notes the order of what the crash service does.
class RecordingClient : public IClient {
public:
    // The inner client is borrowed: it must outlive this object, which never deletes it.
    explicit RecordingClient(IClient* inner) : m_inner(inner) {}
    void GetJson(std::string p, SuccessCallback s, FailureCallback f) override { m_inner->GetJson(p, s, f); }
    void GetRaw(std::string u, SuccessCallback s, FailureCallback f) override { m_inner->GetRaw(u, s, f); }
    void Download(std::string p, ContentReceiver r, Progress g, DoneCallback d) override
    {
        m_inner->Download(p, r, g, d);
    }
    void SetHeader(std::string n, std::string v) override { m_inner->SetHeader(n, v); }
    void RemoveHeader(std::string n) override { m_inner->RemoveHeader(n); }
    void PostJson(std::string path, nlohmann::json body, SuccessCallback s, FailureCallback f) override
    {
        // Noted before the call is passed on, so the request stands before its result in the list
        // however quickly the reply comes.
        note("post " + path);
        // The callbacks capture this, so the recorder has to live until outstanding requests have
        // ended. "posted" is noted before the caller's own callback runs; a test that sees it may
        // still have to wait for what the service does with the reply.
        m_inner->PostJson(path, body, [this, s](nlohmann::json reply) {
            note("posted");
            if (s)
                s(reply);
        }, [this, f](std::uint32_t code, std::string message) {
            note("post failed");
            if (f)
                f(code, message);
        });
    }
    void UploadLog(std::string path, std::string name, ContentReceiver r, UploadResultCallback done) override
    {
        note("upload " + name);
        m_inner->UploadLog(path, name, r, [this, name, done](std::string code, std::string text) {
            // An empty code means the upload succeeded; with any other code the event gets the
            // suffix " failed".
            note("uploaded " + name + (code.empty() ? "" : " failed"));
            if (done)
                done(code, text);
        });
    }
    std::vector<std::string> events()
    {
        // Returns a copy made under the lock, because uploads finish on a pool worker while the
        // test thread reads the list.
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }

private:
    void note(const std::string& e)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.push_back(e);
    }
    IClient* m_inner;
    std::mutex m_mutex;
    std::vector<std::string> m_events;
};

// Uploads on a pool worker like the real client, but over a transport that throws.
class BrokenUploadClient : public RecordingClient {
public:
    using RecordingClient::RecordingClient;
    // Replaces the recording version without calling it, so these uploads leave no events; posts
    // are still recorded and go to the inner client. The content receiver is ignored.
    void UploadLog(std::string path, std::string name, ContentReceiver, UploadResultCallback done) override
    {
        CKernel::instance()->Invoke(
            [path, name, done] {
                log_upload::Settings settings = log_upload::ReadSettings();
                CloudStore::StorageClientConfig config = log_upload::MakeConfig(settings);
                // Only the transport is exchanged. Settings and the rest of the configuration come
                // from the same functions the upload code offers, so the exception arises inside
                // UploadWith.
                config.httpClient = std::make_shared<ThrowingTransport>();
                log_upload::UploadWith(settings, config, path, name, done);
            },
            false);
    }
};

class CrashServiceTest : public ::testing::Test {
protected:
    // The order matters: the data folder is chosen before settings are written, the fakes are
    // started before their addresses are stored, and the services are created last, when the
    // settings they may read are in place.
    void SetUp() override
    {
        dataRoot = tempFolder();
        SetEnvironmentVariableA("APPDATA", dataRoot.c_str());
        ASSERT_TRUE(backend.Start());
        ASSERT_TRUE(store.start());
        Utility::setValue<std::string>("BackendTestHost", backend.HostSetting());
        Utility::setValue<int>("debug", 1);
        Utility::setValue<std::string>(log_upload::kEndpointKey, store.endpoint());
        // Only the name of this run's log is needed; the fixture does not create the file. Tests
        // recognise a crash store that was handed over to this run by this path in "crashPath".
        currentLog = Utility::getDataDir() + "log/20261212/velmora_info_20261212080000.log";
        Utility::setValue<std::string>("LogPath", currentLog);
        startServices();
    }

    void startServices()
    {
        kernel = CKernel::instance();
        client = new Client();
        kernel->RegisterService(client);
        crash = new CrashService();
        kernel->RegisterService(crash);
        // The recorder is put between the crash service and the client before the kernel starts,
        // so nothing the service sends through its client goes unrecorded. It is a new one at each
        // start, so the events after a restart begin empty.
        recorder = std::make_unique<RecordingClient>(client);
        crash->setClient(recorder.get());
        kernel->Start();
    }

    // The program's end and its next start, with the same data folder and fakes.
    void restart()
    {
        // The old recorder is replaced only in startServices, after the old kernel is gone. The
        // raw pointers to kernel, client and crash service are set anew there too.
        kernel->Stop();
        CKernel::destroy();
        startServices();
    }

    void TearDown() override
    {
        // The services stop before the servers they talk to, and the folder goes last, because
        // Windows normally refuses to delete files that are still open.
        kernel->Stop();
        CKernel::destroy();
        backend.Stop();
        store.stop();
        Utility::removeDir(dataRoot);
    }

    // The previous run's log ".../Velmora/log/20261201/velmora_info_20261201093012.log".
    std::string writePreviousLog(const std::string& bytes)
    {
        // The folder's day and the time in the file name are fixed, so the object keys derived
        // from them can be written out in the tests.
        std::string folder = Utility::getDataDir() + "log/20261201/";
        Utility::makeDirs(folder);
        std::string path = folder + "velmora_info_20261201093012.log";
        writeFile(path, bytes);
        return path;
    }

    std::string writeDump(const std::string& name, const std::string& bytes)
    {
        std::string path = Utility::getCrashReporterDir() + name;
        writeFile(path, bytes);
        return path;
    }

    nlohmann::json crashRecord()
    {
        auto posts = backend.RequestsTo("api/log/saveCrashInfo");
        // Gives the first report since the requests were last cleared, or a null value when there
        // is none. Parsing without exceptions turns a malformed body into a discarded value, which
        // fails the caller's checks instead of throwing.
        return posts.empty() ? nlohmann::json() : nlohmann::json::parse(posts[0].body, nullptr, false);
    }

    std::string objectUrl(const std::string& key)
    {
        // The address of an object is the endpoint, then the bucket, then the key.
        return store.endpoint() + "/velmoradev/" + key;
    }

    std::string dataRoot;
    std::string currentLog;
    fake_backend::FakeBackend backend;
    FakeStore::FakeObjectStore store;
    // These three are plain pointers that the fixture never deletes. They are valid from
    // startServices until CKernel::destroy.
    IKernel* kernel = nullptr;
    Client* client = nullptr;
    CrashService* crash = nullptr;
    std::unique_ptr<RecordingClient> recorder;
};

}  // namespace

TEST_F(CrashServiceTest, UploadsTheLogThenTheDumpThenPostsTheRecord)
{
    // Mixes a CR LF with a lone LF, so a read or write in text mode anywhere on the way would
    // change the bytes.
    std::string logBytes = "12/01/26 09:30:12,001 [1234 ] [INFO ] main ##START_APP##\r\nline\n";
    std::string logPath = writePreviousLog(logBytes);
    std::string dump = dumpBytes(200000);
    std::string dumpPath = writeDump("1.22.11071-20261201-101112.dmp", dump);
    Utility::setCrash<std::string>("name", "abc");
    Utility::setCrash<std::string>("OS", "Windows 10 Pro Bulid 19045");
    Utility::setCrash<int>("PM", 16);
    Utility::setCrash<std::string>("loginTime", "2026-12-01 09:31:00");
    Utility::setCrash<int>("loginKeepTime", 600);

    crash->uploadLog(logPath);
    ASSERT_TRUE(pumpUntil([&] {
        auto events = recorder->events();
        return !events.empty() && events.back() == "posted";
    }));

    // Year and month come from the time in the log's name, and the user's name replaces the part
    // before it: velmora_info_20261201093012.log becomes 2026/12/abc_20261201093012.log. The
    // leading pelmeet/logs/ is added below UploadLog, which is why the recorded names lack it. The
    // dump's file name follows the user's name with no separator.
    const std::string logKey = "pelmeet/logs/2026/12/abc_20261201093012.log";
    const std::string dumpKey = "pelmeet/logs/dump/2026/12/abc1.22.11071-20261201-101112.dmp";
    // Comparing the whole list pins down the sequence: the dump starts only after the log has
    // finished, and the post comes after both, since the record carries both addresses.
    EXPECT_EQ(recorder->events(),
              (std::vector<std::string>{"upload 2026/12/abc_20261201093012.log",
                                        "uploaded 2026/12/abc_20261201093012.log",
                                        "upload dump/2026/12/abc1.22.11071-20261201-101112.dmp",
                                        "uploaded dump/2026/12/abc1.22.11071-20261201-101112.dmp",
                                        "post api/log/saveCrashInfo", "posted"}));
    auto objects = store.objects();
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0].key, logKey);
    EXPECT_EQ(objects[1].key, dumpKey);
    EXPECT_TRUE(objects[0].body == logBytes);
    EXPECT_TRUE(objects[1].body == dump) << "the dump arrives byte for byte";
    for (const auto& r : store.requests())
        EXPECT_TRUE(r.signatureValid);

    nlohmann::json record = crashRecord();
    ASSERT_TRUE(record.is_object());
    EXPECT_EQ(record["name"], "abc");
    EXPECT_EQ(record["os"], "Windows 10 Pro Bulid 19045");
    // Values that were not stored get placeholders: text for the graphics card, -1 for the sharing
    // time, "-" for the sharer. A start of sharing that was not stored is left out of the record
    // altogether.
    EXPECT_EQ(record["gpu"], "Unknow");
    EXPECT_EQ(record["pm"], 16);
    EXPECT_EQ(record["loginTime"], "2026-12-01 09:31:00");
    EXPECT_EQ(record["loginKeepTime"], 600);
    EXPECT_EQ(record["sharedKeepTime"], -1);
    EXPECT_EQ(record["sharedUser"], "-");
    EXPECT_EQ(record.count("sharedStartTime"), 0u);
    EXPECT_EQ(record["url"], objectUrl(logKey));
    EXPECT_EQ(record["dumpPath"], objectUrl(dumpKey));

    EXPECT_FALSE(exists(dumpPath)) << "an uploaded dump is deleted";
    EXPECT_TRUE(exists(logPath));
    // Waited for rather than checked at once, because "posted" is noted before the service's own
    // callback has run.
    ASSERT_TRUE(pumpUntil([&] { return Utility::getCrash<std::string>("crashPath", "") == currentLog; }));
    EXPECT_EQ(crash->getReport().url, objectUrl(logKey));
}

TEST_F(CrashServiceTest, WithoutADumpOnePostFollowsTheLogUpload)
{
    std::string logPath = writePreviousLog("log text");
    crash->uploadLog(logPath);
    ASSERT_TRUE(pumpUntil([&] { return !backend.RequestsTo("api/log/saveCrashInfo").empty(); }));
    // The first post has already arrived. The further 300 ms give a second one the chance to show
    // up before the count is checked.
    pumpFor(300);
    EXPECT_EQ(backend.RequestsTo("api/log/saveCrashInfo").size(), 1u);
    EXPECT_EQ(store.objects().size(), 1u);
    // Without a stored name the placeholder "-" takes its place in the key as well as in the
    // record.
    EXPECT_EQ(store.objects().at(0).key, "pelmeet/logs/2026/12/-_20261201093012.log");
    nlohmann::json record = crashRecord();
    EXPECT_EQ(record["dumpPath"], "");
    EXPECT_EQ(record["name"], "-");
    EXPECT_EQ(record.count("loginTime"), 0u);
}

TEST_F(CrashServiceTest, AFailedDumpUploadStillDeletesTheDumpAndPostsTheError)
{
    std::string logPath = writePreviousLog("log text");
    std::string dumpPath = writeDump("1.22.11071-20261201-101112.dmp", dumpBytes(1000));
    FakeStore::Fault refuse;
    refuse.kind = FakeStore::FaultKind::XmlError;
    refuse.status = 403;
    refuse.code = "AccessDenied";
    refuse.message = "You have no right to access this object.";
    // The prefix limits the refusal to dumps, so the log upload before it succeeds and only the
    // second step fails.
    refuse.keyPrefix = "pelmeet/logs/dump/";
    refuse.repeat = -1;
    store.pushFault(refuse);

    crash->uploadLog(logPath);
    ASSERT_TRUE(pumpUntil([&] { return !backend.RequestsTo("api/log/saveCrashInfo").empty(); }));
    nlohmann::json record = crashRecord();
    // When the upload fails, the store's error message takes the place of the address, so the
    // record still tells what happened to the dump.
    EXPECT_EQ(record["dumpPath"], "You have no right to access this object.");
    EXPECT_EQ(record["url"], objectUrl("pelmeet/logs/2026/12/-_20261201093012.log"));
    EXPECT_FALSE(exists(dumpPath));
}

// The crash's dump is the newest file of the dump folder. When its writer did not finish
// it (cut off while written, or left under its unfinished name), it is no dump: it is
// removed and the crash is reported without one (an older dump is not the crash's).
TEST_F(CrashServiceTest, ADumpItsWriterDidNotFinishIsRemovedAndNotUploaded)
{
    const std::string whole = dumpBytes(20000);
    std::string wrongSignature = whole;
    wrongSignature[0] = 'X';
    std::string noStreams = whole;
    // Sets the number of streams to 0 while the signature and the size stay right, so only a check
    // of the count can reject this one.
    putWord(noStreams, 8, 0);
    const struct {
        const char* name;
        std::string file;
        std::string bytes;
    } cases[] = {
        {"the header alone", "1.22.11071-20261201-101112.dmp", whole.substr(0, 32)},
        {"cut in its directory", "1.22.11071-20261201-101112.dmp", whole.substr(0, 40)},
        {"cut in its last stream", "1.22.11071-20261201-101112.dmp", whole.substr(0, whole.size() - 1)},
        {"empty", "1.22.11071-20261201-101112.dmp", ""},
        {"no minidump", "1.22.11071-20261201-101112.dmp", wrongSignature},
        {"no stream", "1.22.11071-20261201-101112.dmp", noStreams},
        {"whole, under its unfinished name", "1.22.11071-20261201-101112.dmp.part", whole},
    };
    std::string logPath = writePreviousLog("log text");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        backend.ClearRequests();
        // An older whole dump beside it, from an earlier crash.
        const std::string older = writeDump("1.22.11071-20261130-090000.dmp", whole);
        // The third field is the day of the week, which SystemTimeToFileTime ignores; the time is
        // 30 November 2026, 09:00 UTC, in line with the file's name.
        SYSTEMTIME t = {2026, 11, 0, 30, 9, 0, 0, 0};
        FILETIME ft;
        SystemTimeToFileTime(&t, &ft);
        HANDLE h = CreateFileA(older.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        // Sets the creation and the last write time and leaves the access time alone. The order of
        // the two dumps then does not hang on two writes made within the same moment.
        SetFileTime(h, &ft, nullptr, &ft);
        CloseHandle(h);
        const std::string cut = writeDump(c.file, c.bytes);
        // The recorder keeps the events of earlier cases, so the check below starts at this index.
        const size_t before = recorder->events().size();

        crash->uploadLog(logPath);
        ASSERT_TRUE(pumpUntil([&] { return !backend.RequestsTo("api/log/saveCrashInfo").empty(); }));
        EXPECT_EQ(crashRecord()["dumpPath"], "");
        // The store still holds what earlier cases uploaded, so the keys are compared and not the
        // number of objects.
        for (const auto& object : store.objects())
            EXPECT_EQ(object.key, "pelmeet/logs/2026/12/-_20261201093012.log");
        const std::vector<std::string> events = recorder->events();
        for (size_t i = before; i < events.size(); ++i)
            EXPECT_EQ(events[i].find("dump/"), std::string::npos) << events[i];
        EXPECT_FALSE(exists(cut)) << "the unfinished dump is left";
        EXPECT_TRUE(exists(older));
        // Removed so that the next case writes its older dump afresh and finds no other whole dump
        // in the folder.
        std::remove(older.c_str());
    }
}

TEST_F(CrashServiceTest, UploadsNothingWhenSwitchedOffOrThePathIsNotALog)
{
    Utility::setValue<bool>("NeedUploadCrash", false);
    std::string logPath = writePreviousLog("log text");
    crash->uploadLog(logPath);
    // Even with uploads switched off the crash store passes to this run, and it has done so by the
    // time uploadLog returns.
    EXPECT_EQ(Utility::getCrash<std::string>("crashPath", ""), currentLog);

    Utility::setValue<bool>("NeedUploadCrash", true);
    // Emptied so that the next check shows the effect of the following call and not that of the
    // one before.
    Utility::setCrash<std::string>("crashPath", "");
    // Three kinds of unsuitable path follow: outside the log folder, inside it under another file
    // name, and rightly named but with no file behind it.
    crash->uploadLog(dataRoot + "\\elsewhere\\velmora_info_1.log");
    EXPECT_EQ(Utility::getCrash<std::string>("crashPath", ""), currentLog);
    crash->uploadLog(Utility::getDataDir() + "log/20261201/other.log");

    crash->uploadLog(Utility::getDataDir() + "log/20261201/velmora_info_missing.log");  // cannot be opened
    // There is no event to wait for when nothing should happen, so the test allows a fixed time
    // before it looks for traces.
    pumpFor(500);
    EXPECT_TRUE(store.requests().empty());
    EXPECT_TRUE(backend.RequestsTo("api/log/saveCrashInfo").empty());
    EXPECT_TRUE(recorder->events().empty());
}

TEST_F(CrashServiceTest, TheUsersNameCannotChangeTheKeysPath)
{
    std::string logPath = writePreviousLog("log text");
    Utility::setCrash<std::string>("name", "../../x/\\\x01y");
    crash->uploadLog(logPath);
    ASSERT_TRUE(pumpUntil([&] { return !backend.RequestsTo("api/log/saveCrashInfo").empty(); }));
    ASSERT_EQ(store.objects().size(), 1u);
    // Each ".." becomes one underscore and so does each slash, backslash and control character:
    // "../../" gives four, x stays, then "/", "\" and 0x01 give three, and y stays. No separator
    // from the name is left in the key.
    EXPECT_EQ(store.objects()[0].key, "pelmeet/logs/2026/12/____x___y_20261201093012.log");
    EXPECT_EQ(crashRecord()["name"], "../../x/\\\x01y") << "the record keeps the name as it was";
}

TEST(CrashServiceNames, KeySegmentsAndSlicesOfShortTexts)
{
    struct Case { std::string name, segment; };
    // Dots are replaced only in pairs, from the left, so "..." becomes "_." and the single dot of
    // "a.b" stays. Bytes above 0x7F pass through, which keeps UTF-8 names whole, while 0x7F itself
    // is replaced.
    const Case cases[] = {{"abc", "abc"}, {"a/b", "a_b"}, {"a\\b", "a_b"}, {"..", "_"}, {"...", "_."},
                          {"a\tb\n", "a_b_"}, {"\xE5\xBC\xA0\xE4\xB8\x89", "\xE5\xBC\xA0\xE4\xB8\x89"},
                          {"", ""}, {"a.b", "a.b"}, {"\x7F", "_"}};
    for (const auto& c : cases)
        EXPECT_EQ(CrashService::keySegment(c.name), c.segment) << c.name;

    EXPECT_EQ(CrashService::logObjectName("C:/u/Velmora/log/20261201/velmora_info_20261201093012.log", "abc"),
              "2026/12/abc_20261201093012.log");
    // The user folder contains "info_" too. The time must be taken from the file name, or the key
    // would be built from "x/Velmora".
    EXPECT_EQ(CrashService::logObjectName("C:/Users/info_x/Velmora/log/20261201/velmora_info_20261201093012.log", "a"),
              "2026/12/a_20261201093012.log");
    // Short and odd paths never throw.
    for (const char* path : {"Velmora/log/info_", "Velmora/log/info_2", "Velmora/log/info_202", "info_", "",
                             "Velmora/log/x"}) {
        EXPECT_NO_THROW(CrashService::logObjectName(path, "n")) << path;
    }
    // With nothing after "info_", year and month are both empty and only their slashes remain; the
    // two literals join to "//n_".
    EXPECT_EQ(CrashService::logObjectName("Velmora/log/info_", "n"), "/" "/n_");
    EXPECT_EQ(CrashService::dumpObjectName("2026/12/n_x.log", "n", "C:/d/CrashReporter/a.dmp"),
              "dump/2026/12/na.dmp");
    // The year slice of "2" is just "2", the month is empty, and a path that ends at CrashReporter
    // gives no file name. A dump outside a CrashReporter folder gives an empty result, as the next
    // check shows.
    EXPECT_EQ(CrashService::dumpObjectName("2", "n", "C:/d/CrashReporter"), "dump/2//n");
    EXPECT_EQ(CrashService::dumpObjectName("2026/12/x", "n", "C:/d/dumps/a.dmp"), "");
}

TEST(CrashServiceNames, ASharedScreenCrashIsOnlyToday)
{
    struct Case { std::string start, end; bool crashed; };
    // A share counts as cut off when it began on the given day and has no end, or an end before
    // its start, which belongs to an earlier share. Hours are not zero-padded, so 9:59:59 against
    // 10:0:0 must be compared as times: as text, "9" would sort after "1".
    const Case cases[] = {
        {"2026-12-1 10:0:0", "2026-12-1 10:30:0", false},
        {"2026-12-1 10:0:0", "", true},
        {"2026-12-1 10:0:0", "2026-12-1 9:59:59", true},
        {"2026-11-30 10:0:0", "", false},
        {"", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CrashService::endedDuringShare(c.start, c.end, 2026, 12, 1), c.crashed) << c.start << " / " << c.end;
}

TEST_F(CrashServiceTest, AShareCrashIsMarkedOnlyForTheLocalSharer)
{
    std::string logPath = writePreviousLog("log text");
    SYSTEMTIME now;
    GetLocalTime(&now);
    char start[64];
    // Written without leading zeros, like the stored form, and set to the first second of today so
    // that the start lies on the current day.
    std::snprintf(start, sizeof start, "%d-%d-%d 0:0:1", now.wYear, now.wMonth, now.wDay);
    Utility::setCrash<std::string>("sharedStartTime", start);
    Utility::setCrash<bool>("isme", false);
    crash->uploadLog(logPath);
    EXPECT_FALSE(crash->getReport().shareCrashed);
    ASSERT_TRUE(pumpUntil([&] { return backend.RequestsTo("api/log/saveCrashInfo").size() == 1; }));

    // Stored again because the first uploadLog handed the crash store to this run, which cleared
    // the values of the crash.
    Utility::setCrash<std::string>("sharedStartTime", start);
    Utility::setCrash<bool>("isme", true);
    crash->uploadLog(logPath);
    EXPECT_TRUE(crash->getReport().shareCrashed);
    ASSERT_TRUE(pumpUntil([&] { return backend.RequestsTo("api/log/saveCrashInfo").size() == 2; }));
    EXPECT_EQ(nlohmann::json::parse(backend.RequestsTo("api/log/saveCrashInfo")[1].body)["sharedStartTime"], start);
}

TEST_F(CrashServiceTest, AnUploadThatThrowsStillEndsInTheRecordPost)
{
    std::string logPath = writePreviousLog("log text");
    // The real client is the inner one, so the record can still reach the fake back end although
    // every upload through this object throws.
    BrokenUploadClient broken(client);
    crash->setClient(&broken);
    crash->uploadLog(logPath);
    ASSERT_TRUE(pumpUntil([&] { return !backend.RequestsTo("api/log/saveCrashInfo").empty(); }))
        << "the chain stopped at the failed upload";
    nlohmann::json record = crashRecord();
    // The text of the exception ends up where the log's address would be, so a failure outside the
    // normal error results is reported as well.
    EXPECT_NE(record["url"].get<std::string>().find("transport exploded"), std::string::npos) << record.dump();
    EXPECT_TRUE(pumpUntil([&] { return Utility::getCrash<std::string>("crashPath", "") == currentLog; }));
    pumpFor(200);
    // The service holds a plain pointer to the client and broken ends with this function, before
    // TearDown. The pause lets remaining callbacks finish, and then the service gets back a client
    // that outlives it.
    crash->setClient(recorder.get());
}

// A report that the back end did not accept waits, with its own dump, for the next
// start, which sends it once: with that dump, not the newest one (another crash's).
// Once accepted it is settled, and a later start sends nothing.
TEST_F(CrashServiceTest, AReportNotAcceptedWaitsForTheNextStartWithItsOwnDump)
{
    const std::string logPath = writePreviousLog("log text");
    const std::string dump = dumpBytes(3000);
    const std::string dumpPath = writeDump("1.22.11071-20261201-101112.dmp", dump);
    Utility::setCrash<std::string>("name", "abc");
    fake_backend::Scenario refused = fake_backend::Scenario::Envelope(1, "try again later");
    // Only the first post is refused; the one after the restart is accepted.
    refused.times = 1;
    backend.SetScenario("api/log/saveCrashInfo", refused);

    crash->uploadLog(logPath);
    ASSERT_TRUE(pumpUntil([&] {
        auto events = recorder->events();
        return !events.empty() && events.back() == "post failed";
    }));
    EXPECT_EQ(Utility::getCrash<std::string>("crashPath", ""), currentLog) << "the crash store is this run's";
    EXPECT_EQ(Utility::getCrash<std::string>("name", "-"), "-");
    ASSERT_EQ(CrashService::waitingRecords().size(), 1u) << "the report does not wait";
    EXPECT_FALSE(exists(dumpPath)) << "the dump stays where the clean-up of a later start removes it";
    EXPECT_EQ(Utility::getValue<std::string>("SettledCrashPath", ""), "");

    // Another crash's dump, newer: the dump folder's newest.
    writeDump("1.22.11071-20261212-090000.dmp", dumpBytes(2000));
    // The fake servers keep running across the restart, so the back end's list still holds the
    // refused post and the total expected below is two.
    restart();
    crash->reportWaiting();
    ASSERT_TRUE(pumpUntil([&] {
        auto events = recorder->events();
        return !events.empty() && events.back() == "posted";
    }));
    const auto posts = backend.RequestsTo("api/log/saveCrashInfo");
    ASSERT_EQ(posts.size(), 2u);
    const nlohmann::json record = nlohmann::json::parse(posts[1].body, nullptr, false);
    EXPECT_EQ(record["name"], "abc");
    EXPECT_EQ(record["url"], objectUrl("pelmeet/logs/2026/12/abc_20261201093012.log"));
    const std::string dumpKey = "pelmeet/logs/dump/2026/12/abc1.22.11071-20261201-101112.dmp";
    EXPECT_EQ(record["dumpPath"], objectUrl(dumpKey));
    FakeStore::StoredObject stored;
    // Compared with the 3000-byte dump of this crash; the newer decoy has 2000 bytes, so a mix-up
    // would show in the content as well as in the key.
    ASSERT_TRUE(store.object("velmoradev", dumpKey, stored));
    EXPECT_TRUE(stored.body == dump) << "the report's own dump arrives byte for byte";
    ASSERT_TRUE(pumpUntil([&] { return CrashService::waitingRecords().empty(); })) << "the accepted report still waits";
    EXPECT_TRUE(exists(Utility::getCrashReporterDir() + "1.22.11071-20261212-090000.dmp"))
        << "another crash's dump was taken";

    restart();
    crash->reportWaiting();  // sending begins here, on this thread
    // No pumping is needed: the recorder notes an upload or a post the moment the service asks for
    // it, before the call is passed on.
    EXPECT_TRUE(recorder->events().empty());
}

// Once the back end has accepted a report, the mark that keeps the crash from being
// reported again is stored when the crash store still names the crash (another program
// holds it, so it could not be given to this run); otherwise the store itself tells.
TEST_F(CrashServiceTest, TheSettledMarkIsStoredOnAcceptanceWhenTheStoreStillNamesTheCrash)
{
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "the crash store held" : "the crash store given to this run");
        backend.ClearRequests();
        Utility::setValue<std::string>("SettledCrashPath", "");
        const std::string logPath = writePreviousLog("log text");
        // Stored before the file is opened below, since OPEN_EXISTING needs the crash store to be
        // there already.
        Utility::setCrash<std::string>("crashPath", logPath);
        HANDLE holder = INVALID_HANDLE_VALUE;
        if (held) {
            // Sharing for reading and writing but not for deleting means that, while this handle
            // is open, the file can be changed in place but not deleted or replaced by a rename.
            holder = CreateFileA(Utility::getCrashInfoPath().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            ASSERT_NE(holder, INVALID_HANDLE_VALUE);
        }
        crash->uploadLog(logPath);
        // Checked straight after uploadLog: a mark set this early would settle the crash even if
        // the back end then refused the report.
        EXPECT_EQ(Utility::getValue<std::string>("SettledCrashPath", ""), "") << "marked before the report";
        ASSERT_TRUE(pumpUntil([&] {
            return !backend.RequestsTo("api/log/saveCrashInfo").empty() && CrashService::waitingRecords().empty();
        }));
        EXPECT_EQ(Utility::getValue<std::string>("SettledCrashPath", ""), held ? logPath : "");
        EXPECT_EQ(Utility::getCrash<std::string>("crashPath", ""), held ? logPath : currentLog);
        // Closed at the end of the round, so that TearDown can delete the data folder.
        if (holder != INVALID_HANDLE_VALUE)
            CloseHandle(holder);
    }
}

// A waiting record that cannot be read, or whose log is gone, has nothing to report: it
// is removed, and nothing is sent.
TEST_F(CrashServiceTest, AWaitingRecordWithoutItsLogOrUnreadableIsRemoved)
{
    const std::string folder = Utility::getDataDir() + "log/";
    Utility::makeDirs(folder);
    // The text breaks off in the middle of a string, so it cannot be parsed. The second record is
    // valid, but the log it names was never written.
    writeFile(folder + "CrashInfo-3.json", "{\"crashPath\": \"C:/x/Velmo");
    const nlohmann::json gone = {{"crashPath", Utility::getDataDir() + "log/20261201/velmora_info_20261201093012.log"},
                                 {"dump", ""}};
    writeFile(folder + "CrashInfo-4.json", gone.dump());
    ASSERT_EQ(CrashService::waitingRecords().size(), 2u);
    crash->reportWaiting();
    // Checked without pumping, so both records must be gone by the time reportWaiting returns.
    EXPECT_TRUE(CrashService::waitingRecords().empty());
    EXPECT_TRUE(recorder->events().empty());
}

TEST(CrashServiceNames, ADumpWrittenBeforeTheRunStartedIsNotItsCrash)
{
    const std::string log = "C:/u/Velmora/log/20261201/velmora_info_20261201093012.log";
    const struct {
        const char* dump;
        std::string log;
        bool mayBe;
    } cases[] = {
        {"C:/u/Velmora/CrashReporter/1.22.11071-20261201-101112.dmp", log, true},
        {"C:/u/Velmora/CrashReporter/1.22.11071-20261201-093012.dmp", log, true},
        {"C:/u/Velmora/CrashReporter/1.22.11071-20261201-093011.dmp", log, false},
        {"C:/u/Velmora/CrashReporter/1.22.11071-20261130-235959.dmp", log, false},
        {"C:/u/Velmora/log/CrashInfo-2.dmp", log, true},  // a name without its time
        {"C:/u/Velmora/CrashReporter/1.22.11071-20261130-235959.dmp", "C:/u/Velmora/log/x/velmora_info_1.log", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CrashService::dumpMayBeOfRun(c.dump, c.log), c.mayBe) << c.dump << " / " << c.log;
}

// A back end that refuses every report: the reports kept for it are the ten newest, so
// that their dumps do not fill the disk start after start.
TEST_F(CrashServiceTest, AtMostTheTenNewestReportsWait)
{
    const std::string logPath = writePreviousLog("log text");
    backend.SetScenario("api/log/saveCrashInfo", fake_backend::Scenario::Envelope(1, "try again later"));
    const std::string folder = Utility::getDataDir() + "log/";
    // Fills the waiting list to its limit, each record with a dump of its own, so that the next
    // crash has to push one out.
    for (int n = 1; n <= 10; ++n) {
        const nlohmann::json record = {{"crashPath", logPath}, {"keptDump", folder + "CrashInfo-" + std::to_string(n) + ".dmp"}};
        writeFile(folder + "CrashInfo-" + std::to_string(n) + ".json", record.dump());
        writeFile(folder + "CrashInfo-" + std::to_string(n) + ".dmp", dumpBytes(1000));
    }
    // This log's name differs from the waiting ones by one second, which makes it a separate
    // crash.
    Utility::setCrash<std::string>("crashPath", Utility::getDataDir() + "log/20261201/velmora_info_20261201093013.log");
    writeFile(Utility::getDataDir() + "log/20261201/velmora_info_20261201093013.log", "a newer crash's log");

    crash->uploadLog(Utility::getDataDir() + "log/20261201/velmora_info_20261201093013.log");
    const std::vector<std::string> waiting = CrashService::waitingRecords();
    ASSERT_EQ(waiting.size(), 10u);
    // The new report takes number 11 and number 1 gives way, dump included. The list is in order
    // of number, not of text, where "CrashInfo-11" would come before "CrashInfo-2".
    EXPECT_EQ(waiting.front(), folder + "CrashInfo-2.json");
    EXPECT_EQ(waiting.back(), folder + "CrashInfo-11.json");
    EXPECT_FALSE(exists(folder + "CrashInfo-1.dmp"));
    EXPECT_TRUE(exists(folder + "CrashInfo-2.dmp"));
    // Each of the ten waiting reports is sent and refused, and a refusal must not remove its
    // record.
    ASSERT_TRUE(pumpUntil([&] { return backend.RequestsTo("api/log/saveCrashInfo").size() == 10; }));
    EXPECT_EQ(CrashService::waitingRecords().size(), 10u) << "a refused report was dropped";
}
