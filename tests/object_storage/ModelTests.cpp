// Object store client pieces that need no network: URL record, headers, CRC-64,
// validation texts, utilities, retry policy, request model, results, signing, log
// facility and executor.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "object_storage/CanonicalStringBuilder.h"
#include "object_storage/Crc64.h"
#include "object_storage/HttpRequest.h"
#include "object_storage/HttpResponse.h"
#include "object_storage/ModelErrors.h"
#include "object_storage/PutObjectRequest.h"
#include "object_storage/PutObjectResult.h"
#include "object_storage/RetryStrategy.h"
#include "object_storage/Signer.h"
#include "object_storage/StorageClientConfig.h"
#include "object_storage/StorageLog.h"
#include "object_storage/StorageUrl.h"
#include "object_storage/StorageUtils.h"
#include "object_storage/ThreadExecutor.h"
#include "tests/object_storage/TestFiles.h"

using namespace CloudStore;

namespace {

// The write and read positions of a stringstream are separate, so after the text is written the
// first read still starts at byte 0.
IOStreamPtr textStream(const std::string& text)
{
    auto s = std::make_shared<std::stringstream>(std::ios::in | std::ios::out | std::ios::binary);
    *s << text;
    return s;
}

}  // namespace

TEST(StorageUrl, ParsesAndFormatsEveryPart)
{
    // Scheme and host come out in lower case, while the user name keeps its letters. The text
    // built back therefore differs from the input only in those two parts.
    StorageUrl url("HTTP://User@Host:8080/a/b?x=1#frag");
    EXPECT_EQ(url.scheme(), "http");
    EXPECT_EQ(url.userName(), "User");
    EXPECT_EQ(url.password(), "");
    EXPECT_EQ(url.host(), "host");
    EXPECT_EQ(url.port(), 8080);
    EXPECT_EQ(url.path(), "/a/b");
    EXPECT_EQ(url.query(), "x=1");
    EXPECT_EQ(url.fragment(), "frag");
    EXPECT_EQ(url.toString(), "http://User@host:8080/a/b?x=1#frag");

    // The user part splits at its first colon, so later colons belong to the password: "u:p:q"
    // gives "u" and "p:q".
    StorageUrl withPassword("http://u:p:q@h/");
    EXPECT_EQ(withPassword.userName(), "u");
    EXPECT_EQ(withPassword.password(), "p:q");
    EXPECT_EQ(withPassword.toString(), "http://u:p:q@h/");
}

TEST(StorageUrl, HandlesBareHostsPortsAndOddTexts)
{
    // Without "://" the scheme stays empty and the text starts at the host. A port of -1 means
    // none was given and is not printed, but an empty path becomes "/".
    StorageUrl bare("example.com");
    EXPECT_EQ(bare.scheme(), "");
    EXPECT_EQ(bare.host(), "example.com");
    EXPECT_EQ(bare.port(), -1);
    EXPECT_EQ(bare.path(), "/");
    EXPECT_EQ(bare.toString(), "example.com/");

    // A colon with nothing after it counts as no port. Otherwise the leading digits are the port,
    // so "12ab" gives 12 and "abc" gives 0. A port that is the default for its scheme is still
    // printed.
    EXPECT_EQ(StorageUrl("h:").port(), -1);
    EXPECT_EQ(StorageUrl("h:abc").port(), 0);
    EXPECT_EQ(StorageUrl("h:12ab").port(), 12);
    EXPECT_EQ(StorageUrl("https://h:443").toString(), "https://h:443/");

    // The scheme ends at the first "://" anywhere in the text, even inside what looks like a
    // query, so everything before it becomes the scheme.
    StorageUrl odd("h/p?q=http://x");
    EXPECT_EQ(odd.scheme(), "h/p?q=http");
    EXPECT_EQ(odd.host(), "x");

    // toString gives an empty text, not a partial URL, when there is a password without a user
    // name or when the host is missing.
    StorageUrl noUser;
    noUser.setHost("h");
    noUser.setPassword("p");
    EXPECT_EQ(noUser.toString(), "");
    StorageUrl noHost("http:///path");
    EXPECT_EQ(noHost.toString(), "");
    EXPECT_EQ(StorageUrl("").port(), -1);
}

