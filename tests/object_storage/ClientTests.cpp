// The object store client end to end against the fake store on loopback: uploads,
// signing, URL encoding, retries, clock skew, CRC-64 and error replies, TLS, transport.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "fake_servers/common/TestCertificateAuthority.h"
#include "fake_servers/object_store/FakeObjectStore.h"
#include "fake_servers/object_store/TestAuthority.h"
#include "object_storage/Crc64.h"
#include "object_storage/CurlHttpClient.h"
#include "object_storage/ModelErrors.h"
#include "object_storage/StoreClient.h"
#include "object_storage/StoreClientImpl.h"
#include "object_storage/StorageUtils.h"
#include "tests/object_storage/TestFiles.h"

using namespace CloudStore;
using FakeStore::Fault;
using FakeStore::FaultKind;
using FakeStore::FakeObjectStore;

namespace {

const char* const kKeyId = "YCLY7AoYm0YxFs7MaNs3QjMx";
// The fake store checks signatures against this same pair: a client with another secret gets
// SignatureDoesNotMatch.
const char* const kSecret = "Hq7RtLm2XwPz9NcVb4KdYs6FgJ3aUe";
// The expected request targets below spell this name out, so both have to change together.
const char* const kBucket = "velmoradev";
// A pause of a slow body that only the store's stop ends: the reply stalls for good, and
// only the client's own time-out can end the transfer.
constexpr int kUntilTheStoreStops = 3600 * 1000;

IOStreamPtr memoryStream(const std::string& bytes)
{
    // A string stream keeps separate read and write positions. After the write the read position
    // is still 0, so the stream can serve as a request body at once, while the write position
    // stands at the end.
    auto s = std::make_shared<std::stringstream>(std::ios::in | std::ios::out | std::ios::binary);
    // Written with an explicit length, so zero bytes inside the text are kept.
    s->write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return s;
}

// Records what the attempt loop asks of the policy, and answers like the default one.
class RecordingRetry : public RetryStrategy {
public:
    explicit RecordingRetry(int maxRetries = 3, int scale = 300) : m_inner(maxRetries, scale) {}
    // The number n counts the retries already made, so the first failure asks with 0. The decision
    // itself is left to the default strategy; this class just notes the question.
    bool shouldRetry(const AttemptError& e, int n) const override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        asked.push_back(n);
        statuses.push_back(e.status);
        return m_inner.shouldRetry(e, n);
    }
    int retryDelayMs(const AttemptError& e, int n) const override
    {
        int d = m_inner.retryDelayMs(e, n);
        std::lock_guard<std::mutex> lock(m_mutex);
        delays.push_back(d);
        return d;
    }
    // Mutable because the strategy's methods are const. The tests read these lists without the
    // lock, which works because they do so after PutObject has returned.
    mutable std::vector<int> asked, statuses, delays;

private:
    DefaultRetryStrategy m_inner;
    mutable std::mutex m_mutex;
};

class StoreClientTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test goes on against a
    // store that did not start.
    void SetUp() override { ASSERT_TRUE(store.start()); }

    // A scale of 1 ms keeps the waits of a retrying test down to 1, 2 and 4 ms. Each call also
    // replaces retry, so a test sees what was recorded under its latest configuration.
    StorageClientConfig config(int retries = 3, int scaleMs = 1)
    {
        StorageClientConfig c;
        retry = std::make_shared<RecordingRetry>(retries, scaleMs);
        c.retryStrategy = retry;
        // Bounds no attempt reaches unless the store stalls it: a test of the client's
        // time-out sets its own. A loaded machine held a reply of the store in process, or
        // Wine's first handshake of the process, past 3 s, and the retry that followed made
        // a second request where the test counts one.
        c.requestTimeoutMs = 60000;
        c.connectTimeoutMs = 60000;
        return c;
    }

    // The client is a local and is destroyed on return. Tests read the outcome after that, which
    // relies on what TheOutcomeOutlivesTheClient checks.
    PutObjectOutcome put(const std::string& key, const std::string& bytes, const StorageClientConfig& c)
    {
        StoreClient client(store.endpoint(), kKeyId, kSecret, c);
        PutObjectRequest request(kBucket, key, memoryStream(bytes));
        return client.PutObject(request);
    }

    FakeObjectStore store;
    std::shared_ptr<RecordingRetry> retry;
};

}  // namespace

TEST_F(StoreClientTest, UploadStoresTheFileByteForByteWithASignatureTheStoreAccepts)
{
    TempFolder folder;
    std::string bytes = binaryBytes(300000);
    std::string path = folder.write("crash.dmp", bytes);
    StoreClient client(store.endpoint(), kKeyId, kSecret, config());
    auto file = std::make_shared<std::fstream>(path, std::ios::in | std::ios::binary);
    PutObjectRequest request(kBucket, "pelmeet/logs/dump/2026/12/abc1.22.11071-20261201-101112.dmp", file);
    PutObjectOutcome outcome = client.PutObject(request);
    ASSERT_TRUE(outcome.isSuccess()) << outcome.error().code() << " " << outcome.error().message();

    FakeStore::StoredObject stored;
    ASSERT_TRUE(store.object(kBucket, "pelmeet/logs/dump/2026/12/abc1.22.11071-20261201-101112.dmp", stored));
    // Compared inside EXPECT_TRUE so that a failure does not print 300000 bytes twice.
    EXPECT_TRUE(stored.body == bytes);
    EXPECT_EQ(stored.contentType, "application/octet-stream");
    // The checksum is computed here over the source bytes, so it does not rest on what the client
    // or the store worked out.
    EXPECT_EQ(outcome.result().crc64(), computeCrc64(0, bytes.data(), bytes.size()));
    EXPECT_EQ(outcome.result().eTag(), stored.eTag);
    EXPECT_FALSE(outcome.result().requestId().empty());
    EXPECT_FALSE(outcome.result().versionId().empty());
    EXPECT_TRUE(outcome.error().code().empty());

    auto requests = store.requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& r = requests[0];
    EXPECT_TRUE(r.signatureValid) << r.canonicalString;
    EXPECT_EQ(r.method, "PUT");
    // Two rules show in this target. The slashes of the key are encoded as %2F, and the bucket
    // leads the path, because the endpoint is an IP address and cannot take the bucket as a host
    // prefix.
    EXPECT_EQ(r.target, "/velmoradev/pelmeet%2Flogs%2Fdump%2F2026%2F12%2Fabc1.22.11071-20261201-101112.dmp");
    std::map<std::string, std::string> headers;
    // Header names do not depend on case, so they are lowered before being looked up.
    for (const auto& h : r.headers)
        headers[lowerCase(h.first)] = h.second;
    EXPECT_EQ(headers["content-length"], std::to_string(bytes.size()));
    EXPECT_EQ(headers["user-agent"], "cloudstore-sdk-cpp/1.9.0 (Windows)");
    // libcurl can add Expect: 100-continue to an upload by itself, and chunked encoding would take
    // the place of the known length. count is used here because operator[] would insert the
    // missing name.
    EXPECT_EQ(headers.count("expect"), 0u);
    EXPECT_EQ(headers.count("transfer-encoding"), 0u);
    EXPECT_EQ(headers["authorization"].rfind(std::string("OSS ") + kKeyId + ":", 0), 0u);
    EXPECT_NE(headers["date"].find(" GMT"), std::string::npos);
    // The stream is usable from its start again after the upload.
    EXPECT_EQ(file->tellg(), 0);
}

