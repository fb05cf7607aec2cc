// Free helpers of the storage client: URL parts, encoding, stream digests, name checks,
// dates. The regular expressions are built once before main; everything else is pure, so
// every function may run on several threads at once.
#include "object_storage/StorageUtils.h"

#include <cstdio>
#include <ctime>
#include <iostream>
#include <regex>

#include <openssl/evp.h>
#include <openssl/md5.h>

#include "object_storage/StorageUrl.h"

namespace CloudStore {
namespace {

// Matches 3 to 63 characters: one first, 1 to 61 in the middle, one last. So "ab" fails, "abc"
// passes, and a hyphen may stand only inside the name.
const std::regex kBucketPattern("^[a-z0-9][a-z0-9\\-]{1,61}[a-z0-9]$", std::regex::ECMAScript);
const std::regex kIpv4Pattern(
    "((25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9][0-9]|[0-9])\\.){3}"
    "(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9][0-9]|[0-9])",
    std::regex::ECMAScript);

// tellg gives -1 on a stream in a failed state, for example one already read past its end.
// Clearing the state lets the caller's next seek work, and position 0 means such a stream is later
// rewound to its start.
std::streamoff rememberPosition(std::iostream& stream)
{
    std::streamoff pos = stream.tellg();
    if (pos == -1) {
        stream.clear();
        pos = 0;
    }
    return pos;
}

std::string base64(const unsigned char* data, int length)
{
    // Four characters for each started group of 3 bytes, plus one for the NUL that EVP_EncodeBlock
    // writes. A 16-byte MD5 needs 4 * 6 + 1 = 25; the call returns 24 and the resize drops the
    // NUL.
    std::string out(4 * ((length + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&out[0]), data, length);
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
}

// A fixed ASCII set, so the result does not depend on the locale and a negative char is no
// problem, as it would be for std::isspace.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

bool isIpv4Host(const std::string& host)
{
    return std::regex_match(host, kIpv4Pattern);
}

std::string bucketHostUrl(const std::string& endpoint, const std::string& bucket, bool isCname)
{
    StorageUrl url(endpoint);
    if (url.scheme().empty())
        url.setScheme("http");
    // An IP address cannot take a further label in front, so there the bucket goes into the path
    // instead (objectPath).
    if (!bucket.empty() && !isCname && !isIpv4Host(url.host()))
        url.setHost(bucket + "." + url.host());
    return url.scheme() + "://" + url.authority();
}

std::string objectPath(const std::string& endpoint, const std::string& bucket, const std::string& key)
{
    std::string path = "/";
    StorageUrl url(endpoint);
    // Must use the same IPv4 test as bucketHostUrl, or the bucket would be named in both host and
    // path, or in neither.
    if (isIpv4Host(url.host()))
        path += bucket + "/";
    // The slash inside a key is encoded too: key "a/b" gives "/a%2Fb".
    path += urlEncode(key);
    return path;
}

std::string urlEncode(const std::string& text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    // The bytes must be unsigned: a char above 0x7F could be negative, and c >> 4 would then index
    // before the table. Byte 0xC3 gives hex[12] and hex[3], so "%C3".
    for (unsigned char c : text) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                     c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += "%20";
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        }
    }
    return out;
}

std::string md5Base64OfStream(std::iostream& stream)
{
    std::streamoff pos = rememberPosition(stream);
    stream.seekg(0, std::ios::beg);
    if (stream.fail()) {
        // A stream that cannot seek (a pipe): its bytes from the start cannot be read
        // here, and the digest of none would be wrong. Nothing moved.
        stream.clear();
        return std::string();
    }
    MD5_CTX ctx;
    MD5_Init(&ctx);
    char buffer[2048];
    // The last read is usually short and sets eof and fail, but gcount still tells how much
    // arrived. A stream of 5000 bytes is hashed as 2048, 2048 and 904.
    while (stream.good()) {
        stream.read(buffer, sizeof buffer);
        std::streamsize got = stream.gcount();
        if (got > 0)
            MD5_Update(&ctx, buffer, static_cast<size_t>(got));
    }
    unsigned char digest[MD5_DIGEST_LENGTH];
    MD5_Final(digest, &ctx);
    // Reading to the end left the fail bit set, and seekg does nothing on a failed stream, so the
    // state is cleared before the position is restored.
    stream.clear();
    stream.seekg(pos, std::ios::beg);
    return base64(digest, MD5_DIGEST_LENGTH);
}

int64_t streamLength(std::iostream& stream)
{
    std::streamoff pos = rememberPosition(stream);
    // The count runs from the start of the stream, not from the current position. If this seek
    // fails, the tellg below returns -1.
    stream.seekg(0, std::ios::end);
    std::streamoff end = stream.tellg();
    if (end < 0) {
        // A stream that cannot seek (a pipe): nothing moved, and it stays readable.
        stream.clear();
        return -1;
    }
    stream.seekg(pos, std::ios::beg);
    return static_cast<int64_t>(end);
}

bool isValidBucketName(const std::string& bucket)
{
    return !bucket.empty() && std::regex_match(bucket, kBucketPattern);
}

bool isValidObjectKey(const std::string& key)
{
    // The limit counts bytes, not characters, so a UTF-8 key with multibyte characters reaches it
    // sooner.
    if (key.empty() || key.size() > 1023)
        return false;
    return key[0] != '/' && key[0] != '\\';
}

bool isValidEndpoint(const std::string& endpoint)
{
    StorageUrl url(endpoint);
    std::string host = url.host();
    // Tested first because the loop below would accept an empty host. Only the host part of the
    // endpoint is checked.
    if (host.empty())
        return false;
    for (char c : host) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '_' || c == '-' || c == '.';
        if (!ok)
            return false;
    }
    return true;
}