TEST(HttpMessage, HeadersIgnoreLetterCaseAndKeepFirstSpelling)
{
    HttpRequest request(Put);
    // The second call replaces the value but not the key, so the entry keeps the spelling
    // "content-type" with the value "b".
    request.setHeader("content-type", "a");
    request.setHeader("Content-Type", "b");
    ASSERT_EQ(request.headers().size(), 1u);
    EXPECT_EQ(request.headers().begin()->first, "content-type");
    EXPECT_EQ(request.header("CONTENT-TYPE"), "b");
    EXPECT_TRUE(request.hasHeader("CONTENT-TYPE"));
    // An absent header reads as an empty text, so only hasHeader can tell it from a header whose
    // value is empty.
    EXPECT_EQ(request.header("absent"), "");
    request.removeHeader("CONTENT-type");
    EXPECT_TRUE(request.headers().empty());
    // Removing a name that is not there must do nothing, so callers need not check first.
    request.removeHeader("absent");

    auto shared = std::make_shared<HttpRequest>(Get);
    HttpResponse response(shared);
    // Until a status is set the code is -1, which no HTTP answer uses.
    EXPECT_EQ(response.statusCode(), -1);
    EXPECT_EQ(response.statusMsg(), "");
}

TEST(HttpMessage, HeaderOrderPutsHighBytesBeforeAscii)
{
    headerNameLess less;
    // The order is the one a signed char comparison gives: 0xE4 counts as -28 and sorts before 'a'
    // at 97. The escape ends before the x, which is no hex digit, so the left name has two
    // characters.
    EXPECT_TRUE(less("\xE4x", "a"));
    EXPECT_TRUE(less("ab", "abc"));
    // Neither spelling sorts before the other, and that is what makes a map with this comparator
    // treat them as one key.
    EXPECT_FALSE(less("ABC", "abc"));
    EXPECT_FALSE(less("abc", "ABC"));
}

TEST(Crc64, MatchesTheCheckValue)
{
    // This is the published check value of CRC-64/XZ for the nine digits. With no bytes the
    // starting value comes back unchanged, so an empty piece does not disturb a running checksum.
    EXPECT_EQ(computeCrc64(0, "123456789", 9), 0x995DC9BBDF1939FAULL);
    EXPECT_EQ(computeCrc64(0, "", 0), 0u);
    EXPECT_EQ(computeCrc64(1234, "x", 0), 1234u);
}

TEST(Crc64, SplitAtEveryPositionGivesTheSameResult)
{
    const char* digits = "123456789";
    // Split 0 makes the first piece empty and split 9 the last one. The result of one call goes in
    // as the start value of the next, with no finishing step between them.
    for (size_t split = 0; split <= 9; ++split) {
        uint64_t crc = computeCrc64(0, digits, split);
        crc = computeCrc64(crc, digits + split, 9 - split);
        EXPECT_EQ(crc, 0x995DC9BBDF1939FAULL) << "split at " << split;
    }
}