// The signature covers the key as it is, while the URL carries it encoded. Signing the encoded
// form would give a signature that the store, which decodes the target first, does not accept.
TEST_F(StoreClientTest, KeysWithSpacesAndNonAsciiAreSignedRawAndSentEncoded)
{
    std::string key = "pelmeet/logs/2026/12/\xE5\xBC\xA0 \xE4\xB8\x89_20261201101112.log";
    PutObjectOutcome outcome = put(key, "line one\r\nline two\n", config());
    ASSERT_TRUE(outcome.isSuccess()) << outcome.error().code() << " " << outcome.error().message();
    FakeStore::StoredObject stored;
    ASSERT_TRUE(store.object(kBucket, key, stored));
    // at() throws when no request came in, which ends the test with a failure instead of reading
    // past the end.
    auto r = store.requests().at(0);
    EXPECT_TRUE(r.signatureValid);
    EXPECT_EQ(r.target, "/velmoradev/" + urlEncode(key));
    EXPECT_EQ(r.target.find(' '), std::string::npos);
}

// Signing and sending must agree on the set of headers: one that is signed but not sent makes the
// store compute another signature and refuse the upload.
TEST_F(StoreClientTest, MetadataWithAnEmptyValueIsNeitherSignedNorSent)
{
    StoreClient client(store.endpoint(), kKeyId, kSecret, config());
    PutObjectRequest request(kBucket, "pelmeet/logs/meta.log", memoryStream("abc"));
    request.metaData().userMetaData()["author"] = "a b";
    request.metaData().userMetaData()["empty"] = "";
    // A value of blanks counts as empty, while the blank inside the author's value is kept.
    request.metaData().userMetaData()["blank"] = "  ";
    PutObjectOutcome outcome = client.PutObject(request);
    ASSERT_TRUE(outcome.isSuccess()) << outcome.error().code() << " " << outcome.error().message();
    auto r = store.requests().at(0);
    EXPECT_TRUE(r.signatureValid) << r.canonicalString;
    std::map<std::string, std::string> headers;
    for (const auto& h : r.headers)
        headers[lowerCase(h.first)] = h.second;
    EXPECT_EQ(headers["x-oss-meta-author"], "a b");
    EXPECT_EQ(headers.count("x-oss-meta-empty"), 0u);
    EXPECT_EQ(headers.count("x-oss-meta-blank"), 0u);
}

// Without a length there is neither a Content-Length to send nor a way to rewind for a retry, so
// the request is refused before a connection is made.
TEST_F(StoreClientTest, ABodyWhoseLengthCannotBeFoundIsRefusedAndNothingIsSent)
{
    auto pipe = std::make_shared<UnseekableStream>("abc");
    StoreClient client(store.endpoint(), kKeyId, kSecret, config());
    PutObjectRequest request(kBucket, "pelmeet/logs/pipe.log", pipe);
    PutObjectOutcome outcome = client.PutObject(request);
    EXPECT_FALSE(outcome.isSuccess());
    EXPECT_EQ(outcome.error().code(), "ValidateError");
    EXPECT_EQ(outcome.error().message(), "The length of the request body cannot be found: its stream cannot seek.");
    EXPECT_TRUE(store.requests().empty());
    // Reading the text back shows that the search for the length neither used up bytes nor left
    // the stream in a failed state.
    std::string text;
    *pipe >> text;
    EXPECT_EQ(text, "abc") << "the caller's stream is left readable";
}

TEST_F(StoreClientTest, ServerErrorsAreRetriedWithDoublingDelaysAndThenSucceed)
{
    Fault fault;
    fault.kind = FaultKind::ServerError;
    fault.status = 500;
    // Three failing replies match the three retries allowed, so the fourth and last attempt is the
    // one that succeeds.
    fault.repeat = 3;
    store.pushFault(fault);
    StorageClientConfig c;
    retry = std::make_shared<RecordingRetry>(3, 300);
    c.retryStrategy = retry;
    PutObjectOutcome outcome = put("pelmeet/logs/a.log", "abc", c);
    ASSERT_TRUE(outcome.isSuccess()) << outcome.error().code();
    auto requests = store.requests();
    ASSERT_EQ(requests.size(), 4u);
    // Three questions for four requests: the strategy is asked after a failure, and the last
    // attempt did not fail.
    EXPECT_EQ(retry->asked, (std::vector<int>{0, 1, 2}));
    // The delay is the scale times two to the power of n: 300 x 1, 300 x 2 and 300 x 4.
    EXPECT_EQ(retry->delays, (std::vector<int>{300, 600, 1200}));
    // The waits really happened between the attempts (a lower bound only).
    EXPECT_GE(requests[1].timeMs - requests[0].timeMs, 250);
    EXPECT_GE(requests[2].timeMs - requests[1].timeMs, 550);
    EXPECT_GE(requests[3].timeMs - requests[2].timeMs, 1150);
}

