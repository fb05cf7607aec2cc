// The log upload task on its own: settings, reported address, result codes, HTTPS.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <iterator>

#include "fake_servers/object_store/FakeObjectStore.h"
#include "fake_servers/object_store/TestAuthority.h"
#include "services/LogUpload.h"
#include "tests/crash_service/ThrowingTransport.h"
#include "utils/Utility.h"

namespace {

// `called` is kept apart from `code` because an empty code is what a success reports: without the
// flag, a callback that never ran would look the same.
struct Result {
    bool called = false;
    std::string code, text;
};

class LogUploadTest : public ::testing::Test {
protected:
    // The process id keeps test runs that overlap apart, and the counter does the same for tests
    // within one process. GetTempPathA ends its result with a backslash, so the name can be
    // appended directly.
    void SetUp() override
    {
        char base[MAX_PATH];
        GetTempPathA(MAX_PATH, base);
        static int counter = 0;
        dataRoot = std::string(base) + "brisvane-upload-" + std::to_string(GetCurrentProcessId()) + "-" +
                   std::to_string(++counter);
        CreateDirectoryA(dataRoot.c_str(), nullptr);
        // Set before getDataDir is asked for, so that a data directory taken from APPDATA falls
        // inside this test's own folder.
        SetEnvironmentVariableA("APPDATA", dataRoot.c_str());
        Utility::makeDirs(Utility::getDataDir());
        file = dataRoot + "\\velmora_info_20261201093012.log";
        // Binary mode keeps the mixed line ends as written, 14 bytes in all; text mode would turn
        // the lone \n into \r\n. The temporary stream closes at the end of the statement, so the
        // content is on disk before an upload reads it.
        std::ofstream(file, std::ios::binary) << "first\r\nsecond\n";
    }
    void TearDown() override { Utility::removeDir(dataRoot); }

    // The callback writes to the local `r` by reference, so this relies on UploadLogs calling back
    // before it returns.
    Result upload(const std::string& objectName)
    {
        Result r;
        UploadLogs(file, objectName, [&](std::string code, std::string text) {
            r.called = true;
            r.code = code;
            r.text = text;
        });
        return r;
    }

    std::string dataRoot;
    std::string file;
};

}  // namespace

TEST_F(LogUploadTest, DefaultsGoToTheOperatorsStoreOverHttpsWithVerification)
{
    log_upload::Settings s = log_upload::ReadSettings();
    EXPECT_EQ(s.endpoint, "https://oss.velmora.cn");
    EXPECT_EQ(s.bucket, "velmoradev");
    EXPECT_EQ(s.accessKeyId, "YCNO5BiHq7OhVx2DhVz3VeLq");
    EXPECT_EQ(s.accessKeySecret, "Hq7RtLm2XwPz9NcVb4KdYs6FgJ3aUe");
    // With this endpoint the bucket becomes the first label of the host; the local store's address
    // further down carries it as the first part of the path instead.
    EXPECT_EQ(log_upload::ObjectUrl(s, "pelmeet/logs/x.log"), "https://velmoradev.oss.velmora.cn/pelmeet/logs/x.log");
    CloudStore::StorageClientConfig config = log_upload::MakeConfig(s);
    EXPECT_TRUE(config.verifySsl);
    EXPECT_EQ(config.maxConnections, 20);
    EXPECT_EQ(config.requestTimeoutMs, 8000);
    EXPECT_EQ(config.connectTimeoutMs, 8000);
    EXPECT_TRUE(config.enableCrc64);

    Utility::setValue<std::string>(log_upload::kEndpointKey, "store.example.com");
    EXPECT_EQ(log_upload::ReadSettings().endpoint, "https://store.example.com") << "a bare host keeps TLS";
}

