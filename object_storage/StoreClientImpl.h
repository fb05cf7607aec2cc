/*
 * Turns a storage request into a signed HTTP request and its reply into a result or an error.
 * PutObject goes through makeStorageRequest, which checks the request and the endpoint before it
 * starts the base class's attempts. buildRequest completes the headers and then calls signRequest,
 * so nothing that is signed may change afterwards. After the attempts, resultFrom or
 * storageErrorFrom converts what came back.
 */
#pragma once
#include <memory>
#include <string>

#include "object_storage/Client.h"
#include "object_storage/CredentialsProvider.h"
#include "object_storage/Executor.h"
#include "object_storage/PutObjectRequest.h"
#include "object_storage/PutObjectResult.h"
#include "object_storage/ServiceResult.h"
#include "object_storage/Signer.h"
#include "object_storage/StorageErrorInfo.h"
#include "object_storage/StoreRequest.h"

namespace CloudStore {

using PutObjectOutcome = StorageOutcome<StorageErrorInfo, PutObjectResult>;
using ServiceOutcome = StorageOutcome<StorageErrorInfo, ServiceResult>;

// The working core behind StoreClient: builds, signs and checks object store requests.
class StoreClientImpl : public Client {
public:
    StoreClientImpl(const std::string& endpoint, const std::shared_ptr<CredentialsProvider>& credentials,
                    const StorageClientConfig& config);
    ~StoreClientImpl() override;

    PutObjectOutcome PutObject(const PutObjectRequest& request);
    ServiceOutcome makeStorageRequest(const StoreRequest& request, HttpMethod method);

    std::shared_ptr<HttpRequest> buildRequest(const std::string& endpoint, const ServiceRequest& request,
                                              HttpMethod method) const override;
    // Not a pure test: on a checksum mismatch it rewrites the status code and message of the
    // response it was given.
    bool isErrorResponse(const std::shared_ptr<HttpResponse>& response) const override;

private:
    void signRequest(HttpRequest& httpRequest, const StoreRequest& request) const;
    ServiceResult resultFrom(const ServiceRequest& request, const std::shared_ptr<HttpResponse>& response) const;
    StorageErrorInfo storageErrorFrom(const AttemptError& error) const;

    std::string m_endpoint;
    // Must not be null, since signRequest calls it directly.
    std::shared_ptr<CredentialsProvider> m_credentials;
    std::shared_ptr<Signer> m_signer;
    std::shared_ptr<Executor> m_executor;
    // Result of the check made at construction; m_endpoint does not change afterwards in this
    // class.
    bool m_endpointValid;
};

}  // namespace CloudStore