TEST_F(StoreClientTest, AFourthFailureEndsTheLoopWithTheStoresError)
{
    Fault fault;
    fault.kind = FaultKind::ServerError;
    fault.status = 503;
    // A repeat of -1 keeps the fault in force for every request until it is cleared.
    fault.repeat = -1;
    store.pushFault(fault);
    PutObjectOutcome outcome = put("pelmeet/logs/a.log", "abc", config());
    ASSERT_FALSE(outcome.isSuccess());
    // One first attempt plus the three retries of config(). The error reported is the store's own
    // reply to the last of them, request id and host included.
    EXPECT_EQ(store.requests().size(), 4u);
    EXPECT_EQ(outcome.error().code(), "InternalError");
    EXPECT_FALSE(outcome.error().requestId().empty());
    EXPECT_EQ(outcome.error().host(), "fake-store.local");
}

// The fault is left at its default repeat, which covers one request. A second attempt would
// therefore succeed, so the failed outcome shows as clearly as the count that none was made.
TEST_F(StoreClientTest, NoRetryStrategyMeansExactlyOneAttempt)
{
    Fault fault;
    fault.kind = FaultKind::ServerError;
    store.pushFault(fault);
    StorageClientConfig c = config();
    c.retryStrategy.reset();
    EXPECT_FALSE(put("pelmeet/logs/a.log", "abc", c).isSuccess());
    EXPECT_EQ(store.requests().size(), 1u);
}

// The store's clock runs an hour ahead and refuses the first Date with 403. The client takes the
// store's time from that reply, and the retry goes out with a corrected Date and a new signature.
TEST_F(StoreClientTest, ASkewedClockIsCorrectedFromTheReplyAndTheRetrySucceeds)
{
    store.setClockOffset(3600);
    PutObjectOutcome outcome = put("pelmeet/logs/skew.log", "abc", config());
    ASSERT_TRUE(outcome.isSuccess()) << outcome.error().code() << " " << outcome.error().message();
    auto requests = store.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].status, 403);
    EXPECT_EQ(requests[1].status, 200);
    // Gives an empty text when a request has no Date header.
    auto dateOf = [](const FakeStore::ReceivedRequest& r) {
        for (const auto& h : r.headers)
            if (lowerCase(h.first) == "date")
                return h.second;
        return std::string();
    };
    EXPECT_NE(dateOf(requests[0]), dateOf(requests[1]));
    EXPECT_EQ(retry->statuses, (std::vector<int>{403}));
}

// The status is the same 403 as for a skewed clock, but the retry does not follow. The decision
// thus depends on more than the status: sending the same wrong signature again could not help.
TEST_F(StoreClientTest, AnotherForbiddenReplyIsNotRetried)
{
    StorageClientConfig c = config();
    StoreClient client(store.endpoint(), kKeyId, "wrong secret", c);
    PutObjectRequest request(kBucket, "pelmeet/logs/a.log", memoryStream("abc"));
    PutObjectOutcome outcome = client.PutObject(request);
    ASSERT_FALSE(outcome.isSuccess());
    EXPECT_EQ(outcome.error().code(), "SignatureDoesNotMatch");
    EXPECT_EQ(store.requests().size(), 1u);
}

// The store reports success here, and it is the client that turns the reply into a failure after
// comparing the two checksums.
TEST_F(StoreClientTest, ACrcMismatchIsTheClientErrorAndIsNotRetried)
{
    Fault fault;
    fault.kind = FaultKind::WrongCrc;
    store.pushFault(fault);
    PutObjectOutcome outcome = put("pelmeet/logs/a.log", "abcdef", config());
    ASSERT_FALSE(outcome.isSuccess());
    EXPECT_EQ(outcome.error().code(), "ClientError:100001");
    EXPECT_EQ(outcome.error().message().rfind("Crc64 validation failed. Expected hash:", 0), 0u);
    // The spelling is that of the client's own message, so it cannot be corrected here alone. The
    // count of 6 is the length of the body abcdef.
    EXPECT_NE(outcome.error().message().find(". Transferd bytes:6. RequestId:"), std::string::npos);
    EXPECT_EQ(store.requests().size(), 1u);

    StorageClientConfig off = config();
    off.enableCrc64 = false;
    // The first upload used the fault up, so it is pushed again. With the check switched off the
    // same wrong checksum goes unnoticed.
    store.pushFault(fault);
    EXPECT_TRUE(put("pelmeet/logs/b.log", "abcdef", off).isSuccess());
}

