// Signature of the store's version-1 authorisation. Stateless; any thread.
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "object_storage/Signer.h"

namespace CloudStore {

// Computes a keyed SHA-1 digest of the text and returns it as Base64; an empty result means either
// empty text or a failed HMAC call.
HmacSha1Signer::HmacSha1Signer() : Signer(SignerType::HmacSha1, "HMAC-SHA1", "1.0") {}

std::string HmacSha1Signer::generate(const std::string& text, const std::string& secret) const
{
    if (text.empty())
        return std::string();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!HMAC(EVP_sha1(), secret.data(), static_cast<int>(secret.size()),
              reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest, &length))
        return std::string();
    // Base64 turns every 3 bytes into 4 characters, so a 20-byte SHA-1 digest gives 28; the extra
    // byte holds the NUL that n leaves out.
    unsigned char encoded[4 * ((EVP_MAX_MD_SIZE + 2) / 3) + 1];
    int n = EVP_EncodeBlock(encoded, digest, static_cast<int>(length));
    return std::string(reinterpret_cast<char*>(encoded), n > 0 ? static_cast<size_t>(n) : 0);
}

}  // namespace CloudStore
