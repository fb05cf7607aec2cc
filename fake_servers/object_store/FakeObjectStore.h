#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace FakeStore {

// How the fake answers the next request(s) instead of storing normally.
enum class FaultKind {
    XmlError,        // `status` with an <Error> body (code, message)
    NonXmlBody,      // `status` with `body` as it is (may be empty)
    TimeTooSkewed,   // 403 RequestTimeTooSkewed with the fake's server time
    ServerError,     // `status` (500 by default) with an InternalError body
    WrongCrc,        // stores the object, answers a CRC-64 that is off by one
    DropConnection,  // sends the status line and headers, then closes the connection
    SlowBody,        // stores, answers 200 with `body` in `chunkBytes` pieces, `delayMs` between them
};

struct Fault {
    FaultKind kind = FaultKind::ServerError;
    int status = 500;
    std::string code;
    std::string message;
    std::string body;
    int delayMs = 0;
    int chunkBytes = 1;
    int repeat = 1;  // number of requests it applies to; -1 for every request from now on
    std::string keyPrefix;  // applies only to requests whose object key begins with this
};

struct StoredObject {
    std::string bucket;
    std::string key;          // decoded from the request target
    std::string body;         // byte for byte as received
    std::string contentType;
    std::string eTag;         // upper-case hex MD5, unquoted
    uint64_t crc64 = 0;       // computed by the fake itself
};

struct ReceivedRequest {
    int sequence = 0;          // 1, 2, ... in arrival order
    int64_t timeMs = 0;        // wall clock (ms since 1970) when the request arrived
    std::string method;
    std::string target;        // as sent, still percent-encoded
    std::string host;          // Host header
    std::string bucket;
    std::string key;
    std::vector<std::pair<std::string, std::string>> headers;
    size_t bodySize = 0;
    bool signatureValid = false;
    std::string canonicalString;  // what the fake signed itself
    int status = 0;               // what it answered
    std::string fault;            // name of the fault applied, empty when none
};

struct Options {
    std::string accessKeyId = "YCLY7AoYm0YxFs7MaNs3QjMx";
    std::string accessKeySecret = "Hq7RtLm2XwPz9NcVb4KdYs6FgJ3aUe";
    int port = 0;                 // 0: any free port
    int64_t clockOffsetSeconds = 0;
    int maxSkewSeconds = 15 * 60;
    // HTTPS when both are set (PEM text).
    std::string tlsCertPem;
    std::string tlsKeyPem;
};

// A loopback fake of the object store's REST protocol: it checks every request's
// signature from its own copy of the key pair, stores PUT bodies in memory and answers
// with request id, ETag and CRC-64 headers, or with a queued fault. Also answers control
// requests under "/__fake/" (see FakeObjectStore.cpp) for tests in another process.
class FakeObjectStore {
public:
    explicit FakeObjectStore(const Options& options = Options());
    ~FakeObjectStore();
    FakeObjectStore(const FakeObjectStore&) = delete;
    FakeObjectStore& operator=(const FakeObjectStore&) = delete;

    bool start();  // listens on 127.0.0.1; false when it cannot
    void stop();
    // Blocks the calling thread until stop() or a "/__fake/quit" request.
    void wait();

    int port() const;
    bool tls() const;
    // "http://127.0.0.1:PORT" (or https): an IPv4 endpoint, so requests are path-style.
    std::string endpoint() const;

    void pushFault(const Fault& fault);
    void clearFaults();
    void setClockOffset(int64_t seconds);

    std::vector<ReceivedRequest> requests() const;
    std::vector<StoredObject> objects() const;  // in the order they were stored
    bool object(const std::string& bucket, const std::string& key, StoredObject& out) const;
    // Polls until at least `count` requests arrived; false after the time-out.
    bool waitForRequests(size_t count, int timeoutMs) const;
    bool waitForObjects(size_t count, int timeoutMs) const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

// Percent-decoding as the store applies it to a request path.
std::string percentDecode(const std::string& text);
// The fake's own CRC-64/XZ (byte-wise, one table): independent of the client's.
uint64_t fakeCrc64(const std::string& bytes);

}  // namespace FakeStore
