// libcurl transport of the storage client. One object per client, shared by the client's
// attempts; makeRequest may run on several threads at once (each transfer has its own
// handle and state). The callbacks run inside curl_easy_perform on the calling thread.
#include "object_storage/CurlHttpClient.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <mutex>
#include <sstream>

#include <curl/curl.h>

#include "object_storage/Crc64.h"
#include "object_storage/RateLimiter.h"
#include "object_storage/StorageLog.h"
#include "object_storage/StorageUtils.h"

namespace CloudStore {
namespace {

const char* const kTag = "CurlHttpClient";

// What the callbacks share during one transfer. It lives on makeRequest's stack and borrows its
// pointers, so it is valid only until curl_easy_perform has returned and the handle has been
// reset.
struct TransferState {
    CurlHttpClient* client = nullptr;
    CURL* handle = nullptr;
    HttpRequest* request = nullptr;
    HttpResponse* response = nullptr;
    int64_t transferred = 0;
    // Starts as the request's Content-Length and is replaced by the response's once that is known;
    // -1 means unknown. onRead uses it as the upper limit of what it sends.
    int64_t total = -1;
    bool firstWrite = true;
    // Where the caller's stream stood before the first received byte. It stays -1 when no such
    // stream was opened, and makeRequest then rewinds nothing.
    std::streamoff recvBodyPos = -1;
    TransferProgress progress;
    bool checkCrc64 = false;
    uint64_t sendCrc64 = 0;
    uint64_t recvCrc64 = 0;
    // The rates last given to libcurl, in units of 1024 bytes per second; onProgress compares
    // against them to set the option on a change only.
    int sendRate = 0;
    int recvRate = 0;
    // What a callback threw: it never crosses libcurl's frames, the transfer is aborted
    // instead and this becomes the cause in the status message.
    bool callbackThrew = false;
    std::string callbackError;
};

// Runs a callback body; an exception ends the transfer with `abortValue` and is kept
// in the state for the status message.
template <typename Result, typename Body>
Result guarded(TransferState* state, Result abortValue, Body body)
{
    try {
        return body();
    } catch (const std::exception& e) {
        // The first exception is kept as the cause, and a later one does not replace it. A null
        // state is allowed: the exception is then dropped and just the abort value remains.
        if (state && !state->callbackThrew) {
            state->callbackThrew = true;
            state->callbackError = e.what();
        }
    } catch (...) {
        if (state && !state->callbackThrew) {
            state->callbackThrew = true;
            state->callbackError = "unknown exception";
        }
    }
    return abortValue;
}

// The easy handle of one makeRequest: goes back to the pool however makeRequest ends.
class HandleLease {
public:
    HandleLease(CurlHandlePool& pool, CURL* handle) : m_pool(pool), m_handle(handle) {}
    // Reached with a handle only if makeRequest is left before giveBack, for example by an
    // exception. The handle is then reported as failed, so the pool tries to replace it.
    ~HandleLease()
    {
        if (m_handle)
            m_pool.release(m_handle, true);
    }
    HandleLease(const HandleLease&) = delete;
    HandleLease& operator=(const HandleLease&) = delete;
    void giveBack(bool transferFailed)
    {
        CURL* handle = m_handle;
        // Cleared before the release, so the destructor cannot put the same handle into the pool a
        // second time.
        m_handle = nullptr;
        m_pool.release(handle, transferFailed);
    }

private:
    CurlHandlePool& m_pool;
    CURL* m_handle;
};

struct HeaderListFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, HeaderListFree>;

void appendHeader(HeaderList& list, const std::string& entry)
{
    // On failure libcurl leaves the list as it was and answers null.
    if (curl_slist* head = curl_slist_append(list.get(), entry.c_str())) {
        // For a list that is not empty, libcurl answers the same head it was given. Calling reset
        // with that pointer while the list still owns it would free the live list, so ownership is
        // given up first.
        list.release();
        list.reset(head);
    }
}

// Runs a fix-up of a caller's stream after the transfer; a stream that throws on it
// stays as it is, and the transfer's result stands.
template <typename Repair>
void repairStream(const HttpRequest* request, Repair repair)
{
    try {
        repair();
    } catch (...) {
        CLOUDSTORE_LOG(LogLevel::Debug, kTag, "request(%p) a stream threw while it was put back",
                       static_cast<const void*>(request));
    }
}

// "Content-Length" read as a whole decimal number; false when it is absent or not one.
bool exactLength(const HttpRequest& request, curl_off_t& length)
{
    if (!request.hasHeader(Http::CONTENT_LENGTH))
        return false;
    std::string text = request.header(Http::CONTENT_LENGTH);
    if (text.empty())
        return false;
    // Digits only: "1048576" passes, while "-1", "+5" and "12 " are refused. The caller then sets
    // no size option.
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    length = static_cast<curl_off_t>(std::strtoll(text.c_str(), nullptr, 10));
    return true;
}

size_t onHeader(TransferState* state, char* buffer, size_t size, size_t count)
{
    size_t n = size * count;
    // libcurl's buffer has no terminating zero, so the length must come from size and count.
    std::string line(buffer, n);
    size_t colon = line.find(':');
    // The status line, such as "HTTP/1.1 200 OK", has no colon and is passed over.
    if (colon != std::string::npos && state && state->response) {
        std::string name = line.substr(0, colon);
        std::string value;
        // In "ETag: abc" with its line end, the colon is at 4, start is 6 and the carriage return
        // is at 9, which gives "abc". For a header with nothing after the colon, start is not
        // before end and the value stays empty.
        size_t start = colon + 2;  // the colon and the blank after it
        if (start < line.size()) {
            size_t cr = line.rfind('\r');
            size_t end = cr == std::string::npos ? line.size() : cr;
            if (end > start)
                value = line.substr(start, end - start);
        }
        state->response->setHeader(name, value);
    }
    // The bare line end closes a header block. From here on the progress total is the size of the
    // reply; without a Content-Length header the earlier total stays.
    if (line == "\r\n" && state && state->response && state->response->hasHeader(Http::CONTENT_LENGTH)) {
        curl_off_t length = -1;
        if (curl_easy_getinfo(state->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK)
            state->total = static_cast<int64_t>(length);
    }
    return n;
}

size_t headerCallback(char* buffer, size_t size, size_t count, void* userData)
{
    auto* state = static_cast<TransferState*>(userData);
    // A count other than n makes libcurl end the transfer (a write error).
    return guarded<size_t>(state, 0, [&] { return onHeader(state, buffer, size, count); });
}

// Runs at the first body bytes, when the status is already known, because the status decides which
// stream receives them. If the caller gave no factory, or it answers null, the body stays null and
// onWrite ends the transfer.
void setResponseBody(TransferState* state)
{
    long code = 0;
    curl_easy_getinfo(state->handle, CURLINFO_RESPONSE_CODE, &code);
    if (code / 100 == 2) {
        const IOStreamFactory& factory = state->request->responseStreamFactory();
        IOStreamPtr stream = factory ? factory() : nullptr;
        state->response->setBody(stream);
        if (stream) {
            // Remembered so that makeRequest can go back here after a failed transfer and a later
            // attempt can write over the partial data.
            state->recvBodyPos = stream->tellp();
            CLOUDSTORE_LOG(LogLevel::Debug, kTag, "request(%p) setResponseBody, recvBodyPos:%lld",
                           static_cast<void*>(state->request), static_cast<long long>(state->recvBodyPos));
        }
    } else {
        // Error replies go to a private stream so they can be parsed and never touch the
        // caller's stream.
        state->response->setBody(
            std::make_shared<std::stringstream>(std::ios::in | std::ios::out | std::ios::binary));
    }
}

// Takes one piece of the reply's body. Each return value other than n makes libcurl stop with
// CURLE_WRITE_ERROR; makeRequest then finds the cause by looking at the body stream, not at the
// number returned here.
size_t onWrite(TransferState* state, char* data, size_t size, size_t count)
{
    size_t n = size * count;
    if (!state || !state->response || n == 0)
        return static_cast<size_t>(-1);
    if (state->firstWrite) {
        setResponseBody(state);
        state->firstWrite = false;
    }
    const IOStreamPtr& body = state->response->body();
    if (!body || body->fail())
        return static_cast<size_t>(-2);
    body->write(data, static_cast<std::streamsize>(n));
    if (body->bad())
        return static_cast<size_t>(-3);
    state->transferred += static_cast<int64_t>(n);
    if (state->progress.handler)
        state->progress.handler(n, state->transferred, state->total, state->progress.userData);
    // The previous result is fed back in, so the final value equals the CRC of the whole body,
    // however libcurl cuts it into pieces.
    if (state->checkCrc64)
        state->recvCrc64 = computeCrc64(state->recvCrc64, data, n);
    return n;
}

size_t writeCallback(char* data, size_t size, size_t count, void* userData)
{
    auto* state = static_cast<TransferState*>(userData);
    return guarded<size_t>(state, 0, [&] { return onWrite(state, data, size, count); });
}

size_t onRead(TransferState* state, char* buffer, size_t size, size_t count)
{
    // Zero tells libcurl that the body has ended.
    if (!state || !state->request)
        return 0;
    size_t n = size * count;
    size_t result = 0;
    const IOStreamPtr& body = state->request->body();
    if (body && n > 0) {
        size_t want = n;
        // The stream may hold more than this request is to send, as when one part of a larger file
        // is uploaded. With total 10, 8 bytes already sent and room for 16384, only 2 are read,
        // and the next call gives 0.
        if (state->total > 0) {
            int64_t left = state->total - state->transferred;
            want = left <= 0 ? 0 : (static_cast<int64_t>(want) > left ? static_cast<size_t>(left) : want);
        }
        if (want > 0) {
            body->read(buffer, static_cast<std::streamsize>(want));
            // A short read at the end of the stream sets its fail flag but still delivers bytes,
            // so the count decides and not the stream's state. makeRequest clears the flags
            // afterwards.
            std::streamsize got = body->gcount();
            result = got > 0 ? static_cast<size_t>(got) : 0;
        }
    }
    state->transferred += static_cast<int64_t>(result);
    if (state->progress.handler)
        state->progress.handler(result, state->transferred, state->total, state->progress.userData);
    if (state->checkCrc64 && result > 0)
        state->sendCrc64 = computeCrc64(state->sendCrc64, buffer, result);
    return result;
}

size_t readCallback(char* buffer, size_t size, size_t count, void* userData)
{
    auto* state = static_cast<TransferState*>(userData);
    // The abort value must differ from 0 here: libcurl would take 0 for the normal end of the
    // body.
    return guarded<size_t>(state, CURL_READFUNC_ABORT, [&] { return onRead(state, buffer, size, count); });
}

// libcurl calls this again and again while a transfer runs, also when no data moves. That is how
// disabling the client stops a transfer under way and how a changed rate limit reaches it.
int onProgress(TransferState* state)
{
    if (!state || !state->client)
        return 0;
    if (!state->client->isEnable())
        return 1;  // aborts the transfer: CURLE_ABORTED_BY_CALLBACK
    if (const auto& limiter = state->client->sendRateLimiter()) {
        int rate = limiter->rate();
        if (rate != state->sendRate) {
            state->sendRate = rate;
            // libcurl counts in bytes per second: a rate of 100 becomes 102400.
            curl_easy_setopt(state->handle, CURLOPT_MAX_SEND_SPEED_LARGE, static_cast<curl_off_t>(rate) * 1024);
        }
    }
    if (const auto& limiter = state->client->recvRateLimiter()) {
        int rate = limiter->rate();
        if (rate != state->recvRate) {
            state->recvRate = rate;
            curl_easy_setopt(state->handle, CURLOPT_MAX_RECV_SPEED_LARGE, static_cast<curl_off_t>(rate) * 1024);
        }
    }
    return 0;
}

int progressCallback(void* userData, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto* state = static_cast<TransferState*>(userData);
    return guarded<int>(state, 1, [&] { return onProgress(state); });
}

int onDebug(CURL* handle, curl_infotype type, char* data, size_t size)
{
    // The text has no terminating zero, so the log format prints it by this length. Body data
    // falls under the default case and is not logged.
    int length = static_cast<int>(size);
    switch (type) {
    case CURLINFO_TEXT:
        CLOUDSTORE_LOG(LogLevel::Info, kTag, "handle(%p)=> Info: %.*s", handle, length, data);
        break;
    case CURLINFO_HEADER_IN:
        CLOUDSTORE_LOG(LogLevel::Debug, kTag, "handle(%p)=> Recv header: %.*s", handle, length, data);
        break;
    case CURLINFO_HEADER_OUT:
        CLOUDSTORE_LOG(LogLevel::Debug, kTag, "handle(%p)=> Send header: %.*s", handle, length, data);
        break;
    default:
        break;
    }
    return 0;
}

int debugCallback(CURL* handle, curl_infotype type, char* data, size_t size, void*)
{
    // A log sink that throws costs its line, never the transfer.
    return guarded<int>(nullptr, 0, [&] { return onDebug(handle, type, data, size); });
}

}  // namespace

CurlHttpClient::CurlHttpClient(const StorageClientConfig& config)
    : m_userAgent(config.userAgent),
      m_proxyScheme(config.proxyScheme),
      m_proxyHost(config.proxyHost),
      m_proxyPort(config.proxyPort),
      m_proxyUserName(config.proxyUserName),
      m_proxyPassword(config.proxyPassword),
      m_verifySsl(config.verifySsl),
      m_caPath(config.caPath),
      m_caFile(config.caFile),
      m_networkInterface(config.networkInterface),
      m_sendRateLimiter(config.sendRateLimiter),
      m_recvRateLimiter(config.recvRateLimiter)
{
    // libcurl's global set-up is not safe to race with the first easy handle.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_ALL); });
    m_pool = std::make_unique<CurlHandlePool>(config.maxConnections, config.requestTimeoutMs,
                                              config.connectTimeoutMs);
}

CurlHttpClient::~CurlHttpClient()
{
    // The pool's destructor waits for handles still in use. Doing this first keeps the other
    // members, such as the rate limiters, alive while a transfer can still read them.
    m_pool.reset();
}

std::shared_ptr<HttpResponse> CurlHttpClient::makeRequest(const std::shared_ptr<HttpRequest>& request)
{
    CLOUDSTORE_LOG(LogLevel::Debug, kTag, "request(%p) enter makeRequest", static_cast<void*>(request.get()));

    // libcurl keeps a pointer to this list and makes no copy, so the list must outlive the
    // transfer and is freed after the handle has been given back.
    HeaderList list;
    for (const auto& header : request->headers()) {
        if (!isSentHeaderValue(header.second))
            continue;  // libcurl would drop it; the signer left it out too
        appendHeader(list, header.first + ": " + header.second);
    }
    // A name with an empty value removes the header that libcurl would add itself, here "Expect:
    // 100-continue", so an upload does not pause for the server's go-ahead.
    appendHeader(list, "Expect:");

    auto response = std::make_shared<HttpResponse>(request);

    const IOStreamPtr& requestBody = request->body();
    std::streamoff bodyReadPos = -1;
    bool haveReadPos = false;
    if (requestBody) {
        // The body is sent from where the stream stands now, not from its beginning. The position
        // is restored at the end, so another attempt over the same stream sends the same bytes.
        bodyReadPos = requestBody->tellg();
        haveReadPos = true;
    }

    // May block while all handles are lent out and the limit is reached.
    CURL* handle = m_pool->acquire();
    if (!handle) {
        // Transport failures are reported as 200000 plus the libcurl code, well clear of HTTP
        // statuses; CURLE_FAILED_INIT is 2, so this is 200002. The empty stream spares callers a
        // null body.
        response->setStatusCode(200000 + CURLE_FAILED_INIT);
        response->setStatusMsg(std::string(curl_easy_strerror(CURLE_FAILED_INIT)) + ".no transfer handle");
        response->setBody(std::make_shared<std::stringstream>());
        return response;
    }
    HandleLease lease(*m_pool, handle);
    CLOUDSTORE_LOG(LogLevel::Debug, kTag, "request(%p) acquire curl handle:%p", static_cast<void*>(request.get()),
                   handle);

    TransferState state;
    state.client = this;
    state.handle = handle;
    state.request = request.get();
    state.response = response.get();
    state.total = request->hasHeader(Http::CONTENT_LENGTH) ? std::atoll(request->header(Http::CONTENT_LENGTH).c_str())
                                                           : -1;
    state.progress = request->transferProgress();
    state.checkCrc64 = request->checkCrc64();

    std::string url = request->url().toString();
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());

