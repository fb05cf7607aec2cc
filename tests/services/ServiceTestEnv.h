#pragma once
// Shared set-up of the service tests: a private data folder (APPDATA), a kernel made on
// the test's thread (which becomes the UI thread), the services registered with it, and
// an in-process fake back end on an ephemeral loopback port that the client's host
// settings point at.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "kernel/CKernel.h"
#include "fake_servers/backend/FakeBackend.h"
#include "services/Client.h"

namespace service_tests {

// Pumps the UI thread's queue (kernel tasks included) until pred holds.
bool PumpUntil(const std::function<bool()>& pred, int timeoutMs = 60000);
// Pumps for a while to let anything that would still arrive arrive.
void PumpFor(int ms);

std::string MakeTempDir();
void RemoveTree(const std::string& dir);
bool FileExists(const std::string& path);
std::string ReadFile(const std::string& path);
// Files in a folder (names only).
std::vector<std::string> ListFiles(const std::string& dir);

class ServiceTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Hook for tests that must change the settings before the client is made.
    virtual void BeforeClient() {}
    // Registers the client (and the services a test asks for) and starts the kernel.
    void StartServices();

    fake_backend::FakeBackend fake;
    fake_backend::Options fakeOptions;
    std::string dataRoot;
    IKernel* kernel = nullptr;
    Client* client = nullptr;
    DWORD uiThread = 0;
};

}  // namespace service_tests
