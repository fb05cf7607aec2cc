#pragma once
#include <cstdint>
#include <string>

#include "object_storage/HttpTypes.h"

namespace CloudStore {

enum class RequestPayer : int32_t { NotSet = 0, BucketOwner = 1, Requester = 2 };

// Scheme and authority of a request: the bucket becomes the first host label unless the
// endpoint is the bucket's own domain (CNAME) or an IPv4 address. "http" when the
// endpoint names no scheme.
std::string bucketHostUrl(const std::string& endpoint, const std::string& bucket, bool isCname);
// "/" + (bucket + "/" for an IPv4 endpoint) + urlEncode(key).
std::string objectPath(const std::string& endpoint, const std::string& bucket, const std::string& key);
// Letters, digits and "-_.~" stay; a space is "%20"; every other byte "%XX".
std::string urlEncode(const std::string& text);
// Base64 MD5 of the whole stream; the read position is left where it was. Empty for a
// stream that cannot seek.
std::string md5Base64OfStream(std::iostream& stream);
// Bytes from the stream's start to its end; -1 for a stream that cannot seek, which is
// left readable where it was.
int64_t streamLength(std::iostream& stream);

bool isValidBucketName(const std::string& bucket);
bool isValidObjectKey(const std::string& key);
bool isValidEndpoint(const std::string& endpoint);
bool isIpv4Host(const std::string& host);

// MIME type by extension (also the one before the last); "application/octet-stream" else.
const std::string& mimeTypeForName(const std::string& name);

// "%a, %d %b %Y %H:%M:%S GMT" in English whatever the locale.
std::string httpDateGmt(int64_t secondsSince1970);
// "YYYY-MM-DDTHH:MM:SS.fffZ" to seconds since 1970 UTC; -1 when it is not such a time.
int64_t parseIso8601(const std::string& text);

std::string lowerCase(const std::string& text);
std::string trimRight(const std::string& text);
std::string trim(const std::string& text);
// Whether a request header with this value goes on the wire: libcurl sends no header
// whose value is empty or only white space, so such a header must not be signed either.
bool isSentHeaderValue(const std::string& value);
std::string trimQuotesRight(const std::string& text);
std::string trimQuotes(const std::string& text);
const char* requestPayerName(RequestPayer payer);

// Unsigned decimal up to the first non-digit; no digits give 0, overflow the largest value.
uint64_t parseUnsigned64(const std::string& text);

}  // namespace CloudStore