TEST_F(StoreClientTest, ErrorBodiesBecomeCodesAndMessages)
{
    struct Case {
        Fault fault;
        std::string code;
        std::string message;
    };
    Fault xml;
    xml.kind = FaultKind::XmlError;
    xml.status = 400;
    xml.code = "EntityTooLarge";
    xml.message = "Your proposed upload exceeds the maximum allowed size.";
    // The markup breaks off before its closing tags, so it cannot be parsed at all, unlike the
    // next body, which is well formed but has the wrong root.
    Fault html;
    html.kind = FaultKind::NonXmlBody;
    html.status = 502;
    html.body = "<html><body>bad gateway";
    Fault notError;
    notError.kind = FaultKind::NonXmlBody;
    notError.status = 404;
    notError.body = "<Result><Code>x</Code></Result>";
    Fault emptyBody;
    emptyBody.kind = FaultKind::NonXmlBody;
    emptyBody.status = 404;
    // With no body to parse, the code is made from the HTTP status and the message stays empty.
    emptyBody.body = "";
    Fault errorX;
    errorX.kind = FaultKind::NonXmlBody;
    errorX.status = 409;
    // The root is accepted although it is not exactly Error: beginning with that word is enough,
    // and code and message are read as usual.
    errorX.body = "<ErrorX><Code>Conflict</Code><Message>m</Message></ErrorX>";
    const Case cases[] = {
        {xml, "EntityTooLarge", "Your proposed upload exceeds the maximum allowed size."},
        // The parser's error number and its name for it.
        {html, "ParseXMLError:8", "XML_ERROR_PARSING_TEXT"},
        {notError, "ParseXMLError",
         "Xml format invalid, root node name is not Error. the content is:\n<Result><Code>x</Code></Result>"},
        {emptyBody, "ServerError:404", ""},
        {errorX, "Conflict", "m"},
    };
    for (const auto& c : cases) {
        // The previous row's fault repeats without end, so it has to go before the next one can
        // take effect.
        store.clearFaults();
        Fault f = c.fault;
        f.repeat = -1;
        store.pushFault(f);
        // No retries: each row is about how one reply is read, and a repeating fault would fail
        // the later attempts as well.
        PutObjectOutcome outcome = put("pelmeet/logs/a.log", "abc", config(0));
        ASSERT_FALSE(outcome.isSuccess());
        EXPECT_EQ(outcome.error().code(), c.code);
        EXPECT_EQ(outcome.error().message(), c.message);
        // Most of these bodies carry no request id, so it must also be found outside the body.
        EXPECT_FALSE(outcome.error().requestId().empty());
    }
}

TEST_F(StoreClientTest, ADroppedConnectionIsRetried)
{
    Fault fault;
    fault.kind = FaultKind::DropConnection;
    store.pushFault(fault);
    PutObjectOutcome outcome = put("pelmeet/logs/drop.log", "abc", config());
    ASSERT_TRUE(outcome.isSuccess()) << outcome.error().code() << " " << outcome.error().message();
    ASSERT_EQ(retry->statuses.size(), 1u);
    // Failures of the transport are numbered 200000 plus libcurl's result code. 18 is a transfer
    // that ended early, 28 a time-out and 7 a refused connection, as in the tests below.
    EXPECT_EQ(retry->statuses[0], 200018);
    EXPECT_EQ(store.requests().size(), 2u);
}

// The fault covers one request, so the attempt after the time-out gets a normal reply and the
// upload succeeds.
TEST_F(StoreClientTest, AStalledReplyTimesOutAndIsRetried)
{
    Fault fault;
    fault.kind = FaultKind::SlowBody;
    fault.body = "abcdef";
    fault.delayMs = kUntilTheStoreStops;
    store.pushFault(fault);
    StorageClientConfig c = config();
    c.requestTimeoutMs = 1000;  // less than one byte per second for a whole second fails
    PutObjectOutcome outcome = put("pelmeet/logs/slow.log", "abc", c);
    ASSERT_TRUE(outcome.isSuccess()) << outcome.error().code() << " " << outcome.error().message();
    ASSERT_EQ(retry->statuses.size(), 1u);
    EXPECT_EQ(retry->statuses[0], 200028);
}

// Ten bytes in pieces of two, 50 ms apart, take about a quarter of a second. The reply is slow but
// keeps moving, and so must not be taken for a stall.
TEST_F(StoreClientTest, ASlowButMovingReplyArrivesWhole)
{
    Fault fault;
    fault.kind = FaultKind::SlowBody;
    fault.body = "0123456789";
    fault.delayMs = 50;
    fault.chunkBytes = 2;
    store.pushFault(fault);
    PutObjectOutcome outcome = put("pelmeet/logs/slow.log", "abc", config());
    ASSERT_TRUE(outcome.isSuccess()) << outcome.error().code();
    ASSERT_NE(outcome.result().content(), nullptr);
    std::stringstream text;
    text << outcome.result().content()->rdbuf();
    EXPECT_EQ(text.str(), "0123456789");
}

TEST_F(StoreClientTest, ValidationAndEndpointFailuresSendNothing)
{
    StorageClientConfig c = config();
    // A malformed endpoint does not fail in the constructor; it is reported by the first request.
    StoreClient badEndpoint("http://bad*host:1", kKeyId, kSecret, c);
    PutObjectRequest ok(kBucket, "k.log", memoryStream("x"));
    PutObjectOutcome outcome = badEndpoint.PutObject(ok);
    EXPECT_EQ(outcome.error().code(), "ValidateError");
    EXPECT_EQ(outcome.error().message(), "The endpoint is invalid.");

    // Sent through the client with the bad endpoint on purpose: the outcome names the bucket, so
    // the request is validated before the endpoint is.
    PutObjectRequest badBucket("Bad_Bucket", "k.log", memoryStream("x"));
    outcome = badEndpoint.PutObject(badBucket);
    EXPECT_EQ(outcome.error().code(), "ValidateError");
    EXPECT_EQ(outcome.error().message(), modelErrorMessage(101001));

    StoreClient client(store.endpoint(), kKeyId, kSecret, c);
    // Opening a file that does not exist leaves the stream in a failed state. The client has to
    // notice that itself, or it would upload an empty object.
    auto missing = std::make_shared<std::fstream>("Z:\\missing\\velmora_info_1.log", std::ios::in | std::ios::binary);
    PutObjectRequest noFile(kBucket, "k.log", missing);
    outcome = client.PutObject(noFile);
    EXPECT_EQ(outcome.error().code(), "ValidateError");
    EXPECT_EQ(outcome.error().message(), "Request body is in fail state. Logical error on i/o operation.");
    EXPECT_TRUE(store.requests().empty());
}