TEST(Crc64, UnalignedStartsAndLengthsAgreeWithTheByteMethod)
{
    // The 16 spare bytes keep the longest run inside the buffer: offset 15 plus length 4096 ends
    // at 4111 of 4112.
    std::vector<unsigned char> buffer(4096 + 16);
    uint32_t x = 12345;
    for (auto& b : buffer) {
        // A fixed seed gives the same bytes on every run, so a failure can be repeated. The byte
        // is taken from bit 16 upwards because the low bits of such a generator repeat after short
        // periods.
        x = x * 1103515245u + 12345u;
        b = static_cast<unsigned char>(x >> 16);
    }
    // Sixteen offsets in a row cover every alignment within 16 bytes. Many of the lengths lie at
    // or beside 8, 16, 64, 80 and 128, where a mistake in block or tail handling would show.
    for (size_t offset = 0; offset < 16; ++offset)
        for (size_t length : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 17u, 63u, 64u, 65u, 79u, 80u, 127u, 128u, 129u, 191u,
                              1000u, 4096u}) {
            const unsigned char* p = buffer.data() + offset;
            // The byte-at-a-time result is the reference for both faster entry points, so a
            // mistake shared by those two still shows.
            uint64_t reference = computeCrc64Bytewise(0, p, length);
            ASSERT_EQ(computeCrc64(0, p, length), reference) << "offset " << offset << " length " << length;
            ASSERT_EQ(computeCrc64Tables(0, p, length), reference) << "offset " << offset << " length " << length;
            // Continued from a previous value, as the transport feeds its pieces.
            uint64_t first = computeCrc64(0, p, length / 3);
            // Length 1000 is fed as 333 and 667 bytes, which also moves the second start to
            // another alignment. Lengths 0 and 1 make the first piece empty.
            ASSERT_EQ(computeCrc64(first, p + length / 3, length - length / 3), reference);
        }
    // The digits at every alignment.
    for (size_t offset = 0; offset < 8; ++offset) {
        std::memcpy(buffer.data() + offset, "123456789", 9);
        EXPECT_EQ(computeCrc64(0, buffer.data() + offset, 9), 0x995DC9BBDF1939FAULL);
    }
}

TEST(ModelErrors, TextsByCodeRange)
{
    // 100999 and 102000 lie just outside the range of argument errors and get the undefined text.
    // Codes inside it without a text of their own, such as 101070, get the general argument text.
    EXPECT_STREQ(modelErrorMessage(100999), "Model error, but undefined.");
    EXPECT_STREQ(modelErrorMessage(102000), "Model error, but undefined.");
    EXPECT_STREQ(modelErrorMessage(101070), "Argument is invalid, please check.");
    EXPECT_STREQ(modelErrorMessage(101999), "Argument is invalid, please check.");
    EXPECT_STREQ(modelErrorMessage(101002),
                 "The object key is invalid. An object name should be between 1-1023 bytes long and cannot begin "
                 "with '/' or '\\'");
    // The two spaces between the words are part of the expected text, so tidying the message
    // breaks this check.
    EXPECT_NE(std::string(modelErrorMessage(101001)).find("must  be"), std::string::npos);
    EXPECT_STREQ(modelErrorMessage(101016), "Request body is null.");
}

TEST(StorageUtils, BucketHostAndObjectPath)
{
    // The bucket becomes the first label of the host, and a missing scheme becomes http. With the
    // last argument true the host is used as it stands.
    EXPECT_EQ(bucketHostUrl("oss.example.com", "b1", false), "http://b1.oss.example.com");
    EXPECT_EQ(bucketHostUrl("https://oss.example.com", "b1", false), "https://b1.oss.example.com");
    EXPECT_EQ(bucketHostUrl("https://cdn.example.com", "b1", true), "https://cdn.example.com");
    // A numeric address cannot take a bucket label, so the host stays bare and objectPath puts the
    // bucket at the front of the path instead. The two functions must agree on what counts as an
    // address, or the bucket is lost or named twice.
    EXPECT_EQ(bucketHostUrl("127.0.0.1:9000", "b1", false), "http://127.0.0.1:9000");
    EXPECT_EQ(bucketHostUrl("10.1.2.3", "b1", false), "http://10.1.2.3");
    EXPECT_EQ(objectPath("127.0.0.1:9000", "bkt", "a b"), "/bkt/a%20b");
    EXPECT_EQ(objectPath("oss.example.com", "bkt", "a b"), "/a%20b");
    // A slash inside the key is encoded as well, so the whole key forms one path segment.
    EXPECT_EQ(objectPath("oss.example.com", "bkt", "a/b"), "/a%2Fb");
}

TEST(StorageUtils, UrlEncodeKeepsOnlyUnreservedCharacters)
{
    EXPECT_EQ(urlEncode("-_.~aZ09"), "-_.~aZ09");
    // A space becomes %20 and not a plus sign. The byte 0xE4 must be treated as unsigned to give
    // two hex digits.
    EXPECT_EQ(urlEncode("/+ \xE4"), "%2F%2B%20%E4");
    EXPECT_EQ(urlEncode("..\\%"), "..%5C%25");
}

