// Attempt loop of the storage client: send, classify, correct a skewed clock, ask the
// retry policy, wait, send again. Runs entirely on the calling thread.
#include "object_storage/Client.h"

#include <ctime>
#include <iostream>
#include <iterator>

#include <tinyxml2.h>

#include "object_storage/CurlHttpClient.h"
#include "object_storage/ServiceRequest.h"
#include "object_storage/StorageUtils.h"

namespace CloudStore {
namespace {

// Reads from the stream's present position to its end and leaves it there, so a second call on the
// same body finds nothing more.
std::string remainingContent(const IOStreamPtr& body)
{
    if (!body)
        return std::string();
    return std::string(std::istreambuf_iterator<char>(*body), std::istreambuf_iterator<char>());
}

// "ServerTime" of an XML error body, or an empty text.
std::string serverTimeOf(const std::string& xml)
{
    tinyxml2::XMLDocument doc;
    if (doc.Parse(xml.c_str(), xml.size()) != tinyxml2::XML_SUCCESS)
        return std::string();
    const tinyxml2::XMLElement* root = doc.RootElement();
    // A prefix test: a root named "ErrorResponse" passes as well as "Error".
    if (!root || std::string(root->Name()).compare(0, 5, "Error") != 0)
        return std::string();
    const tinyxml2::XMLElement* time = root->FirstChildElement("ServerTime");
    return (time && time->GetText()) ? time->GetText() : std::string();
}

}  // namespace

Client::Client(const std::string& serviceName, const StorageClientConfig& config)
    : m_serviceName(serviceName),
      m_config(config),
      m_httpClient(config.httpClient ? config.httpClient : std::make_shared<CurlHttpClient>(config))
{
}

Client::~Client() = default;

// Integer division puts 200 to 299 in one class, so 204 and 206 count as success. A null response
// is an error. Subclasses may override this and judge a 2xx reply more strictly.
bool Client::isErrorResponse(const std::shared_ptr<HttpResponse>& response) const
{
    return !response || response->statusCode() / 100 != 2;
}

AttemptOutcome Client::attemptOnce(const std::string& endpoint, const ServiceRequest& request, HttpMethod method)
{
    // Checked before the request is built, so a disabled client does no signing or network work.
    // Status 0 marks an attempt that got no reply.
    if (!m_httpClient->isEnable()) {
        AttemptError error;
        error.status = 0;
        error.code = "ClientError:100002";
        error.message = "Disable all requests by upper.";
        return AttemptOutcome(error);
    }
    std::shared_ptr<HttpRequest> httpRequest = buildRequest(endpoint, request, method);
    std::shared_ptr<HttpResponse> response = m_httpClient->makeRequest(httpRequest);
    if (isErrorResponse(response))
        return AttemptOutcome(errorFromResponse(response));
    return AttemptOutcome(response);
}

AttemptOutcome Client::attemptWithRetry(const std::string& endpoint, const ServiceRequest& request,
                                        HttpMethod method)
{
    // `retries` counts the repeats already made: the policy sees 0 after the first failure, 1
    // after the second.
    for (int retries = 0;; ++retries) {
        // Each pass builds its request anew through buildRequest, which lets a clock offset stored
        // below take effect in the next attempt.
        AttemptOutcome outcome = attemptOnce(endpoint, request, method);
        if (outcome.isSuccess())
            return outcome;
        // Once the transport is disabled the failure is returned as it is, without asking the
        // policy or waiting.
        if (!m_httpClient->isEnable())
            return outcome;
        const AttemptError& error = outcome.error();
        // For a 403 the message holds the reply's body, put there by errorFromResponse, so both
        // the error name and the server's time can be found in it.
        if (m_config.enableDateSkewAdjustment && error.status == 403 &&
            error.message.find("RequestTimeTooSkewed") != std::string::npos) {
            // The value -1 stands for a time that could not be read and leaves the old offset
            // alone. A server time of 1000 against a local 400 stores 600.
            int64_t serverTime = parseIso8601(serverTimeOf(error.message));
            if (serverTime != -1)
                m_dateOffset.store(serverTime - static_cast<int64_t>(std::time(nullptr)));
        }
        // Without a strategy the first failure is final. The offset stored above remains for later
        // requests even when this one is not repeated.
        if (!m_config.retryStrategy || !m_config.retryStrategy->shouldRetry(error, retries))
            return outcome;
        m_httpClient->waitForRetry(m_config.retryStrategy->retryDelayMs(error, retries));
    }
}

AttemptError Client::errorFromResponse(const std::shared_ptr<HttpResponse>& response) const
{
    AttemptError error;
    if (!response) {
        error.code = "NullptrError";
        error.message = "HttpResponse is nullptr, should not be here.";
        error.status = 0;
        return error;
    }
    error.status = response->statusCode();
    // These statuses come from a server, so the body is the message: 404 gives "ServerError:404".
    // Transport failures lie above the range: 200028 gives "ClientError:200028" with the text that
    // the transport composed.
    if (error.status == 203 || (error.status >= 300 && error.status <= 599)) {
        error.code = "ServerError:" + std::to_string(error.status);
        error.message = remainingContent(response->body());
    } else {
        error.code = "ClientError:" + std::to_string(error.status);
        error.message = response->statusMsg();
    }
    error.headers = response->headers();
    return error;
}

}  // namespace CloudStore