std::string httpDateGmt(int64_t secondsSince1970)
{
    // Fixed tables instead of strftime, whose names follow the locale. Second 0 gives "Thu, 01 Jan
    // 1970 00:00:00 GMT".
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    __time64_t t = static_cast<__time64_t>(secondsSince1970);
    std::tm tm{};
    // Fails for times outside the range of the C runtime, such as those before 1970; the caller
    // then gets an empty string.
    if (_gmtime64_s(&tm, &t) != 0)
        return std::string();
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d GMT", days[tm.tm_wday % 7], tm.tm_mday,
                  months[tm.tm_mon % 12], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

int64_t parseIso8601(const std::string& text)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, fraction = 0;
    // All seven numbers must be found, so a time without a fraction yields 6 and is refused. The
    // fraction is read but dropped: "1970-01-01T00:00:01.500Z" gives 1.
    int n = std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d.%dZ", &year, &month, &day, &hour, &minute,
                        &second, &fraction);
    if (n != 7)
        return -1;
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // Reads the fields as UTC; mktime would shift them by the local time zone. Times before 1970
    // come out as -1 as well.
    __time64_t t = _mkgmtime64(&tm);
    return t < 0 ? -1 : static_cast<int64_t>(t);
}

std::string lowerCase(const std::string& text)
{
    std::string out = text;
    // Only ASCII letters change; bytes of UTF-8 sequences stay as they are.
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + ('a' - 'A'));
    return out;
}

std::string trimRight(const std::string& text)
{
    size_t end = text.size();
    // The end > 0 test must come first, since it guards text[end - 1]. A text of white space only
    // becomes empty.
    while (end > 0 && isSpace(text[end - 1]))
        --end;
    return text.substr(0, end);
}

std::string trim(const std::string& text)
{
    size_t begin = 0;
    while (begin < text.size() && isSpace(text[begin]))
        ++begin;
    return trimRight(text.substr(begin));
}

bool isSentHeaderValue(const std::string& value)
{
    for (char c : value)
        if (!isSpace(c))
            return true;
    return false;
}

// Removes the whole run of quotes at the end, not just one, and does not look for a matching quote
// in front.
std::string trimQuotesRight(const std::string& text)
{
    size_t end = text.size();
    while (end > 0 && text[end - 1] == '"')
        --end;
    return text.substr(0, end);
}

std::string trimQuotes(const std::string& text)
{
    size_t begin = 0;
    while (begin < text.size() && text[begin] == '"')
        ++begin;
    return trimQuotesRight(text.substr(begin));
}

const char* requestPayerName(RequestPayer payer)
{
    // Indexed by the enum's value, so order and count must follow RequestPayer. A value cast from
    // outside the range gives "NotSet".
    static const char* const names[] = {"NotSet", "BucketOwner", "Requester"};
    int i = static_cast<int>(payer);
    return (i >= 0 && i < 3) ? names[i] : "NotSet";
}

uint64_t parseUnsigned64(const std::string& text)
{
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        uint64_t digit = static_cast<uint64_t>(c - '0');
        // Tested before multiplying, because unsigned overflow would wrap unnoticed. With value
        // 1844674407370955161, digit 5 still fits and gives exactly UINT64_MAX; with digit 6 the
        // bound drops to 1844674407370955160 and the largest value is returned.
        if (value > (UINT64_MAX - digit) / 10)
            return UINT64_MAX;
        value = value * 10 + digit;
    }
    return value;
}

}  // namespace CloudStore
