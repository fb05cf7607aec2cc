#pragma once
// A throwaway certificate authority for the fake servers' HTTPS: made in memory at
// start, it issues a server certificate for 127.0.0.1 and localhost. Tests make the
// client trust it by adding it to the current user's root store of their (throwaway)
// Wine prefix, and take it out again afterwards.
#include <memory>
#include <string>

typedef struct x509_st X509;
typedef struct evp_pkey_st EVP_PKEY;

class TestCertificateAuthority {
public:
    // commonName names the authority (visible in the certificate store).
    explicit TestCertificateAuthority(const std::string& commonName = "Brisvane Test Root CA");
    ~TestCertificateAuthority();
    TestCertificateAuthority(const TestCertificateAuthority&) = delete;
    TestCertificateAuthority& operator=(const TestCertificateAuthority&) = delete;

    bool IsValid() const;
    X509* CaCertificate() const { return m_caCert; }
    // Server certificate and key for 127.0.0.1 / localhost, signed by this authority.
    X509* ServerCertificate() const { return m_serverCert; }
    EVP_PKEY* ServerKey() const { return m_serverKey; }
    std::string CaPem() const;
    std::string ServerCertificatePem() const;
    std::string ServerKeyPem() const;

    // Adds the authority to / removes it from the current user's "Root" store.
    bool TrustForCurrentUser() const;
    bool UntrustForCurrentUser() const;

private:
    EVP_PKEY* m_caKey = nullptr;
    X509* m_caCert = nullptr;
    EVP_PKEY* m_serverKey = nullptr;
    X509* m_serverCert = nullptr;
};