TEST_F(LogUploadTest, ReportsTheAddressOnSuccessAndTheCodeOnFailure)
{
    FakeStore::FakeObjectStore store;
    ASSERT_TRUE(store.start());
    Utility::setValue<std::string>(log_upload::kEndpointKey, store.endpoint());
    std::string logFile = Utility::initLog();
    ASSERT_FALSE(logFile.empty());

    // The name is passed without the "pelmeet/logs/" prefix, which the upload adds itself, as the
    // reported address and the stored key both show.
    Result ok = upload("2026/12/abc_20261201093012.log");
    ASSERT_TRUE(ok.called);
    EXPECT_EQ(ok.code, "");
    EXPECT_EQ(ok.text, store.endpoint() + "/velmoradev/pelmeet/logs/2026/12/abc_20261201093012.log");
    FakeStore::StoredObject stored;
    ASSERT_TRUE(store.object("velmoradev", "pelmeet/logs/2026/12/abc_20261201093012.log", stored));
    EXPECT_EQ(stored.body, "first\r\nsecond\n");

    UploadLogs(file, "quiet.log", nullptr);
    EXPECT_TRUE(store.object("velmoradev", "pelmeet/logs/quiet.log", stored)) << "no callback, still stored";

    // Only the stored setting changes between two uploads, so the refusal also shows that settings
    // are read anew for each upload.
    Utility::setValue<std::string>(log_upload::kAccessKeySecretKey, "not the secret");
    Result refused = upload("x.log");
    EXPECT_EQ(refused.code, "SignatureDoesNotMatch");
    EXPECT_FALSE(refused.text.empty());

    // The right secret is put back so that the next failure comes from the injected reply and not
    // from the signature.
    Utility::setValue<std::string>(log_upload::kAccessKeySecretKey, "Hq7RtLm2XwPz9NcVb4KdYs6FgJ3aUe");
    // An error reply whose Code element is empty: handed on as it stands, it would reach the
    // callback as an empty code, the sign of success.
    FakeStore::Fault empty;
    empty.kind = FakeStore::FaultKind::NonXmlBody;
    empty.status = 400;
    empty.body = "<Error><Code></Code><Message>m</Message></Error>";
    store.pushFault(empty);
    Result blank = upload("y.log");
    EXPECT_FALSE(blank.code.empty()) << "a failure never reads as a success";

    // Changing `file` affects only what `upload` sends; TearDown works from `dataRoot`.
    file = dataRoot + "\\missing.log";
    Result missing = upload("z.log");
    EXPECT_EQ(missing.code, "ValidateError");

    // The log is read after all the uploads. Finding the setting's name comes first because an
    // empty log would pass both searches for the secrets.
    std::ifstream in(logFile, std::ios::binary);
    std::string logged((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(logged.find("StoreAccessKeySecret"), std::string::npos) << "the settings were read";
    EXPECT_EQ(logged.find("Hq7RtLm2XwPz9NcVb4KdYs6FgJ3aUe"), std::string::npos) << "the secret is never logged";
    EXPECT_EQ(logged.find("not the secret"), std::string::npos);
}

TEST_F(LogUploadTest, HttpsNeedsTheConfiguredAuthority)
{
    FakeStore::TestCertificates certs = FakeStore::makeTestCertificates();
    FakeStore::Options options;
    options.tlsCertPem = certs.serverCertPem;
    options.tlsKeyPem = certs.serverKeyPem;
    FakeStore::FakeObjectStore store(options);
    ASSERT_TRUE(store.start());
    Utility::setValue<std::string>(log_upload::kEndpointKey, store.endpoint());

    // The store's certificate comes from a test authority that no setting names yet, so the
    // connection has to fail.
    Result untrusted = upload("tls.log");
    // rfind with position 0 can match only at the start, so this is a prefix test: whatever
    // follows "ClientError:2000" is accepted.
    EXPECT_EQ(untrusted.code.rfind("ClientError:2000", 0), 0u) << untrusted.code;

    std::string ca = dataRoot + "\\test-ca.pem";
    std::ofstream(ca, std::ios::binary) << certs.caCertPem;
    // The server, the file and the object name stay the same, so the authority file alone accounts
    // for the second upload succeeding.
    Utility::setValue<std::string>(log_upload::kCaFileKey, ca);
    Result trusted = upload("tls.log");
    EXPECT_EQ(trusted.code, "") << trusted.text;
}

TEST_F(LogUploadTest, AnUploadThatThrowsStillReportsAFailure)
{
    log_upload::Settings settings = log_upload::ReadSettings();
    CloudStore::StorageClientConfig config = log_upload::MakeConfig(settings);
    // Replaced after MakeConfig so that the rest of the configuration is what a real upload gets.
    // UploadWith takes the configuration as an argument, which is what lets the test put its own
    // transport in.
    config.httpClient = std::make_shared<ThrowingTransport>();
    Result r;
    // A count rather than a flag, since a second callback for the same upload would go unnoticed
    // with a flag.
    int calls = 0;
    EXPECT_NO_THROW(log_upload::UploadWith(settings, config, file, "x.log", [&](std::string code, std::string text) {
        ++calls;
        r.code = code;
        r.text = text;
    }));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(r.code, "UploadError");
    EXPECT_NE(r.text.find("transport exploded"), std::string::npos) << r.text;
}

TEST_F(LogUploadTest, FailedAttemptsAreNotRetriedOnceTheProgramIsClosing)
{
    log_upload::Settings s = log_upload::ReadSettings();
    CloudStore::AttemptError transient;
    transient.status = 503;
    transient.code = "ServerError:503";
    bool closing = false;
    // The predicate captures `closing` by reference, so the strategy built here sees the later
    // change without a new configuration.
    CloudStore::StorageClientConfig config = log_upload::MakeConfig(s, [&] { return closing; });
    ASSERT_TRUE(config.retryStrategy);
    EXPECT_TRUE(config.retryStrategy->shouldRetry(transient, 0));
    // Still open at this point, so the refusal comes from the attempt number: the closing check
    // adds to the limit and does not replace it.
    EXPECT_FALSE(config.retryStrategy->shouldRetry(transient, 3)) << "the default limit still holds";
    closing = true;
    // The same error and attempt number were accepted above; only `closing` differs.
    EXPECT_FALSE(config.retryStrategy->shouldRetry(transient, 0));
}
