/*
 * Runs the update prompts' tests on the login window with a throwaway data folder, and plays the
 * version service's part. SetUp points APPDATA at that folder before the login fixture starts,
 * then resets the settings and the service's record. A test can then place a package, announce an
 * offer and wait for the marker a started package leaves beside itself. TearDown goes the other
 * way: window, pending messages, folder.
 */
#include "tests/update_window/UpdateFixture.h"

#include <fstream>
#include <sstream>

#include "tests/ui_harness/UiHarness.h"
#include "tests/ui_harness/WindowCapture.h"
#include "utils/TextFunctions.h"
#include "utils/Utility.h"

namespace UpdateTest {

std::wstring InstallerFixture(const wchar_t* name)
{
    return UiTest::ModuleFolder() + L"installers\\" + name;
}

std::string FixtureText(const wchar_t* name)
{
    // A file that cannot be opened gives an empty string; binary mode keeps line ends as they are.
    std::ifstream in(InstallerFixture(name).c_str(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::wstring PackagesFolder()
{
    return AnsiToWide(Utility::getPackagesDir());
}

std::wstring PackagePath(const std::string& version)
{
    return PackagesFolder() + L"updater_" + Utf8ToWide(version) + L".exe";
}

bool FileExists(const std::wstring& path)
{
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool WaitForMarker(const std::wstring& package, std::wstring* commandLine)
{
    const std::wstring marker = package + L".ran";
    if (!UiTest::PumpUntil([&] { return FileExists(marker); }, 10000))
        return false;
    // Written in one call by the installer; read once it holds something.
    std::string bytes;
    // The marker exists before its bytes do, and the installer opens it without sharing, so an
    // early read comes back empty and is tried again.
    UiTest::PumpUntil([&] {
        std::ifstream in(marker.c_str(), std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        bytes = all.str();
        return !bytes.empty();
    }, 10000);
    // The UTF-16 text has no terminator, so its length comes from the byte count: 40 bytes make 20
    // characters.
    commandLine->assign(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
    return true;
}

VersionInfo Offer(int updatetype, bool autoupdate, const std::string& version)
{
    VersionInfo info;
    info.version = version;
    info.url = info.downloadUrl = "http://127.0.0.1:9/updater.exe";
    info.updatetype = updatetype;
    info.autoupdate = autoupdate;
    return info;
}

void UpdateFixture::SetUp()
{
    data = std::make_unique<UiTest::TempFolder>();
    ::SetEnvironmentVariableW(L"APPDATA", data->Path().c_str());
    LoginFixture::SetUp();
    for (const char* key : {"newversion", "UpdateSigner"})
        Utility::setValue<std::string>(key, "");
    Utility::setValue<std::string>("newversion", "1.22.11071");
    Utility::setValue<bool>("skipversion", false);
    Utility::setValue<bool>("downloading", false);
    version->downloads.clear();
    version->downloading = false;
    version->getVersionInfo() = VersionInfo();
}

void UpdateFixture::TearDown()
{
    LoginFixture::TearDown();
    // Update windows freed with the login window; nothing of the run stays.
    UiTest::PumpPending();
    data.reset();
}

void UpdateFixture::Announce(const VersionInfo* info)
{
    if (info)
        version->getVersionInfo() = *info;
    // Handlers get a copy, so changing it leaves the service's record alone.
    VersionInfo copy = info ? *info : VersionInfo();
    version->newVersionEvent.Fire(info ? &copy : nullptr);
}

std::wstring UpdateFixture::PlacePackage(const wchar_t* fixture, const std::string& packageVersion)
{
    const std::wstring path = PackagePath(packageVersion);
    // FALSE lets the copy replace a package already there.
    EXPECT_TRUE(::CopyFileW(InstallerFixture(fixture).c_str(), path.c_str(), FALSE)) << "fixture " << fixture;
    return path;
}

}  // namespace UpdateTest
