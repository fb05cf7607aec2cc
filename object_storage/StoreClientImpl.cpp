// Request building, signing, response checks and error parsing of the object store
// client. Made by StoreClient; every operation runs synchronously on the caller's thread.
#include "object_storage/StoreClientImpl.h"

#include <ctime>

#include <tinyxml2.h>

#include "object_storage/CanonicalStringBuilder.h"
#include "object_storage/ModelErrors.h"
#include "object_storage/StorageLog.h"
#include "object_storage/StorageUtils.h"
#include "object_storage/ThreadExecutor.h"

namespace CloudStore {
namespace {

const char* const kTag = "StoreClientImpl";

// Gives an empty string both when the child is missing and when it has no text, since GetText
// returns null then. The root itself must not be null.
std::string childText(const tinyxml2::XMLElement* root, const char* name)
{
    const tinyxml2::XMLElement* child = root->FirstChildElement(name);
    return (child && child->GetText()) ? child->GetText() : std::string();
}

// Statuses whose non-empty body storageErrorFrom parses as XML. 203 is included because
// isErrorResponse treats it as a failure when a callback was asked for. With other values the code
// and message of the attempt are used unchanged.
bool isServerStatus(int status)
{
    return status == 203 || (status >= 300 && status <= 599);
}

}  // namespace

// A constructor has no outcome to return, so the endpoint is checked once here and
// makeStorageRequest reports a bad one on each call. An executor from the configuration is
// preferred to a new ThreadExecutor.
StoreClientImpl::StoreClientImpl(const std::string& endpoint, const std::shared_ptr<CredentialsProvider>& credentials,
                                 const StorageClientConfig& config)
    : Client("CloudStore", config),
      m_endpoint(endpoint),
      m_credentials(credentials),
      m_signer(std::make_shared<HmacSha1Signer>()),
      m_executor(config.executor ? config.executor : std::make_shared<ThreadExecutor>()),
      m_endpointValid(isValidEndpoint(endpoint))
{
}

StoreClientImpl::~StoreClientImpl() = default;

// An error passes through unchanged. On success the headers and payload of the generic result are
// turned into the typed one.
PutObjectOutcome StoreClientImpl::PutObject(const PutObjectRequest& request)
{
    ServiceOutcome outcome = makeStorageRequest(request, Put);
    if (!outcome.isSuccess())
        return PutObjectOutcome(outcome.error());
    return PutObjectOutcome(PutObjectResult(outcome.result().headerCollection(), outcome.result().payload()));
}

// Runs the checks that need no network first, so a request that can never succeed costs no
// attempts or waits. Every failure, local or from the server, comes back as a StorageErrorInfo in
// the outcome.
ServiceOutcome StoreClientImpl::makeStorageRequest(const StoreRequest& request, HttpMethod method)
{
    int code = request.validate();
    if (code != 0)
        return ServiceOutcome(StorageErrorInfo("ValidateError", modelErrorMessage(code)));
    if (!m_endpointValid)
        return ServiceOutcome(StorageErrorInfo("ValidateError", "The endpoint is invalid."));
    // "Content-Length" is the body's length found by seeking; a body that cannot seek
    // (a pipe) has none and is refused here rather than sent with a made-up length.
    if (IOStreamPtr body = request.body()) {
        HeaderCollection headers = request.headers();
        auto given = headers.find(Http::CONTENT_LENGTH);
        // Uses the same test as buildRequest, which drops a blank header. A blank length therefore
        // counts as not given, and the stream must be measurable.
        bool lengthGiven = given != headers.end() && isSentHeaderValue(given->second);
        if (!lengthGiven && streamLength(*body) < 0)
            return ServiceOutcome(StorageErrorInfo(
                "ValidateError", "The length of the request body cannot be found: its stream cannot seek."));
    }
    AttemptOutcome outcome = attemptWithRetry(m_endpoint, request, method);
    if (outcome.isSuccess())
        return ServiceOutcome(resultFrom(request, outcome.result()));
    return ServiceOutcome(storageErrorFrom(outcome.error()));
}

// The order matters: date, length and digest are set before signRequest, which signs the headers
// it finds. A header that is part of the signature and is added later would make it invalid.
std::shared_ptr<HttpRequest> StoreClientImpl::buildRequest(const std::string& endpoint, const ServiceRequest& request,
                                                           HttpMethod method) const
{
    auto httpRequest = std::make_shared<HttpRequest>(method);
    httpRequest->setResponseStreamFactory(request.responseStreamFactory());

    // Only what goes on the wire, so the signature covers exactly what is sent.
    for (const auto& header : request.headers())
        if (isSentHeaderValue(header.second))
            httpRequest->setHeader(header.first, header.second);
    httpRequest->setHeader(Http::USER_AGENT, configuration().userAgent);
    // signRequest takes its date from the Date header, so a caller's "x-oss-date" is copied there
    // to keep the two equal.
    if (httpRequest->hasHeader("x-oss-date"))
        httpRequest->setHeader(Http::DATE, httpRequest->header("x-oss-date"));
    // A date given by the caller is kept. Otherwise it is the local clock plus dateOffset(): with
    // the clock at second 1000 and an offset of -30, the date is that of second 970.
    if (!httpRequest->hasHeader(Http::DATE))
        httpRequest->setHeader(Http::DATE, httpDateGmt(static_cast<int64_t>(std::time(nullptr)) + dateOffset()));

    // Fetched once, so that length, digest and sent data come from the same stream;
    // StoreRequest::body makes a new one on each call.
    IOStreamPtr body = request.body();
    if (!body) {
        // Without a body, Get and Post state a length of 0. For other methods the header is
        // removed even if the caller gave one, since it could announce bytes that never come.
        if (method == Get || method == Post)
            httpRequest->setHeader(Http::CONTENT_LENGTH, "0");
        else
            httpRequest->removeHeader(Http::CONTENT_LENGTH);
    } else {
        // A length given by the caller wins over the measured one. Measuring and hashing both put
        // the read position back, so the body can still be sent afterwards.
        if (!httpRequest->hasHeader(Http::CONTENT_LENGTH)) {
            int64_t length = streamLength(*body);
            if (length >= 0)  // otherwise refused before any attempt (makeStorageRequest)
                httpRequest->setHeader(Http::CONTENT_LENGTH, std::to_string(length));
        }
        if ((request.flags() & ContentMd5) && !httpRequest->hasHeader(Http::CONTENT_MD5)) {
            std::string md5 = md5Base64OfStream(*body);
            if (!md5.empty())  // empty for a body that cannot seek: no digest is better than a wrong one
                httpRequest->setHeader(Http::CONTENT_MD5, md5);
        }
        httpRequest->setBody(body);
    }

    // Null for a request that is not a StoreRequest; bucket and key are then empty and the request
    // goes out unsigned.
    const auto* storeRequest = dynamic_cast<const StoreRequest*>(&request);
    // Here the request's path is taken as the whole URL: no host is derived, no query is added and
    // nothing is signed.
    if (request.flags() & ParamsInPath) {
        httpRequest->setUrl(StorageUrl(request.path()));
    } else {
        std::string bucket = storeRequest ? storeRequest->bucket() : std::string();
        std::string key = storeRequest ? storeRequest->key() : std::string();
        if (storeRequest)
            signRequest(*httpRequest, *storeRequest);
        std::string host = bucketHostUrl(endpoint, bucket, configuration().isCname);
        std::string path = objectPath(endpoint, bucket, key);
        StorageUrl url(host);
        url.setPath(path);
        CLOUDSTORE_LOG(LogLevel::Debug, kTag, "client(%p) request(%p) host:%s, path:%s",
                       static_cast<const void*>(this), static_cast<void*>(httpRequest.get()), host.c_str(),
                       path.c_str());
        ParameterCollection params = request.parameters();
        if (!params.empty()) {
            std::string query;
            // Every pair starts with "&" and the first one is cut off below. With a = "1" and an
            // empty b the text is "&a=1&b" and the query "a=1&b"; an empty value gets no "=".
            for (const auto& param : params) {
                query += "&" + urlEncode(param.first);
                if (!param.second.empty())
                    query += "=" + urlEncode(param.second);
            }
            url.setQuery(query.substr(1));
        }
        httpRequest->setUrl(url);
    }

    httpRequest->setTransferProgress(request.transferProgress());
    // Both the client's configuration and the request must ask for the check. isErrorResponse
    // later reads this mark from the request.
    if (configuration().enableCrc64 && (request.flags() & CheckCrc64))
        httpRequest->setCheckCrc64(true);
    return httpRequest;
}

void StoreClientImpl::signRequest(HttpRequest& httpRequest, const StoreRequest& request) const
{
    // Asked for on every signing, so a provider may hand out new credentials between attempts.
    StorageCredentials credentials = m_credentials->getCredentials();
    // Must be set before the canonical string is built from the headers, so that the token is
    // there to be signed. A blank token is left out, as it would not be sent.
    if (isSentHeaderValue(credentials.securityToken()))
        httpRequest.setHeader("x-oss-security-token", credentials.securityToken());

    ParameterCollection params = request.parameters();
    // The resource names bucket and key unencoded, whatever form host and path take: bucket "b"
    // and key "a/c" give "/b/a/c", and neither gives "/".
    std::string resource = "/";
    if (!request.bucket().empty())
        resource += request.bucket() + "/";
    if (!request.key().empty())
        resource += request.key();
    std::string date = httpRequest.header(Http::DATE);

    CanonicalStringBuilder builder(m_signer->version());
    builder.build(httpRequest.method(), resource, date, httpRequest.headers(), params);
    std::string signature = m_signer->generate(builder.canonicalString(), credentials.accessKeySecret());
    // Added last, because it carries the signature and so cannot be among the headers that were
    // signed.
    httpRequest.setHeader(Http::AUTHORIZATION, "OSS " + credentials.accessKeyId() + ":" + signature);

    // The canonical string holds no secret; the Authorization line only the key id and
    // the signature. Both are written only when a host has installed a trace sink.
    CLOUDSTORE_LOG(LogLevel::Debug, kTag, "client(%p) request(%p) CanonicalString:%s", static_cast<const void*>(this),
                   static_cast<void*>(&httpRequest), builder.canonicalString().c_str());
    CLOUDSTORE_LOG(LogLevel::Debug, kTag, "client(%p) request(%p) Authorization:%s", static_cast<const void*>(this),
                   static_cast<void*>(&httpRequest), httpRequest.header(Http::AUTHORIZATION).c_str());
}

// The base class decides first. After that, two replies it accepted can still be failures: one
// whose checksum differs from the client's, and a 203 for a request with a callback.
bool StoreClientImpl::isErrorResponse(const std::shared_ptr<HttpResponse>& response) const
{
    if (Client::isErrorResponse(response))
        return true;
    const std::shared_ptr<HttpRequest>& request = response->request();
    // Skipped for a request with a Range header, where a sum over part of an object could not
    // match one over the whole, and for a reply that carries no checksum.
    if (request && request->checkCrc64() && !request->hasHeader(Http::RANGE) &&
        response->hasHeader("x-oss-hash-crc64ecma")) {
        std::string serverText = response->header("x-oss-hash-crc64ecma");
        uint64_t serverCrc = parseUnsigned64(serverText);
        if (serverCrc != request->crc64Result()) {
            // The status is overwritten because the server reported success; otherwise the
            // mismatch could not be told from a good reply.
            response->setStatusCode(ERROR_CRC_INCONSISTENT);
            response->setStatusMsg("Crc64 validation failed. Expected hash:" + serverText +
                                   " not equal to calculated hash:" + std::to_string(request->crc64Result()) +
                                   ". Transferd bytes:" + std::to_string(request->transferredBytes()) +
                                   ". RequestId:" + response->header("x-oss-request-id"));
            return true;
        }
    }
    // The callback may have been asked for by header or in the query, so both are searched.
    // Without one, 203 is not an error here.
    if (response->statusCode() == 203 && request &&
        (request->hasHeader("x-oss-callback") || request->url().query().find("callback=") != std::string::npos))
        return true;
    return false;
}

ServiceResult StoreClientImpl::resultFrom(const ServiceRequest& request,
                                          const std::shared_ptr<HttpResponse>& response) const
{
    // Must come before the headers are copied into the result below, or the client's checksum
    // would be missing there.
    if ((request.flags() & CheckCrc64) && (request.flags() & SaveClientCrc64) && response->request())
        response->setHeader("x-oss-hash-crc64ecma-by-client", std::to_string(response->request()->crc64Result()));
    ServiceResult result;
    result.setRequestId(response->header("x-oss-request-id"));
    result.setPayload(response->body());
    result.setResponseCode(response->statusCode());
    result.setHeaderCollection(response->headers());
    return result;
}

// Picks the source of the error: the XML body for a server status with a message, otherwise the
// attempt's own code and message. A body that cannot be used still gives an error with a
// "ParseXMLError" code.
StorageErrorInfo StoreClientImpl::storageErrorFrom(const AttemptError& error) const
{
    StorageErrorInfo info;
    if (isServerStatus(error.status) && !error.message.empty()) {
        tinyxml2::XMLDocument doc;
        tinyxml2::XMLError parsed = doc.Parse(error.message.c_str(), error.message.size());
        const tinyxml2::XMLElement* root = doc.RootElement();
        if (parsed != tinyxml2::XML_SUCCESS) {
            info.setCode("ParseXMLError:" + std::to_string(static_cast<int>(parsed)));
            info.setMessage(tinyxml2::XMLDocument::ErrorIDToName(parsed));
        } else if (root && std::string(root->Name()).compare(0, 5, "Error") == 0) {
            info.setCode(childText(root, "Code"));
            info.setMessage(childText(root, "Message"));
            info.setRequestId(childText(root, "RequestId"));
            info.setHost(childText(root, "HostId"));
        } else {
            info.setCode("ParseXMLError");
            info.setMessage("Xml format invalid, root node name is not Error. the content is:\n" + error.message);
        }
    } else {
        info.setCode(error.code);
        info.setMessage(error.message);
    }
    // Bodies that fail to parse, or that lack the element, give no id; the reply's header is then
    // the second source.
    if (info.requestId().empty()) {
        auto it = error.headers.find("x-oss-request-id");
        if (it != error.headers.end())
            info.setRequestId(it->second);
    }
    return info;
}

}  // namespace CloudStore
