/*
 * Defines signing as an interface: generate turns a text and a secret into a signature string,
 * while type, name and version describe the scheme and stay fixed after construction. The secret
 * is passed with each call and not held in these fields, so one signer can serve changing
 * credentials.
 */
#pragma once
#include <string>

namespace CloudStore {

enum class SignerType : int { HmacSha1 = 0 };

class Signer {
public:
    Signer(SignerType type, const std::string& name, const std::string& version)
        : m_type(type), m_name(name), m_version(version)
    {
    }
    virtual ~Signer() = default;
    virtual std::string generate(const std::string& text, const std::string& secret) const = 0;

    SignerType type() const { return m_type; }
    const std::string& name() const { return m_name; }
    const std::string& version() const { return m_version; }

private:
    SignerType m_type;
    std::string m_name;
    std::string m_version;
};

// Base64(HMAC-SHA1(secret, text)); empty for an empty text or a failed HMAC.
class HmacSha1Signer : public Signer {
public:
    HmacSha1Signer();
    std::string generate(const std::string& text, const std::string& secret) const override;
};

}  // namespace CloudStore