    // libcurl would otherwise add "Transfer-Encoding: chunked" beside our own
    // "Content-Length" when it is not told the body's size.
    curl_off_t bodySize = -1;
    bool sized = exactLength(*request, bodySize);
    // A method without a case keeps libcurl's default, a GET. This relies on the pool resetting
    // handles, since a method option from an earlier request would otherwise still apply.
    switch (request->method()) {
    // Without this option libcurl would wait for the body that a HEAD reply's Content-Length
    // announces but that does not come.
    case Head:
        curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
        break;
    case Post:
        // No post data is set, so libcurl fetches the body through readCallback, as it does for an
        // upload.
        curl_easy_setopt(handle, CURLOPT_POST, 1L);
        if (sized)
            curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, bodySize);
        break;
    case Put:
        curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L);
        if (sized)
            curl_easy_setopt(handle, CURLOPT_INFILESIZE_LARGE, bodySize);
        break;
    case Delete:
        curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, "DELETE");
        break;
    default:
        break;
    }

    curl_easy_setopt(handle, CURLOPT_USERAGENT, m_userAgent.c_str());
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, list.get());
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &state);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, headerCallback);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &state);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, writeCallback);
    curl_easy_setopt(handle, CURLOPT_READDATA, &state);
    curl_easy_setopt(handle, CURLOPT_READFUNCTION, readCallback);

    if (m_verifySsl) {
        curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
        // OpenSSL does not read the system's certificate store by itself. A CA file or
        // folder adds authorities to it: the store's own certificate is still trusted.
        curl_easy_setopt(handle, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_NATIVE_CA));
    }
    if (!m_caPath.empty())
        curl_easy_setopt(handle, CURLOPT_CAPATH, m_caPath.c_str());
    if (!m_caFile.empty())
        curl_easy_setopt(handle, CURLOPT_CAINFO, m_caFile.c_str());

    std::string proxy;
    // The scheme goes into the proxy text and the port into its own option. With no host
    // configured nothing is set here, and libcurl goes by its environment variables, such as
    // https_proxy.
    if (!m_proxyHost.empty()) {
        proxy = httpSchemeName(m_proxyScheme) + "://" + m_proxyHost;
        curl_easy_setopt(handle, CURLOPT_PROXY, proxy.c_str());
        curl_easy_setopt(handle, CURLOPT_PROXYPORT, static_cast<long>(m_proxyPort));
        curl_easy_setopt(handle, CURLOPT_PROXYUSERNAME, m_proxyUserName.c_str());
        curl_easy_setopt(handle, CURLOPT_PROXYPASSWORD, m_proxyPassword.c_str());
    }
    if (!m_networkInterface.empty())
        curl_easy_setopt(handle, CURLOPT_INTERFACE, m_networkInterface.c_str());

    // Asked for only when the log takes such lines, since libcurl would otherwise format and hand
    // over its trace for nothing.
    if (logEnabled(LogLevel::Info)) {
        curl_easy_setopt(handle, CURLOPT_VERBOSE, 1L);
        curl_easy_setopt(handle, CURLOPT_DEBUGFUNCTION, debugCallback);
    }

    char errorBuffer[CURL_ERROR_SIZE];
    // libcurl may fail without writing a detail text; the zero makes the message built below end
    // cleanly in that case.
    errorBuffer[0] = '\0';
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, progressCallback);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &state);
    // Progress reporting is off by default in libcurl. Without this line onProgress would not run,
    // and neither disabling the client nor a new rate would reach a running transfer.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);

    // Set before the start so that the first bytes are limited too; onProgress acts only when the
    // rate differs from the one stored here.
    if (m_sendRateLimiter) {
        state.sendRate = m_sendRateLimiter->rate();
        curl_easy_setopt(handle, CURLOPT_MAX_SEND_SPEED_LARGE, static_cast<curl_off_t>(state.sendRate) * 1024);
    }
    if (m_recvRateLimiter) {
        state.recvRate = m_recvRateLimiter->rate();
        curl_easy_setopt(handle, CURLOPT_MAX_RECV_SPEED_LARGE, static_cast<curl_off_t>(state.recvRate) * 1024);
    }

    CURLcode res = curl_easy_perform(handle);
    long responseCode = 0;
    // Must be read before giveBack, which resets the handle or replaces it.
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &responseCode);

    // CURLE_OK means that an exchange took place, not that the server agreed: a 404 arrives here
    // with status 404. A timeout, libcurl code 28, becomes 200028.
    if (res == CURLE_OK) {
        response->setStatusCode(static_cast<int>(responseCode));
    } else {
        response->setStatusCode(200000 + static_cast<int>(res));
        std::string msg = curl_easy_strerror(res);
        // Tested first because an exception in the write or header callback also ends in
        // CURLE_WRITE_ERROR, and the stream's state would then name a less exact cause.
        if (state.callbackThrew) {
            msg += ". Caused by an exception in a callback: " + state.callbackError;
        } else if (res == CURLE_WRITE_ERROR) {
            const IOStreamPtr& body = response->body();
            if (!body)
                msg += ". Caused by content is null.";
            else if (body->bad())
                msg += ". Caused by content is in bad state(Read/writing error on i/o operation).";
            else if (body->fail())
                msg += ". Caused by content is in fail state(Logical error on i/o operation).";
        } else {
            msg += ".";
            msg += errorBuffer;
        }
        response->setStatusMsg(msg);
    }

    // The checksum follows the direction that carries the object: what was sent for Post and Put,
    // what was received for the other methods.
    request->setCrc64Result((request->method() == Post || request->method() == Put) ? state.sendCrc64
                                                                                       : state.recvCrc64);
    request->setTransferredBytes(state.transferred);

    // Comes after the last use of the handle and before the list is freed, because until its reset
    // the handle still points at that list. Other threads can have the handle while the streams
    // are being put back.
    lease.giveBack(res != CURLE_OK);
    list.reset();

    // The caller's streams may be set to throw; putting them back must not turn the
    // reported result into an exception.
    if (const IOStreamPtr& body = response->body()) {
        repairStream(request.get(), [&] {
            body->flush();
            if (res != CURLE_OK && state.recvBodyPos != -1) {
                CLOUDSTORE_LOG(LogLevel::Debug, kTag, "request(%p) setResponseBody, tellp:%lld, recvBodyPos:%lld",
                               static_cast<void*>(request.get()), static_cast<long long>(body->tellp()),
                               static_cast<long long>(state.recvBodyPos));
                // Flags are cleared first, since seekp does nothing on a stream in fail state. The
                // position returns to the start of this reply, but bytes already written stay in
                // the stream until they are overwritten.
                body->clear();
                body->seekp(state.recvBodyPos);
            }
        });
    } else {
        // No body arrived, as with a HEAD request or a 204 reply. An empty stream is put in place
        // so that later readers find a body with nothing in it.
        response->setBody(std::make_shared<std::stringstream>(std::ios::in | std::ios::out | std::ios::binary));
    }

    if (haveReadPos) {
        repairStream(request.get(), [&] {
            // Reading to the end leaves the end and fail flags set, and seekg would not move a
            // failed stream, so the flags go first.
            requestBody->clear();
            requestBody->seekg(bodyReadPos);
        });
    }

    CLOUDSTORE_LOG(LogLevel::Debug, kTag, "request(%p) leave makeRequest, CURLcode:%d, ResponseCode:%d",
                   static_cast<void*>(request.get()), static_cast<int>(res), static_cast<int>(responseCode));
    return response;
}

}  // namespace CloudStore