TEST(StorageUtils, NameChecks)
{
    // The cases sit on the limits: 3 to 63 characters, made of lower-case letters, digits and
    // hyphens, with no hyphen at either end.
    struct Case { std::string bucket; bool valid; };
    const Case buckets[] = {{"ab", false}, {std::string(64, 'a'), false}, {"Abc", false}, {"a_c", false},
                            {"-abc", false}, {"abc-", false}, {"abc", true}, {std::string(63, 'a'), true},
                            {"", false}, {"a-b9", true}};
    for (const auto& c : buckets)
        EXPECT_EQ(isValidBucketName(c.bucket), c.valid) << c.bucket;

    // 1023 bytes is the longest key allowed. A first slash or backslash is refused at any length.
    EXPECT_TRUE(isValidObjectKey(std::string(1023, 'k')));
    EXPECT_FALSE(isValidObjectKey(std::string(1024, 'k')));
    EXPECT_FALSE(isValidObjectKey("/abc"));
    EXPECT_FALSE(isValidObjectKey("\\abc"));
    EXPECT_FALSE(isValidObjectKey(""));

    // Unlike bucket names, endpoints may hold underscores, and a scheme and port may be present.
    EXPECT_TRUE(isValidEndpoint("my_host.example.com"));
    EXPECT_TRUE(isValidEndpoint("https://127.0.0.1:8080"));
    EXPECT_FALSE(isValidEndpoint("my host.com"));
    EXPECT_FALSE(isValidEndpoint("a*b.com"));
    EXPECT_FALSE(isValidEndpoint(""));
}

TEST(StorageUtils, MimeTypes)
{
    EXPECT_EQ(mimeTypeForName("photo.JPG"), "image/jpeg");
    EXPECT_EQ(mimeTypeForName("a/b/velmora_info_1.log"), "application/octet-stream");
    EXPECT_EQ(mimeTypeForName("letter.doc"), "application/msword");
    EXPECT_EQ(mimeTypeForName("README.TXT"), "text/plain");
    EXPECT_EQ(mimeTypeForName("noext"), "application/octet-stream");
    // The last extension does not have to decide the type: here it is "gz", or empty after the
    // final dot, and the type comes from "html" before it.
    EXPECT_EQ(mimeTypeForName("page.html.gz"), "text/html");
    EXPECT_EQ(mimeTypeForName("page.html."), "text/html");
    EXPECT_EQ(mimeTypeForName("x.dmp"), "application/octet-stream");
}

TEST(StorageUtils, DatesBothWays)
{
    EXPECT_EQ(httpDateGmt(1577836800), "Wed, 01 Jan 2020 00:00:00 GMT");
    EXPECT_EQ(parseIso8601("2020-01-01T00:00:00.000Z"), 1577836800);
    // The fraction of a second is required; without it the text is refused with -1. Dates before
    // 1970 give -1 too, so a caller cannot tell them from unreadable text.
    EXPECT_EQ(parseIso8601("2020-01-01T00:00:00Z"), -1);
    EXPECT_EQ(parseIso8601("garbage"), -1);
    EXPECT_EQ(parseIso8601(""), -1);
    EXPECT_EQ(parseIso8601("1960-01-01T00:00:00.000Z"), -1);
}