TEST_F(StoreClientTest, NothingListeningIsATransportError)
{
    // The port is read while the store still runs. Stopping it afterwards leaves an address where
    // a moment ago something listened and now nothing does.
    int port = store.port();
    store.stop();
    StorageClientConfig c = config(0);
    StoreClient client("http://127.0.0.1:" + std::to_string(port), kKeyId, kSecret, c);
    PutObjectRequest request(kBucket, "k.log", memoryStream("x"));
    PutObjectOutcome outcome = client.PutObject(request);
    ASSERT_FALSE(outcome.isSuccess());
    EXPECT_EQ(outcome.error().code(), "ClientError:200007");
    // With no retries allowed the strategy is still asked once, and its refusal ends the loop.
    EXPECT_EQ(retry->statuses, (std::vector<int>{200007}));
}

TEST_F(StoreClientTest, TheOutcomeOutlivesTheClient)
{
    // A reply with a body: the outcome holds headers, the request id and that body.
    Fault withBody;
    withBody.kind = FaultKind::SlowBody;
    withBody.body = "reply body";
    // Larger than the ten bytes of the body, so the reply comes in one piece and without a pause.
    withBody.chunkBytes = 64;
    store.pushFault(withBody);
    // Declared outside the block so that it is still there after the client has been destroyed.
    PutObjectOutcome outcome;
    {
        StoreClient client(store.endpoint(), kKeyId, kSecret, config());
        PutObjectRequest request(kBucket, "k.log", memoryStream("x"));
        outcome = client.PutObject(request);
    }
    // The client, its transport and its handles are gone; what the outcome says is
    // read only now.
    ASSERT_TRUE(outcome.isSuccess()) << outcome.error().code();
    FakeStore::StoredObject stored;
    ASSERT_TRUE(store.object(kBucket, "k.log", stored));
    EXPECT_EQ(outcome.result().eTag(), stored.eTag);
    EXPECT_EQ(outcome.result().crc64(), stored.crc64);
    ASSERT_EQ(store.requests().size(), 1u);
    EXPECT_FALSE(outcome.result().requestId().empty());
    ASSERT_NE(outcome.result().content(), nullptr);
    std::stringstream body;
    body << outcome.result().content()->rdbuf();
    EXPECT_EQ(body.str(), "reply body");
}

TEST(StoreClientTls, CertificatesAreVerifiedAgainstTheConfiguredAuthority)
{
    FakeStore::TestCertificates certs = FakeStore::makeTestCertificates();
    ASSERT_FALSE(certs.caCertPem.empty());
    FakeStore::Options options;
    options.tlsCertPem = certs.serverCertPem;
    options.tlsKeyPem = certs.serverKeyPem;
    FakeObjectStore store(options);
    ASSERT_TRUE(store.start());
    // Shows that the store really speaks TLS; over plain HTTP the checks below would say nothing
    // about certificates.
    ASSERT_EQ(store.endpoint().rfind("https://", 0), 0u);
    TempFolder folder;
    std::string caFile = folder.write("test-ca.pem", certs.caCertPem);

    auto upload = [&](const StorageClientConfig& c) {
        StoreClient client(store.endpoint(), kKeyId, kSecret, c);
        PutObjectRequest request(kBucket, "pelmeet/logs/tls.log", memoryStream("secure"));
        return client.PutObject(request);
    };
    // Nothing but the retries is changed, so this also shows that verification is on by default.
    StorageClientConfig untrusted;
    untrusted.retryStrategy.reset();
    PutObjectOutcome refused = upload(untrusted);
    ASSERT_FALSE(refused.isSuccess());
    // Just the common beginning is compared, since which of libcurl's codes reports a refused
    // certificate depends on the TLS library behind it.
    EXPECT_EQ(refused.error().code().rfind("ClientError:2000", 0), 0u) << refused.error().code();
    // The handshake fails before any HTTP is sent, so the store must not have seen the upload.
    EXPECT_TRUE(store.requests().empty());

    StorageClientConfig trusted = untrusted;
    trusted.caFile = caFile;
    PutObjectOutcome accepted = upload(trusted);
    EXPECT_TRUE(accepted.isSuccess()) << accepted.error().code() << " " << accepted.error().message();

    // Copied from the configuration without a CA file, so the success can come from verifySsl
    // alone.
    StorageClientConfig unchecked = untrusted;
    unchecked.verifySsl = false;
    EXPECT_TRUE(upload(unchecked).isSuccess());
}

