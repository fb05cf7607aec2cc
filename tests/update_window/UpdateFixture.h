#pragma once
// The update prompts' tests: the login window of tests/login_window with a private
// data folder (settings and Packages/), the version service's events fired by the
// test, and the installer fixtures made by make_signed_packages.sh.
#include <windows.h>

#include <memory>
#include <string>

#include "tests/login_window/LoginFixture.h"
#include "tests/ui_harness/ModalScript.h"
#include "tests/ui_harness/TempFolder.h"

namespace UpdateTest {

// The version announced in the tests.
constexpr const char* kVersion = "1.23.4";

// The installer fixtures folder beside the test program ("installers\").
std::wstring InstallerFixture(const wchar_t* name);
// Text of a fixture file (signer.txt, thumbprint.txt).
std::string FixtureText(const wchar_t* name);
// The packages folder of the data folder in use, and the path of the announced
// version's package in it.
std::wstring PackagesFolder();
std::wstring PackagePath(const std::string& version = kVersion);
bool FileExists(const std::wstring& path);
// Reads the fake installer's marker (its command line), waiting up to 10 s for it.
bool WaitForMarker(const std::wstring& package, std::wstring* commandLine);

// An offer as the version service keeps it.
VersionInfo Offer(int updatetype, bool autoupdate, const std::string& version = kVersion);

class UpdateFixture : public LoginTest::LoginFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes `info` the service's record and fires the new-version event with it (null
    // for a failed check), as the service does on the UI thread.
    void Announce(const VersionInfo* info);
    // Copies an installer fixture to the announced version's package.
    std::wstring PlacePackage(const wchar_t* fixture, const std::string& version = kVersion);

    std::unique_ptr<UiTest::TempFolder> data;
};

}  // namespace UpdateTest
