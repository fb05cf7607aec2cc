// Test certificates for the fake object store's HTTPS mode, as PEM texts, from the
// fakes' shared throwaway authority. Any thread.
#include "fake_servers/object_store/TestAuthority.h"

#include "fake_servers/common/TestCertificateAuthority.h"

namespace FakeStore {

TestCertificates makeTestCertificates()
{
    TestCertificates out;
    TestCertificateAuthority authority("Brisvane Test Object Store CA");
    if (!authority.IsValid())
        return out;
    out.caCertPem = authority.CaPem();
    out.serverCertPem = authority.ServerCertificatePem();
    out.serverKeyPem = authority.ServerKeyPem();
    return out;
}

}  // namespace FakeStore