// A CA file adds an authority to the Windows certificate store's: a store whose authority
// only Windows trusts (the real store's case) is still reached with one configured.
TEST(StoreClientTls, TheConfiguredAuthorityIsTrustedBesidesTheSystemStore)
{
    TestCertificateAuthority byFile("Brisvane Object Store File CA");
    TestCertificateAuthority bySystem("Brisvane Object Store System CA");
    ASSERT_TRUE(byFile.IsValid());
    ASSERT_TRUE(bySystem.IsValid());
    // This changes the certificate store of the user who runs the tests, which outlives the
    // process, hence the guard below.
    ASSERT_TRUE(bySystem.TrustForCurrentUser());
    // Takes the authority out again on every way out of the test, including an ASSERT that returns
    // early. It holds a reference, so it has to be declared after bySystem, which is then
    // destroyed later.
    struct Untrust {
        const TestCertificateAuthority& authority;
        ~Untrust() { authority.UntrustForCurrentUser(); }
    } untrust{bySystem};
    auto startStore = [](const TestCertificateAuthority& authority) {
        FakeStore::Options options;
        options.tlsCertPem = authority.ServerCertificatePem();
        options.tlsKeyPem = authority.ServerKeyPem();
        return std::make_unique<FakeObjectStore>(options);
    };
    auto fileStore = startStore(byFile);
    auto systemStore = startStore(bySystem);
    ASSERT_TRUE(fileStore->start());
    ASSERT_TRUE(systemStore->start());
    TempFolder folder;
    const std::string caFile = folder.write("extra-ca.pem", byFile.CaPem());

    // The four rows combine both configurations with both stores. The second row is the control:
    // if it were accepted too, the third would prove nothing about the CA file.
    const struct {
        const char* name;
        bool withCaFile;
        FakeObjectStore* store;
        bool trusted;
    } cases[] = {
        {"system store alone, its authority", false, systemStore.get(), true},
        {"system store alone, the file's authority", false, fileStore.get(), false},
        {"CA file, its authority", true, fileStore.get(), true},
        {"CA file, the system store's authority", true, systemStore.get(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StorageClientConfig config;
        config.retryStrategy.reset();
        // Wine makes its root store once per process, in the first handshake that reads
        // it: seconds on a loaded machine.
        config.connectTimeoutMs = 60000;
        config.requestTimeoutMs = 60000;
        if (c.withCaFile)
            config.caFile = caFile;
        StoreClient client(c.store->endpoint(), kKeyId, kSecret, config);
        PutObjectRequest request(kBucket, "pelmeet/logs/tls.log", memoryStream("secure"));
        PutObjectOutcome outcome = client.PutObject(request);
        if (c.trusted) {
            EXPECT_TRUE(outcome.isSuccess()) << outcome.error().code() << " " << outcome.error().message();
        } else {
            EXPECT_EQ(outcome.error().code().rfind("ClientError:2000", 0), 0u) << outcome.error().code();
        }
    }
}

TEST(CurlTransport, SendsWhatTheRequestSaysAndFillsTheResponse)
{
    FakeObjectStore store;
    ASSERT_TRUE(store.start());
    StorageClientConfig config;
    // The transport is used directly, without a client to sign the request or add headers, so what
    // arrives is what the request says.
    CurlHttpClient transport(config);

    auto request = std::make_shared<HttpRequest>(Put);
    request->setUrl(StorageUrl(store.endpoint() + "/velmoradev/short.bin"));
    // The length is shorter than the body of ten bytes on purpose. The header decides: five bytes
    // are sent, and the checksum covers just 01234.
    request->setHeader("Content-Length", "5");
    request->setHeader("X-Empty", "");
    request->setBody(memoryStream("0123456789"));
    request->setCheckCrc64(true);
    // Any call of this factory fails the test. The body of an error reply goes into a stream made
    // by the transport, so that error XML does not end up in the caller's download.
    request->setResponseStreamFactory([] {
        ADD_FAILURE() << "an error reply must not reach the caller's stream";
        return memoryStream("");
    });
    auto response = transport.makeRequest(request);
    EXPECT_EQ(response->statusCode(), 403);  // unsigned: the fake refuses it
    EXPECT_EQ(response->statusMsg(), "");
    ASSERT_NE(response->body(), nullptr);
    std::stringstream errorBody;
    errorBody << response->body()->rdbuf();
    EXPECT_NE(errorBody.str().find("<Error>"), std::string::npos);
    EXPECT_EQ(request->crc64Result(), computeCrc64(0, "01234", 5));
    // The body is rewound after the transfer, so the same request can be sent again.
    EXPECT_EQ(request->body()->tellg(), 0);

    auto seen = store.requests().at(0);
    EXPECT_EQ(seen.bodySize, 5u);
    for (const auto& h : seen.headers)
        EXPECT_NE(lowerCase(h.first), "x-empty");

    auto patch = std::make_shared<HttpRequest>(Patch);
    patch->setUrl(StorageUrl(store.endpoint() + "/velmoradev/x"));
    patch->setResponseStreamFactory([] { return memoryStream(""); });
    transport.makeRequest(patch);
    EXPECT_EQ(store.requests().at(1).method, "GET");
}

// 25 uploads compete for 20 handles, and the store holds each reply back for a while. The uploads
// left over must wait for a handle to come back; they may neither fail nor make one of their own.
TEST(CurlTransport, NeverMoreHandlesThanTheLimit)
{
    FakeObjectStore store;
    ASSERT_TRUE(store.start());
    Fault slow;
    slow.kind = FaultKind::SlowBody;
    slow.body = "x";
    slow.delayMs = 300;
    slow.repeat = -1;
    StorageClientConfig config;
    config.maxConnections = 20;
    auto transport = std::make_shared<CurlHttpClient>(config);
    // Set after the transport was built from the same configuration. Every client made from it
    // then shares this one pool; otherwise each would have its own and the limit would not be
    // tested.
    config.httpClient = transport;
    std::vector<std::thread> threads;
    std::atomic<int> succeeded{0};
    store.pushFault(slow);
    for (int i = 0; i < 25; ++i)
        threads.emplace_back([&, i] {
            StoreClient client(store.endpoint(), kKeyId, kSecret, config);
            PutObjectRequest request(kBucket, "c/" + std::to_string(i), memoryStream("x"));
            if (client.PutObject(request).isSuccess())
                ++succeeded;
        });
    // All threads are joined before the counts are read, so no handle can still be in use when
    // idle and created are compared.
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(succeeded, 25);
    EXPECT_LE(transport->pool().created(), 20);
    EXPECT_EQ(transport->pool().idleCount(), transport->pool().created());
}

namespace {

// A response stream whose every write fails, set to throw on failure.
class ThrowingSink : public std::iostream {
public:
    // The order matters. The base is built before m_buf exists, so it starts without a buffer,
    // which sets badbit. rdbuf() then installs the buffer and clears the state. Asking for
    // exceptions any earlier would throw from this constructor.
    ThrowingSink() : std::iostream(nullptr)
    {
        rdbuf(&m_buf);
        exceptions(std::ios::badbit);
    }

private:
    struct NoRoom : std::streambuf {};  // no put area and the default overflow: every write fails
    NoRoom m_buf;
};

}  // namespace

TEST(CurlTransport, AThrowingCallbackFailsTheTransferAndTheHandleGoesBack)
{
    FakeObjectStore store;
    ASSERT_TRUE(store.start());
    Fault reply;  // stores, then answers 200 with a body, so the write side runs too
    reply.kind = FaultKind::SlowBody;
    reply.body = "reply";
    reply.chunkBytes = 5;
    reply.repeat = -1;
    store.pushFault(reply);
    StorageClientConfig config;
    config.maxConnections = 1;  // a lost handle would make the next request wait for ever
    config.retryStrategy.reset();
    auto transport = std::make_shared<CurlHttpClient>(config);
    config.httpClient = transport;
    StoreClient client(store.endpoint(), kKeyId, kSecret, config);

    struct Case {
        const char* what;
        // Installs the throwing callback of the row on a request that is otherwise ordinary.
        std::function<void(PutObjectRequest&)> arm;
        std::string code;
        std::string cause;
    };
    const Case cases[] = {
        {"progress handler",
         [](PutObjectRequest& r) {
             // Thrown while libcurl, a C library, is on the call stack. The exception has to be
             // caught inside the callback and kept, and the transfer ended by return value: 42 is
             // libcurl's code for that.
             r.setTransferProgress({[](size_t, int64_t, int64_t, void*) { throw std::runtime_error("progress broke"); },
                                    nullptr});
         },
         "ClientError:200042", "progress broke"},
        {"response stream factory",
         [](PutObjectRequest& r) {
             // The factory is called from the write side, so its exception ends the transfer as a
             // write error, libcurl's code 23. The last row gives the same code, but there the
             // stream throws and not the factory.
             r.setResponseStreamFactory([]() -> IOStreamPtr { throw std::runtime_error("no stream today"); });
         },
         "ClientError:200023", "no stream today"},
        {"response stream",
         [](PutObjectRequest& r) { r.setResponseStreamFactory([] { return std::make_shared<ThrowingSink>(); }); },
         "ClientError:200023", "Caused by an exception in a callback"},
    };
    for (const auto& c : cases) {
        PutObjectRequest request(kBucket, "pelmeet/logs/k.log", memoryStream("abc"));
        c.arm(request);
        PutObjectOutcome outcome;
        // The exception must come back as an outcome and must not leave PutObject.
        EXPECT_NO_THROW(outcome = client.PutObject(request)) << c.what;
        EXPECT_EQ(outcome.error().code(), c.code) << c.what;
        // The text of the exception is carried into the error message, so the caller can still see
        // what broke.
        EXPECT_NE(outcome.error().message().find(c.cause), std::string::npos) << c.what << ": "
                                                                               << outcome.error().message();
        // Checked after each row, because with a pool of one handle the next row would hang
        // instead of failing.
        if (transport->pool().idleCount() != transport->pool().created()) {
            new std::shared_ptr<CurlHttpClient>(transport);  // leaked: its destructor would wait for the lost handle
            FAIL() << c.what << ": the handle did not come back";
        }
    }

    PutObjectRequest plain(kBucket, "pelmeet/logs/k.log", memoryStream("abc"));
    PutObjectOutcome outcome = client.PutObject(plain);
    EXPECT_TRUE(outcome.isSuccess()) << "the one handle serves the next request: " << outcome.error().message();
}

TEST(CurlTransport, AFailedTransferRewindsTheCallersStream)
{
    FakeObjectStore store;
    ASSERT_TRUE(store.start());
    Fault stall;
    stall.kind = FaultKind::SlowBody;
    stall.body = "abcdef";
    stall.chunkBytes = 2;
    stall.delayMs = kUntilTheStoreStops;  // 2 bytes, then nothing: below 1 byte/s after a second
    store.pushFault(stall);
    StorageClientConfig config;
    config.requestTimeoutMs = 1000;
    config.retryStrategy.reset();
    // The stream already holds four bytes, so its write position starts at 4 and not at 0;
    // rewinding to the beginning would overwrite the caller's data.
    auto sink = memoryStream("kept");
    StoreClient client(store.endpoint(), kKeyId, kSecret, config);
    PutObjectRequest request(kBucket, "k.log", memoryStream("x"));
    // Hands out the same stream for each call, so a further attempt would write into it too. That
    // is why the position has to be restored after a failure.
    request.setResponseStreamFactory([sink] { return sink; });
    PutObjectOutcome outcome = client.PutObject(request);
    ASSERT_FALSE(outcome.isSuccess());
    EXPECT_EQ(outcome.error().code(), "ClientError:200028");
    // Two bytes of the reply were written before the stall, which took the position to 6; the
    // failed attempt has to put it back to 4.
    EXPECT_EQ(sink->tellp(), 4) << "the write position is back where the attempt began";
}

namespace {

// A storage request made of what a test puts in: parameters, headers, and a body given
// as text or as a stream of its own.
class BareRequest : public StoreRequest {
public:
    using StoreRequest::StoreRequest;
    ParameterCollection specialParameters() const override { return params; }
    HeaderCollection specialHeaders() const override { return headers; }
    std::string payload() const override { return text; }
    // A stream set by the test goes first; otherwise the base class supplies the body.
    IOStreamPtr body() const override { return content ? content : StoreRequest::body(); }
    ParameterCollection params;
    HeaderCollection headers;
    std::string text;
    IOStreamPtr content;
};

}  // namespace

TEST(StoreClientImpl, BuildsHeadersBodyAndAddress)
{
    StorageClientConfig config;
    auto credentials = std::make_shared<SimpleCredentialsProvider>(kKeyId, kSecret, "");
    StoreClientImpl impl("http://127.0.0.1:9", credentials, config);

    BareRequest empty("bkt", "a b");
    // Without a body a PUT is left without a length, while GET and POST state a length of 0.
    auto put = impl.buildRequest("http://127.0.0.1:9", empty, Put);
    EXPECT_FALSE(put->hasHeader("Content-Length"));
    EXPECT_EQ(impl.buildRequest("http://127.0.0.1:9", empty, Get)->header("Content-Length"), "0");
    EXPECT_EQ(impl.buildRequest("http://127.0.0.1:9", empty, Post)->header("Content-Length"), "0");
    // An IP address as host keeps the bucket in the path; the named host further down gets it as a
    // prefix instead.
    EXPECT_EQ(put->url().toString(), "http://127.0.0.1:9/bkt/a%20b");
    EXPECT_EQ(put->header("Content-Type"), "application/xml");
    EXPECT_EQ(put->header("Authorization").rfind(std::string("OSS ") + kKeyId + ":", 0), 0u);
    EXPECT_FALSE(put->checkCrc64());

    BareRequest withBody("bkt", "k");
    withBody.text = "0123456789";
    // A length given by the request wins over the measured one: the body has ten bytes, and the
    // header stays 4.
    withBody.headers["Content-Length"] = "4";
    // x-oss-date takes the place of the current time in the Date header, which makes the expected
    // value below a constant.
    withBody.headers["x-oss-date"] = "Wed, 01 Jan 2020 00:00:00 GMT";
    // In the URL the parameters come in key order, with the blank of the first key sorting before
    // the c of acl. Names and values are encoded, and an empty value is written without an equals
    // sign.
    withBody.params = {{"acl", ""}, {"a b", "c&d"}};
    withBody.setFlags(ContentMd5 | CheckCrc64);
    auto built = impl.buildRequest("https://oss.example.com", withBody, Put);
    EXPECT_EQ(built->header("Content-Length"), "4");
    EXPECT_EQ(built->header("Date"), "Wed, 01 Jan 2020 00:00:00 GMT");
    EXPECT_EQ(built->header("Content-MD5"), "eB5eJF1ptWaXm4bijSPyxw==");
    EXPECT_EQ(built->url().toString(), "https://bkt.oss.example.com/k?a%20b=c%26d&acl");
    EXPECT_TRUE(built->checkCrc64());

    BareRequest presigned("bkt", "k");
    // With this flag the path is already the whole address, signature included. The endpoint is
    // not used, and no Authorization header is added beside it.
    presigned.setFlags(ParamsInPath);
    presigned.setPath("http://h/signed?Signature=x");
    auto direct = impl.buildRequest("http://127.0.0.1:9", presigned, Get);
    EXPECT_EQ(direct->url().toString(), "http://h/signed?Signature=x");
    EXPECT_FALSE(direct->hasHeader("Authorization"));
}

TEST(StoreClientImpl, BlankHeadersAndUnknownLengthsNeverReachTheWire)
{
    StorageClientConfig config;
    StoreClientImpl impl("http://127.0.0.1:9", std::make_shared<SimpleCredentialsProvider>(kKeyId, kSecret, ""),
                         config);
    BareRequest request("bkt", "k");
    request.headers["x-oss-meta-empty"] = "";
    // A blank and a tab: trimmed, nothing is left, so it has to be treated like the empty value
    // above.
    request.headers["x-oss-meta-blank"] = " \t";
    request.headers["x-oss-date"] = "";
    request.content = std::make_shared<UnseekableStream>("abc");
    auto built = impl.buildRequest("http://127.0.0.1:9", request, Put);
    // Checks every header that was built, not just the three set here, so a blank one added by the
    // client itself would be caught too.
    for (const auto& h : built->headers())
        EXPECT_FALSE(trim(h.second).empty()) << h.first << " would be signed but not sent";
    EXPECT_NE(built->header("Date").find(" GMT"), std::string::npos) << "an empty x-oss-date does not blank the date";
    EXPECT_FALSE(built->hasHeader("Content-Length")) << "never a length of -1";

    request.content = std::make_shared<UnseekableStream>("abc");
    // The caller may state the length of a stream that cannot be measured. The digest is another
    // matter: it would need to read the stream and then rewind it.
    request.headers["Content-Length"] = "3";
    request.setFlags(ContentMd5);
    EXPECT_FALSE(impl.buildRequest("http://127.0.0.1:9", request, Put)->hasHeader("Content-MD5"))
        << "no digest of bytes that were never read";

    // A security token of one blank is treated as no token, so its header is left out.
    StoreClientImpl blankToken("http://127.0.0.1:9", std::make_shared<SimpleCredentialsProvider>(kKeyId, kSecret, " "),
                               config);
    EXPECT_FALSE(blankToken.buildRequest("http://127.0.0.1:9", request, Put)->hasHeader("x-oss-security-token"));
}

TEST(StoreClientImpl, CallbackRepliesAndRangesDecideErrors)
{
    StorageClientConfig config;
    StoreClientImpl impl("http://127.0.0.1:9", std::make_shared<SimpleCredentialsProvider>("a", "b", ""), config);
    auto request = std::make_shared<HttpRequest>(Put);
    auto response = std::make_shared<HttpResponse>(request);
    response->setStatusCode(203);
    EXPECT_FALSE(impl.isErrorResponse(response));
    // The same 203 counts as success for a plain upload and as an error once the request asked for
    // a callback. The status alone does not decide; the request that belongs to the reply does.
    request->setHeader("x-oss-callback", "e30=");
    EXPECT_TRUE(impl.isErrorResponse(response));

    auto ranged = std::make_shared<HttpRequest>(Get);
    ranged->setCheckCrc64(true);
    // The client's checksum of 1 and the store's of 2 disagree throughout. Just the Range header
    // decides whether that matters.
    ranged->setCrc64Result(1);
    ranged->setHeader("Range", "bytes=0-9");
    auto reply = std::make_shared<HttpResponse>(ranged);
    reply->setStatusCode(200);
    reply->setHeader("x-oss-hash-crc64ecma", "2");
    EXPECT_FALSE(impl.isErrorResponse(reply)) << "a range is not checked against the whole object's CRC";
    ranged->removeHeader("Range");
    // This has to come after the ranged check, because finding a mismatch changes the reply: its
    // status becomes 100001, the number in the ClientError code of the CRC test above.
    EXPECT_TRUE(impl.isErrorResponse(reply));
    EXPECT_EQ(reply->statusCode(), 100001);
}
