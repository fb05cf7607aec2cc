#pragma once
#include <string>

namespace FakeStore {

// A throw-away certificate authority and a server certificate it signed for
// 127.0.0.1 / localhost, all as PEM text. Made fresh in memory for a test run.
struct TestCertificates {
    std::string caCertPem;
    std::string serverCertPem;
    std::string serverKeyPem;
};

// Empty texts when OpenSSL fails.
TestCertificates makeTestCertificates();

}  // namespace FakeStore