// CTest runs this again with TZ=CST-8 (prefix "UtcPlus8."): the machines run in UTC,
// where a local-time conversion gives the right answer by accident.
TEST(StorageUtils, DatesStayUtcWhateverTheLocalZone)
{
    const char* tz = std::getenv("TZ");
    if (tz && std::string(tz) == "CST-8") {
        // In POSIX notation CST-8 lies eight hours east of UTC, so noon UTC must read as 20 local.
        // Without this check a run where TZ had no effect would pass without testing anything.
        std::time_t noon = 12 * 3600;
        std::tm local{};
        localtime_s(&local, &noon);
        ASSERT_EQ(local.tm_hour, 20) << "the process does not run in the zone TZ names";
    }
    // The fraction is dropped and not rounded: 23:59:59.999 still gives 1593561599. It may have
    // one digit or three. The June row adds a date on which many zones keep summer time.
    struct Case { int64_t seconds; const char* http; const char* iso; };
    const Case cases[] = {
        {0, "Thu, 01 Jan 1970 00:00:00 GMT", "1970-01-01T00:00:00.000Z"},
        {1577836800, "Wed, 01 Jan 2020 00:00:00 GMT", "2020-01-01T00:00:00.000Z"},
        {1593561599, "Tue, 30 Jun 2020 23:59:59 GMT", "2020-06-30T23:59:59.999Z"},
        {1798761600, "Fri, 01 Jan 2027 00:00:00 GMT", "2027-01-01T00:00:00.5Z"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(httpDateGmt(c.seconds), c.http);
        EXPECT_EQ(parseIso8601(c.iso), c.seconds) << c.iso;
    }
}

TEST(StorageUtils, StreamDigestAndLengthLeaveThePositionAlone)
{
    auto empty = textStream("");
    // This is the MD5 of zero bytes. An empty stream has a digest and length 0, unlike one that
    // cannot seek.
    EXPECT_EQ(md5Base64OfStream(*empty), "1B2M2Y8AsgTpgAmY7PhCfg==");
    EXPECT_EQ(streamLength(*empty), 0);

    auto s = textStream("hello world");
    // Reading five bytes first moves the position off the start. Digest and length must still
    // cover all 11 bytes, not the 6 left, and then put the position back at 5.
    char buf[5];
    s->read(buf, 5);
    EXPECT_EQ(md5Base64OfStream(*s), "XrY7u+Ae7tCTyyK7j1rNww==");
    EXPECT_EQ(s->tellg(), 5);
    EXPECT_EQ(streamLength(*s), 11);
    EXPECT_EQ(s->tellg(), 5);

    std::string rest;
    std::getline(*s, rest);  // to the end: eof is set
    // The eof flag from the last read must not spoil the measurement, and the stream is good again
    // afterwards.
    EXPECT_EQ(streamLength(*s), 11);
    EXPECT_TRUE(s->good());
}

TEST(StorageUtils, AStreamThatCannotSeekHasNoLengthAndNoDigest)
{
    UnseekableStream pipe("abc");
    // -1 keeps an unknown length apart from an empty stream. The failed seek must also clear its
    // error flag, or the later read of "abc" would get nothing.
    EXPECT_EQ(streamLength(pipe), -1);
    EXPECT_TRUE(pipe.good()) << "still readable after the failed seek";
    EXPECT_EQ(md5Base64OfStream(pipe), "") << "not the digest of no bytes";
    EXPECT_TRUE(pipe.good());
    std::string text;
    pipe >> text;
    EXPECT_EQ(text, "abc");
}

TEST(StorageUtils, TextHelpers)
{
    EXPECT_EQ(trim("  a b \t"), "a b");
    EXPECT_EQ(trimQuotes("\"abc\""), "abc");
    EXPECT_EQ(trimQuotes("abc"), "abc");
    EXPECT_EQ(trimQuotes("\"\""), "");
    // Too large a number stops at the maximum instead of wrapping round. Reading ends at the first
    // character that is no digit, so "12x3" gives 12, and a text with no leading digit gives 0.
    EXPECT_EQ(parseUnsigned64("18446744073709551615"), UINT64_MAX);
    EXPECT_EQ(parseUnsigned64("99999999999999999999999"), UINT64_MAX);
    EXPECT_EQ(parseUnsigned64("12x3"), 12u);
    EXPECT_EQ(parseUnsigned64("x"), 0u);
}

TEST(RetryStrategy, DecidesByStatusMessageAndCount)
{
    // At most three retries, with a base delay of 300 ms.
    DefaultRetryStrategy policy(3, 300);
    auto err = [](int status, const std::string& message = std::string()) {
        AttemptError e;
        e.status = status;
        e.message = message;
        return e;
    };
    // A 403 is final unless its message names the clock skew error, so the message text takes part
    // in the decision.
    EXPECT_TRUE(policy.shouldRetry(err(403, "<Code>RequestTimeTooSkewed</Code>"), 0));
    EXPECT_FALSE(policy.shouldRetry(err(403, "<Code>AccessDenied</Code>"), 0));
    // The count starts at 0, so 2 is the last value that still allows a retry when the limit is 3.
    // Statuses 500 to 598 qualify but 599 does not, and of the codes from 200000 up only some do.
    for (int status : {500, 598, 200007, 200018, 200023, 200028, 200052, 200055, 200056})
        EXPECT_TRUE(policy.shouldRetry(err(status), 2)) << status;
    for (int status : {599, 400, 404, 0, 200006, 100001})
        EXPECT_FALSE(policy.shouldRetry(err(status), 0)) << status;
    EXPECT_FALSE(policy.shouldRetry(err(500), 3));
    // The delay doubles with each retry: 300 times 1, 2 and 4. A base of 0 turns waiting off.
    EXPECT_EQ(policy.retryDelayMs(err(500), 0), 300);
    EXPECT_EQ(policy.retryDelayMs(err(500), 1), 600);
    EXPECT_EQ(policy.retryDelayMs(err(500), 2), 1200);
    EXPECT_EQ(DefaultRetryStrategy(3, 0).retryDelayMs(err(500), 2), 0);
}

TEST(StorageClientConfig, DefaultsAndUserAgent)
{
    StorageClientConfig config;
    EXPECT_EQ(config.userAgent, "cloudstore-sdk-cpp/1.9.0 (Windows)");
    EXPECT_EQ(config.maxConnections, 16);
    EXPECT_EQ(config.requestTimeoutMs, 10000);
    EXPECT_EQ(config.connectTimeoutMs, 5000);
    EXPECT_TRUE(config.verifySsl);
    EXPECT_TRUE(config.enableCrc64);
    EXPECT_TRUE(config.enableDateSkewAdjustment);
    EXPECT_FALSE(config.isCname);
    // The config holds the policy through its base type, so a cast is needed to read the numbers.
    // ASSERT stops here on a wrong type, because the next lines would use a null pointer.
    auto policy = std::dynamic_pointer_cast<DefaultRetryStrategy>(config.retryStrategy);
    ASSERT_TRUE(policy);
    EXPECT_EQ(policy->maxRetries(), 3);
    EXPECT_EQ(policy->scaleFactorMs(), 300);
}

TEST(PutObjectRequest, HeadersComeFromTheKeyAndMetadata)
{
    PutObjectRequest txt("bucket", "notes/README.TXT", textStream("x"));
    auto headers = txt.headers();
    // The size is checked before the lookup, since operator[] adds a missing name and would change
    // the count.
    ASSERT_EQ(headers.size(), 1u);
    EXPECT_EQ(headers["Content-Type"], "text/plain");
    EXPECT_TRUE(txt.parameters().empty());
    EXPECT_EQ(txt.flags(), static_cast<uint32_t>(CheckCrc64));

    PutObjectRequest log("bucket", "pelmeet/logs/x.log", textStream("x"));
    EXPECT_EQ(log.headers()["content-type"], "application/octet-stream");

    PutObjectRequest meta("bucket", "a.jpg", textStream("x"));
    // User metadata gets the "x-oss-meta-" prefix, while HTTP metadata keeps its names. A
    // Content-Type set there wins over image/jpeg from the key. The version id goes into the query
    // parameters, not the headers.
    meta.metaData().userMetaData()["a"] = "1";
    meta.metaData().httpMetaData()["Content-Type"] = "x/own";
    meta.setRequestPayer(RequestPayer::Requester);
    meta.setVersionId("v1");
    headers = meta.headers();
    EXPECT_EQ(headers["x-oss-meta-a"], "1");
    EXPECT_EQ(headers["Content-Type"], "x/own");
    EXPECT_EQ(headers["x-oss-request-payer"], "requester");
    EXPECT_EQ(meta.parameters().at("versionId"), "v1");

    meta.setRequestPayer(RequestPayer::BucketOwner);
    // The bucket owner pays by default, so no header is sent. count is used because it does not
    // insert the name it looks for.
    EXPECT_EQ(meta.headers().count("x-oss-request-payer"), 0u);

    // A request with no object key has nothing to derive a type from and falls back to XML.
    StoreRequest bare;
    headers = bare.headers();
    ASSERT_EQ(headers.size(), 1u);
    EXPECT_EQ(headers["Content-Type"], "application/xml");
    EXPECT_EQ(bare.body(), nullptr);
}

TEST(PutObjectRequest, ValidationOrder)
{
    // Each request here also has a null body, yet the bucket is reported first, then the key, and
    // the body only when both names are valid.
    EXPECT_EQ(PutObjectRequest("B!", "k", nullptr).validate(), 101001);
    EXPECT_EQ(PutObjectRequest("bucket", "", nullptr).validate(), 101002);
    EXPECT_EQ(PutObjectRequest("bucket", "k", nullptr).validate(), 101016);

    // Opening a missing file sets failbit without throwing, which gives 101017. A stream with
    // badbit gives 101018; fail() is true for both, so validation has to look at badbit
    // separately.
    auto missing = std::make_shared<std::fstream>("Z:\\no\\such\\file.log", std::ios::in | std::ios::binary);
    EXPECT_EQ(PutObjectRequest("bucket", "k", missing).validate(), 101017);

    auto bad = textStream("x");
    bad->setstate(std::ios::badbit);
    EXPECT_EQ(PutObjectRequest("bucket", "k", bad).validate(), 101018);

    auto atEnd = textStream("x");
    // Eof alone is accepted, as it only says that an earlier read reached the end.
    atEnd->setstate(std::ios::eofbit);
    EXPECT_EQ(PutObjectRequest("bucket", "k", atEnd).validate(), 0);
}

TEST(PutObjectResult, ReadsHeadersInAnyCase)
{
    HeaderCollection headers;
    headers["X-Oss-Request-Id"] = "rid";
    headers["x-oss-version-id"] = "vid";
    // The quotes around the ETag are removed, and a value without quotes passes through as it is.
    headers["etag"] = "\"abc\"";
    // The largest 64-bit value shows that the checksum is read as unsigned.
    headers["x-oss-hash-crc64ecma"] = "18446744073709551615";
    PutObjectResult result(headers, textStream(""));
    EXPECT_EQ(result.requestId(), "rid");
    EXPECT_EQ(result.versionId(), "vid");
    EXPECT_EQ(result.eTag(), "abc");
    EXPECT_EQ(result.crc64(), UINT64_MAX);
    // An empty body gives null content, so callers must check the pointer. A missing checksum
    // header reads as 0.
    EXPECT_EQ(result.content(), nullptr);

    HeaderCollection bare;
    bare["ETag"] = "plain";
    PutObjectResult plain(bare, textStream("body"));
    EXPECT_EQ(plain.eTag(), "plain");
    EXPECT_EQ(plain.crc64(), 0u);
    ASSERT_NE(plain.content(), nullptr);
}

TEST(Signer, HmacSha1KnownAnswer)
{
    HmacSha1Signer signer;
    // RFC 2202 test case 2.
    EXPECT_EQ(signer.generate("what do ya want for nothing?", "Jefe"), "7/zfauXrL6LSdBbV8YTfnCWafHk=");
    // An empty text gives an empty signature, not the HMAC of zero bytes.
    EXPECT_EQ(signer.generate("", "Jefe"), "");
    EXPECT_EQ(signer.name(), "HMAC-SHA1");
    EXPECT_EQ(signer.version(), "1.0");
}

TEST(CanonicalString, LinesHeadersAndSubResources)
{
    HeaderCollection headers;
    headers["Date"] = "D";
    // Only names that start with "x-oss-" in any case are signed. They are written in lower case
    // with trimmed values and sorted, so the bare prefix comes before the longer name.
    headers["X-OSS-Meta-Author"] = "  a b  ";
    headers["x-os-foo"] = "no";
    headers["xoss-foo"] = "no";
    headers["X-OSS-"] = "bare";
    // Only listed sub-resources enter the string, in sorted order, so "foo" is left out. One with
    // an empty value is written without an equals sign.
    ParameterCollection params{{"uploads", ""}, {"acl", ""}, {"foo", "1"}};
    CanonicalStringBuilder builder("1.0");
    builder.build(Put, "/b/k", "D", headers, params);
    EXPECT_EQ(builder.canonicalString(), "PUT\n\n\nD\nx-oss-:bare\nx-oss-meta-author:a b\n/b/k?acl&uploads");

    // The builder is used a second time, so build must start afresh and leave nothing of the PUT
    // behind.
    builder.build(Get, "/b/k", "D", HeaderCollection(), ParameterCollection{{"uploadId", "abc"}, {"partNumber", "1"}});
    EXPECT_EQ(builder.canonicalString(), "GET\n\n\nD\n/b/k?partNumber=1&uploadId=abc");
    // The fixed count catches an entry added or dropped by accident, which would change the
    // signatures of requests that use it.
    EXPECT_EQ(signedSubResources().size(), 52u);
}

namespace {
// The sink is a plain function and cannot carry state, so the lines go into a variable the test
// can read.
std::vector<std::string> g_lines;
void collect(LogLevel, const std::string& line) { g_lines.push_back(line); }
}  // namespace

TEST(StorageLog, CutsLongMessagesAndTrimsLineFeeds)
{
    g_lines.clear();
    setLogLevel(LogLevel::Debug);
    // With no sink installed the message is dropped and not kept for later, even though its level
    // is enabled.
    CLOUDSTORE_LOG(LogLevel::Debug, "T", "%s", "not installed");
    EXPECT_TRUE(g_lines.empty());
    setLogSink(collect);
    std::string big(3000, 'x');
    CLOUDSTORE_LOG(LogLevel::Debug, "T", "%s", big.c_str());
    CLOUDSTORE_LOG(LogLevel::Debug, "T", "two\n\n");
    CLOUDSTORE_LOG(LogLevel::Trace, "T", "above the level");
    // Sink and level are shared by the whole process. They are reset before the ASSERT, which may
    // leave the test early and would otherwise pass them on to later tests.
    setLogSink(nullptr);
    setLogLevel(LogLevel::Off);
    ASSERT_EQ(g_lines.size(), 2u);
    // Finding the first x gives the length of the prefix only while the prefix itself holds no x.
    // Of the 3000 characters 2048 remain, and one line feed is added.
    size_t prefixEnd = g_lines[0].find("x");
    EXPECT_EQ(g_lines[0].size() - prefixEnd, 2048u + 1);
    EXPECT_NE(g_lines[0].find("[DEBUG][T]["), std::string::npos);
    // If both line feeds had stayed, the last four characters would be "wo" and two line feeds.
    EXPECT_EQ(g_lines[1].substr(g_lines[1].size() - 4), "two\n");
}

TEST(ThreadExecutor, RunsTasksAndWaitsForThemOnDestruction)
{
    { ThreadExecutor idle; }
    // The flag is declared outside the block because the task holds a reference to it and must not
    // outlive it.
    std::atomic<bool> finished{false};
    {
        ThreadExecutor executor;
        executor.execute(std::make_unique<Task>([&] {
            // The pause keeps the task running when the block ends, so a destructor that did not
            // wait would leave the flag false.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            finished = true;
        }));
    }
    EXPECT_TRUE(finished);

    ThreadExecutor executor;
    std::atomic<bool> ran{false};
    executor.execute(std::make_unique<Task>([&] { ran = true; }));
    // Its thread ends after the task (the bound only ends a hang).
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // This relies on execute counting the thread before it returns; otherwise the loop could see 0
    // at once, with the task not yet run.
    while (executor.runningThreads() != 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(ran);
    EXPECT_EQ(executor.runningThreads(), 0u);
}
