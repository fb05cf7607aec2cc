// TestCertificateAuthority: in-memory CA and server certificate of the fake servers.
// Owned by the fake (or the test) that makes it; any thread.
#include "fake_servers/common/TestCertificateAuthority.h"

#include <windows.h>
#include <wincrypt.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <vector>

namespace {

// Returns a new key pair the caller must free with EVP_PKEY_free, or null when generation fails.
EVP_PKEY* makeKey()
{
    return EVP_EC_gen("P-256");
}

// Builds one extension from its text form and appends it. Some values are worked out from the
// context: "hash" digests the subject's public key and "keyid" copies the issuer's key identifier,
// so cert must already have its key and issuer must already carry that identifier.
bool addExtension(X509* cert, X509* issuer, int nid, const char* value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext)
        return false;
    // X509_add_ext stores a copy, so ext is freed here whether or not the call succeeded.
    bool ok = X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
    return ok;
}

long nextSerial()
{
    // Starting from the tick count makes runs begun at different moments differ in their serials,
    // and the factor leaves 16 numbers per tick. The largest start, 0xFFFFFF * 16 = 268435440,
    // still fits the 32-bit long of Windows.
    static std::atomic<long> serial{static_cast<long>(GetTickCount() & 0xFFFFFF) * 16};
    return ++serial;
}

// Makes and signs one certificate. A null issuer and issuerKey make it self-signed, as the
// authority is. The caller owns the result; null means that an extension or the signature failed.
X509* makeCertificate(EVP_PKEY* key, const std::string& commonName, X509* issuer, EVP_PKEY* issuerKey, bool ca)
{
    X509* cert = X509_new();
    // The field counts from zero, so 2 means X.509 version 3, which extensions require.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), nextSerial());
    // Valid from a day ago, so a client whose clock runs somewhat behind still accepts it, and for
    // 30 days from now.
    X509_gmtime_adj(X509_getm_notBefore(cert), -24 * 3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 30L * 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Brisvane Tests"), -1,
                               -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName.c_str()),
                               -1, -1, 0);
    X509* signer = issuer ? issuer : cert;
    X509_set_issuer_name(cert, X509_get_subject_name(signer));
    bool ok;
    if (ca) {
        ok = addExtension(cert, signer, NID_basic_constraints, "critical,CA:TRUE") &&
             addExtension(cert, signer, NID_key_usage, "critical,keyCertSign,cRLSign") &&
             addExtension(cert, signer, NID_subject_key_identifier, "hash");
    } else {
        ok = addExtension(cert, signer, NID_basic_constraints, "critical,CA:FALSE") &&
             addExtension(cert, signer, NID_key_usage, "critical,digitalSignature,keyEncipherment") &&
             addExtension(cert, signer, NID_ext_key_usage, "serverAuth") &&
             addExtension(cert, signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    }
    // Must follow the block above: a self-signed authority is its own issuer, and "always" makes
    // this step fail if the issuer has no subject key identifier yet.
    if (ok)
        ok = addExtension(cert, signer, NID_authority_key_identifier, "keyid:always");
    // Signing comes last because the signature covers the fields and extensions set before it.
    if (!ok || X509_sign(cert, issuerKey ? issuerKey : key, EVP_sha256()) <= 0) {
        X509_free(cert);
        return nullptr;
    }
    return cert;
}

// Binary encoding of the certificate, the form the Windows store functions take. Empty when
// encoding fails.
std::vector<unsigned char> der(X509* cert)
{
    // A null pointer tells i2d_X509 to allocate the buffer itself, hence the OPENSSL_free below.
    unsigned char* buffer = nullptr;
    int length = i2d_X509(cert, &buffer);
    std::vector<unsigned char> bytes;
    if (length > 0)
        bytes.assign(buffer, buffer + length);
    OPENSSL_free(buffer);
    return bytes;
}

}  // namespace

// A failure does not throw: the members not reached stay null and IsValid() reports it. The
// authority comes first because its certificate and key sign the server's.
TestCertificateAuthority::TestCertificateAuthority(const std::string& commonName)
{
    m_caKey = makeKey();
    m_serverKey = makeKey();
    if (!m_caKey || !m_serverKey)
        return;
    m_caCert = makeCertificate(m_caKey, commonName, nullptr, nullptr, true);
    if (m_caCert)
        m_serverCert = makeCertificate(m_serverKey, "127.0.0.1", m_caCert, m_caKey, false);
}

// The OpenSSL free functions accept null, so a half-built object is released the same way.
TestCertificateAuthority::~TestCertificateAuthority()
{
    X509_free(m_serverCert);
    X509_free(m_caCert);
    EVP_PKEY_free(m_serverKey);
    EVP_PKEY_free(m_caKey);
}

bool TestCertificateAuthority::IsValid() const
{
    return m_caCert && m_serverCert && m_serverKey;
}

namespace {

// Encodes whichever argument is given, the certificate if both are; with neither the text is
// empty. The private key is written without encryption.
std::string pemOf(X509* cert, EVP_PKEY* key)
{
    if (!cert && !key)
        return std::string();
    BIO* bio = BIO_new(BIO_s_mem());
    if (cert)
        PEM_write_bio_X509(bio, cert);
    else
        PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    // data points into the BIO's own memory, so the text is copied before BIO_free.
    long length = BIO_get_mem_data(bio, &data);
    std::string pem(data, static_cast<size_t>(length));
    BIO_free(bio);
    return pem;
}

}  // namespace

std::string TestCertificateAuthority::CaPem() const
{
    return pemOf(m_caCert, nullptr);
}

std::string TestCertificateAuthority::ServerCertificatePem() const
{
    return pemOf(m_serverCert, nullptr);
}

std::string TestCertificateAuthority::ServerKeyPem() const
{
    return pemOf(nullptr, m_serverKey);
}

// Replacing an existing entry lets a second call succeed. Pair it with UntrustForCurrentUser() on
// the same object, since the entry stays in the user's store after the process ends.
bool TestCertificateAuthority::TrustForCurrentUser() const
{
    if (!m_caCert)
        return false;
    std::vector<unsigned char> bytes = der(m_caCert);
    HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"Root");
    if (!store)
        return false;
    BOOL ok = CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, bytes.data(),
                                               static_cast<DWORD>(bytes.size()), CERT_STORE_ADD_REPLACE_EXISTING,
                                               nullptr);
    CertCloseStore(store, 0);
    return ok != FALSE;
}

bool TestCertificateAuthority::UntrustForCurrentUser() const
{
    if (!m_caCert)
        return false;
    std::vector<unsigned char> bytes = der(m_caCert);
    HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"Root");
    if (!store)
        return false;
    // The search compares whole certificates, so an authority made by another object, even one
    // with the same name, is left in place. When ours is not in the store the result is false.
    PCCERT_CONTEXT wanted =
        CertCreateCertificateContext(X509_ASN_ENCODING, bytes.data(), static_cast<DWORD>(bytes.size()));
    bool removed = false;
    if (wanted) {
        PCCERT_CONTEXT found =
            CertFindCertificateInStore(store, X509_ASN_ENCODING, 0, CERT_FIND_EXISTING, wanted, nullptr);
        if (found)
            removed = CertDeleteCertificateFromStore(found) != FALSE;  // frees found
        CertFreeCertificateContext(wanted);
    }
    CertCloseStore(store, 0);
    return removed;
}
